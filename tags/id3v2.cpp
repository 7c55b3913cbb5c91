// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v2.2, ID3v2.3 and ID3v2.4 tags: the tag header, the walk over the
// frames, and the contents of the frames the record wants.
#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "audio_tag.h"
#include "id3v2_reader.h"
#include "mpeg_audio.h"
#include "binary_stream.h"
#include "bytes.h"
#include "id3v2_frames.h"
#include "inflate.h"
#include "text.h"

namespace {

constexpr int64_t kTagHeaderSize = 10;

// A compressed frame inflates to at most this: the record's texts are short,
// and a frame that claims more is damage or a bomb.
constexpr size_t kLargestInflatedFrame = 1 << 20;

using id3v2::Field;
using id3v2::HasFlag;
using id3v2::kFieldCount;
using id3v2::kFieldFrames;

// The field of a frame the record wants, or nothing for any other frame.
// A version 2.2 name in a version 2.3 frame header: three capitals or
// digits, then a zero byte or a space.
bool IsVersion2NameIn3(std::string_view id, const id3v2::Version& version) {
  if (version.major != 3 || id.size() != 4 || (id[3] != '\0' && id[3] != ' ')) return false;
  return std::all_of(id.begin(), id.begin() + 3,
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::optional<Field> WantedField(std::string_view id, const id3v2::Version& version) {
  if (IsVersion2NameIn3(id, version)) {
    size_t index = id3v2::FieldFrameIndex(id.substr(0, 3), id3v2::VersionOf(2));
    if (index == kFieldCount) return std::nullopt;
    return kFieldFrames[index].field;
  }
  size_t index = id3v2::FieldFrameIndex(id, version);
  if (index == kFieldCount) return std::nullopt;
  return kFieldFrames[index].field;
}

// Text encodings of a frame's first byte.
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16WithMark = 1;
constexpr uint8_t kUtf16BigEndian = 2;  // ID3v2.4
constexpr uint8_t kUtf8 = 3;            // ID3v2.4

enum class ByteOrder { kLittleEndian, kBigEndian };

// UTF-16 code units, two bytes at a time. A frame may hold several strings,
// each with its terminator and, in encoding 1, its own byte-order mark: the
// marks are dropped wherever they occur, the terminators kept for the
// caller to split the values at, and a mark read the wrong way round
// (U+FFFE) means the strings after it are in the other byte order. A last odd
// byte is half a unit and is dropped.
std::string Utf16UnitsToUtf8(std::string_view bytes, ByteOrder order) {
  std::string kept;  // the units kept, big-endian
  kept.reserve(bytes.size());
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto first = static_cast<uint8_t>(bytes[i]);
    auto second = static_cast<uint8_t>(bytes[i + 1]);
    uint16_t unit = order == ByteOrder::kBigEndian ? (first << 8 | second) : (second << 8 | first);
    if (unit == 0xFEFF) continue;
    if (unit == 0xFFFE) {
      order = order == ByteOrder::kBigEndian ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian;
      continue;
    }
    kept += static_cast<char>(unit >> 8);
    kept += static_cast<char>(unit & 0xFF);
  }
  return text::Utf16ToUtf8(kept, true);
}

std::optional<ByteOrder> ByteOrderMark(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  auto first = static_cast<uint8_t>(bytes[0]);
  auto second = static_cast<uint8_t>(bytes[1]);
  if (first == 0xFF && second == 0xFE) return ByteOrder::kLittleEndian;
  if (first == 0xFE && second == 0xFF) return ByteOrder::kBigEndian;
  return std::nullopt;
}

// Text of encoding 1: UTF-16 behind a byte-order mark. Without a mark the
// bytes are in the order given by unmarked, if any; otherwise UTF-16 text
// (which has zero bytes) is little-endian, as the taggers that leave the
// mark out write it and other readers take it, and text without a zero byte
// is single-byte text, taken as ISO-8859-1.
std::string MarkedUtf16ToUtf8(std::string_view bytes, std::optional<ByteOrder> unmarked = {}) {
  if (std::optional<ByteOrder> order = ByteOrderMark(bytes)) return Utf16UnitsToUtf8(bytes.substr(2), *order);
  if (unmarked) return Utf16UnitsToUtf8(bytes, *unmarked);
  if (bytes.find('\0') != std::string_view::npos) return Utf16UnitsToUtf8(bytes, ByteOrder::kLittleEndian);
  return text::Latin1ToUtf8(bytes);
}

// The text of bytes in a frame's encoding, or nothing for an encoding that
// this version of the tag does not define.
std::optional<std::string> DecodeText(uint8_t encoding, std::string_view bytes, const id3v2::Version& version,
                                      std::optional<ByteOrder> unmarked = {}) {
  switch (encoding) {
    case kLatin1:
      return text::Latin1ToUtf8(bytes);
    case kUtf16WithMark:
      return MarkedUtf16ToUtf8(bytes, unmarked);
    case kUtf16BigEndian:
      if (version.utf8Encodings) return Utf16UnitsToUtf8(bytes, ByteOrder::kBigEndian);
      break;
    case kUtf8:
      if (version.utf8Encodings) return text::ValidUtf8(bytes);
      break;
  }
  return std::nullopt;
}

// Where the bytes after a string's terminator begin, or npos when the string
// has none. UTF-16 terminators are two zero bytes on a unit boundary.
size_t AfterTerminator(std::string_view bytes, uint8_t encoding) {
  if (encoding == kUtf16WithMark || encoding == kUtf16BigEndian) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i + 2;
    return std::string_view::npos;
  }
  size_t zero = bytes.find('\0');
  return zero == std::string_view::npos ? zero : zero + 1;
}

// A comment frame's data after the encoding byte: a language code (3 bytes),
// a short description ended by its terminator, then the comment. With
// UTF-16 the description's byte-order mark also stands for a comment that
// lacks one.
struct CommentParts {
  std::string description;
  std::optional<std::string> text;
};
CommentParts SplitComment(uint8_t encoding, std::string_view bytes, const id3v2::Version& version) {
  std::string_view described = bytes.substr(std::min<size_t>(3, bytes.size()));
  size_t textStart = AfterTerminator(described, encoding);
  if (textStart == std::string_view::npos) return {{}, DecodeText(encoding, {}, version)};
  std::optional<ByteOrder> descriptionOrder = encoding == kUtf16WithMark ? ByteOrderMark(described) : std::nullopt;
  CommentParts parts;
  parts.description = DecodeText(encoding, described.substr(0, textStart), version).value_or("");
  while (!parts.description.empty() && parts.description.back() == '\0') parts.description.pop_back();
  parts.text = DecodeText(encoding, described.substr(textStart), version, descriptionOrder);
  return parts;
}

// Version 4 separates several values of one frame with a zero byte (or
// unit): they are shown joined by " / ". A last terminator is no value. In
// versions 2 and 3 a text ends at its terminator, and what follows is junk
// a tagger left behind.
std::string JoinValues(const std::string& decoded, const id3v2::Version& version) {
  if (version.major < 4) return decoded.substr(0, decoded.find('\0'));
  std::string joined;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find('\0', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view part(decoded.data() + start, end - start);
    if (!part.empty()) joined += (joined.empty() ? "" : " / ") + std::string(part);
    start = end + 1;
  }
  return joined;
}

// A genre as version 4 writes a number ("13"), as versions 2 and 3 do
// ("(13)"), or as text.
std::string GenreName(const std::string& value) {
  if (!value.empty() && value.size() <= 3 && value.find_first_not_of("0123456789") == std::string::npos)
    return AudioTagX::GenreByNumber(std::stoi(value));
  return AudioTagX::GenreOfContentType(value);
}

// Whether a frame header could begin at `at`: an identifier of capital
// letters and digits (lower-case ones too unless strict: some taggers write
// them), and a size that keeps the frame inside the frames. A header
// searched for among other bytes is held to more (strict): a capital letter
// first, a size above 0, and clear flag bits where the version defines
// none.
bool FrameHeaderAt(BinaryStream& stream, int64_t at, int64_t framesEnd, const id3v2::Version& version, bool plainSizes,
                   bool strict) {
  const auto headerLength = static_cast<int64_t>(version.frameHeaderLength);
  if (at + headerLength > framesEnd) return false;
  stream.SetPosition(at);
  const std::string header = stream.Read(headerLength);
  for (size_t i = 0; i < version.idLength; ++i) {
    const char c = header[i];
    const bool capital = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // iTunes wrote version 2.2 names into version 2.3 headers: "TP1" and a
    // zero byte (or a space).
    if (i == 3 && IsVersion2NameIn3(header.substr(0, 4), version)) continue;
    if (!capital && (strict || c < 'a' || c > 'z')) return false;
  }
  const int64_t size = id3v2::FrameSizeIn(header, version.idLength, version, plainSizes);
  if (size < 0 || size > framesEnd - at - headerLength) return false;
  if (!strict) return true;
  if (header[0] < 'A' || header[0] > 'Z' || size == 0) return false;
  if (version.major == 3) return (header[8] & 0x1F) == 0 && (header[9] & 0x1F) == 0;
  if (version.major == 4) return (header[8] & 0x8F) == 0 && (header[9] & 0xB0) == 0;
  return true;
}

// Where the frames go on after a frame whose declared size is wrong: the
// first frame header found from `from` on, within a few megabytes.
std::optional<int64_t> FindFrameHeader(BinaryStream& stream, int64_t from, int64_t framesEnd,
                                       const id3v2::Version& version, bool plainSizes) {
  constexpr int64_t kFarthest = 4 << 20;
  const int64_t last = std::min(framesEnd, from + kFarthest);
  for (int64_t at = from; at < last; ++at)
    if (FrameHeaderAt(stream, at, framesEnd, version, plainSizes, true)) return at;
  return std::nullopt;
}

// An old tagger's mix-up: a version 3 tag whose frames carry version 2's
// three-letter identifiers and six-byte headers, as other readers detect it.
bool HasVersion2Frames(BinaryStream& stream, int64_t start, int64_t framesEnd) {
  return !FrameHeaderAt(stream, start, framesEnd, id3v2::VersionOf(3), false, false) &&
         FrameHeaderAt(stream, start, framesEnd, id3v2::VersionOf(2), false, true);
}

// A frame's status flags (what to do with it when the file changes) do not
// change its contents. Grouped, compressed, unsynchronised frames and a
// data length indicator are undone; an encrypted frame cannot be read.
}  // namespace

