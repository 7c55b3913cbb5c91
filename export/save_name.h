// SPDX-License-Identifier: GPL-3.0-or-later
// The name "Save file" gives a copy: "Artist - Title.mp3" when the song's
// artist and title are known, since the iPod's own names ("HNRW.m4a") say
// nothing; the iPod's name otherwise.
#pragma once

#include <QString>

// artist and title as the song list shows them (empty when unknown),
// source the song's path on the iPod. Made safe as a file name on any
// disk the copy may go to (SafeNamePart), its extension the source's.
QString SaveName(const QString& artist, const QString& title, const QString& source);
