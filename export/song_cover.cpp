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

QImage SongCover(const QString& path, const library::IpodSongs* ipod) {
  const std::string native = BytesFromText(path).toStdString();
  if (const std::optional<AudioTagX::Picture> embedded = AudioTagX::ReadPicture(native)) {
    QImage image;
    if (image.loadFromData(QByteArray::fromStdString(embedded->data))) return image;
  }
  if (ipod)
    if (const std::optional<library::Picture> kept = ipod->IpodCover(native)) return ImageOf(*kept);
  return {};
}

namespace {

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

CoverFile EmbeddedCoverFile(const QString& path) {
  const std::optional<AudioTagX::Picture> embedded = AudioTagX::ReadPicture(BytesFromText(path).toStdString());
  if (!embedded) return {};
  const QByteArray bytes = QByteArray::fromStdString(embedded->data);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  QImage image;
  if (!reader.read(&image)) return {};
  if (format == "png") return {bytes, QStringLiteral("cover.png")};
  if (format == "jpeg") return {bytes, QStringLiteral("cover.jpg")};
  return JpegFile(image);
}

CoverFile IpodCoverFile(const library::IpodSongs& ipod, const QString& path) {
  const std::optional<library::Picture> kept = ipod.IpodCover(BytesFromText(path).toStdString());
  return kept ? JpegFile(ImageOf(*kept)) : CoverFile{};
}
