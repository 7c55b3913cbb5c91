// SPDX-License-Identifier: GPL-3.0-or-later
// "iTunes Library.xml": what the iPod's library knows of the exported songs
// (names, ratings, play and skip counts, dates added and last played, the
// playlists), in the property list iTunes writes for other programs. Music
// players and DJ programs (MusicBee, JRiver, rekordbox, Traktor, Serato,
// Swinsian, OwnTone, beets) import ratings, counts, dates and playlists from
// it, which no song tag carries for all of them. Needs no widget.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <utility>

#include "itunes_db.h"

namespace exporting {

inline const QString kItunesLibraryName = QStringLiteral("iTunes Library.xml");

// An exported song: the library's track and the absolute path of its copy.
using ExportedTrack = std::pair<const library::Track*, QString>;

// The file's bytes: the tracks in the order given (each once), then a master
// "Library" playlist of them all, then the library's own playlists in order
// with the tracks that were exported (repeats kept). previous, the file an
// earlier export wrote, keeps each track's and playlist's id as it was
// there, so that a program that imported it knows them again; now is the
// file's date.
QByteArray ItunesLibraryXml(const library::Library& library, const QList<ExportedTrack>& tracks,
                            const QString& musicFolder, const QByteArray& previous, const QDateTime& now);

// Writes the file at the top of folder, whole or not at all; the reason
// when it could not be written, else empty.
QString WriteItunesLibrary(const library::Library& library, const QList<ExportedTrack>& tracks, const QString& folder);

}  // namespace exporting
