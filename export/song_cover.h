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
// given); a null image when it has neither.
QImage SongCover(const QString& path, const library::IpodSongs* ipod);

// The cover the iPod keeps for the song, as JPEG bytes for a cover.jpg;
// empty when it keeps none.
QByteArray IpodCoverJpeg(const library::IpodSongs& ipod, const QString& path);
