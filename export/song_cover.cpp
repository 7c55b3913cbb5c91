// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_cover.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "audio_tag.h"
#include "lossless_text.h"

QImage ImageOf(const library::Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::copy_n(picture.pixels.begin() + static_cast<qsizetype>(y) * picture.width, picture.width, line);
  }
  return image;
}

namespace {

// The picture the song's own tags carry, decoded: its bytes as stored,
// what they are ("png", "jpeg", ...) and the image; nothing when it carries
// none, or one that does not decode.
struct OwnPicture {
  QByteArray bytes;
  QByteArray format;
  QImage image;
};
std::optional<OwnPicture> ReadOwnPicture(const std::string& path) {
  const std::optional<AudioTagX::Picture> embedded = AudioTagX::ReadPicture(path);
  if (!embedded) return std::nullopt;
  OwnPicture own{QByteArray::fromStdString(embedded->data), {}, {}};
  QBuffer buffer(&own.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  own.format = reader.format();
  if (!reader.read(&own.image)) return std::nullopt;
  return own;
}

CoverFile JpegFile(const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(92);
  if (!writer.write(image)) return {};
  return {jpeg, QStringLiteral("cover.jpg")};
}

}  // namespace

QImage SongCover(const QString& path, const library::IpodSongs* ipod, const library::StopCheck& stop) {
  const std::string native = BytesFromText(path).toStdString();
  if (std::optional<OwnPicture> own = ReadOwnPicture(native)) return std::move(own->image);
  if (ipod)
    if (const std::optional<library::Picture> kept = ipod->IpodCover(native, stop)) return ImageOf(*kept);
  return {};
}

CoverFile EmbeddedCoverFile(const QString& path) {
  const std::optional<OwnPicture> own = ReadOwnPicture(BytesFromText(path).toStdString());
  if (!own) return {};
  if (own->format == "png") return {own->bytes, QStringLiteral("cover.png")};
  if (own->format == "jpeg") return {own->bytes, QStringLiteral("cover.jpg")};
  return JpegFile(own->image);
}

CoverFile IpodCoverFile(const library::IpodSongs& ipod, const QString& path, const library::StopCheck& stop) {
  const std::optional<library::Picture> kept = ipod.IpodCover(BytesFromText(path).toStdString(), stop);
  return kept ? JpegFile(ImageOf(*kept)) : CoverFile{};
}
