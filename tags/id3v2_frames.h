// The frames of the seven fields that the record reads from and writes to
// an ID3v2 tag, with their identifiers in each version.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "binary_stream.h"
#include "text.h"

namespace id3v2 {

enum class Field { kAlbum, kArtist, kComment, kTitle, kGenre, kTrack, kYear };

struct FieldFrame {
  std::string_view v2;  // ID3v2.2 identifier
  std::string_view v3;
  std::string_view v4;
  Field field;
};

// In the order in which the writer appends missing frames.
inline constexpr FieldFrame kFieldFrames[] = {
    {"TAL", "TALB", "TALB", Field::kAlbum},   {"TP1", "TPE1", "TPE1", Field::kArtist},
    {"COM", "COMM", "COMM", Field::kComment}, {"TT2", "TIT2", "TIT2", Field::kTitle},
    {"TCO", "TCON", "TCON", Field::kGenre},   {"TRK", "TRCK", "TRCK", Field::kTrack},
    {"TYE", "TYER", "TDRC", Field::kYear},
};
inline constexpr size_t kFieldCount = std::size(kFieldFrames);

inline std::string_view FrameId(const FieldFrame& frame, int major) {
  return major == 2 ? frame.v2 : major == 3 ? frame.v3 : frame.v4;
}

// The index in kFieldFrames of the field frame with this identifier (letter
// case aside), or kFieldCount for any other frame.
inline size_t FieldFrameIndex(std::string_view id, int major) {
  for (size_t i = 0; i < kFieldCount; ++i)
    if (text::EqualsIgnoringCase(id, FrameId(kFieldFrames[i], major))) return i;
  return kFieldCount;
}

// A frame identifier of versions 3 and 4: four capital letters or digits.
inline bool IsFrameId(std::string_view id) {
  if (id.size() != 4) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Whether the frames from start to end walk cleanly (each on a frame
// identifier, the last ending at or before end, or the padding reached)
// when their sizes are read as syncsafe or as plain 32-bit numbers.
inline bool FramesWalkCleanly(BinaryStream& stream, int64_t at, int64_t end, bool syncsafe) {
  for (int frames = 0; at + 10 <= end; ++frames) {
    if (frames == 10000) return false;
    stream.SetPosition(at);
    const std::string id = stream.Read(4);
    if (id[0] == '\0') return true;  // the padding
    if (!IsFrameId(id)) return false;
    const uint32_t field = stream.ReadUInt32();
    if (syncsafe && (field & 0x80808080u)) return false;
    const int64_t size = syncsafe ? int64_t{(field >> 24 & 0x7F) << 21 | (field >> 16 & 0x7F) << 14 |
                                            (field >> 8 & 0x7F) << 7 | (field & 0x7F)}
                                  : int64_t{field};
    at += 10 + size;
  }
  return at <= end;
}

// Some iTunes versions wrote version 4 frame sizes as plain numbers, not
// syncsafe ones. As other readers do, the sizes are taken as plain where
// only that reading walks the frames cleanly.
inline bool HasPlainFrameSizes(BinaryStream& stream, int64_t start, int64_t end) {
  return !FramesWalkCleanly(stream, start, end, true) && FramesWalkCleanly(stream, start, end, false);
}

}  // namespace id3v2
