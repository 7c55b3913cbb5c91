// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v1 and ID3v1.1: the 128-byte tag at the end of an MP3 file.
#include "audio_tag.h"
#include "id3v1_reader.h"
#include "mpeg_audio.h"
#include "binary_stream.h"
#include "text.h"

namespace {

// A field ends at its first zero byte: what follows is filling, or junk a
// tagger left behind (as TagLib and mutagen read it). Spaces used as
// filling stay.
std::string FieldText(const std::string& bytes) { return text::Latin1ToUtf8(bytes.substr(0, bytes.find('\0'))); }

}  // namespace

std::optional<Id3v1Tag> Id3v1Reader::Read(BinaryStream& stream) {
  if (!AudioTagX::HasId3v1(stream)) return std::nullopt;
  Id3v1Tag fields;
  fields.title = FieldText(stream.Read(30));
  fields.artist = FieldText(stream.Read(30));
  fields.album = FieldText(stream.Read(30));
  fields.year = FieldText(stream.Read(4));
  if (!text::IsYear(fields.year)) fields.year.clear();
  std::string comment = stream.Read(30);
  comment.resize(30, '\0');  // in case the file shrank under us
  // ID3v1.1 gives the comment's last two bytes to a zero and the track number.
  fields.v11 = comment[28] == '\0' && comment[29] != '\0';
  if (fields.v11) {
    fields.track = std::to_string(static_cast<uint8_t>(comment[29]));
    comment.resize(28);
  }
  fields.comment = FieldText(comment);
  fields.genre = AudioTagX::GenreByNumber(stream.ReadByte());
  return fields;
}

void AudioTagX::FillFromId3v1(BinaryStream& stream) {
  const std::optional<Id3v1Tag> tag = Id3v1Reader::Read(stream);
  if (!tag) return;
  const Id3v1Tag& fields = *tag;
  for (auto [mine, theirs] :
       {std::pair{&Title, &fields.title}, std::pair{&Artist, &fields.artist}, std::pair{&Album, &fields.album},
        std::pair{&Year, &fields.year}, std::pair{&Comments, &fields.comment}, std::pair{&Track, &fields.track},
        std::pair{&Genre, &fields.genre}})
    if (mine->empty()) *mine = *theirs;
}

int AudioTagX::ReadId3v1(const std::string& path) {
  BinaryStream stream(path);
  if (!Opened(stream)) return kNoSync;
  return ReadId3v1(stream);
}

int AudioTagX::ReadId3v1(BinaryStream& stream) {
  const std::optional<Id3v1Tag> tag = Id3v1Reader::Read(stream);
  if (!tag) return kNoSync;
  const Id3v1Tag& fields = *tag;
  Title = fields.title;
  Artist = fields.artist;
  Album = fields.album;
  Year = fields.year;
  Comments = fields.comment;
  Track = fields.track;
  Genre = fields.genre;
  Version = fields.v11 ? "id3v1.1" : "id3v1";

  const std::optional<AudioStart> start = FindAudio(stream, 0);
  if (!start) return kNoSync;
  stream.SetPosition(start->position);
  MpegAudioReader audio;
  int result = audio.Read(stream);
  if (result != kDone) return result;
  audio.StoreFigures(stream, start->searched ? start->position : 0, true, *this);
  return kDone;
}
