// SPDX-License-Identifier: GPL-3.0-or-later
// Write, which tells the formats apart as Read does and hands the record to
// the writer of the file's format, and the normalisation of its numbers.
#include "audio_tag.h"

#include <cstring>
#include <system_error>
#include <filesystem>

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
      return "its ID3v2 tag has an extended header, or would grow to 256 MB or more";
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

std::string AudioTagX::PlayCountText() const { return PlayCount.empty() ? std::string() : PlayCount + ".0"; }

int AudioTagX::Write(const std::string& path) {
  enum class Writer { kAac, kId3v2, kNewId3v23 } writer;
  int major = 0;
  {
    BinaryStream stream(path);
    if (stream.TooLarge()) return kFileTooLarge;
    if (!stream.IsOpen()) return kWriteFailed;
    if (stream.Length() <= 3) return kNoSync;

    // The track and disc numbers, their counts, the play count and the
    // year go into the tag as plain whole numbers or not at all; a date
    // (2004-05-06, as version 2.4 tags and MP4 items hold it) keeps its
    // year. A rating is one to five stars.
    Track = CanonicalNumber(Track);
    TotTracks = CanonicalNumber(TotTracks);
    Cd = CanonicalNumber(Cd);
    TotCds = CanonicalNumber(TotCds);
    PlayCount = CanonicalNumber(PlayCount);
    if (Rating < 1 || Rating > 5) Rating = 0;
    if (Year.size() > 4 && (Year[4] == '-' || Year[4] == 'T')) Year.resize(4);
    Year = CanonicalNumber(Year);
    int64_t year = text::LeadingNumber(Year);
    if (year < 1000 || year > 2100) Year.clear();

    stream.SetPosition(4);
    if (text::EqualsIgnoringCase(stream.Read(7), "ftypM4a")) {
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
  switch (writer) {
    case Writer::kAac:
      return WriteMp4(path);
    case Writer::kId3v2:
      return WriteId3v2(path, id3v2::VersionOf(major));
    case Writer::kNewId3v23:
      return WriteNewId3v23(path);
  }
  return kNoSync;
}
