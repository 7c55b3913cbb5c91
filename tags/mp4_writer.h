// SPDX-License-Identifier: GPL-3.0-or-later
// The writer of an MP4 file's items: the record's fields go into the ilst
// list under moov/udta/meta (made where missing), whatever the layout, and
// every other item keeps its bytes. Internal to the tag library.
#pragma once

#include <cstdint>
#include <string>

class AudioTagX;
class BinaryStream;

class Mp4Writer {
public:
  explicit Mp4Writer(AudioTagX& record) : record_(record) {}

  // Stores the fields the record writes (AudioTagX::Writes) into the file at
  // path, and sets the record's SampleRate. Returns 0; 2 when the file has
  // no moov or its atoms or chunk offsets cannot be followed;
  // kTagNotWritable for a track number or count outside 0 to 65,535, or a
  // file that would pass 4 GiB; kWriteFailed. On any code but 0 the file is
  // as it was.
  int Write(const std::string& path);

private:
  // The new ilst items, built from the items between the stream's position
  // and end (the end of ilst).
  std::string Items(BinaryStream& stream, uint32_t end);

  AudioTagX& record_;
};
