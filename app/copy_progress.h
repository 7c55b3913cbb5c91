// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a copy of "Save file". A few small files are copied at once; more go
// to the thread pool behind a window-modal progress dialog whose Cancel
// stops them, the dialog following the copy through queued signals, and
// the window goes on answering meanwhile.
#pragma once

#include <QFuture>
#include <functional>
#include <memory>

class QWidget;
class SongCopier;

// Starts the copy; done runs on window's thread once it has ended, unless
// window is gone by then. The future ends with the copy: a window that
// quits cancels the copier and waits for it.
QFuture<void> RunCopyWithProgress(QWidget* window, const std::shared_ptr<SongCopier>& copier,
                                  const std::function<void()>& done);
