// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of an MP4 file (AAC, Apple Lossless, protected purchases,
// audiobooks): the figures from the movie and its audio track, and the
// items of the ilst list, into the record it was made for. Internal to the
// tag library.
#pragma once

#include <cstddef>
#include <optional>

#include "song_tags.h"

class AudioTagX;
class BinaryStream;

class Mp4Reader {
public:
  explicit Mp4Reader(AudioTagX& record) : record_(record) {}

  // The whole file: AudioTagX::kDone, or kBadStructure when it has no moov
  // or no media data, or an item could not be read (the others still are).
  int Read(BinaryStream& stream);
  // The cover of the covr item: its first JPEG or PNG picture of at most
  // maxBytes.
  static std::optional<tags::Picture> ReadPicture(BinaryStream& stream, size_t maxBytes);

private:
  AudioTagX& record_;
};