int Id3v2Reader::ReadFrame(BinaryStream& stream, const id3v2::Version& version, int64_t dataEnd) {
  std::string id = stream.Read(static_cast<int64_t>(version.idLength));
  stream.Read(static_cast<int64_t>(version.idLength));  // the size, which dataEnd stands for
  std::optional<id3v2::Field> field = WantedField(id, version);
  if (!field) return AudioTagX::kDone;
  uint8_t formatFlags = 0;
  if (id3v2::FrameFlagsLength(version)) {
    stream.ReadByte();  // status flags
    formatFlags = stream.ReadByte();
  }
  std::string data = stream.Read(dataEnd - static_cast<int64_t>(stream.Position()));
  if (HasFlag(formatFlags, version.encryptedBit)) return AudioTagX::kEncryptedFrame;
  std::string undone = id3v2::UndoFrameFormat(data, formatFlags, version);
  if (HasFlag(formatFlags, version.compressedBit)) {
    std::optional<std::string> inflated = Inflate(undone, kLargestInflatedFrame);
    if (!inflated) return AudioTagX::kCompressedFrame;
    undone = std::move(*inflated);
  }
  StoreFrame(*field, undone, version);
  return AudioTagX::kDone;
}

namespace {

// Where the audio begins: at the tag's end, or after zero bytes that follow it
// (padding beyond the declared tag size). Nothing when the file ends in them,
// or when they run on for more than AudioTagX::kMostLeadingZeros.
std::optional<uint32_t> FindAudioStart(BinaryStream& stream, int64_t tagEnd) {
  stream.SetPosition(tagEnd);
  int64_t at = stream.Position();
  if (stream.ReadByte() != 0) return static_cast<uint32_t>(at);
  ++at;
  constexpr int64_t kChunk = 4096;
  const int64_t last = at + AudioTagX::kMostLeadingZeros;
  while (at < stream.Length() && at < last) {
    std::string chunk = stream.Read(kChunk);
    size_t nonZero = chunk.find_first_not_of('\0');
    if (nonZero != std::string::npos) return static_cast<uint32_t>(at + nonZero);
    at += kChunk;
  }
  return std::nullopt;
}

// The frames follow the tag header, or the extended header that flag bit 6
// announces in versions 3 and 4.
int64_t FramesStart(BinaryStream& stream, const id3v2::Version& version, uint8_t flags, uint32_t framesEnd) {
  if (!HasFlag(flags, version.extendedHeaderBit)) return kTagHeaderSize;
  stream.SetPosition(kTagHeaderSize);
  const int64_t length = id3v2::ExtendedHeaderLength(stream.ReadUInt32(), version);
  const int64_t start = length < 0 ? framesEnd : kTagHeaderSize + length;
  // A flag for an extended header that is not there (it would reach past
  // the frames): the frames begin after the tag header.
  return start < framesEnd ? start : kTagHeaderSize;
}

}  // namespace

