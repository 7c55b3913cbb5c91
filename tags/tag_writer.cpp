// SPDX-License-Identifier: GPL-3.0-or-later
// Write, which tells the formats apart as Read does and hands the record to
// the writer of the file's format, and the normalisation of its numbers.
#include "audio_tag.h"
#include "id3v2_writer.h"
#include "mp4_writer.h"

#include <cstring>
#include <system_error>
#include <filesystem>
#include <utility>

#include "id3v2_frames.h"
#include "binary_stream.h"
#include "text.h"

std::string AudioTagX::CanonicalNumber(const std::string& value) {
  int64_t number = text::LeadingNumber(value);
  std::string canonical = std::to_string(number);
  if (number == 0 || canonical.size() != value.size()) return {};
  return canonical;
}

std::string AudioTagX::WhyNotWritten(int code, int error, const std::string& path) const {
  switch (code) {
    case AudioTagX::kNoSync:
      return "it is neither an MP4 (AAC) file nor MPEG-1 Layer III audio";
    case AudioTagX::kBadStructure:
      if (FileType == "AAC") return "its MP4 atoms are not laid out as the writer expects";
      return "no MPEG audio frame follows right after its ID3v2 tag";
    case AudioTagX::kNotReadable:
      return "the song could not be read completely";
    case AudioTagX::kUnknownVersion:
      return "its ID3v2 tag has a major version other than 2, 3 and 4";
    case AudioTagX::kCompressedFrame:
      return "its ID3v2.2 tag is compressed";
    case AudioTagX::kFooter:
      return "its ID3v2.4 tag has a footer";
    case AudioTagX::kUnsynchronised:
      return "its ID3v2 tag is unsynchronised";
    case AudioTagX::kExperimentalTag:
      return "its ID3v2 tag is marked experimental";
    case AudioTagX::kWriteFailed:
      return std::string("reading or writing it failed") +
             (error != 0 ? " (" + std::generic_category().message(error) + ")" : "");
    case AudioTagX::kTagNotWritable:
      return "its tag would grow to 256 MB or more, or holds numbers or frame sizes it cannot keep true";
    case AudioTagX::kFileChanged:
      return "it changed while its new tag was written, and that change would have been lost";
    case AudioTagX::kNotReplaceable:
      return "its tag must grow into a new file, but the song has other hard links, or its owner or group "
             "cannot be kept";
    case AudioTagX::kFileTooLarge: {
      std::error_code ignored;
      return "it is " + std::to_string(std::filesystem::file_size(path, ignored)) +
             " bytes long, and songs over 4 GiB (4294967295 bytes) cannot be written";
    }
    default:
      return "the writer gave code " + std::to_string(code);
  }
}

std::string AudioTagX::RatingText() const {
  constexpr std::string_view kTexts[] = {"0.2", "0.4", "0.6", "0.8", "1.0"};
  return Rating >= 1 && Rating <= 5 ? std::string(kTexts[Rating - 1]) : std::string();
}

std::string AudioTagX::PlayCountText() const { return PlayCount; }

namespace {

using Field = AudioTagX::Field;

constexpr unsigned FieldBit(Field field) { return 1u << static_cast<unsigned>(field); }

// The fields a write of the whole record changes: the seven it always
// held, and the others where it has a value.
constexpr unsigned kAlwaysWritten = FieldBit(Field::kTitle) | FieldBit(Field::kArtist) | FieldBit(Field::kAlbum) |
                                    FieldBit(Field::kComment) | FieldBit(Field::kGenre) | FieldBit(Field::kTrack) |
                                    FieldBit(Field::kTrackCount) | FieldBit(Field::kYear);

// The record's text of a field; the rating has none.
std::string AudioTagX::*TextOf(Field field) {
  switch (field) {
    case Field::kTitle:
      return &AudioTagX::Title;
    case Field::kArtist:
      return &AudioTagX::Artist;
    case Field::kAlbum:
      return &AudioTagX::Album;
    case Field::kComment:
      return &AudioTagX::Comments;
    case Field::kGenre:
      return &AudioTagX::Genre;
    case Field::kTrack:
      return &AudioTagX::Track;
    case Field::kTrackCount:
      return &AudioTagX::TotTracks;
    case Field::kYear:
      return &AudioTagX::Year;
    case Field::kAlbumArtist:
      return &AudioTagX::AlbumArtist;
    case Field::kComposer:
      return &AudioTagX::Composer;
    case Field::kDisc:
      return &AudioTagX::Cd;
    case Field::kDiscCount:
      return &AudioTagX::TotCds;
    case Field::kPlayCount:
      return &AudioTagX::PlayCount;
    case Field::kRating:
    case Field::kCover:
      break;
  }
  return nullptr;
}

bool HasValue(const AudioTagX& tag, Field field) {
  if (field == Field::kRating) return tag.Rating >= 1 && tag.Rating <= 5;
  if (field == Field::kCover) return !tag.Cover.data.empty();
  return !(tag.*TextOf(field)).empty();
}

unsigned WithValues(const AudioTagX& tag) {
  unsigned fields = 0;
  for (unsigned i = 0; i < AudioTagX::kWritableFields; ++i)
    if (HasValue(tag, Field{i})) fields |= 1u << i;
  return fields;
}

}  // namespace

