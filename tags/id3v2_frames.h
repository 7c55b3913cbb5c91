// SPDX-License-Identifier: GPL-3.0-or-later
// What the ID3v2 readers and writers share: what tells the versions apart,
// as a table, and the frames of the seven fields that the record reads from
// and writes to a tag, with their identifiers in each version.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "binary_stream.h"
#include "bytes.h"
#include "text.h"

namespace id3v2 {

enum class Field { kAlbum, kArtist, kComment, kTitle, kGenre, kTrack, kYear, kAlbumArtist, kComposer, kDisc };

struct FieldFrame {
  std::string_view v2;  // ID3v2.2 identifier
  std::string_view v3;
  std::string_view v4;
  Field field;
};

// In the order in which the writer appends missing frames.
inline constexpr FieldFrame kFieldFrames[] = {
    {"TAL", "TALB", "TALB", Field::kAlbum},    {"TP1", "TPE1", "TPE1", Field::kArtist},
    {"COM", "COMM", "COMM", Field::kComment},  {"TT2", "TIT2", "TIT2", Field::kTitle},
    {"TCO", "TCON", "TCON", Field::kGenre},    {"TRK", "TRCK", "TRCK", Field::kTrack},
    {"TYE", "TYER", "TDRC", Field::kYear},     {"TP2", "TPE2", "TPE2", Field::kAlbumArtist},
    {"TCM", "TCOM", "TCOM", Field::kComposer}, {"TPA", "TPOS", "TPOS", Field::kDisc},
};

// Frames of other kinds the writer replaces when the record says so: the
// rating and play count as popularimeters (rating byte and play counter) of
// the email Windows Media Player writes (which Windows, MusicBee and others
// read) and of Quod Libet's own (the only one it reads by default), and as
// FMPS_Rating and FMPS_Playcount, both user text frames; and the front cover.
inline constexpr std::string_view kPopularimeter[] = {"POP", "POPM", "POPM"};
inline constexpr std::string_view kUserText[] = {"TXX", "TXXX", "TXXX"};
inline constexpr std::string_view kPicture[] = {"PIC", "APIC", "APIC"};
inline constexpr std::string_view kRatingEmail = "Windows Media Player 9 Series";
inline constexpr std::string_view kQuodLibetEmail = "quodlibet@lists.sacredchao.net";
inline constexpr uint8_t kFrontCover = 3;  // APIC picture type
inline constexpr std::string_view kRatingDescription = "FMPS_Rating";
inline constexpr std::string_view kPlayCountDescription = "FMPS_Playcount";
inline constexpr size_t kFieldCount = std::size(kFieldFrames);

// A version's layout. A flag bit of -1 is one the version does not have.
struct Version {
  int major;
  std::string_view FieldFrame::*frameId;  // the version's column of kFieldFrames
  size_t idLength;                        // bytes of a frame's identifier, and of its size
  size_t frameHeaderLength;               // identifier, size and (from version 3) two flag bytes
  bool syncsafeFrameSizes;
  // Tag header flags.
  int tagCompressedBit;  // version 2: a compression whose method was never defined
  int extendedHeaderBit;
  bool extendedSizeCountsItself;  // version 4's syncsafe size does, version 3's does not
  int experimentalBit;
  int footerBit;                // a copy of the header after the frames
  bool wholeTagUnsynchronised;  // the unsynchronisation flag (bit 7) covers the whole tag
  // A frame's format flags (its second flag byte).
  int groupedBit;
  int compressedBit;
  int encryptedBit;
  int unsynchronisedBit;
  int lengthIndicatorBit;
  bool compressedCarriesLength;  // version 3: the inflated size comes before the data
  bool utf8Encodings;            // text encodings 2 (UTF-16BE) and 3 (UTF-8) exist
  // What the writer writes: ISO-8859-1 text where it can (else UTF-16), the
  // comment's language (of a new comment), the largest frame body the size field holds (-1: any the tag
  // can), and its estimate of a text and a track frame's size beyond their
  // characters.
  bool writesLatin1Text;
  std::string_view commentLanguage;
  int64_t largestFrameBody;
  int64_t estimatedTextFrame;
  int64_t estimatedTrackFrame;
};

inline constexpr Version kVersions[] = {
    {.major = 2,
     .frameId = &FieldFrame::v2,
     .idLength = 3,
     .frameHeaderLength = 6,
     .syncsafeFrameSizes = false,
     .tagCompressedBit = 6,
     .extendedHeaderBit = -1,
     .extendedSizeCountsItself = false,
     .experimentalBit = -1,
     .footerBit = -1,
     .wholeTagUnsynchronised = true,
     .groupedBit = -1,
     .compressedBit = -1,
     .encryptedBit = -1,
     .unsynchronisedBit = -1,
     .lengthIndicatorBit = -1,
     .compressedCarriesLength = false,
     .utf8Encodings = false,
     .writesLatin1Text = true,
     .commentLanguage = "XXX",
     .largestFrameBody = 0xFFFFFF,
     .estimatedTextFrame = 7,
     .estimatedTrackFrame = 8},
    {.major = 3,
     .frameId = &FieldFrame::v3,
     .idLength = 4,
     .frameHeaderLength = 10,
     .syncsafeFrameSizes = false,
     .tagCompressedBit = -1,
     .extendedHeaderBit = 6,
     .extendedSizeCountsItself = false,
     .experimentalBit = 5,
     .footerBit = -1,
     .wholeTagUnsynchronised = true,
     .groupedBit = 5,
     .compressedBit = 7,
     .encryptedBit = 6,
     .unsynchronisedBit = -1,
     .lengthIndicatorBit = -1,
     .compressedCarriesLength = true,
     .utf8Encodings = false,
     .writesLatin1Text = false,
     .commentLanguage = "eng",
     .largestFrameBody = -1,
     .estimatedTextFrame = 10,
     .estimatedTrackFrame = 11},
    {.major = 4,
     .frameId = &FieldFrame::v4,
     .idLength = 4,
     .frameHeaderLength = 10,
     .syncsafeFrameSizes = true,
     .tagCompressedBit = -1,
     .extendedHeaderBit = 6,
     .extendedSizeCountsItself = true,
     .experimentalBit = 5,
     .footerBit = 4,
     .wholeTagUnsynchronised = false,
     .groupedBit = 6,
     .compressedBit = 3,
     .encryptedBit = 2,
     .unsynchronisedBit = 1,
     .lengthIndicatorBit = 0,
     .compressedCarriesLength = false,
     .utf8Encodings = true,
     .writesLatin1Text = false,
     .commentLanguage = "eng",
     .largestFrameBody = -1,
     .estimatedTextFrame = 10,
     .estimatedTrackFrame = 11},
};

// The layout of version major, which must be 2, 3 or 4.
inline const Version& VersionOf(int major) { return kVersions[major - 2]; }
// The number of flag bytes after a frame's size.
inline size_t FrameFlagsLength(const Version& version) { return version.frameHeaderLength - 2 * version.idLength; }

// Whether flags has bit set; never for a bit the version does not have.
inline bool HasFlag(uint8_t flags, int bit) { return bit >= 0 && (flags >> bit & 1); }

inline std::string_view FrameId(const FieldFrame& frame, const Version& version) { return frame.*version.frameId; }

// The index in kFieldFrames of the field frame with this identifier (letter
// case ignored) in the version's column, or kFieldCount. Versions 3 and 4
// also take each other's identifier, as several taggers write them (TDRC in
// a 2.3 tag, TYER in a 2.4 one): the reader reads it, and the writer puts
// the version's own frame in its place.
inline size_t FieldFrameIndex(std::string_view id, const Version& version) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (text::EqualsIgnoringCase(id, FrameId(kFieldFrames[i], version))) return i;
    if (version.major >= 3 &&
        (text::EqualsIgnoringCase(id, kFieldFrames[i].v3) || text::EqualsIgnoringCase(id, kFieldFrames[i].v4)))
      return i;
  }
  return kFieldCount;
}

