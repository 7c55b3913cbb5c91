// SPDX-License-Identifier: GPL-3.0-or-later
// The writer for an MP3 file whose only tag is an ID3v1 tag: Convert writes
// its fields into a new ID3v2.3 tag (the ID3v1 tag stays), Remove blanks
// everything after its "TAG". Both do nothing and give 0 for other files,
// and AudioTagX::kNotReadable when the record's Read does not give 0; both
// leave what they read in the record. Internal to the tag library.
#pragma once

#include <string>

class AudioTagX;

class Id3v1Writer {
public:
  explicit Id3v1Writer(AudioTagX& record) : record_(record) {}

  int Convert(const std::string& path);
  int Remove(const std::string& path);

private:
  AudioTagX& record_;
};
