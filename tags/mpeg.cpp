// SPDX-License-Identifier: GPL-3.0-or-later
// MPEG Layer III audio (MPEG-1, and MPEG-2 and 2.5 as podcasts use at low
// sample rates): the Xing, Info and VBRI headers, the frame walk, the size and
// duration figures, and files with no tag at all.
#include <cmath>
#include <optional>

#include "audio_tag.h"
#include "mpeg_audio.h"
#include "binary_stream.h"
#include "bytes.h"
#include "text.h"

namespace {

// Bit rates in bit/s by index, for MPEG-1 and for MPEG-2 and 2.5; 0 (free
// format) and 15 keep the previous value.
constexpr uint32_t kBitrates[16] = {0,      32000,  40000,  48000,  56000,  64000,  80000,  96000,
                                    112000, 128000, 160000, 192000, 224000, 256000, 320000, 0};
constexpr uint32_t kBitratesV2[16] = {0,     8000,  16000, 24000,  32000,  40000,  48000,  56000,
                                      64000, 80000, 96000, 112000, 128000, 144000, 160000, 0};
// Sample rates in Hz by index, for MPEG-1, 2 and 2.5; 3 keeps the previous
// value.
constexpr uint32_t kSampleRates[3][4] = {{44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};

constexpr int kMostFramesWalked = 501;

// The version field of a frame header's second byte: 3 is MPEG-1, 2 MPEG-2,
// 0 MPEG-2.5.
int VersionBits(uint8_t second) { return second >> 3 & 3; }

// The row of kSampleRates, and whether the MPEG-2 tables and half-size frames
// apply.
int SampleRateRow(uint8_t second) { return VersionBits(second) == 3 ? 0 : VersionBits(second) == 2 ? 1 : 2; }

using bytes::GetBe32;

// What the first frame's Xing or Info header (after the side information)
// or VBRI header (32 bytes in) says: the number of frames and of bytes.
struct VbrCounts {
  bool constant = false;  // "Info": a constant bit rate file
  uint64_t frames = 0;
  uint64_t bytes = 0;
};

std::optional<VbrCounts> ReadVbrHeader(BinaryStream& stream, int64_t frameStart, uint8_t second, uint8_t fourth) {
  const bool mpeg1 = VersionBits(second) == 3;
  const bool mono = (fourth >> 6) == 3;
  const int64_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  stream.SetPosition(frameStart + 4 + sideInfo);
  const std::string xing = stream.Read(16);
  const std::string id = xing.substr(0, 4);
  if (id == "Xing" || id == "Info") {
    VbrCounts counts;
    counts.constant = id == "Info";
    const uint64_t flags = GetBe32(xing, 4);
    size_t at = 8;
    if (flags & 1) counts.frames = GetBe32(xing, at), at += 4;
    if (flags & 2) counts.bytes = GetBe32(xing, at);
    return counts;
  }
  stream.SetPosition(frameStart + 4 + 32);
  const std::string vbri = stream.Read(18);
  if (vbri.size() == 18 && vbri.compare(0, 4, "VBRI") == 0) {
    VbrCounts counts;
    counts.bytes = GetBe32(vbri, 10);
    counts.frames = GetBe32(vbri, 14);
    return counts;
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The length of the Layer III frame whose header is these bytes, or 0 when
// they are no header with a length (free format, reserved indices).
int64_t FrameLength(uint8_t second, uint8_t third) {
  const int row = SampleRateRow(second);
  const uint32_t bitrate = (row == 0 ? kBitrates : kBitratesV2)[third >> 4];
  const uint32_t sampleRate = kSampleRates[row][third >> 2 & 3];
  if (bitrate == 0 || sampleRate == 0) return 0;
  return (row == 0 ? 144 : 72) * int64_t{bitrate} / sampleRate + (third >> 1 & 1);
}

}  // namespace

bool AudioTagX::FrameConfirmed(BinaryStream& stream, int64_t at) {
  stream.SetPosition(at);
  const std::string header = stream.Read(3);
  if (header.size() < 3 || static_cast<uint8_t>(header[0]) != 0xFF) return false;
  const auto second = static_cast<uint8_t>(header[1]);
  const auto third = static_cast<uint8_t>(header[2]);
  if (!IsLayer3(second)) return false;
  const int64_t length = FrameLength(second, third);
  // Free-format frames give no length to find the next one by.
  if (length == 0) return (third >> 4) == 0 && (third >> 2 & 3) != 3;
  // The next frame: the same version and sample rate; or the file's end
  // (a song cut short, or of one frame), or a tag there.
  stream.SetPosition(at + length);
  const std::string next = stream.Read(3);
  if (next.size() < 3 || next == "TAG" || next == "ID3" || next == "APE") return true;
  if (static_cast<uint8_t>(next[0]) != 0xFF) return false;
  const auto nextSecond = static_cast<uint8_t>(next[1]);
  return IsLayer3(nextSecond) && VersionBits(nextSecond) == VersionBits(second) &&
         (static_cast<uint8_t>(next[2]) >> 2 & 3) == (third >> 2 & 3);
}

std::optional<AudioTagX::AudioStart> AudioTagX::FindAudio(BinaryStream& stream, int64_t from) {
  stream.SetPosition(from);
  SkipZeros(stream);
  const uint32_t afterZeros = stream.Position();
  if (FrameConfirmed(stream, afterZeros)) return AudioStart{afterZeros, false};
  stream.SetPosition(from);
  const std::string window = stream.Read(kSyncSearch + 3);
  for (size_t i = 0; i + 3 < window.size(); ++i) {
    if (static_cast<uint8_t>(window[i]) != 0xFF || !IsLayer3(static_cast<uint8_t>(window[i + 1]))) continue;
    const int64_t at = from + static_cast<int64_t>(i);
    // A free-format header in the search is no proof of audio.
    if (FrameLength(static_cast<uint8_t>(window[i + 1]), static_cast<uint8_t>(window[i + 2])) == 0) continue;
    if (FrameConfirmed(stream, at)) return AudioStart{static_cast<uint32_t>(at), true};
  }
  return std::nullopt;
}

bool AudioTagX::IsLayer3(uint8_t second) {
  return (second & 0xE0) == 0xE0 && VersionBits(second) != 1 && (second >> 1 & 3) == 1;
}

void AudioTagX::SkipZeros(BinaryStream& stream) {
  // Real files put at most a few kilobytes of zeros before their audio; a
  // file of nothing but zeros is not read to its end for them, which took
  // seconds for a large one.
  const int64_t last = int64_t{stream.Position()} + kMostLeadingZeros;
  uint8_t byte;
  do {
    byte = stream.ReadByte();
  } while (byte == 0 && !stream.AtEnd() && stream.Position() < last);
  stream.SetPosition(static_cast<int64_t>(stream.Position()) - (stream.AtEnd() ? 2 : 1));
}

bool AudioTagX::HasId3v1(BinaryStream& stream) {
  if (stream.Length() < 128) return false;
  stream.SetPosition(stream.Length() - 128);
  return text::EqualsIgnoringCase(stream.Read(3), "TAG");
}

int MpegAudioReader::Read(BinaryStream& stream) {
  constexpr int kDone = AudioTagX::kDone;
  constexpr int kNoSync = AudioTagX::kNoSync;
  *this = MpegAudioReader();
  int frames = 0;
  uint64_t bitrateSum = 0;
  uint64_t sampleRateSum = 0;
  uint32_t bitrate = 0;
  uint32_t sampleRate = 0;
  while (frames < kMostFramesWalked && !stream.AtEnd()) {
    int64_t frameStart = stream.Position();
    // A short song ends in its tags: an ID3v1 or APE tag at the end, or an
    // ID3v2 tag appended by some taggers.
    if (frames > 0) {
      const std::string next = stream.Read(3);
      if (next == "TAG" || next == "APE" || next == "ID3") break;
      stream.SetPosition(frameStart);
    }
    if (stream.ReadByte() != 0xFF) return kNoSync;
    uint8_t second = stream.ReadByte();
    if (!AudioTagX::IsLayer3(second)) return kNoSync;
    uint8_t third = stream.ReadByte();
    uint8_t fourth = stream.ReadByte();
    const int row = SampleRateRow(second);
    int bitrateIndex = third >> 4;
    int sampleRateIndex = third >> 2 & 3;
    int padding = third >> 1 & 1;
    const uint32_t* bitrates = row == 0 ? kBitrates : kBitratesV2;
    if (bitrates[bitrateIndex] != 0) bitrate = bitrates[bitrateIndex];
    if (kSampleRates[row][sampleRateIndex] != 0) sampleRate = kSampleRates[row][sampleRateIndex];
    // A first frame with the reserved sample-rate index has no length.
    if (sampleRate == 0) return kNoSync;
    // MPEG-2 and 2.5 frames hold 576 samples, half of MPEG-1's 1152.
    const int64_t slots = row == 0 ? 144 : 72;
    int64_t frameLength = slots * bitrate / sampleRate + padding;
    if (frames == 0) {
      // A Xing, Info or VBRI header in the first frame says what the frames
      // hold, so they need not be walked.
      if (std::optional<VbrCounts> counts = ReadVbrHeader(stream, frameStart, second, fourth)) {
        if (counts->constant && bitrate != 0) {
          // The Info frame may use a higher rate than the rest, to hold its
          // header; the next frame has the file's.
          stream.SetPosition(frameStart + frameLength);
          const std::string next = stream.Read(3);
          if (next.size() == 3 && static_cast<uint8_t>(next[0]) == 0xFF &&
              AudioTagX::IsLayer3(static_cast<uint8_t>(next[1])) && bitrates[static_cast<uint8_t>(next[2]) >> 4] != 0)
            bitrate = bitrates[static_cast<uint8_t>(next[2]) >> 4];
          bitrate_ = bitrate;
          sampleRate_ = sampleRate;
          return kDone;
        }
        if (!counts->constant && counts->frames != 0) {
          const uint64_t samples = counts->frames * (row == 0 ? 1152 : 576);
          vbrMilliseconds_ = samples * 1000 / sampleRate;
          vbrBytes_ = counts->bytes;
          sampleRate_ = sampleRate;
          // The mean bit rate comes from the counts, in StoreFigures.
          bitrate_ = 1000;
          return vbrMilliseconds_ != 0 ? kDone : kNoSync;
        }
      }
      stream.ReadAhead(static_cast<uint32_t>(kMostFramesWalked * (frameLength + 1)));
    }
    stream.SetPosition(frameStart + frameLength);
    ++frames;
    bitrateSum += bitrate;
    sampleRateSum += sampleRate;
  }
  if (frames == 0) return kNoSync;
  bitrate_ = static_cast<uint32_t>(bitrateSum / frames / 1000 * 1000);
  sampleRate_ = static_cast<uint32_t>(sampleRateSum / frames);
  return kDone;
}

void MpegAudioReader::StoreFigures(BinaryStream& stream, uint32_t audioStart, bool hasId3v1, AudioTagX& record) const {
  record.Bitrate = std::to_string(bitrate_ / 1000);
  record.SampleRate = std::to_string(sampleRate_);
  uint32_t length = stream.Length();
  record.Size = std::to_string(length);
  record.SizeMB = text::TwoDecimalsPattern(length, 1000000);
  int64_t audioBytes = static_cast<int64_t>(length) - audioStart - (hasId3v1 ? 128 : 0);
  if (audioBytes < 0) audioBytes = 0;
  if (vbrMilliseconds_ != 0) {
    // The header's counts: the bytes it gives, else the file's audio bytes,
    // over the exact duration, rounded to whole kbit/s.
    const uint64_t bytes = vbrBytes_ != 0 ? vbrBytes_ : static_cast<uint64_t>(audioBytes);
    record.Bitrate = std::to_string(
        static_cast<uint64_t>(std::llround(static_cast<double>(bytes) * 8 / static_cast<double>(vbrMilliseconds_))));
    record.LengthMs = std::to_string(vbrMilliseconds_);
    record.LengthSecs = std::to_string(vbrMilliseconds_ / 1000);
    record.Length = AudioTagX::SecondsToTime(static_cast<int64_t>(vbrMilliseconds_ / 1000));
    return;
  }
  const int64_t kbits = bitrate_ / 1000;
  if (kbits <= 0) {
    // Free-format audio: no mean bit rate, so no duration either.
    record.LengthMs.clear();
    record.LengthSecs.clear();
    record.Length.clear();
    return;
  }
  auto bits = static_cast<uint64_t>(audioBytes) * 8;
  record.LengthMs = text::WholePattern(bits, static_cast<uint64_t>(kbits));
  record.LengthSecs = text::WholePattern(bits, static_cast<uint64_t>(kbits) * 1000);
  record.Length = AudioTagX::SecondsToTime(text::LeadingNumber(record.LengthSecs));
}

int AudioTagX::ReadUntagged(const std::string& path) {
  BinaryStream stream(path);
  if (!Opened(stream)) return kNoSync;
  return ReadUntagged(stream);
}

int AudioTagX::ReadUntagged(BinaryStream& stream) {
  const std::optional<AudioStart> start = FindAudio(stream, 0);
  if (!start) return kNoSync;
  stream.SetPosition(start->position);
  MpegAudioReader audio;
  if (audio.Read(stream) != kDone) return kNoSync;
  FileType = "MP3";
  Version = "untagged mp3";
  audio.StoreFigures(stream, start->searched ? start->position : 0, HasId3v1(stream), *this);
  return kDone;
}
