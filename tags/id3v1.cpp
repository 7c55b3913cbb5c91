// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v1 and ID3v1.1: the 128-byte tag at the end of an MP3 file.
#include "audio_tag.h"
#include "binary_stream.h"
#include "text.h"

namespace {

// Fields are filled up to their width with zero bytes; none of that filling
// belongs to the value. Spaces used as filling stay.
std::string FieldText(std::string bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return text::Latin1ToUtf8(bytes);
}

}  // namespace

int AudioTagX::ReadId3v1(const std::string& path) {
  BinaryStream stream(path);
  if (!Opened(stream)) return kNoSync;
  return ReadId3v1(stream);
}

int AudioTagX::ReadId3v1(BinaryStream& stream) {
  if (!HasId3v1(stream)) return kNoSync;

  Title = FieldText(stream.Read(30));
  Artist = FieldText(stream.Read(30));
  Album = FieldText(stream.Read(30));
  Year = FieldText(stream.Read(4));

  std::string comment = stream.Read(30);
  comment.resize(30, '\0');  // in case the file shrank under us
  // ID3v1.1 gives the comment's last two bytes to a zero and the track number.
  if (comment[28] == '\0' && comment[29] != '\0') {
    Track = std::to_string(static_cast<uint8_t>(comment[29]));
    Comments = FieldText(comment.substr(0, 28));
    Version = "id3v1.1";
  } else {
    Comments = FieldText(comment);
    Version = "id3v1";
  }
  Genre = GenreByNumber(stream.ReadByte());

  const std::optional<AudioStart> start = FindAudio(stream, 0);
  if (!start) return kNoSync;
  stream.SetPosition(start->position);
  int result = ReadMpegAudio(stream);
  if (result != kDone) return result;
  SetAudioFigures(stream, start->searched ? start->position : 0, true);
  return kDone;
}