// Decodes a wanted frame's data into its property. A frame too short to hold
// its encoding byte holds the empty text; one in an encoding the version does
// not define stores the empty text, or nothing for the track. Of two frames
// of one kind the first wins; of comments, the first the user wrote (no
// description) wins over any other, and iTunes' own (iTunNORM, iTunSMPB,
// iTunPGAP, iTunes_CDDB_...) are never the comment.
void Id3v2Reader::StoreFrame(id3v2::Field field, std::string_view data, const id3v2::Version& version) {
  const unsigned bit = 1u << static_cast<unsigned>(field);
  uint8_t encoding = data.empty() ? kLatin1 : static_cast<uint8_t>(data[0]);
  std::string_view bytes = data.substr(std::min<size_t>(1, data.size()));
  if (field == id3v2::Field::kComment) {
    const CommentParts comment = SplitComment(encoding, bytes, version);
    if (comment.description.starts_with("iTun")) return;
    const bool plain = comment.description.empty();
    if ((fieldsSet_ & bit) && (plainComment_ || !plain)) return;
    fieldsSet_ |= bit;
    plainComment_ = plain;
    record_.Comments = comment.text ? AudioTagX::TrimLeadingZeros(*comment.text) : std::string();
    return;
  }
  if (fieldsSet_ & bit) return;
  fieldsSet_ |= bit;
  std::optional<std::string> decoded = DecodeText(encoding, bytes, version);
  if (field == id3v2::Field::kTrack || field == id3v2::Field::kDisc) {
    if (!decoded) return;
    // "5/12": the track (or disc), and the number of them after the slash.
    std::string& number = field == id3v2::Field::kTrack ? record_.Track : record_.Cd;
    std::string& count = field == id3v2::Field::kTrack ? record_.TotTracks : record_.TotCds;
    std::string pair = AudioTagX::TrimLeadingZeros(version.major < 4 ? JoinValues(*decoded, version) : *decoded);
    size_t slash = pair.find('/');
    if (slash == std::string::npos) {
      number = AudioTagX::TrimLeadingZeros(pair);
    } else {
      number = AudioTagX::TrimLeadingZeros(pair.substr(0, slash));
      count = AudioTagX::TrimLeadingZeros(pair.substr(slash + 1));
    }
    return;
  }
  std::string value = decoded ? JoinValues(*decoded, version) : std::string();
  switch (field) {
    case id3v2::Field::kAlbum:
      record_.Album = std::move(value);
      break;
    case id3v2::Field::kArtist:
      record_.Artist = std::move(value);
      break;
    case id3v2::Field::kTitle:
      record_.Title = std::move(value);
      break;
    case id3v2::Field::kYear:
      // A year frame holding no year (a byte-order mark alone, "0") is
      // none: another frame, or the ID3v1 tag, may give it.
      if (text::IsYear(value))
        record_.Year = std::move(value);
      else
        fieldsSet_ &= ~bit;
      break;
    case id3v2::Field::kGenre:
      record_.Genre = GenreName(value);
      break;
    case id3v2::Field::kAlbumArtist:
      record_.AlbumArtist = std::move(value);
      break;
    case id3v2::Field::kComposer:
      record_.Composer = std::move(value);
      break;
    case id3v2::Field::kComment:
    case id3v2::Field::kTrack:
    case id3v2::Field::kDisc:
      break;
  }
}

