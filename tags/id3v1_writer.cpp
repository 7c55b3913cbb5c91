// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v1 tags turned into ID3v2.3 tags, and ID3v1 tags blanked.
#include <string_view>

#include "audio_tag.h"
#include "binary_stream.h"
#include "id3v1_writer.h"

namespace {

constexpr int64_t kBytesAfterMarker = 125;  // the whole tag after "TAG"

// Read names an ID3v1 tag "id3v1" or "id3v1.1", and no other tag so.
bool IsId3v1(std::string_view version) { return version.find("id3v1") != std::string_view::npos; }

}  // namespace

int Id3v1Writer::Convert(const std::string& path) {
  if (record_.Read(path) != AudioTagX::kDone) return AudioTagX::kNotReadable;
  if (!IsId3v1(record_.Version)) return AudioTagX::kDone;
  if (int result = record_.ReadId3v1(path); result != AudioTagX::kDone) return result;
  // No ID3v2 tag, so Write puts a new ID3v2.3 tag in front of the audio,
  // with every field that ID3v1 holds.
  for (AudioTagX::Field field :
       {AudioTagX::Field::kTitle, AudioTagX::Field::kArtist, AudioTagX::Field::kAlbum, AudioTagX::Field::kComment,
        AudioTagX::Field::kGenre, AudioTagX::Field::kTrack, AudioTagX::Field::kYear})
    record_.Name(field);
  return record_.Write(path);
}

int Id3v1Writer::Remove(const std::string& path) {
  if (record_.Read(path) != AudioTagX::kDone) return AudioTagX::kNotReadable;
  if (!IsId3v1(record_.Version)) return AudioTagX::kDone;
  if (int result = record_.ReadId3v1(path); result != AudioTagX::kDone) return result;

  BinaryStream file(path, BinaryStream::Mode::ReadWrite);
  if (file.TooLarge()) return AudioTagX::kFileTooLarge;
  if (!file.IsOpen()) return AudioTagX::kWriteFailed;
  // The tag is looked for again in the stream that blanks it.
  if (!AudioTagX::HasId3v1(file)) return AudioTagX::kNoSync;
  file.SetPosition(static_cast<int64_t>(file.Length()) - kBytesAfterMarker);
  file.Write(std::string(kBytesAfterMarker, '\0'));
  return file.Sync() ? AudioTagX::kDone : AudioTagX::kWriteFailed;
}
