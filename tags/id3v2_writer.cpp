// SPDX-License-Identifier: GPL-3.0-or-later
// Writing ID3v2.2, ID3v2.3 and ID3v2.4 tags: the frames of the record's
// fields, its rating, play count and front cover, the room check, the in-place rewrite and the growth of a tag, and a
// new ID3v2.3 tag in front of an untagged MP3 file.
#include <algorithm>
#include <string_view>

#include "audio_tag.h"
#include "id3v2_writer.h"
#include "binary_stream.h"
#include "bytes.h"
#include "file_replace.h"
#include "id3v2_frames.h"
#include "text.h"

namespace {

constexpr int64_t kTagHeaderSize = 10;
// A syncsafe size holds 28 bits.
constexpr int64_t kLargestTagSize = (int64_t{1} << 28) - 1;
// Extra padding given to a tag that grows, so that the next write fits in it.
constexpr int64_t kGrowthPadding = 500;

using id3v2::Field;
using id3v2::FieldFrame;
using id3v2::FieldFrameIndex;
using id3v2::FrameId;
using id3v2::HasFlag;
using id3v2::kFieldCount;
using id3v2::kFieldFrames;

// Whether the write changes the field's frame, and whether it then writes
// one: a track (or disc) frame holds the number and the count, and is
// written when there is a number.
bool Handles(const AudioTagX& tag, Field field) {
  using Named = AudioTagX::Field;
  switch (field) {
    case Field::kAlbum:
      return tag.Writes(Named::kAlbum);
    case Field::kArtist:
      return tag.Writes(Named::kArtist);
    case Field::kComment:
      return tag.Writes(Named::kComment);
    case Field::kTitle:
      return tag.Writes(Named::kTitle);
    case Field::kGenre:
      return tag.Writes(Named::kGenre);
    case Field::kTrack:
      return tag.Writes(Named::kTrack) || tag.Writes(Named::kTrackCount);
    case Field::kYear:
      return tag.Writes(Named::kYear);
    case Field::kAlbumArtist:
      return tag.Writes(Named::kAlbumArtist);
    case Field::kComposer:
      return tag.Writes(Named::kComposer);
    case Field::kDisc:
      return tag.Writes(Named::kDisc) || tag.Writes(Named::kDiscCount);
  }
  return false;
}

bool IsWritten(const AudioTagX& tag, Field field) {
  if (!Handles(tag, field)) return false;
  switch (field) {
    case Field::kAlbum:
      return !tag.Album.empty();
    case Field::kArtist:
      return !tag.Artist.empty();
    case Field::kComment:
      return !tag.Comments.empty();
    case Field::kTitle:
      return !tag.Title.empty();
    case Field::kGenre:
      return !tag.Genre.empty();
    case Field::kTrack:
      return !tag.Track.empty();
    case Field::kYear:
      return !tag.Year.empty();
    case Field::kAlbumArtist:
      return !tag.AlbumArtist.empty();
    case Field::kComposer:
      return !tag.Composer.empty();
    case Field::kDisc:
      return !tag.Cd.empty();
  }
  return false;
}

// "5" or "5/12": a track or disc number, and the count where there is one.
std::string NumberPair(const std::string& number, const std::string& count) {
  if (count.empty()) return AudioTagX::TrimLeadingZeros(number);
  return AudioTagX::TrimLeadingZeros(number) + "/" + AudioTagX::TrimLeadingZeros(count);
}

// The text a field's frame holds: the property less one trailing terminator;
// the track is Track, or Track/TotTracks, and the disc likewise.
std::string FieldText(const AudioTagX& tag, Field field) {
  switch (field) {
    case Field::kAlbum:
      return AudioTagX::TrimLeadingZeros(tag.Album);
    case Field::kArtist:
      return AudioTagX::TrimLeadingZeros(tag.Artist);
    case Field::kComment:
      return AudioTagX::TrimLeadingZeros(tag.Comments);
    case Field::kTitle:
      return AudioTagX::TrimLeadingZeros(tag.Title);
    case Field::kGenre:
      return AudioTagX::TrimLeadingZeros(tag.Genre);
    case Field::kYear:
      return AudioTagX::TrimLeadingZeros(tag.Year);
    case Field::kAlbumArtist:
      return AudioTagX::TrimLeadingZeros(tag.AlbumArtist);
    case Field::kComposer:
      return AudioTagX::TrimLeadingZeros(tag.Composer);
    case Field::kTrack:
      return NumberPair(tag.Track, tag.TotTracks);
    case Field::kDisc:
      return NumberPair(tag.Cd, tag.TotCds);
  }
  return {};
}

const std::string kLatin1Encoding(1, '\x00');
const std::string kUtf16Encoding(1, '\x01');
const std::string kBigEndianMark = "\xFE\xFF";
const std::string kUtf16Terminator(2, '\x00');

// Encoding 1 text: the byte-order mark, UTF-16 big-endian, the terminator.
std::string MarkedUtf16(std::string_view utf8) {
  return kBigEndianMark + text::Utf8ToUtf16BigEndian(utf8) + kUtf16Terminator;
}

// The body of a new field frame. Versions 3 and 4 hold text in UTF-16 behind
// a byte-order mark, and the track, disc and year, which are digits once
// Write has normalised them, in ISO-8859-1 without a terminator. Version 2 holds
// ISO-8859-1 text with its terminator, or UTF-16 (encoding 1, which version 2
// allows too) when the text has characters that ISO-8859-1 cannot hold. The
// comment has a language and an empty description before the text.
std::string FrameBody(Field field, std::string_view value, const id3v2::Version& version,
                      std::string_view commentLanguage) {
  std::string latin1;
  const bool isLatin1 = text::Utf8ToLatin1(value, latin1);
  const std::string language(field == Field::kComment ? commentLanguage : "");
  if (version.writesLatin1Text && isLatin1)
    return kLatin1Encoding + language + (language.empty() ? "" : std::string(1, '\0')) + latin1 + '\0';
  const bool digits = field == Field::kTrack || field == Field::kDisc || field == Field::kYear;
  if (!version.writesLatin1Text && digits && isLatin1) return kLatin1Encoding + latin1;
  if (field == Field::kComment)
    return kUtf16Encoding + language + kBigEndianMark + kUtf16Terminator + MarkedUtf16(value);
  return kUtf16Encoding + MarkedUtf16(value);
}

// A frame header: identifier, size (as wide as the identifier; syncsafe in
// version 4) and, from version 3 on, flags 00 00.
std::string FrameHeader(std::string_view id, size_t bodySize, const id3v2::Version& version) {
  auto size = static_cast<uint32_t>(bodySize);
  if (version.syncsafeFrameSizes) size = id3v2::ToSyncsafe(size);
  std::string header(id);
  for (size_t i = version.idLength; i-- > 0;) header += static_cast<char>(size >> (8 * i));
  header += std::string(id3v2::FrameFlagsLength(version), '\0');
  return header;
}

// A comment keeps the language of the frame it replaces.
std::string NewFrame(const AudioTagX& tag, const FieldFrame& frame, const id3v2::Version& version,
                     std::string_view commentLanguage) {
  std::string body = FrameBody(frame.field, FieldText(tag, frame.field), version, commentLanguage);
  return FrameHeader(FrameId(frame, version), body.size(), version) + body;
}

// The rating, play count and cover frames: written where the record holds
// them, each in place of the frame of its kind that the tag has, if any.
enum class Extra { kPopularimeter, kQuodLibetPopularimeter, kRatingText, kPlayCountText, kFrontCover };
constexpr Extra kExtras[] = {Extra::kPopularimeter, Extra::kQuodLibetPopularimeter, Extra::kRatingText,
                             Extra::kPlayCountText, Extra::kFrontCover};
constexpr size_t kExtraCount = std::size(kExtras);

// The rating byte for zero (unrated) to five stars: what Windows Media
// Player writes, and Quod Libet's byte / 255 scale.
constexpr uint8_t kPopularimeterStars[] = {0, 1, 64, 128, 196, 255};
constexpr uint8_t kQuodLibetStars[] = {0, 51, 102, 153, 204, 255};

bool IsPopularimeter(Extra extra) { return extra == Extra::kPopularimeter || extra == Extra::kQuodLibetPopularimeter; }

std::string_view PopularimeterEmail(Extra extra) {
  return extra == Extra::kPopularimeter ? id3v2::kRatingEmail : id3v2::kQuodLibetEmail;
}

bool HandlesExtra(const AudioTagX& tag, Extra extra) {
  using Named = AudioTagX::Field;
  switch (extra) {
    case Extra::kPopularimeter:
    case Extra::kQuodLibetPopularimeter:
      return tag.Writes(Named::kRating) || tag.Writes(Named::kPlayCount);
    case Extra::kRatingText:
      return tag.Writes(Named::kRating);
    case Extra::kPlayCountText:
      return tag.Writes(Named::kPlayCount);
    case Extra::kFrontCover:
      return tag.Writes(Named::kCover);
  }
  return false;
}

std::string_view ExtraDescription(Extra extra) {
  return extra == Extra::kRatingText ? id3v2::kRatingDescription : id3v2::kPlayCountDescription;
}

// A popularimeter's body: email, rating byte, and the play counter (32 bits
// at least). What the write does not change comes from the frame it
// replaces (old; empty for a new frame): its rating, or its counter.
std::string PopularimeterBody(const AudioTagX& tag, Extra extra, std::string_view old) {
  const std::string_view email = PopularimeterEmail(extra);
  const std::string_view oldRest = old.size() > email.size() + 1 ? old.substr(email.size() + 1) : std::string_view();
  const bool rates = tag.Writes(AudioTagX::Field::kRating) && !tag.RatingText().empty();
  const bool counts = tag.Writes(AudioTagX::Field::kPlayCount) && !tag.PlayCount.empty();
  if (!rates && !counts) return {};
  std::string body = std::string(email) + '\0';
  if (rates)
    body += static_cast<char>(extra == Extra::kPopularimeter ? kPopularimeterStars[tag.Rating]
                                                             : kQuodLibetStars[tag.Rating]);
  else
    body += oldRest.empty() ? '\0' : oldRest[0];
  if (counts) {
    const auto plays = static_cast<uint64_t>(std::max<int64_t>(0, text::LeadingNumber(tag.PlayCount)));
    std::string counter;
    for (uint64_t rest = plays; rest != 0 || counter.size() < 4; rest >>= 8)
      counter.insert(counter.begin(), static_cast<char>(rest & 0xFF));
    body += counter;
  } else if (oldRest.size() > 1) {
    body += oldRest.substr(1);
  }
  return body;
}

// A front cover: Latin-1, the picture's type (its MIME type, or in version
// 2.2 a three-letter format), picture type 3, no description, the bytes.
std::string FrontCoverBody(const AudioTagX& tag, const id3v2::Version& version) {
  const bool png = tag.Cover.mimeType == "image/png";
  std::string body = kLatin1Encoding;
  if (version.major == 2)
    body += png ? "PNG" : "JPG";
  else
    body += (png ? std::string("image/png") : std::string("image/jpeg")) + '\0';
  return body + static_cast<char>(id3v2::kFrontCover) + '\0' + tag.Cover.data;
}

// The body the record gives the frame, or nothing when it is not written;
// old is the body of the frame it replaces.
std::string ExtraBody(const AudioTagX& tag, Extra extra, const id3v2::Version& version, std::string_view old = {}) {
  if (!HandlesExtra(tag, extra)) return {};
  switch (extra) {
    case Extra::kPopularimeter:
    case Extra::kQuodLibetPopularimeter:
      return PopularimeterBody(tag, extra, old);
    case Extra::kRatingText:
    case Extra::kPlayCountText: {
      const std::string value = extra == Extra::kRatingText ? tag.RatingText() : tag.PlayCountText();
      if (value.empty()) return {};
      return kLatin1Encoding + std::string(ExtraDescription(extra)) + '\0' + value;
    }
    case Extra::kFrontCover:
      return tag.Cover.data.empty() ? std::string() : FrontCoverBody(tag, version);
  }
  return {};
}

std::string_view ExtraId(Extra extra, const id3v2::Version& version) {
  const auto column = static_cast<size_t>(version.major - 2);
  if (IsPopularimeter(extra)) return id3v2::kPopularimeter[column];
  if (extra == Extra::kFrontCover) return id3v2::kPicture[column];
  return id3v2::kUserText[column];
}

// Whether a picture frame's body is a front cover: its type byte after the
// encoding and the format (three letters in version 2.2, else a MIME type
// ending in a zero byte).
bool IsFrontCover(std::string_view body, const id3v2::Version& version) {
  size_t typeAt = 4;
  if (version.major != 2) {
    const size_t end = body.find('\0', 1);
    if (end == std::string_view::npos) return false;
    typeAt = end + 1;
  }
  return body.size() > typeAt && static_cast<uint8_t>(body[typeAt]) == id3v2::kFrontCover;
}

// Whether a user text frame's body begins with the description, in any of
// the encodings a tagger may have used.
bool HasDescription(std::string_view body, std::string_view description) {
  std::string latin1 = std::string(description) + '\0';
  std::string bigEndian = text::Utf8ToUtf16BigEndian(description) + kUtf16Terminator;
  std::string littleEndian = bigEndian;
  for (size_t i = 0; i + 1 < littleEndian.size(); i += 2) std::swap(littleEndian[i], littleEndian[i + 1]);
  for (const std::string& start : {kLatin1Encoding + latin1, "\x03" + latin1, "\x01\xFE\xFF" + bigEndian,
                                   "\x01\xFF\xFE" + littleEndian, "\x02" + bigEndian})
    if (body.substr(0, start.size()) == start) return true;
  return false;
}

// Which extra frame a frame is (its identifier and body as stored; a frame
// whose format flags change its body is none), or kExtraCount.
size_t ExtraIndex(std::string_view id, std::string_view body, uint8_t formatFlags, const id3v2::Version& version) {
  if (formatFlags != 0) return kExtraCount;
  for (size_t i = 0; i < kExtraCount; ++i) {
    if (!text::EqualsIgnoringCase(id, ExtraId(kExtras[i], version))) continue;
    if (IsPopularimeter(kExtras[i])) {
      const std::string email = std::string(PopularimeterEmail(kExtras[i])) + '\0';
      if (body.substr(0, email.size()) == email) return i;
    } else if (kExtras[i] == Extra::kFrontCover) {
      if (IsFrontCover(body, version)) return i;
    } else if (HasDescription(body, ExtraDescription(kExtras[i]))) {
      return i;
    }
  }
  return kExtraCount;
}

std::string NewExtraFrame(const AudioTagX& tag, Extra extra, const id3v2::Version& version, std::string_view old = {}) {
  std::string body = ExtraBody(tag, extra, version, old);
  return FrameHeader(ExtraId(extra, version), body.size(), version) + body;
}

// Whether a comment frame's body (no format flags) holds the comment the
// reader takes for the song's: one with an empty description, in any
// encoding. Comments with a description (iTunes' iTunNORM and the like)
// are other frames to the writer.
bool IsPlainComment(std::string_view body) {
  if (body.size() < 4) return false;
  const std::string_view described = body.substr(4);
  switch (static_cast<uint8_t>(body[0])) {
    case 0:
    case 3:
      return described.starts_with(std::string_view("\0", 1));
    case 1:
      return described.starts_with(std::string_view("\0\0", 2)) ||
             described.starts_with(std::string_view("\xFE\xFF\0\0", 4)) ||
             described.starts_with(std::string_view("\xFF\xFE\0\0", 4));
    case 2:
      return described.starts_with(std::string_view("\0\0", 2));
    default:
      return false;
  }
}

// The frame size whose size field starts at offset in tag, or 0 when the
// field does not lie wholly inside tag.
int64_t FrameSizeAt(std::string_view tag, int64_t offset, const id3v2::Version& version) {
  if (offset < 0) return 0;
  return id3v2::FrameSizeIn(tag, static_cast<size_t>(offset), version);
}

// The same, read from a file whose tag ends at tagEnd.
int64_t FrameSizeAt(BinaryStream& file, uint32_t tagEnd, int64_t offset, const id3v2::Version& version) {
  const auto width = static_cast<int64_t>(version.idLength);
  if (offset < 0 || offset + width > tagEnd) return 0;
  file.SetPosition(offset);
  return id3v2::FrameSizeIn(file.Read(width), 0, version);
}

// The walk of CountZeroPadding over a tag of length bytes, whose frame sizes
// sizeAt gives by the offset of their size field.
template <typename SizeAt>
int64_t PaddingWalk(int64_t length, const id3v2::Version& version, SizeAt sizeAt) {
  const auto idLength = static_cast<int64_t>(version.idLength);
  const auto flagsLength = static_cast<int64_t>(id3v2::FrameFlagsLength(version));
  // p is the offset of a frame's size field, right after its identifier.
  int64_t p = kTagHeaderSize + idLength;
  int64_t size = sizeAt(p);
  while (size > 0) {
    p += size + flagsLength + 2 * idLength;
    size = sizeAt(p);
  }
  // Frames whose sizes run past the tag's end leave no padding at all.
  return std::max<int64_t>(0, length + idLength - p);
}

// Whether a tag of size bytes after its header can grow as far as available
// (the room check's answer) asks, with the padding to spare.
bool GrowthFits(int64_t size, int64_t available) {
  return available >= 1 || size + kGrowthPadding - available <= kLargestTagSize;
}

// Whether the file, once its bytes before `from` are replaced by head, stays
// below the largest 32-bit position: a stream's length saturates there, so
// a file that reaches it could not be copied whole.
bool FitsInFile(size_t headLength, const BinaryStream& file, uint32_t from) {
  constexpr uint64_t kLargestLength = 0xFFFFFFFF;
  return file.Length() < kLargestLength && uint64_t{headLength} + (file.Length() - from) < kLargestLength;
}

// Writes a new version of the file at path: head, then file's bytes from
// `from` to its end. The new file is written beside the old one and renamed
// over it only once it is whole and on disk.
int ReplaceHead(const std::string& path, std::string_view head, BinaryStream& file, uint32_t from) {
  if (!FitsInFile(head.size(), file, from)) return AudioTagX::kTagNotWritable;
  ReplacementFile replacement(path);
  if (!replacement.IsOpen()) return replacement.Refusal();
  replacement.Stream().Write(head);
  file.SetPosition(from);
  if (!CopyBytes(file, replacement.Stream(), file.Length() - from)) return AudioTagX::kWriteFailed;
  return replacement.Commit() ? AudioTagX::kDone : replacement.Refusal();
}

// Rewrites the start of the file with bytes, which are as long as the part
// they replace: only the bytes that differ are written.
int OverwriteHead(BinaryStream& file, std::string_view bytes, std::string_view old) {
  size_t first = 0;
  while (first < bytes.size() && bytes[first] == old[first]) ++first;
  if (first == bytes.size()) return AudioTagX::kDone;
  size_t end = bytes.size();
  while (bytes[end - 1] == old[end - 1]) --end;
  file.SetPosition(static_cast<int64_t>(first));
  file.Write(bytes.substr(first, end - first));
  return file.Sync() ? AudioTagX::kDone : AudioTagX::kWriteFailed;
}

// The offset of the first byte that is not zero, or the length of the file,
// or where the search for it gave up.
uint32_t LeadingZeroBytes(BinaryStream& file) {
  constexpr int64_t kChunk = 4096;
  file.SetPosition(0);
  int64_t at = 0;
  while (at < file.Length() && at < AudioTagX::kMostLeadingZeros) {
    std::string chunk = file.Read(kChunk);
    size_t nonZero = chunk.find_first_not_of('\0');
    if (nonZero != std::string::npos) return static_cast<uint32_t>(at + nonZero);
    at += static_cast<int64_t>(chunk.size());
    if (chunk.empty()) break;
  }
  return static_cast<uint32_t>(std::min<int64_t>(at, file.Length()));
}

}  // namespace

