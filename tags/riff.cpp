// SPDX-License-Identifier: GPL-3.0-or-later
// WAV and AIFF files, which iPods play too: the audio figures from the format
// chunk, and the tags from an ID3v2 tag kept in a chunk of its own ("id3 " or
// "ID3 "), as iTunes and other taggers write it. RIFF (WAV) sizes are
// little-endian, IFF (AIFF) sizes big-endian; both pad a chunk of odd size to
// an even one. The chunk walk stays inside the file and moves on by at least
// a chunk header each step.
#include <cmath>
#include <cstdint>
#include <string>

#include "audio_tag.h"
#include "binary_stream.h"
#include "bytes.h"
#include "id3v2_reader.h"
#include "riff_reader.h"
#include "text.h"

namespace {

constexpr int64_t kChunkHeaderSize = 8;

using bytes::GetBe16;
using bytes::GetBe32;
using bytes::GetLe16;
using bytes::GetLe32;

// AIFF's sample rate: an 80-bit IEEE extended number.
double Extended80(const std::string& bytes, size_t at) {
  if (at + 10 > bytes.size()) return 0;
  const int exponent = (GetBe16(bytes, at) & 0x7FFF) - 16383;
  const uint64_t mantissa = uint64_t{GetBe32(bytes, at + 2)} << 32 | GetBe32(bytes, at + 6);
  return std::ldexp(static_cast<double>(mantissa), exponent - 63);
}

// A WAV file's LIST INFO items, as other tools write them: they fill what
// an ID3v2 tag, which says more, leaves empty.
struct InfoItem {
  const char* id;
  std::string AudioTagX::*property;
};
constexpr InfoItem kInfoItems[] = {
    {"INAM", &AudioTagX::Title}, {"IART", &AudioTagX::Artist}, {"IPRD", &AudioTagX::Album},
    {"ICRD", &AudioTagX::Year},  {"IGNR", &AudioTagX::Genre},  {"ICMT", &AudioTagX::Comments},
    {"ITRK", &AudioTagX::Track}, {"IPRT", &AudioTagX::Track},  // ffmpeg writes the track as IPRT
};

void ReadInfoList(AudioTagX& info, const std::string& list) {
  for (size_t at = 4; at + 8 <= list.size();) {
    const std::string id = list.substr(at, 4);
    const size_t size = GetLe32(list, at + 4);
    if (size > list.size() - at - 8) break;
    std::string value = list.substr(at + 8, size);
    value.resize(std::min(value.size(), value.find('\0')));
    for (const InfoItem& item : kInfoItems)
      if (id == item.id) info.*item.property = text::Latin1ToUtf8(value);
    at += 8 + size + (size & 1);
  }
}

struct Chunk {
  std::string id;
  int64_t start = 0;  // of its data
  int64_t size = 0;
};

}  // namespace