int Id3v2Reader::Read(BinaryStream& stream, const id3v2::Version& version) {
  stream.SetPosition(0);
  stream.Read(3);  // "ID3", which Read has matched
  int fileMajor = stream.ReadByte();
  int revision = stream.ReadByte();
  record_.Version = "2." + std::to_string(fileMajor) + "." + std::to_string(revision);

  uint8_t flags = stream.ReadByte();
  // Version 2 defined a compression of the whole tag but never its method.
  if (HasFlag(flags, version.tagCompressedBit)) return AudioTagX::kCompressedFrame;
  const int32_t declaredSize = AudioTagX::SyncsafeToSize(stream.ReadUInt32());
  if (declaredSize < 0) return AudioTagX::kBadStructure;  // a size byte with its top bit set
  const int64_t framesEndInTag = kTagHeaderSize + declaredSize;
  // A version 4 footer repeats the header after the frames.
  const int64_t tagEnd = framesEndInTag + (HasFlag(flags, version.footerBit) ? kTagHeaderSize : 0);

  std::optional<uint32_t> audioStart = FindAudioStart(stream, tagEnd);
  // A further ID3v2 tag before the audio (some taggers add one rather than
  // rewrite the first) is passed by its size, however large it is.
  int64_t searchFrom = tagEnd;
  for (int further = 0; audioStart && further < 8; ++further) {
    stream.SetPosition(*audioStart);
    const std::string head = stream.Read(kTagHeaderSize);
    if (head.size() < kTagHeaderSize || !text::EqualsIgnoringCase(head.substr(0, 3), "ID3")) break;
    const int32_t size = AudioTagX::SyncsafeToSize(bytes::GetBe32(head, 6));
    if (size < 0) break;
    const int64_t end = *audioStart + kTagHeaderSize + size + (head[5] & 0x10 ? kTagHeaderSize : 0);
    if (end >= stream.Length()) break;
    searchFrom = end;
    audioStart = FindAudioStart(stream, end);
  }
  // A frame header there counts once the next frame confirms it: junk
  // after a tag may begin with a false sync.
  const bool audio = audioStart && AudioTagX::FrameConfirmed(stream, *audioStart);
  // Junk, a second tag or an APE tag between the tag and the audio: the
  // audio is searched for, and the frames end at the tag's own end.
  bool searched = false;
  if (!audio && tagEnd < stream.Length()) {
    if (std::optional<AudioTagX::AudioStart> found =
            AudioTagX::FindAudio(stream, std::max<int64_t>(searchFrom, kTagHeaderSize))) {
      audioStart = found->position;
      searched = true;
    }
  }
  // The frames end where the audio begins; a tag with no audio after it
  // still gives its fields, up to its own end.
  uint32_t framesEnd =
      static_cast<uint32_t>(std::min<int64_t>(std::max(framesEndInTag, kTagHeaderSize), stream.Length()));
  if (audio) framesEnd = std::min(framesEnd, *audioStart);
  fieldsSet_ = 0;
  plainComment_ = false;
  int result = AudioTagX::kDone;
  if (version.wholeTagUnsynchronised && AudioTagX::Bit(flags, 7)) {
    // An unsynchronised tag of version 2 or 3: undone as a whole, then
    // walked in memory. A file cut inside the header has no frames.
    stream.SetPosition(0);
    std::string tag = stream.Read(std::max<int64_t>(framesEnd, kTagHeaderSize));
    tag.resize(std::max<size_t>(tag.size(), kTagHeaderSize), '\0');
    BinaryStream frames(
        BinaryStream::InMemory{},
        tag.substr(0, kTagHeaderSize) + bytes::Resynchronise(std::string_view(tag).substr(kTagHeaderSize)));
    result = WalkFrames(frames, version, flags, frames.Length());
  } else {
    result = WalkFrames(stream, version, flags, framesEnd);
  }
  // A frame that could not be read costs only itself: the audio figures
  // are read all the same, and its code is given after them.
  if (!audioStart || !(audio || searched)) {
    record_.FillFromId3v1(stream);
    return result != AudioTagX::kDone ? result : AudioTagX::kBadStructure;
  }

  stream.SetPosition(*audioStart);
  MpegAudioReader mpeg;
  if (mpeg.Read(stream) != AudioTagX::kDone) {
    record_.FillFromId3v1(stream);
    return result != AudioTagX::kDone ? result : AudioTagX::kNoSync;
  }
  // The end of the file is read once, for the ID3v1 tag's fields and its
  // length both.
  record_.FillFromId3v1(stream);
  bool hasId3v1 = AudioTagX::HasId3v1(stream);
  mpeg.StoreFigures(stream, *audioStart, hasId3v1, record_);
  return result;
}

