// SPDX-License-Identifier: GPL-3.0-or-later
// The typed record, read and written through the text record's readers and
// writers: the numbers are parsed once, here, and a write names exactly the
// fields it changes.
#include "song_tags.h"

#include <cerrno>
#include <limits>

#include "audio_tag.h"
#include "text.h"

namespace tags {
namespace {

// A number field's text as read ("03", "2004-05-12"), as a number; 0 for
// none, and for one beyond an int.
int Number(const std::string& value) {
  const int64_t number = text::LeadingNumber(value);
  return number > 0 && number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : 0;
}

int64_t Figure(const std::string& value) { return value.empty() ? -1 : text::LeadingNumber(value); }

}  // namespace

bool TagChanges::IsEmpty() const {
  for (const Change<std::string>* change : {&title, &artist, &album, &albumArtist, &composer, &comment, &genre})
    if (!change->IsUnchanged()) return false;
  for (const Change<int>* change : {&track, &trackCount, &disc, &discCount, &year, &rating, &playCount})
    if (!change->IsUnchanged()) return false;
  return cover.IsUnchanged();
}

SongTags FromRecord(const AudioTagX& record, int result) {
  SongTags song;
  song.result = result;
  song.whyNotOpened = record.WhyNotOpened();
  Tag& tag = song.tag;
  tag.version = record.Version;
  tag.title = record.Title;
  tag.artist = record.Artist;
  tag.album = record.Album;
  tag.albumArtist = record.AlbumArtist;
  tag.composer = record.Composer;
  tag.comment = record.Comments;
  tag.genre = record.Genre;
  tag.track = Number(record.Track);
  tag.trackCount = Number(record.TotTracks);
  tag.disc = Number(record.Cd);
  tag.discCount = Number(record.TotCds);
  tag.year = Number(record.Year);
  AudioProperties& audio = song.audio;
  audio.format = record.FileType;
  audio.lengthMs = Figure(record.LengthMs);
  audio.lengthSeconds = Figure(record.LengthSecs);
  audio.bitrate = Number(record.Bitrate);
  audio.sampleRate = Number(record.SampleRate);
  audio.size = static_cast<uint64_t>(std::max<int64_t>(text::LeadingNumber(record.Size), 0));
  return song;
}

SongTags Read(const std::string& path) {
  AudioTagX record;
  const int result = record.Read(path);
  return FromRecord(record, result);
}

std::optional<Picture> ReadPicture(const std::string& path) { return AudioTagX::ReadPicture(path); }

WriteOutcome Write(const std::string& path, const TagChanges& changes) {
  using Field = AudioTagX::Field;
  // The record starts as the file is: a number and its count share a frame
  // (TRCK "5/12", trkn), and the one not changed keeps what the file holds.
  AudioTagX record;
  if (changes.IsEmpty()) return {};
  record.Read(path);
  struct TextField {
    const Change<std::string>& change;
    std::string AudioTagX::*member;
    Field field;
  };
  const TextField texts[] = {
      {changes.title, &AudioTagX::Title, Field::kTitle},
      {changes.artist, &AudioTagX::Artist, Field::kArtist},
      {changes.album, &AudioTagX::Album, Field::kAlbum},
      {changes.albumArtist, &AudioTagX::AlbumArtist, Field::kAlbumArtist},
      {changes.composer, &AudioTagX::Composer, Field::kComposer},
      {changes.comment, &AudioTagX::Comments, Field::kComment},
      {changes.genre, &AudioTagX::Genre, Field::kGenre},
  };
  for (const TextField& text : texts) {
    if (text.change.IsUnchanged()) continue;
    record.*text.member = text.change.IsSet() ? text.change.Value() : std::string();
    record.Name(text.field);
  }
  struct NumberField {
    const Change<int>& change;
    std::string AudioTagX::*member;
    Field field;
    const char* name;
  };
  const NumberField numbers[] = {
      {changes.track, &AudioTagX::Track, Field::kTrack, "track"},
      {changes.trackCount, &AudioTagX::TotTracks, Field::kTrackCount, "track count"},
      {changes.disc, &AudioTagX::Cd, Field::kDisc, "disc"},
      {changes.discCount, &AudioTagX::TotCds, Field::kDiscCount, "disc count"},
      {changes.year, &AudioTagX::Year, Field::kYear, "year"},
      {changes.playCount, &AudioTagX::PlayCount, Field::kPlayCount, "play count"},
  };
  WriteOutcome outcome;
  for (const NumberField& number : numbers) {
    if (number.change.IsUnchanged()) continue;
    // A number the writers cannot write is named as refused, and its frame
    // stays as it was.
    const int value = number.change.Value();
    const bool year = number.field == Field::kYear;
    if (number.change.IsSet() && (value <= 0 || (year && (value < 1000 || value > 2100)))) {
      outcome.refused += (outcome.refused.empty() ? "" : ", ") + std::string(number.name) + " " + std::to_string(value);
      continue;
    }
    record.*number.member = number.change.IsSet() ? std::to_string(number.change.Value()) : std::string();
    record.Name(number.field);
  }
  if (changes.rating.IsSet() && (changes.rating.Value() < 1 || changes.rating.Value() > 5)) {
    outcome.refused += (outcome.refused.empty() ? "" : ", ") + ("rating " + std::to_string(changes.rating.Value()));
  } else if (!changes.rating.IsUnchanged()) {
    record.Rating = changes.rating.IsSet() ? changes.rating.Value() : 0;
    record.Name(Field::kRating);
  }
  if (!changes.cover.IsUnchanged()) {
    record.Cover = changes.cover.IsSet() ? changes.cover.Value() : Picture();
    record.Name(Field::kCover);
  }
  // Nothing named is nothing to write (a record naming no field would be
  // written as a whole).
  if (!record.NamesAny()) return outcome;
  errno = 0;
  outcome.result = record.Write(path);
  const int error = errno;
  if (outcome.result != AudioTagX::kDone) outcome.why = record.WhyNotWritten(outcome.result, error, path);
  return outcome;
}

}  // namespace tags