int RiffReader::Read(BinaryStream& stream) {
  stream.SetPosition(0);
  const std::string header = stream.Read(12);
  if (header.size() < 12) return AudioTagX::kNoSync;
  const bool wav = header.compare(0, 4, "RIFF") == 0 && header.compare(8, 4, "WAVE") == 0;
  const bool aiff =
      header.compare(0, 4, "FORM") == 0 && (header.compare(8, 4, "AIFF") == 0 || header.compare(8, 4, "AIFC") == 0);
  if (!wav && !aiff) return AudioTagX::kNoSync;
  record_.FileType = wav ? "WAV" : "AIFF";
  const int64_t end = stream.Length();

  uint32_t sampleRate = 0;
  double seconds = 0;
  uint64_t bitsPerSecond = 0;
  uint64_t dataBytes = 0;
  // WAV: the format (1 is PCM) and the fact chunk's count of samples a
  // channel, which compressed audio (MP3 in a WAV) needs for its length.
  uint16_t formatTag = 1;
  uint32_t factSamples = 0;
  std::string tag;
  AudioTagX info;
  for (int64_t at = 12; at + kChunkHeaderSize <= end;) {
    stream.SetPosition(at);
    const std::string chunkHeader = stream.Read(kChunkHeaderSize);
    Chunk chunk{chunkHeader.substr(0, 4), at + kChunkHeaderSize,
                wav ? int64_t{GetLe32(chunkHeader, 4)} : int64_t{GetBe32(chunkHeader, 4)}};
    // A last chunk cut short by an unfinished copy still counts, up to the end.
    const int64_t available = std::min(chunk.size, end - chunk.start);
    if (wav && chunk.id == "fmt ") {
      const std::string format = stream.Read(16);
      formatTag = GetLe16(format, 0);
      const uint16_t channels = GetLe16(format, 2);
      sampleRate = GetLe32(format, 4);
      bitsPerSecond = uint64_t{GetLe32(format, 8)} * 8;
      (void)channels;
    } else if (aiff && chunk.id == "COMM") {
      const std::string common = stream.Read(18);
      const uint16_t channels = GetBe16(common, 0);
      const uint32_t frames = GetBe32(common, 2);
      const uint16_t bits = GetBe16(common, 6);
      const double rate = Extended80(common, 8);
      if (rate >= 1 && rate < 1e7) {
        sampleRate = static_cast<uint32_t>(std::llround(rate));
        seconds = frames / rate;
        bitsPerSecond = static_cast<uint64_t>(std::llround(rate * channels * bits));
      }
    } else if (wav && chunk.id == "fact" && available >= 4) {
      factSamples = GetLe32(stream.Read(4), 0);
    } else if (chunk.id == (wav ? "data" : "SSND")) {
      dataBytes = static_cast<uint64_t>(available);
    } else if (text::EqualsIgnoringCase(chunk.id, "id3 ") && tag.empty()) {
      tag = stream.Read(available);
    } else if (wav && chunk.id == "LIST" && available <= (1 << 20)) {
      const std::string list = stream.Read(available);
      if (list.compare(0, 4, "INFO") == 0) ReadInfoList(info, list);
    }
    if (chunk.size > end - chunk.start) break;
    at = chunk.start + chunk.size + (chunk.size & 1);
  }

  int result = AudioTagX::kDone;
  if (tag.size() >= 10 && tag.compare(0, 3, "ID3") == 0) result = Id3v2Reader(record_).ReadTag(std::move(tag));
  if (const size_t slash = info.Track.find('/'); slash != std::string::npos) {
    info.TotTracks = info.Track.substr(slash + 1);
    info.Track.resize(slash);
  }
  const bool numbered = !record_.Track.empty();
  for (const InfoItem& item : kInfoItems)
    if ((record_.*item.property).empty()) record_.*item.property = info.*item.property;
  if (!numbered && record_.TotTracks.empty()) record_.TotTracks = info.TotTracks;
  if (wav && bitsPerSecond != 0) seconds = static_cast<double>(dataBytes) * 8 / static_cast<double>(bitsPerSecond);
  // Compressed audio's byte rate is a nominal figure; its sample count is
  // exact (as TagLib reads it).
  constexpr uint16_t kPcm = 1, kExtensible = 0xFFFE;
  if (wav && formatTag != kPcm && formatTag != kExtensible && factSamples != 0 && sampleRate != 0)
    seconds = static_cast<double>(factSamples) / sampleRate;
  record_.Size = std::to_string(end);
  record_.SizeMB = text::TwoDecimalsPattern(static_cast<uint64_t>(end), 1000000);
  if (sampleRate != 0) record_.SampleRate = std::to_string(sampleRate);
  if (bitsPerSecond != 0) record_.Bitrate = std::to_string(bitsPerSecond / 1000);
  if (seconds > 0) {
    const auto milliseconds = static_cast<int64_t>(seconds * 1000);
    record_.LengthMs = std::to_string(milliseconds);
    record_.LengthSecs = std::to_string(milliseconds / 1000);
    record_.Length = AudioTagX::SecondsToTime(milliseconds / 1000);
  }
  if (result != AudioTagX::kDone) return result;
  return sampleRate != 0 && dataBytes != 0 ? AudioTagX::kDone : AudioTagX::kBadStructure;
}