int Id3v2Reader::ReadTag(std::string tag) {
  const int major = static_cast<uint8_t>(tag[3]);
  if (major < 2 || major > 4) return AudioTagX::kUnknownVersion;
  const id3v2::Version& version = id3v2::VersionOf(major);
  record_.Version = "2." + std::to_string(major) + "." + std::to_string(static_cast<uint8_t>(tag[4]));
  const uint8_t flags = static_cast<uint8_t>(tag[5]);
  if (HasFlag(flags, version.tagCompressedBit)) return AudioTagX::kCompressedFrame;
  const int32_t size = AudioTagX::SyncsafeToSize(bytes::GetBe32(tag, 6));
  if (size < 0) return AudioTagX::kBadStructure;
  tag.resize(std::min<size_t>(tag.size(), kTagHeaderSize + static_cast<size_t>(size)));
  if (version.wholeTagUnsynchronised && AudioTagX::Bit(flags, 7))
    tag = tag.substr(0, kTagHeaderSize) + bytes::Resynchronise(std::string_view(tag).substr(kTagHeaderSize));
  fieldsSet_ = 0;
  plainComment_ = false;
  BinaryStream frames(BinaryStream::InMemory{}, std::move(tag));
  return WalkFrames(frames, version, flags, frames.Length());
}