int64_t id3v2::CountZeroPadding(std::string_view tag, int major) {
  const id3v2::Version& version = id3v2::VersionOf(major);
  return PaddingWalk(static_cast<int64_t>(tag.size()), version,
                     [&](int64_t offset) { return FrameSizeAt(tag, offset, version); });
}

int64_t Id3v2Writer::RoomLeft(std::string_view tag, int major) const {
  return id3v2::CountZeroPadding(tag, major) - EstimatedFramesSize(id3v2::VersionOf(major));
}

int64_t Id3v2Writer::EstimatedFramesSize(const id3v2::Version& version) const {
  const int64_t perText = version.estimatedTextFrame;
  const int64_t perTrack = version.estimatedTrackFrame;
  // From the character counts: two bytes a character and a frame header with
  // a little over, for each field that is written.
  int64_t needed = 0;
  for (const FieldFrame& frame : kFieldFrames) {
    if (!IsWritten(record_, frame.field)) continue;
    if (frame.field == id3v2::Field::kTrack)
      needed += 2 * text::CharacterCount(record_.Track) + text::CharacterCount(record_.TotTracks) + perTrack;
    else if (frame.field == id3v2::Field::kDisc)
      needed += 2 * text::CharacterCount(record_.Cd) + text::CharacterCount(record_.TotCds) + perTrack;
    else
      needed += 2 * text::CharacterCount(FieldText(record_, frame.field)) + perText;
  }
  for (Extra extra : kExtras)
    if (std::string body = ExtraBody(record_, extra, version); !body.empty())
      needed += static_cast<int64_t>(body.size()) + perText;
  return needed;
}

