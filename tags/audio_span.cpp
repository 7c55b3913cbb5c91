// SPDX-License-Identifier: GPL-3.0-or-later
// Where a song file's audio lies, apart from its tags: what a tag writer
// leaves alone, so that two files of the same audio can be known as one
// song whatever their tags say.
#include "audio_tag.h"
#include "binary_stream.h"
#include "id3v2_frames.h"
#include "text.h"

namespace {

// The first mdat box of an MP4 file: its payload. A size of 1 is followed
// by a 64-bit one; 0 runs to the end of the file.
std::optional<AudioTagX::Span> MediaData(BinaryStream& stream) {
  const int64_t length = stream.Length();
  for (int64_t at = 0; at + 8 <= length;) {
    stream.SetPosition(at);
    uint64_t size = stream.ReadUInt32();
    const std::string type = stream.Read(4);
    int64_t header = 8;
    if (size == 1) {
      size = uint64_t{stream.ReadUInt32()} << 32 | stream.ReadUInt32();
      header = 16;
    } else if (size == 0) {
      size = static_cast<uint64_t>(length - at);
    }
    if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(length - at)) return std::nullopt;
    if (text::EqualsIgnoringCase(type, "mdat")) return AudioTagX::Span{at + header, at + static_cast<int64_t>(size)};
    at += static_cast<int64_t>(size);
  }
  return std::nullopt;
}

// An MP3 file's frames: after an ID3v2 tag (with its footer) and any zero
// bytes, as a tag written in their place would leave them, and before an
// ID3v1 tag.
AudioTagX::Span Frames(BinaryStream& stream) {
  AudioTagX::Span span{0, stream.Length()};
  stream.SetPosition(0);
  if (text::EqualsIgnoringCase(stream.Read(3), "ID3")) {
    const int major = stream.ReadByte();
    stream.ReadByte();  // revision
    const uint8_t flags = stream.ReadByte();
    const int64_t size = id3v2::Syncsafe(stream.ReadUInt32());
    const bool footer = major >= 2 && major <= 4 && id3v2::HasFlag(flags, id3v2::VersionOf(major).footerBit);
    if (size >= 0) span.start = std::min(span.end, 10 + size + (footer ? 10 : 0));
  }
  stream.SetPosition(span.start);
  AudioTagX::SkipZeros(stream);
  span.start = stream.Position();
  if (span.end - 128 >= span.start) {
    stream.SetPosition(span.end - 128);
    if (stream.Read(3) == "TAG") span.end -= 128;
  }
  return span;
}

}  // namespace

std::optional<AudioTagX::Span> AudioTagX::AudioSpan(const std::string& path) {
  BinaryStream stream(path);
  if (!stream.IsOpen()) return std::nullopt;
  stream.SetPosition(4);
  if (text::EqualsIgnoringCase(stream.Read(4), "ftyp")) return MediaData(stream);
  stream.SetPosition(0);
  const std::string start = stream.Read(4);
  if (start == "RIFF" || start == "FORM") return Span{0, stream.Length()};
  return Frames(stream);
}
