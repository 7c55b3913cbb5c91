// SPDX-License-Identifier: GPL-3.0-or-later
// What makes a folder an iPod, and where its parts lie: the window, the song
// scan, songhaul-ipod and the benches all ask here.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ipod {

// A volume is an iPod when its root holds an item named "iPod_Control" (in
// any letter case, as FAT iPods may spell it); a plain file of that name
// counts as well as a folder. The parts below are found ignoring letter
// case too.
bool IsIpod(const QString& root);
// "iPod_Control/Music": its sub-folders hold the songs.
QString MusicFolder(const QString& root);
// "iPod_Control/Device/SysInfo": the iPod's own description of itself.
QString SysInfoPath(const QString& root);

// The SysInfo text, or nothing when there is none or it cannot be read. A
// SysInfo is a few kilobytes; of a larger one the first megabyte is given,
// followed by a line that says the rest is left out.
std::optional<QByteArray> ReadSysInfo(const QString& root);

}  // namespace ipod
