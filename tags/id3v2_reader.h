// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of an ID3v2.2, ID3v2.3 or ID3v2.4 tag: one object a read,
// holding which fields the tag's frames have set so far, until the walk over
// the frames ends. It fills the record it was made for. Internal to the tag
// library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "id3v2_frames.h"

class AudioTagX;
class BinaryStream;

class Id3v2Reader {
public:
  explicit Id3v2Reader(AudioTagX& record) : record_(record) {}

  // The tag at the start of the stream, then the audio after it (its
  // figures) and an ID3v1 tag at the end (the fields the ID3v2 tag lacks).
  // version is the tag's, which the caller has read from its header.
  int Read(BinaryStream& stream, const id3v2::Version& version);
  // The fields of a whole tag held in memory, header first (a WAV's or an
  // AIFF's "id3 " chunk).
  int ReadTag(std::string tag);

  // count bytes of UTF-16 text behind a byte-order mark, as UTF-8; consumes
  // exactly count bytes.
  static std::string ReadUtf16(BinaryStream& stream, int64_t count);

private:
  // The frames of a tag of that version whose header flags are flags, from
  // after the headers to framesEnd.
  int WalkFrames(BinaryStream& frames, const id3v2::Version& version, uint8_t flags, uint32_t framesEnd);
  // One frame at the stream's position, its data ending at dataEnd.
  int ReadFrame(BinaryStream& stream, const id3v2::Version& version, int64_t dataEnd);
  // A wanted frame's data into its property.
  void StoreFrame(id3v2::Field field, std::string_view data, const id3v2::Version& version);

  AudioTagX& record_;
  // Which fields a frame of the tag has set (bits by field), and whether the
  // comment is one the user wrote, without a description.
  unsigned fieldsSet_ = 0;
  bool plainComment_ = false;
  // A version 4 tag with plain frame sizes (an iTunes fault).
  bool plainSizes_ = false;
};