std::string Id3v2Writer::TagBytes(std::string_view tag, uint32_t framesEnd, const id3v2::Version& version) const {
  const size_t headerLength = version.frameHeaderLength;
  const size_t end = std::min<size_t>(framesEnd, tag.size());
  std::string frames(tag.substr(0, std::min<size_t>(kTagHeaderSize, tag.size())));
  bool met[kFieldCount] = {};
  bool metExtra[kExtraCount] = {};

  size_t at = kTagHeaderSize;
  while (at < end) {
    std::string_view id = tag.substr(at, version.idLength);
    int64_t size = FrameSizeAt(tag, static_cast<int64_t>(at + version.idLength), version);
    // Any frame keeps its bytes unless the write changes its field. One of
    // size 0 ends the walk after its header; one that runs past the end of
    // the frames is damaged and is not carried over.
    if (size <= 0) {
      if (size == 0) frames += tag.substr(at, std::min(headerLength, tag.size() - at));
      break;
    }
    if (headerLength + static_cast<uint64_t>(size) > end - at) break;
    const std::string_view frame = tag.substr(at, headerLength + static_cast<size_t>(size));
    const std::string_view body = frame.substr(headerLength);
    at += frame.size();
    const uint8_t formatFlags = id3v2::FrameFlagsLength(version) == 2 ? bytes::At(frame, headerLength - 1) : 0;

    size_t index = FieldFrameIndex(id, version);
    // The comment the write changes is the one without a description; the
    // others are the user's or another program's, and stay.
    if (index != kFieldCount && kFieldFrames[index].field == id3v2::Field::kComment &&
        (formatFlags != 0 || !IsPlainComment(body) || met[index]))
      index = kFieldCount;
    if (index != kFieldCount && Handles(record_, kFieldFrames[index].field)) {
      // The field's new frame takes the place of its first frame; a
      // repeated one is dropped, since a tag holds one frame of each.
      const FieldFrame& fieldFrame = kFieldFrames[index];
      const std::string_view language =
          formatFlags == 0 && body.size() >= 4 ? body.substr(1, 3) : version.commentLanguage;
      if (!met[index] && IsWritten(record_, fieldFrame.field))
        frames += NewFrame(record_, fieldFrame, version, language);
      met[index] = true;
      continue;
    }
    // A rating or play count frame of the kind the record writes gives way
    // to the new one, as a field frame does.
    // An FMPS value the write keeps stands for the new one.
    const size_t extra = ExtraIndex(id, body, formatFlags, version);
    const bool kept = extra != kExtraCount && record_.keepsFmpsValues &&
                      (kExtras[extra] == Extra::kRatingText || kExtras[extra] == Extra::kPlayCountText);
    if (extra != kExtraCount && HandlesExtra(record_, kExtras[extra]) && !kept) {
      if (!metExtra[extra] && !ExtraBody(record_, kExtras[extra], version, body).empty())
        frames += NewExtraFrame(record_, kExtras[extra], version, body);
      metExtra[extra] = true;
      continue;
    }
    if (kept) metExtra[extra] = true;
    frames += frame;
  }

  for (size_t i = 0; i < kFieldCount; ++i)
    if (!met[i] && IsWritten(record_, kFieldFrames[i].field))
      frames += NewFrame(record_, kFieldFrames[i], version, version.commentLanguage);
  for (size_t i = 0; i < kExtraCount; ++i)
    if (!metExtra[i] && !ExtraBody(record_, kExtras[i], version).empty())
      frames += NewExtraFrame(record_, kExtras[i], version);
  if (frames.size() < framesEnd) frames.resize(framesEnd, '\0');
  return frames;
}

