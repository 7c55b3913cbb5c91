// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of MPEG Layer III audio: one object a read, holding what the
// first frame's Xing, Info or VBRI header or the frame walk found, until
// the figures are stored into the record. Internal to the tag library.
#pragma once

#include <cstdint>

class AudioTagX;
class BinaryStream;

class MpegAudioReader {
public:
  // The audio at the stream's position: a Xing, Info or VBRI header, else
  // the frame walk, gives the bit rate and sample rate; AudioTagX::kDone,
  // or kNoSync when the frames cannot be followed.
  int Read(BinaryStream& stream);
  // Stores the bit rate, sample rate, size and duration into record, from
  // the file's length, where the audio begins and whether an ID3v1 tag ends
  // the file; after a Read that gave kDone.
  void StoreFigures(BinaryStream& stream, uint32_t audioStart, bool hasId3v1, AudioTagX& record) const;

private:
  uint32_t bitrate_ = 0;     // bit/s; 0 for free-format audio
  uint32_t sampleRate_ = 0;  // Hz
  // What a Xing or VBRI header said: the exact duration in milliseconds
  // (0: none) and the audio's bytes (0: not given).
  uint64_t vbrMilliseconds_ = 0;
  uint64_t vbrBytes_ = 0;
};
