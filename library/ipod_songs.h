// SPDX-License-Identifier: GPL-3.0-or-later
// What an iPod holds, song by song: each song file's own tags first, and the
// iPod's library (itunes_db.h) for what they leave empty, with where each
// field came from; and the user's playlists as song paths. The one record
// per song that the command line lists and the export names its copies by.
//
// Only the iPod's own files are songs: a database location or a scanned
// path whose real path (after links) is not under the iPod's root is
// refused and named in what the listing says. Every file is a song of its
// own, even where two names differ only in letter case.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "artwork_db.h"
#include "audio_tag.h"
#include "itunes_db.h"

namespace library {

enum class Source { kNone, kTags, kLibrary };

// A song's fields: texts and whole numbers, each known from the song's tags
// or the iPod's library. Kind is "music", "podcast", "audiobook", "video" or
// "other", known from the library only; a number of 0 is unknown.
enum class SongText { kTitle, kArtist, kAlbum, kAlbumArtist, kGenre, kComposer, kKind };
enum class SongNumber { kTrack, kTracks, kDisc, kDiscs, kYear, kLengthMs, kRating, kPlayCount, kLastPlayed };
inline constexpr size_t kSongTexts = 7;
inline constexpr size_t kSongNumbers = 9;

template <typename Value>
struct Known {
  Value value{};
  Source source = Source::kNone;
};

struct IpodSong {
  std::string path;
  std::array<Known<std::string>, kSongTexts> texts;
  std::array<Known<uint64_t>, kSongNumbers> numbers;
  // Whether the song's own tags were read; when not, the fields are the
  // library's alone, and the tags may yet change them.
  bool tagsRead = true;
  // The library's persistent id of the song (0 when it does not list it),
  // and a digest of everything it says of it: a copy made from the same
  // file and the same digest is the same copy.
  uint64_t libraryId = 0;
  uint64_t libraryDigest = 0;
  // The library's media type (media:: bits), and a TV episode's show,
  // season and episode, which place videos where media servers look.
  uint32_t mediaType = 0;
  std::string show;
  uint32_t season = 0;
  uint32_t episode = 0;

  // A field's text, empty when it is unknown; a number, 0 when unknown.
  const std::string& Text(SongText field) const { return texts[static_cast<size_t>(field)].value; }
  uint64_t Number(SongNumber field) const { return numbers[static_cast<size_t>(field)].value; }
  Source SourceOf(SongText field) const { return texts[static_cast<size_t>(field)].source; }
  Source SourceOf(SongNumber field) const { return numbers[static_cast<size_t>(field)].source; }
  void Set(SongText field, std::string text, Source source) {
    texts[static_cast<size_t>(field)] = {std::move(text), source};
  }
  void Set(SongNumber field, uint64_t number, Source source) { numbers[static_cast<size_t>(field)] = {number, source}; }
};

// The fields by the names the command line's JSON and the export's tests
// give them, in the order they are listed: title, artist, album,
// albumArtist, genre, composer, track, tracks, disc, discs, year, lengthMs,
// rating, playCount, lastPlayed and kind.
struct SongFieldName {
  const char* name;
  std::variant<SongText, SongNumber> field;
};
extern const SongFieldName kSongFieldNames[kSongTexts + kSongNumbers];
// The field of that name, or nothing.
std::optional<std::variant<SongText, SongNumber>> SongFieldNamed(std::string_view name);
// Sets the field of that name from text (a number field by the number the
// text starts with); false when no field has that name.
bool SetSongField(IpodSong& song, std::string_view name, std::string_view text, Source source);
// The number a text starts with ("3" of "3/12"), 0 when it starts with none.
uint64_t LeadingNumber(std::string_view text);

struct IpodPlaylist {
  std::string name;
  bool master = false;
  bool podcasts = false;
  std::vector<std::string> paths;  // in order, repeats kept; empty for a track without a file
  // Its persistent id, and that of the library holding it: together they
  // name this playlist of this iPod from sync to sync.
  uint64_t id = 0;
  uint64_t library = 0;
};

// A song file on the iPod, and what the library knows of it.
struct SongFile {
  std::string path;
  const Track* track = nullptr;  // nullptr: the library does not list it
};

// The iPod's song files, found without reading one of them: the library's
// tracks in its order, then the files it does not list, in name order.
struct SongFiles {
  std::vector<SongFile> songs;
  // Tracks of the library whose file is not on the iPod.
  size_t withoutFile = 0;
  // Database locations and paths that point outside the iPod, each once.
  std::vector<std::string> outside;
};

// The song folders' files as they were walked, in name order, and the
// paths among them that point outside the iPod.
struct SongFolders {
  std::vector<std::string> paths;
  std::vector<std::string> outside;
};

class IpodSongs {
public:
  // Reads the library of the iPod whose root folder is root, if it has one.
  // stop, asked between the song folders' items, ends the listing early:
  // the files listed then are those found so far.
  explicit IpodSongs(std::string root, const std::function<bool()>& stop = {});

