// SPDX-License-Identifier: GPL-3.0-or-later
// A song's cover as Qt images: the picture its own tags carry, else the one
// the iPod keeps for it in its artwork database. Needs no widget: the export
// writes it beside the songs, the details drawer shows it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "ipod_songs.h"

// The iPod's pixels as an image.
QImage ImageOf(const library::Picture& picture);

// The song's cover: its embedded picture, else the iPod's (when ipod is
// given); a null image when it has neither, or when stop (asked between
// reads of the iPod's artwork) ends the reading.
QImage SongCover(const QString& path, const library::IpodSongs* ipod, const library::StopCheck& stop = {});

// A cover file's bytes and name.
struct CoverFile {
  QByteArray bytes;  // empty for none
  QString name;      // cover.jpg or cover.png
};

// The picture the song's own tags carry, as it is (a PNG as cover.png, a
// JPEG as cover.jpg, whatever its tag says it is); another format becomes
// a JPEG. None when it carries none, or one that does not decode.
CoverFile EmbeddedCoverFile(const QString& path);

// The cover the iPod keeps for the song, as a JPEG for a cover.jpg; none
// when it keeps none, or when stop ends the reading.
CoverFile IpodCoverFile(const library::IpodSongs& ipod, const QString& path, const library::StopCheck& stop = {});

// A cover to put inside a song: a JPEG of at most kLargestEmbeddedCover
// pixels a side, as the iPod keeps its own (a JPEG that fits as it is, any
// other picture scaled down and encoded); empty when picture does not
// decode.
inline constexpr int kLargestEmbeddedCover = 600;
QByteArray EmbeddableCover(const QByteArray& picture);
