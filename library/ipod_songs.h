// What an iPod holds, song by song: each song file's own tags first, and the
// iPod's library (itunes_db.h) for what they leave empty, with where each
// field came from; and the user's playlists as song paths. The one record
// per song that the command line lists and the export names its copies by.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "itunes_db.h"

namespace library {

enum class Source { kNone, kTags, kLibrary };

struct SongField {
  const char* name;
  std::string text;      // empty when unknown
  bool number = false;   // a whole number, written in digits
  Source source = Source::kNone;
};

struct IpodSong {
  std::string path;
  std::vector<SongField> fields;  // every field, in kSongFieldNames order
  // A field's text; empty when it is unknown.
  const std::string& Text(std::string_view name) const;
  uint32_t Number(std::string_view name) const;
};

// The fields of every song, in the order they are listed: title, artist,
// album, albumArtist, genre, composer, track, tracks, disc, discs, year,
// lengthMs, rating, playCount, lastPlayed and kind ("music", "podcast",
// "audiobook", "video", "other"; known from the library only).
extern const char* const kSongFieldNames[16];

struct IpodPlaylist {
  std::string name;
  bool master = false;
  bool podcasts = false;
  std::vector<std::string> paths;  // in order, repeats kept; empty for a track without a file
};

class IpodSongs {
public:
  // Reads the library of the iPod whose root folder is root, if it has one.
  explicit IpodSongs(std::string root);

  const std::string& Root() const { return root_; }
  // The library, or nothing for an iPod without one.
  const std::optional<Library>& Known() const { return library_; }

  // The song file at path (under the root), its tags read now.
  IpodSong Describe(const std::string& path) const;
  // What the library knows of the song file at path, found whatever the
  // letter case; nullptr when it does not list it.
  const Track* TrackOf(const std::string& path) const;
  // Every song: the library's tracks in its order, then the files under the
  // music folders that it does not list, in name order. ForEach hands them
  // out one by one, without holding them all.
  std::vector<IpodSong> All() const;
  void ForEach(const std::function<void(const IpodSong&)>& each) const;
  // The playlists, their songs named by the paths All gives.
  std::vector<IpodPlaylist> Playlists() const;

private:
  // The files under the music folders, by location key, in name order;
  // listed once, on first use.
  const std::vector<std::pair<std::string, std::string>>& MusicFiles() const;
  IpodSong Describe(const std::string& path, const Track* track) const;
  std::string PathOf(const Track& track, const std::unordered_map<std::string, std::string>& files) const;

  std::string root_;
  std::optional<Library> library_;
  // Location key -> index in library_->tracks, made on the first TrackOf.
  mutable std::unordered_map<std::string, size_t> trackByKey_;
  mutable std::optional<std::vector<std::pair<std::string, std::string>>> musicFiles_;
};

}  // namespace library
