// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_cover.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>
#include <QtEndian>
#include <cctype>

#include <zlib.h>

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

// Qt's image readers tell what is wrong with a picture through Qt's message
// handler (libpng's warnings, "Corrupt JPEG data: ..."), on the thread that
// reads it, without naming the file. While a song's picture is decoded, its
// thread's messages are caught, to be said after as one line that names
// the song.
thread_local QStringList* tCaught = nullptr;
QtMessageHandler gPassedOn = nullptr;

void CatchOrPassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (tCaught && type != QtFatalMsg)
    tCaught->append(message);
  else if (gPassedOn)
    gPassedOn(type, context, message);
}

class CaughtMessages {
public:
  CaughtMessages() {
    static const QtMessageHandler installed = gPassedOn = qInstallMessageHandler(CatchOrPassOn);
    (void)installed;
    tCaught = &messages_;
  }
  ~CaughtMessages() { tCaught = nullptr; }
  CaughtMessages(const CaughtMessages&) = delete;
  CaughtMessages& operator=(const CaughtMessages&) = delete;
  QStringList Take() {
    tCaught = nullptr;
    return std::move(messages_);
  }

private:
  QStringList messages_;
};

QString Tr(const char* text) { return QCoreApplication::translate("SongCover", text); }

// Why a PNG's chunks are damaged; empty when they are whole. libpng tells
// of a damaged critical chunk on standard error itself ("libpng error:
// ... invalid chunk type"), past Qt's message handler and naming no file,
// so such a picture is never handed to it.
QString PngDamage(const QByteArray& png) {
  const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
  qsizetype at = 8;  // past the signature, which the reader has checked
  for (bool first = true;; first = false) {
    if (png.size() - at < 12) return Tr("it is cut short");
    const quint32 length = qFromBigEndian<quint32>(bytes + at);
    const QByteArray type = png.mid(at + 4, 4);
    for (char c : type)
      if (!std::isalpha(static_cast<uchar>(c))) return Tr("a chunk of it has an invalid type");
    if (length > png.size() - at - 12) return Tr("it is cut short");
    // A wrong checksum of an ancillary chunk (its type begins in lower
    // case) is a warning of libpng's, which the handler catches.
    const bool critical = std::isupper(static_cast<uchar>(type[0]));
    if (critical &&
        crc32(crc32(0, nullptr, 0), bytes + at + 4, length + 4) != qFromBigEndian<quint32>(bytes + at + 8 + length))
      return Tr("its %1 chunk's checksum is wrong").arg(QString::fromLatin1(type));
    if (first && type != "IHDR") return Tr("it does not begin with its header");
    if (type == "IEND") return {};
    at += 12 + length;
  }
}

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
  QStringList messages;
  bool read = false;
  if (const QString damage = own.format == "png" ? PngDamage(own.bytes) : QString(); !damage.isEmpty()) {
    messages.append(damage);
  } else {
    CaughtMessages caught;
    read = reader.read(&own.image);
    messages = caught.Take();
  }
  if (!messages.isEmpty())
    qWarning().noquote() << Tr("%1: its own picture is damaged (%2)")
                                .arg(TextFromBytes(QByteArray::fromStdString(path)),
                                     messages.join(QStringLiteral("; ")).simplified());
  if (!read) return std::nullopt;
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

QByteArray EmbeddableCover(const QByteArray& picture) {
  QBuffer buffer;
  buffer.setData(picture);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  const QSize size = reader.size();
  if (format == "jpeg" && size.isValid() && size.width() <= kLargestEmbeddedCover &&
      size.height() <= kLargestEmbeddedCover)
    return picture;
  QImage image;
  {
    CaughtMessages caught;
    if (!reader.read(&image)) return {};
  }
  if (image.width() > kLargestEmbeddedCover || image.height() > kLargestEmbeddedCover)
    image = image.scaled(kLargestEmbeddedCover, kLargestEmbeddedCover, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // JPEG has no transparency: what shows through is white, as on a page.
  if (image.hasAlphaChannel()) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int alpha = qAlpha(line[x]);
        auto onWhite = [alpha](int value) { return (value * alpha + 255 * (255 - alpha)) / 255; };
        line[x] = qRgb(onWhite(qRed(line[x])), onWhite(qGreen(line[x])), onWhite(qBlue(line[x])));
      }
    }
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  return JpegFile(image).bytes;
}