bool AudioTagX::Writes(Field field) const {
  if (writing_ != kWholeRecord) return (writing_ & FieldBit(field)) != 0;
  if (writesOnlyWhatIsSet) return HasValue(*this, field);
  return (kAlwaysWritten & FieldBit(field)) != 0 || HasValue(*this, field);
}

void AudioTagX::DecideWrites(const std::string& path) {
  unsigned fields = named_;
  if (fields == 0 && writesOnlyWhatIsSet) fields = WithValues(*this);
  if (fields == 0) {
    // A record that names nothing came from a read, with some fields
    // changed: the write changes those, and leaves the rest of the tag as
    // the file has it, in whatever form the record could not hold ("03/12"
    // split in two, a date, several artists). The rating, play count and
    // cover are not read back, so they are written where the record has them.
    AudioTagX current;
    const int read = current.Read(path);
    if (read == kDone || read == kNoSync) {
      for (unsigned i = 0; i < kWritableFields; ++i) {
        const Field field{i};
        if (TextOf(field) == nullptr || field == Field::kPlayCount ? HasValue(*this, field)
                                                                   : this->*TextOf(field) != current.*TextOf(field))
          fields |= 1u << i;
      }
    } else {
      fields = kAlwaysWritten | WithValues(*this);
    }
  }

  // The numbers go into the tag as plain whole numbers; a date (2004-05-06,
  // as version 2.4 tags and MP4 items hold it) gives its year, which must
  // lie from 1000 to 2100. A value that is none of these is refused: its
  // field is no longer named, and its frame stays as it is.
  auto refuse = [&fields](Field field) { fields &= ~FieldBit(field); };
  const std::pair<Field, std::string AudioTagX::*> kNumbers[] = {{Field::kTrack, &AudioTagX::Track},
                                                                 {Field::kTrackCount, &AudioTagX::TotTracks},
                                                                 {Field::kDisc, &AudioTagX::Cd},
                                                                 {Field::kDiscCount, &AudioTagX::TotCds},
                                                                 {Field::kPlayCount, &AudioTagX::PlayCount}};
  for (const auto& [field, member] : kNumbers) {
    if (!(fields & FieldBit(field))) continue;
    std::string& value = this->*member;
    const std::string canonical = CanonicalNumber(value);
    if (canonical.empty() && !value.empty())
      refuse(field);
    else
      value = canonical;
  }
  if (fields & FieldBit(Field::kYear)) {
    std::string year = Year;
    if (year.size() > 4 && (year[4] == '-' || year[4] == 'T')) year.resize(4);
    year = CanonicalNumber(year);
    const int64_t number = text::LeadingNumber(year);
    if (number >= 1000 && number <= 2100)
      Year = year;
    else if (!Year.empty())
      refuse(Field::kYear);
  }
  if ((fields & FieldBit(Field::kRating)) && (Rating < 0 || Rating > 5)) refuse(Field::kRating);
  writing_ = fields;
}

int AudioTagX::Write(const std::string& path) {
  enum class Writer { kAac, kId3v2, kNewId3v23 } writer;
  int major = 0;
  {
    BinaryStream stream(path);
    if (stream.TooLarge()) return kFileTooLarge;
    if (!stream.IsOpen()) return kWriteFailed;
    if (stream.Length() <= 3) return kNoSync;

    stream.SetPosition(4);
    // Any MP4 brand, as Read takes: M4A, M4B, isom, mp42...
    if (text::EqualsIgnoringCase(stream.Read(4), "ftyp")) {
      FileType = "AAC";
      writer = Writer::kAac;
    } else {
      stream.SetPosition(0);
      if (text::EqualsIgnoringCase(stream.Read(3), "ID3")) {
        major = stream.ReadByte();
        if (major < 2 || major > 4) return kUnknownVersion;
        writer = Writer::kId3v2;
      } else {
        stream.SetPosition(0);
        SkipZeros(stream);
        if (stream.ReadByte() != 0xFF) return kNoSync;
        uint8_t second = stream.ReadByte();
        if (second != 0xFB && second != 0xFA) return kNoSync;
        writer = Writer::kNewId3v23;
      }
    }
  }
  // The stream is closed here: every writer opens the file itself.
  DecideWrites(path);
  int result = kNoSync;
  switch (writer) {
    case Writer::kAac:
      result = Mp4Writer(*this).Write(path);
      break;
    case Writer::kId3v2:
      result = Id3v2Writer(*this).Write(path, id3v2::VersionOf(major));
      break;
    case Writer::kNewId3v23:
      result = Id3v2Writer(*this).WriteNew(path);
      break;
  }
  named_ = 0;
  writing_ = kWholeRecord;
  return result;
}