int Id3v2Writer::Compose(std::string_view tag, const id3v2::Version& version, std::string& composed) const {
  if (version.largestFrameBody >= 0) {
    for (const FieldFrame& frame : kFieldFrames)
      if (IsWritten(record_, frame.field) &&
          static_cast<int64_t>(
              FrameBody(frame.field, FieldText(record_, frame.field), version, version.commentLanguage).size()) >
              version.largestFrameBody)
        return AudioTagX::kTagNotWritable;
    if (static_cast<int64_t>(ExtraBody(record_, Extra::kFrontCover, version).size()) > version.largestFrameBody)
      return AudioTagX::kTagNotWritable;
  }
  const auto tagEnd = static_cast<int64_t>(tag.size());
  const auto framesEnd = static_cast<uint32_t>(tagEnd - id3v2::CountZeroPadding(tag, version.major));
  int64_t available = RoomLeft(tag, version.major);
  if (!GrowthFits(tagEnd - kTagHeaderSize, available)) return AudioTagX::kTagNotWritable;
  std::string frames = TagBytes(tag, framesEnd, version);
  const auto framesLength = static_cast<int64_t>(frames.size());

  // In place, when the estimate says the frames fit and they really do: the
  // new tag never reaches past the old one's end.
  if (available >= 1 && framesLength <= tagEnd) {
    frames.resize(tag.size(), '\0');
    composed = std::move(frames);
    return AudioTagX::kDone;
  }
  // Grow by what the estimate found missing, or, when that falls short of
  // the real frames, by what they need, and 500 bytes more.
  int64_t growth = available <= 0 ? kGrowthPadding - available : 0;
  if (framesLength > tagEnd + growth) growth = framesLength - tagEnd + kGrowthPadding;
  int64_t newSize = tagEnd - kTagHeaderSize + growth;
  if (newSize > kLargestTagSize) return AudioTagX::kTagNotWritable;
  frames.resize(static_cast<size_t>(tagEnd + growth), '\0');
  uint32_t sizeField = id3v2::ToSyncsafe(static_cast<uint32_t>(newSize));
  for (int i = 0; i < 4; ++i) frames[6 + i] = static_cast<char>(sizeField >> (24 - 8 * i));
  composed = std::move(frames);
  return AudioTagX::kDone;
}

