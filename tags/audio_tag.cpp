// SPDX-License-Identifier: GPL-3.0-or-later
// The record, its value operations, and Read, which tells the formats apart.
#include "audio_tag.h"

#include "id3v2_frames.h"
#include "id3v2_reader.h"
#include "mp4_reader.h"
#include "riff_reader.h"

#include "binary_stream.h"
#include "text.h"

// The nineteen string members in the header's order; only LengthMs, Cd and TotCds carry
// keptByClear.
const AudioTagX::Property AudioTagX::kProperties[19] = {
    {"Version", &AudioTagX::Version},
    {"Album", &AudioTagX::Album},
    {"Artist", &AudioTagX::Artist},
    {"Bitrate", &AudioTagX::Bitrate},
    {"Comments", &AudioTagX::Comments},
    {"Genre", &AudioTagX::Genre},
    {"Length", &AudioTagX::Length},
    {"LengthSecs", &AudioTagX::LengthSecs},
    {"Size", &AudioTagX::Size},
    {"SizeMB", &AudioTagX::SizeMB},
    {"Title", &AudioTagX::Title},
    {"TotTracks", &AudioTagX::TotTracks},
    {"Track", &AudioTagX::Track},
    {"Year", &AudioTagX::Year},
    {"SampleRate", &AudioTagX::SampleRate},
    {"LengthMs", &AudioTagX::LengthMs, true},
    {"FileType", &AudioTagX::FileType},
    {"Cd", &AudioTagX::Cd, true},
    {"TotCds", &AudioTagX::TotCds, true},
};

void AudioTagX::ClearAllProperties() {
  for (const Property& property : kProperties)
    if (!property.keptByClear) (this->*property.member).clear();
  // These fields lie outside kProperties, so they are reset one by one.
  AlbumArtist.clear();
  Composer.clear();
  Rating = 0;
  PlayCount.clear();
  Cover = {};
}

std::string AudioTagX::SecondsToTime(int64_t seconds) {
  int64_t minutes = seconds / 60;
  // The seconds left after the whole minutes, padded to two digits: 125 gives 2:05.
  int64_t rest = seconds - 60 * minutes;
  return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string AudioTagX::MillisecondsToTime(int64_t milliseconds) {
  int64_t minutes = milliseconds / 60000;
  // Whole seconds within the minute, dropping the milliseconds below one: 125999 gives 2:05.
  int64_t rest = milliseconds % 60000 / 1000;
  return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string AudioTagX::BytesToMegabytes(const std::string& bytes) {
  int64_t value = text::LeadingNumber(bytes);
  // The two decimals are cut, not rounded: 4567890 gives 4.56MB, 5000000 gives 5.MB.
  int64_t whole = value / 1000000;
  // The sign is dropped here so a negative count still gets digits: -4567890 gives -4.56MB.
  int64_t fraction = (value < 0 ? -value : value) % 1000000;
  // Adding 1000000 pads the fraction to six digits: 45678 becomes 1045678, whose first two
  // decimals are 04.
  std::string decimals = std::to_string(1000000 + fraction).substr(1, 2);
  // Whole tenths keep one digit: 4500000 gives 4.5MB.
  if (fraction % 100000 == 0) decimals.resize(fraction == 0 ? 0 : 1);
  return std::to_string(whole) + "." + decimals + "MB";
}

std::string AudioTagX::TrimLeadingZeros(const std::string& text) {
  // Only one trailing NUL byte is cut; any other text comes back unchanged.
  if (!text.empty() && text.back() == '\0') return text.substr(0, text.size() - 1);
  return text;
}

int32_t AudioTagX::SyncsafeToSize(uint32_t syncsafe) { return static_cast<int32_t>(id3v2::Syncsafe(syncsafe)); }

bool AudioTagX::Opened(const BinaryStream& stream) {
  whyNotOpened_ = stream.WhyNotOpen();
  return stream.IsOpen();
}

int AudioTagX::Read(const std::string& path) {
  // Fields from an earlier read are cleared first, except those ClearAllProperties keeps.
  ClearAllProperties();
  // One open for the whole read: on an iPod's disk every open costs a seek.
  BinaryStream stream(path);
  if (!Opened(stream) || stream.Length() < 4) return kNoSync;

  // Any MP4 brand: M4A, M4B (audiobooks), M4P (purchases), mp42, isom...
  stream.SetPosition(4);
  // An MP4 file names ftyp at offset 4, the type of its first box after the box size.
  if (text::EqualsIgnoringCase(stream.Read(4), "ftyp")) {
    FileType = "AAC";
    return Mp4Reader(*this).Read(stream);
  }
  stream.SetPosition(0);
  const std::string start = stream.Read(4);
  if (start == "RIFF" || start == "FORM") return RiffReader(*this).Read(stream);
  if (text::EqualsIgnoringCase(start.substr(0, 3), "ID3")) {
    FileType = "MP3";
    // The fourth byte is the major version, read as unsigned so a byte above 127 stays positive.
    const int major = static_cast<uint8_t>(start[3]);
    if (major < 2 || major > 4) return kUnknownVersion;
    return Id3v2Reader(*this).Read(stream, id3v2::VersionOf(major));
  }
  // With no signature matched, the file must show MPEG audio from byte 0; then ID3v1, else
  // ReadUntagged, fills the record.
  if (!FindAudio(stream, 0)) return kNoSync;
  if (ReadId3v1(stream) == kDone) {
    FileType = "MP3";
    return kDone;
  }
  return ReadUntagged(stream);
}
