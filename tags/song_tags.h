// SPDX-License-Identifier: GPL-3.0-or-later
// The typed record of a song file: its tag (texts, numbers as numbers, a
// picture) apart from its audio properties, as TagLib splits Tag and
// AudioProperties; and the changes a write makes, field by field. What the
// program uses; AudioTagX stays the engine the format readers and writers
// fill and write through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tags {

// An embedded picture (album art) as stored.
struct Picture {
  std::string mimeType;  // "image/jpeg" or "image/png"
  std::string data;
};

// What the tags say. A number of 0 and an empty text mean the file gave none.
struct Tag {
  std::string version;  // the tag's kind as read: "2.3.0", "id3v1.1", "MP4", "untagged mp3"
  std::string title;
  std::string artist;
  std::string album;
  std::string albumArtist;
  std::string composer;
  std::string comment;
  std::string genre;
  int track = 0;
  int trackCount = 0;
  int disc = 0;
  int discCount = 0;
  int year = 0;
};

// What the audio is, worked out from its frames or atoms.
struct AudioProperties {
  std::string format;  // "MP3" or "AAC"; empty when not known
  int64_t lengthMs = -1;
  int64_t lengthSeconds = -1;  // rounded on its own, as the figures of bits over the bit rate give it
  int bitrate = 0;             // kbit/s
  int sampleRate = 0;          // Hz
  uint64_t size = 0;           // the file's bytes
};

// One read: the reader's code (0 when the file was read completely), and
// why the file could not be opened (empty when it was).
struct SongTags {
  int result = 0;
  Tag tag;
  AudioProperties audio;
  std::string whyNotOpened;
};

SongTags Read(const std::string& path);
// The song's front cover, else its first JPEG or PNG picture.
std::optional<Picture> ReadPicture(const std::string& path);

// What a write does to one field: leaves it as the file has it, sets it, or
// clears it (removes its frame or item).
template <typename T>
class Change {
public:
  Change() = default;
  static Change Set(T value) {
    Change change;
    change.kind_ = Kind::kSet;
    change.value_ = std::move(value);
    return change;
  }
  static Change Cleared() {
    Change change;
    change.kind_ = Kind::kCleared;
    return change;
  }
  bool IsUnchanged() const { return kind_ == Kind::kUnchanged; }
  bool IsSet() const { return kind_ == Kind::kSet; }
  bool IsCleared() const { return kind_ == Kind::kCleared; }
  const T& Value() const { return value_; }

private:
  enum class Kind { kUnchanged, kSet, kCleared } kind_ = Kind::kUnchanged;
  T value_{};
};

// The fields a write changes; every other frame and item keeps its bytes.
struct TagChanges {
  Change<std::string> title, artist, album, albumArtist, composer, comment, genre;
  Change<int> track, trackCount, disc, discCount, year;
  Change<int> rating;  // stars, 1 to 5
  Change<int> playCount;
  Change<Picture> cover;  // the front cover, JPEG or PNG bytes
  bool IsEmpty() const;
};

// The writer's code (0 when it wrote) and, when it did not, why in words.
// A number that cannot be written (0 or less, a year outside 1000 to 2100)
// is left out and named in refused ("year 0"); the other fields are written.
struct WriteOutcome {
  int result = 0;
  std::string why;
  std::string refused;
};
WriteOutcome Write(const std::string& path, const TagChanges& changes);

}  // namespace tags

class AudioTagX;
namespace tags {
// The adapter for the users still holding the text record: the typed
// record of what a read of it gave.
SongTags FromRecord(const AudioTagX& record, int result);
}  // namespace tags
