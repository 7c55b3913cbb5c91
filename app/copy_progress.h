// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a copy of "Save file" to its end. A few small files are copied at
// once; more go to a thread of their own behind a window-modal progress
// dialog whose Cancel stops them, while a nested event loop keeps the window
// drawn.
#pragma once

class QWidget;
class SongCopier;

// False when the program quit meanwhile (the copy is then cancelled).
bool RunCopyWithProgress(QWidget* window, SongCopier& copier);
