// SPDX-License-Identifier: GPL-3.0-or-later
// The writer of an ID3v2.2, ID3v2.3 or ID3v2.4 tag: the frames of the fields
// the record writes (AudioTagX::Writes) take the place of their own frames,
// and every other frame keeps its bytes and its place. Internal to the tag
// library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "id3v2_frames.h"

class AudioTagX;

class Id3v2Writer {
public:
  explicit Id3v2Writer(const AudioTagX& record) : record_(record) {}

  // For a file whose tag has the version's major number: the tag is
  // rewritten in place when the new frames fit before its end, and
  // otherwise grows by what is missing plus 500 bytes of padding.
  int Write(const std::string& path, const id3v2::Version& version);
  // Puts an ID3v2.3 tag holding the record's fields in front of an MPEG-1
  // Layer III file that has none.
  int WriteNew(const std::string& path);
  // The tag's padding minus an estimate of the new frames' size, from the
  // fields' character counts: the tag must grow when it is 0 or less.
  int64_t RoomLeft(std::string_view tag, int major) const;

private:
  // The header and frames of the new tag: tag holds the file's bytes from 0
  // to the tag's end, framesEnd is where its frames end. At least framesEnd
  // bytes long, the part beyond the frames zero.
  std::string TagBytes(std::string_view tag, uint32_t framesEnd, const id3v2::Version& version) const;
  // The bytes that take the place of tag (the file's bytes before the
  // audio): as long as tag when the record's frames fit in it, else the
  // grown tag with its new size in the header.
  int Compose(std::string_view tag, const id3v2::Version& version, std::string& composed) const;
  // The room check's estimate of the new frames' size.
  int64_t EstimatedFramesSize(const id3v2::Version& version) const;

  const AudioTagX& record_;
};