  const std::string& Root() const { return root_; }
  // The library, or nothing for an iPod without one.
  const std::optional<Library>& Known() const { return library_; }

  // The song files, listed once, on first use, from whichever thread asks
  // first (the list, the details drawer and the export share one IpodSongs).
  const SongFiles& Files() const;
  // A song file's record, its tags read now.
  IpodSong Describe(const SongFile& file) const;
  // The song file at path (under the root), its tags read now.
  IpodSong Describe(const std::string& path) const;
  // A song file's record with the tags read from readFrom, a copy of it
  // made elsewhere: the iPod's file is not opened again.
  IpodSong DescribeFrom(const SongFile& file, const std::string& readFrom) const;
  // A song file's record without opening it where the library lists it
  // (tagsRead is then false); a file the library does not list has its
  // tags read, since nothing else names it.
  IpodSong FromLibrary(const SongFile& file) const;
  // Keeps the tags a scan read from the song file at path, so that an
  // export plans by them without reading them again. Safe from any thread.
  void Remember(const SongFile& file, const AudioTagX& tag) const;
  // The song file's record from the tags remembered for it, else
  // FromLibrary.
  IpodSong Recall(const SongFile& file) const;
  // What the library knows of the song file at path; nullptr when it does
  // not list it.
  const Track* TrackOf(const std::string& path) const;
  // Every song of Files(), described. ForEach hands them out one by one,
  // without holding them all.
  std::vector<IpodSong> All() const;
  void ForEach(const std::function<void(const IpodSong&)>& each) const;
  // The playlists, their songs named by the paths Files() gives.
  std::vector<IpodPlaylist> Playlists() const;
  // The cover the iPod keeps for the song file at path in its artwork
  // database, decoded; nothing when it keeps none, or when stop (asked
  // between reads) ends the reading. The database is read once, on first
  // use; a read that stop ended is done again at the next use.
  std::optional<Picture> IpodCover(const std::string& path, const StopCheck& stop = {}) const;

  // What the listing must tell its user, one line each, in words: a library
  // that could not be read whole, Play Counts left out or damaged, tracks
  // without a file, and each path that points outside the iPod, followed by
  // leftOut ("was not copied").
  std::vector<std::string> Notes(std::string_view leftOut) const;

private:
  std::string root_;
  std::optional<Library> library_;
  SongFolders walk_;
  // What is made on first use. Held apart so that IpodSongs can be moved
  // (a once_flag cannot), and not copied.
  struct Lazy {
    std::once_flag filesListed;
    SongFiles files;
    // Made with files: the track of each song path, and the path of each
    // track that has a file (two tracks may share one).
    std::unordered_map<std::string, const Track*> trackByPath;
    std::unordered_map<const Track*, std::string> pathOfTrack;
    std::mutex artworkReading;
    bool artworkRead = false;
    std::optional<Artwork> artwork;
    std::mutex rememberedLock;
    std::unordered_map<std::string, IpodSong> remembered;  // by path
  };
  IpodSong Record(const SongFile& file, AudioTagX tag) const;
  void ListFiles() const;
  std::unique_ptr<Lazy> lazy_ = std::make_unique<Lazy>();
};

}  // namespace library
