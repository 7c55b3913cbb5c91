// SPDX-License-Identifier: GPL-3.0-or-later
// Album art: the picture frames of an ID3v2 tag (APIC, PIC in version 2.2)
// and, through the MP4 reader, an MP4 file's covr item. Only the tag is read,
// and only a picture that fits the caller's bound is kept.
#include <optional>
#include <string>
#include <string_view>

#include "audio_tag.h"
#include "binary_stream.h"
#include "bytes.h"
#include "id3v2_frames.h"
#include "mp4_reader.h"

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
std::optional<std::pair<uint8_t, std::string_view>> PictureOfFrame(std::string_view body,
                                                                   const id3v2::Version& version) {
  if (body.size() < 4) return std::nullopt;
  const uint8_t encoding = bytes::At(body, 0);
  size_t at = 1;
  if (version.idLength == 3) {
    at = 4;  // a three-letter image format, as the identifiers have three letters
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
  if (major < 2 || major > 4) return std::nullopt;
  const id3v2::Version& version = id3v2::VersionOf(major);
  const uint8_t flags = bytes::At(header, 5);
  const int64_t size = id3v2::Syncsafe(bytes::GetBe32(header, 6));
  // A picture larger than the caller takes is not wanted, so neither is a
  // tag far larger than that.
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes + (1u << 20)) return std::nullopt;
  std::string tag = stream.Read(size);
  if (version.wholeTagUnsynchronised && (flags & 0x80)) tag = bytes::Resynchronise(tag);
  size_t at = 0;
  if (id3v2::HasFlag(flags, version.extendedHeaderBit)) {
    // One that would pass the tag is not there.
    const int64_t extended = id3v2::ExtendedHeaderLength(bytes::GetBe32(tag, 0), version);
    if (extended >= 0 && static_cast<uint64_t>(extended) < tag.size()) at = static_cast<size_t>(extended);
  }
  const std::string_view pictureId = version.idLength == 3 ? "PIC" : "APIC";
  std::optional<AudioTagX::Picture> first;
  while (at + version.frameHeaderLength <= tag.size() && tag[at] != '\0') {
    const std::string_view id = std::string_view(tag).substr(at, version.idLength);
    const int64_t frameSize = id3v2::FrameSizeIn(tag, at + version.idLength, version);
    const uint8_t format = id3v2::FrameFlagsLength(version) ? bytes::At(tag, at + version.frameHeaderLength - 1) : 0;
    at += version.frameHeaderLength;
    if (frameSize < 0 || static_cast<uint64_t>(frameSize) > tag.size() - at) break;
    const std::string_view frame = std::string_view(tag).substr(at, static_cast<size_t>(frameSize));
    at += static_cast<size_t>(frameSize);
    if (id != pictureId) continue;
    // Compressed or encrypted pictures are left alone.
    if (id3v2::HasFlag(format, version.compressedBit) || id3v2::HasFlag(format, version.encryptedBit)) continue;
    const std::string body = id3v2::UndoFrameFormat(frame, format, version);
    const auto picture = PictureOfFrame(body, version);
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
  if (start.size() >= 8 && start.substr(4, 4) == "ftyp") return Mp4Reader::ReadPicture(stream, maxBytes);
  return std::nullopt;
}