int Id3v2Writer::Write(const std::string& path, const id3v2::Version& version) {
  BinaryStream file(path, BinaryStream::Mode::ReadWrite);
  if (file.TooLarge()) return AudioTagX::kFileTooLarge;
  if (!file.IsOpen()) return AudioTagX::kWriteFailed;
  // Every refusal comes before the first byte is written.
  if (!text::EqualsIgnoringCase(file.Read(3), "ID3")) return AudioTagX::kNoSync;
  if (file.ReadByte() != version.major) return AudioTagX::kUnknownVersion;
  file.ReadByte();  // revision
  uint8_t flags = file.ReadByte();
  if (AudioTagX::Bit(flags, 7)) return AudioTagX::kUnsynchronised;
  if (HasFlag(flags, version.tagCompressedBit)) return AudioTagX::kCompressedFrame;
  if (HasFlag(flags, version.experimentalBit)) return AudioTagX::kExperimentalTag;
  if (HasFlag(flags, version.footerBit)) return AudioTagX::kFooter;

  int32_t size = AudioTagX::SyncsafeToSize(file.ReadUInt32());
  if (size < 0) return AudioTagX::kBadStructure;
  const uint32_t tagEnd = static_cast<uint32_t>(kTagHeaderSize + size);
  file.SetPosition(tagEnd);
  if (file.ReadByte() != 0xFF) return AudioTagX::kBadStructure;

  // An extended header is dropped, as TagLib and mutagen drop it: its CRC
  // would no longer hold once frames change, and what else it says
  // (restrictions, an update) no program acts on. The frames move up to
  // where it began and the tag keeps its length; the checks and the
  // rewrite then work on that tag, held in memory.
  std::string withoutExtension;
  if (HasFlag(flags, version.extendedHeaderBit)) {
    file.SetPosition(kTagHeaderSize);
    const int64_t extension = id3v2::ExtendedHeaderLength(file.ReadUInt32(), version);
    if (extension < 0 || kTagHeaderSize + extension > tagEnd) return AudioTagX::kBadStructure;
    file.SetPosition(0);
    const std::string tag = file.Read(tagEnd);
    withoutExtension = tag.substr(0, kTagHeaderSize) + tag.substr(static_cast<size_t>(kTagHeaderSize + extension));
    withoutExtension[5] = static_cast<char>(flags & ~(1u << version.extendedHeaderBit));
    withoutExtension.resize(tag.size(), '\0');
  }
  BinaryStream inMemory(BinaryStream::InMemory{}, withoutExtension);
  BinaryStream& frames = withoutExtension.empty() ? file : inMemory;

  // Frames whose sizes are not what the version says would be misread and
  // rewritten wrongly: such a tag is left alone.
  if (version.syncsafeFrameSizes && id3v2::HasPlainFrameSizes(frames, kTagHeaderSize, tagEnd))
    return AudioTagX::kTagNotWritable;
  // Frames whose sizes do not lead from one to the next (a size that runs
  // into the next frame or past the tag, another version's frames) are
  // damage the reader worked around; writing would make it worse.
  if (!id3v2::FramesWalkCleanly(frames, kTagHeaderSize, tagEnd, version, version.syncsafeFrameSizes))
    return AudioTagX::kBadStructure;

  // Whether a tag that must grow can is known from its frame headers, before
  // a tag of hundreds of megabytes is read only to be refused.
  int64_t padding =
      PaddingWalk(tagEnd, version, [&](int64_t offset) { return FrameSizeAt(frames, tagEnd, offset, version); });
  if (!GrowthFits(size, padding - EstimatedFramesSize(version))) return AudioTagX::kTagNotWritable;

  file.SetPosition(0);
  const std::string tag = file.Read(tagEnd);
  std::string composed;
  if (int result = Compose(withoutExtension.empty() ? tag : withoutExtension, version, composed);
      result != AudioTagX::kDone)
    return result;
  if (composed.size() == tag.size()) return OverwriteHead(file, composed, tag);
  return ReplaceHead(path, composed, file, tagEnd);
}

