// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of an ID3v1 or ID3v1.1 tag, the 128 bytes at the end of an MP3
// file, into fields of its own: what a file with that tag alone gives, and
// what fills in the fields an ID3v2 tag lacks. Internal to the tag library.
#pragma once

#include <optional>
#include <string>

class BinaryStream;

struct Id3v1Tag {
  std::string title, artist, album, year, comment, track, genre;
  bool v11 = false;  // ID3v1.1: the comment's last byte is the track number
};

class Id3v1Reader {
public:
  // The tag at the end of the stream, or nothing when it has none.
  static std::optional<Id3v1Tag> Read(BinaryStream& stream);
};
