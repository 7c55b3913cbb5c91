// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v1 tags turned into ID3v2.3 tags, and ID3v1 tags blanked.
#include <string_view>

#include "audio_tag.h"
#include "binary_stream.h"

namespace {

constexpr int64_t kBytesAfterMarker = 125;  // the whole tag after "TAG"

// Read names an ID3v1 tag "id3v1" or "id3v1.1", and no other tag so.
bool IsId3v1(std::string_view version) { return version.find("id3v1") != std::string_view::npos; }

}  // namespace

int AudioTagX::ConvertId3v1(const std::string& path) {
  if (Read(path) != kDone) return kNotReadable;
  if (!IsId3v1(Version)) return kDone;
  if (int result = ReadId3v1(path); result != kDone) return result;
  // No ID3v2 tag, so Write puts a new ID3v2.3 tag in front of the audio,
  // with every field that ID3v1 holds.
  for (Field field :
       {Field::kTitle, Field::kArtist, Field::kAlbum, Field::kComment, Field::kGenre, Field::kTrack, Field::kYear})
    Name(field);
  return Write(path);
}

int AudioTagX::RemoveId3v1(const std::string& path) {
  if (Read(path) != kDone) return kNotReadable;
  if (!IsId3v1(Version)) return kDone;
  if (int result = ReadId3v1(path); result != kDone) return result;

  BinaryStream file(path, BinaryStream::Mode::ReadWrite);
  if (file.TooLarge()) return kFileTooLarge;
  if (!file.IsOpen()) return kWriteFailed;
  // The tag is looked for again in the stream that blanks it.
  if (!HasId3v1(file)) return kNoSync;
  file.SetPosition(static_cast<int64_t>(file.Length()) - kBytesAfterMarker);
  file.Write(std::string(kBytesAfterMarker, '\0'));
  return file.Sync() ? kDone : kWriteFailed;
}