int Id3v2Writer::WriteNew(const std::string& path) {
  BinaryStream file(path, BinaryStream::Mode::ReadWrite);
  if (file.TooLarge()) return AudioTagX::kFileTooLarge;
  if (!file.IsOpen()) return AudioTagX::kWriteFailed;
  const uint32_t zeros = LeadingZeroBytes(file);
  // Only in front of MPEG-1 Layer III audio.
  file.SetPosition(zeros);
  if (file.ReadByte() != 0xFF) return AudioTagX::kNoSync;
  uint8_t second = file.ReadByte();
  if (second != 0xFB && second != 0xFA) return AudioTagX::kNoSync;

  // An estimate of the tag: the header, each field's characters and frame
  // header, and room to spare.
  int64_t estimate = kTagHeaderSize;
  for (const std::string* value : {&record_.Album, &record_.Artist, &record_.Comments, &record_.Genre, &record_.Title,
                                   &record_.Year, &record_.AlbumArtist, &record_.Composer})
    if (!value->empty()) estimate += text::CharacterCount(*value) + 10;
  if (!record_.Track.empty() || !record_.TotTracks.empty())
    estimate += text::CharacterCount(record_.Track) + text::CharacterCount(record_.TotTracks) + 11;
  if (!record_.Cd.empty()) estimate += text::CharacterCount(record_.Cd) + text::CharacterCount(record_.TotCds) + 11;
  for (Extra extra : kExtras)
    if (std::string body = ExtraBody(record_, extra, id3v2::VersionOf(3)); !body.empty())
      estimate += static_cast<int64_t>(body.size()) + 10;
  estimate += kGrowthPadding;

  // An empty tag takes the place of the leading zero bytes; when there are
  // enough of them it is made of them alone.
  int64_t size = estimate > zeros ? estimate - zeros : int64_t{zeros} - kTagHeaderSize;
  if (size > kLargestTagSize) return AudioTagX::kTagNotWritable;
  std::string empty("ID3\x03\x00\x00", 6);  // version 2.3.0, no flags
  uint32_t sizeField = id3v2::ToSyncsafe(static_cast<uint32_t>(size));
  for (int shift = 24; shift >= 0; shift -= 8) empty += static_cast<char>(sizeField >> shift);
  empty.resize(static_cast<size_t>(kTagHeaderSize + size), '\0');

  // The record's frames go into the empty tag before anything is written, so
  // that the file is changed once: in place over the zero bytes when the tag
  // is as long as they are, otherwise into a new file.
  std::string composed;
  if (int result = Compose(empty, id3v2::VersionOf(3), composed); result != AudioTagX::kDone) return result;
  if (composed.size() == zeros) {
    return OverwriteHead(file, composed, std::string(zeros, '\0'));
  }
  return ReplaceHead(path, composed, file, zeros);
}
