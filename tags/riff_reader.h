// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of a WAV or AIFF file: the audio figures from the format
// chunks, and the fields of an ID3v2 tag in a chunk of its own (a WAV's LIST
// INFO items fill what it lacks), into the record it was made for. Internal
// to the tag library.
#pragma once

class AudioTagX;
class BinaryStream;

class RiffReader {
public:
  explicit RiffReader(AudioTagX& record) : record_(record) {}

  // The whole file: AudioTagX::kDone; kNoSync for a file that is neither
  // WAV nor AIFF; kBadStructure when it has no format or no audio data, or
  // the ID3v2 tag's code.
  int Read(BinaryStream& stream);

private:
  AudioTagX& record_;
};