// A frame identifier of versions 3 and 4: four capital letters or digits.
inline bool IsFrameId(std::string_view id) {
  if (id.size() != 4) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A syncsafe number: seven bits from each of four bytes; -1 when a byte has
// its top bit set.
inline int64_t Syncsafe(uint32_t field) {
  if (field & 0x80808080u) return -1;
  return int64_t{(field >> 24 & 0x7F) << 21 | (field >> 16 & 0x7F) << 14 | (field >> 8 & 0x7F) << 7 | (field & 0x7F)};
}

// The syncsafe form of a size below 2^28, as Syncsafe reads it.
inline uint32_t ToSyncsafe(uint32_t size) {
  return (size >> 21 & 0x7F) << 24 | (size >> 14 & 0x7F) << 16 | (size >> 7 & 0x7F) << 8 | (size & 0x7F);
}

// The bytes from the first frame of size 0 (or one that is not valid) to
// the end of tag, a whole tag of that major version; 0 when the frames fill
// the tag. (The ID3v2 writer's.)
int64_t CountZeroPadding(std::string_view tag, int major);

// The size in a frame header whose size field begins at `at` in b: as wide
// as the identifier, syncsafe where the version says so (and plainSizes does
// not), -1 for a syncsafe size that is not; 0 when the field is cut short.
inline int64_t FrameSizeIn(std::string_view b, size_t at, const Version& version, bool plainSizes = false) {
  if (at + version.idLength > b.size()) return 0;
  uint32_t field = 0;
  for (size_t i = 0; i < version.idLength; ++i) field = field << 8 | bytes::At(b, at + i);
  return version.syncsafeFrameSizes && !plainSizes ? Syncsafe(field) : int64_t{field};
}

// The length of the extended header that a tag's flags announce, from its
// size field: version 3 gives it without the field's own four bytes,
// version 4 as a syncsafe number with them; -1 for one too damaged to skip.
inline int64_t ExtendedHeaderLength(uint32_t sizeField, const Version& version) {
  if (!version.extendedSizeCountsItself) return 4 + int64_t{sizeField};
  const int64_t size = Syncsafe(sizeField);
  return size >= 4 ? size : -1;
}

// A frame's data as its format flags leave it: the inflated size of version
// 3 (ahead of the group byte), the group byte and version 4's data length
// (after it) taken off, unsynchronisation undone. Compression and
// encryption are the caller's to deal with.
inline std::string UndoFrameFormat(std::string_view data, uint8_t formatFlags, const Version& version) {
  auto drop = [&data](size_t count) { data.remove_prefix(std::min(count, data.size())); };
  if (version.compressedCarriesLength && HasFlag(formatFlags, version.compressedBit)) drop(4);
  if (HasFlag(formatFlags, version.groupedBit)) drop(1);
  if (HasFlag(formatFlags, version.lengthIndicatorBit)) drop(4);
  return HasFlag(formatFlags, version.unsynchronisedBit) ? bytes::Resynchronise(data) : std::string(data);
}

// Whether the frames from start to end walk cleanly (each on an identifier
// of the version's letters and digits, the last ending at or before end, or
// the padding reached) when their sizes are read as syncsafe or as plain
// numbers.
inline bool FramesWalkCleanly(BinaryStream& stream, int64_t at, int64_t end, const Version& version, bool syncsafe) {
  const auto idLength = static_cast<int64_t>(version.idLength);
  for (int frames = 0; at + static_cast<int64_t>(version.frameHeaderLength) <= end; ++frames) {
    if (frames == 10000) return false;
    stream.SetPosition(at);
    const std::string id = stream.Read(idLength);
    if (id[0] == '\0') return true;  // the padding
    for (char c : id)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    uint32_t field = 0;
    for (int64_t i = 0; i < idLength; ++i) field = field << 8 | stream.ReadByte();
    const int64_t size = syncsafe ? Syncsafe(field) : int64_t{field};
    if (size < 0) return false;
    at += static_cast<int64_t>(version.frameHeaderLength) + size;
  }
  return at <= end;
}

// Some iTunes versions wrote version 4 frame sizes as plain numbers, not
// syncsafe ones. As other readers do, the sizes are taken as plain where
// only that reading walks the frames cleanly.
inline bool HasPlainFrameSizes(BinaryStream& stream, int64_t start, int64_t end) {
  const Version& version = VersionOf(4);
  return !FramesWalkCleanly(stream, start, end, version, true) && FramesWalkCleanly(stream, start, end, version, false);
}

}  // namespace id3v2
