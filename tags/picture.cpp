// Album art: the picture frames of an ID3v2 tag (APIC, PIC in version 2.2)
// and, through the MP4 reader, an MP4 file's covr item. Only the tag is read,
// and only a picture that fits the caller's bound is kept.
#include <optional>
#include <string>
#include <string_view>

#include "audio_tag.h"
#include "binary_stream.h"
#include "bytes.h"

namespace {

constexpr size_t kTagHeaderSize = 10;
constexpr uint8_t kFrontCover = 3;

// What the bytes are, by their signature rather than the declared type,
// which tools get wrong ("image/jpg", "PNG" for a JPEG).
std::string MimeTypeOf(std::string_view data) {
  if (data.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
  if (data.substr(0, 8) == "\x89PNG\r\n\x1A\n") return "image/png";
  return {};
}

uint32_t Syncsafe(std::string_view b, size_t at) {
  return (bytes::At(b, at) & 0x7F) << 21 | (bytes::At(b, at + 1) & 0x7F) << 14 | (bytes::At(b, at + 2) & 0x7F) << 7 |
         (bytes::At(b, at + 3) & 0x7F);
}

// Past a description ending in a terminator of the text encoding's width;
// npos when there is none.
size_t PastText(std::string_view b, size_t at, uint8_t encoding) {
  if (encoding == 1 || encoding == 2) {
    for (size_t i = at; i + 1 < b.size(); i += 2)
      if (b[i] == '\0' && b[i + 1] == '\0') return i + 2;
    return std::string_view::npos;
  }
  const size_t end = b.find('\0', at);
  return end == std::string_view::npos ? end : end + 1;
}

// A picture frame's body: encoding, the image format (three letters in
// version 2.2, a MIME type otherwise), the picture type, a description, the
// image.
std::optional<std::pair<uint8_t, std::string_view>> PictureOfFrame(std::string_view body, int major) {
  if (body.size() < 4) return std::nullopt;
  const uint8_t encoding = bytes::At(body, 0);
  size_t at = 1;
  if (major == 2) {
    at = 4;
  } else {
    at = body.find('\0', 1);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
  if (at >= body.size()) return std::nullopt;
  const uint8_t type = bytes::At(body, at);
  at = PastText(body, at + 1, encoding);
  if (at == std::string_view::npos || at >= body.size()) return std::nullopt;
  return std::make_pair(type, body.substr(at));
}

std::optional<AudioTagX::Picture> ReadId3v2Picture(BinaryStream& stream, size_t maxBytes) {
  stream.SetPosition(0);
  const std::string header = stream.Read(kTagHeaderSize);
  if (header.size() < kTagHeaderSize || header.substr(0, 3) != "ID3") return std::nullopt;
  const int major = bytes::At(header, 3);
  const uint8_t flags = bytes::At(header, 5);
  if (major < 2 || major > 4) return std::nullopt;
  const uint32_t size = Syncsafe(header, 6);
  // A picture larger than the caller takes is not wanted, so neither is a
  // tag far larger than that.
  if (size > maxBytes + (1u << 20)) return std::nullopt;
  std::string tag = stream.Read(size);
  if (major != 4 && (flags & 0x80)) tag = bytes::Resynchronise(tag);
  size_t at = 0;
  if (major >= 3 && (flags & 0x40)) {
    // The extended header: its size leaves out its own four bytes in
    // version 3; one that would pass the tag is not there.
    const size_t extended = major == 3 ? bytes::GetBe32(tag, 0) + 4 : Syncsafe(tag, 0);
    if (extended < tag.size()) at = extended;
  }
  const size_t idLength = major == 2 ? 3 : 4;
  const size_t headerLength = major == 2 ? 6 : 10;
  std::optional<AudioTagX::Picture> first;
  while (at + headerLength <= tag.size() && tag[at] != '\0') {
    const std::string_view id = std::string_view(tag).substr(at, idLength);
    uint32_t frameSize = major == 2   ? (bytes::At(tag, at + 3) << 16 | bytes::At(tag, at + 4) << 8 | bytes::At(tag, at + 5))
                         : major == 3 ? bytes::GetBe32(tag, at + 4)
                                      : Syncsafe(tag, at + 4);
    const uint8_t format = major == 2 ? 0 : bytes::At(tag, at + 9);
    at += headerLength;
    if (frameSize > tag.size() - at) break;
    std::string body = tag.substr(at, frameSize);
    at += frameSize;
    if (id != (major == 2 ? "PIC" : "APIC")) continue;
    // Compressed or encrypted pictures are left alone.
    if (major == 3 && (format & 0xC0)) continue;
    if (major == 4) {
      if (format & 0x0C) continue;
      if (format & 0x01) body.erase(0, std::min<size_t>(4, body.size()));  // data length
      if (format & 0x02) body = bytes::Resynchronise(body);
    }
    const auto picture = PictureOfFrame(body, major);
    if (!picture || picture->second.size() > maxBytes) continue;
    const std::string mime = MimeTypeOf(picture->second);
    if (mime.empty()) continue;
    AudioTagX::Picture found{mime, std::string(picture->second)};
    if (picture->first == kFrontCover) return found;
    if (!first) first = std::move(found);
  }
  return first;
}

}  // namespace

std::optional<AudioTagX::Picture> AudioTagX::ReadPicture(const std::string& path, size_t maxBytes) {
  BinaryStream stream(path);
  if (!stream.IsOpen()) return std::nullopt;
  const std::string start = stream.Read(12);
  if (start.substr(0, 3) == "ID3") return ReadId3v2Picture(stream, maxBytes);
  if (start.size() >= 8 && start.substr(4, 4) == "ftyp") return ReadMp4Picture(stream, maxBytes);
  return std::nullopt;
}