// The walk ends at the padding (a zero byte where a frame's identifier would
// begin), after the last frame, or at bytes that are no frame. One frame
// that cannot be read costs only itself: one that does not inflate or is
// encrypted is passed over, and one whose declared size is wrong (it runs
// into the next frame, past the tag's end, or stops short of the next
// frame) ends where the next frame header is found, the walk going on
// there; where none is found, the frame keeps what lies inside the tag and
// the walk ends. What was read stays, and the code of the first damage is
// given: the writers refuse such tags.
int Id3v2Reader::WalkFrames(BinaryStream& frames, const id3v2::Version& tagVersion, uint8_t flags, uint32_t framesEnd) {
  const int64_t start = FramesStart(frames, tagVersion, flags, framesEnd);
  const bool mixedUp = tagVersion.major == 3 && HasVersion2Frames(frames, start, framesEnd);
  const id3v2::Version& version = mixedUp ? id3v2::VersionOf(2) : tagVersion;
  plainSizes_ = version.syncsafeFrameSizes && id3v2::HasPlainFrameSizes(frames, start, framesEnd);
  int result = mixedUp ? AudioTagX::kBadStructure : AudioTagX::kDone;
  auto note = [&result](int code) {
    if (result == AudioTagX::kDone) result = code;
  };
  const auto headerLength = static_cast<int64_t>(version.frameHeaderLength);
  const int64_t end = framesEnd;
  // A header's identifier and size, whatever frames it reaches past.
  constexpr int64_t kAnyLength = std::numeric_limits<int64_t>::max() / 2;
  for (int64_t at = start; at < end;) {
    frames.SetPosition(at);
    if (frames.ReadByte() == 0) break;
    frames.SetPosition(at);
    const std::string header = frames.Read(headerLength);
    if (!FrameHeaderAt(frames, at, kAnyLength, version, plainSizes_, false)) break;
    const int64_t size = id3v2::FrameSizeIn(header, version.idLength, version, plainSizes_);
    const int64_t declaredEnd = at + headerLength + size;
    int64_t dataEnd = std::min(declaredEnd, end);
    int64_t next = declaredEnd;
    frames.SetPosition(declaredEnd);
    // At the declared end: the padding, or a frame header (which may be
    // damaged itself; its own turn comes next).
    const bool endsCleanly =
        declaredEnd == end ||
        (declaredEnd < end &&
         (frames.ReadByte() == 0 || FrameHeaderAt(frames, declaredEnd, kAnyLength, version, plainSizes_, false)));
    if (!endsCleanly) {
      const std::optional<int64_t> found = FindFrameHeader(frames, at + headerLength, end, version, plainSizes_);
      if (found) {
        note(AudioTagX::kBadStructure);
        dataEnd = std::min(dataEnd, *found);
      }
      next = found ? *found : end;
    }
    frames.SetPosition(at);
    note(ReadFrame(frames, version, dataEnd));
    at = next;
  }
  return result;
}

std::string Id3v2Reader::ReadUtf16(BinaryStream& stream, int64_t count) {
  std::string text = MarkedUtf16ToUtf8(stream.Read(count));
  std::erase(text, '\0');
  return text;
}
