// SPDX-License-Identifier: GPL-3.0-or-later
// The export's playlist files (.m3u8) and how one is told from a user's: the
// second line of every playlist the export writes names the iPod's library
// and the playlist by their persistent ids, and holds a digest of the lines
// after it. A later export brings a file up to date in place only when that
// line names the same iPod and playlist and the rest is still what it
// wrote; any other file of the name is left as it is.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace exporting {

// The whole text of the playlist (ipod, playlist) that holds entries, each
// an "#EXTINF:..." line and a path, both ending in a line break.
QString PlaylistText(const QStringList& entries, uint64_t ipod, uint64_t playlist);

// What a file at a playlist's name is to the playlist (ipod, playlist).
enum class PlaylistOwner {
  kThisPlaylist,   // written by an export of it and not changed since
  kChanged,        // written by an export of it, and changed since
  kOtherPlaylist,  // written by an export of another playlist or iPod
  kNotOurs,        // anything else: a user's playlist, or no playlist
};
PlaylistOwner OwnerOf(const QString& path, uint64_t ipod, uint64_t playlist);

}  // namespace exporting
