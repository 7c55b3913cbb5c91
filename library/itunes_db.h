// SPDX-License-Identifier: GPL-3.0-or-later
// The iPod's own library, read-only: the database the iPod keeps of every
// song it holds (iPod_Control/iTunes/iTunesDB, or iTunesCDB, the same records
// with all but the first header compressed), with the user's playlists, and
// the plays and ratings recorded since the last sync (Play Counts).
//
// Records are stepped through by their own header and total lengths, so that
// longer headers and unknown records of newer database versions are passed
// over rather than misread. Every length, count and offset is checked
// against the bytes at hand, never read outside the file: a track or
// playlist whose own records are damaged is passed over alone and counted,
// and damage to the structure around them (a section or list header) ends
// the read with an error and what was read before it. Nothing here writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace library {

// The kind of item, from the track's media type.
enum class Kind { kMusic, kPodcast, kAudiobook, kVideo, kOther };

struct Track {
  uint32_t id = 0;
  std::string title;
  std::string location;  // as the database gives it: ":iPod_Control:Music:F00:ABCD.mp3"
  std::string album;
  std::string artist;
  std::string albumArtist;
  std::string genre;
  std::string composer;
  std::string fileType;
  std::string comment;
  uint32_t trackNumber = 0;
  uint32_t trackCount = 0;
  uint32_t discNumber = 0;
  uint32_t discCount = 0;
  uint32_t year = 0;
  uint32_t lengthMs = 0;
  uint32_t bitrate = 0;    // kbit/s
  uint32_t rating = 0;     // 0 to 100, 20 a star
  uint32_t playCount = 0;  // with the plays since the last sync
  int64_t lastPlayed = 0;  // Unix time; 0 for never
  Kind kind = Kind::kMusic;
  // The plays the iPod recorded since it last met iTunes (Play Counts), and
  // when the last of them began: the iPod's local clock, read as Unix time.
  uint32_t playsSinceSync = 0;
  int64_t lastPlayedSinceSync = 0;
  // The track's place among the database's tracks, counting any damaged
  // ones passed over: Play Counts holds an entry for each in this order.
  size_t order = 0;
  // The ids by which the artwork database names the track's cover: the
  // track's 64-bit id, and the image's id where the database links it.
  uint64_t databaseId = 0;
  uint32_t artworkId = 0;
  // What iTunes keeps beside the names, for players that import its
  // library: the file's size, its sample rate, when it was added and last
  // changed (Unix time of the iPod's local clock; 0 for unknown), the
  // skips (with those since the last sync) and the last of them, whether
  // it belongs to a compilation, and the raw media type with the show,
  // season and episode of a TV episode.
  uint32_t size = 0;
  uint32_t sampleRate = 0;
  int64_t dateAdded = 0;
  int64_t dateModified = 0;
  uint32_t skipCount = 0;
  int64_t lastSkipped = 0;
  bool compilation = false;
  uint32_t mediaType = 0;
  std::string tvShow;
  std::string episodeId;
  uint32_t seasonNumber = 0;
  uint32_t episodeNumber = 0;
  bool operator==(const Track&) const = default;
};

// The media type's bits, as iTunes sets them; a TV episode or music video
// may carry the audio bit too.
namespace media {
constexpr uint32_t kAudio = 0x01, kMovie = 0x02, kPodcast = 0x04, kAudiobook = 0x08, kMusicVideo = 0x20, kTvShow = 0x40;
}

struct Playlist {
  std::string name;
  bool master = false;  // the playlist of every track, which the iPod keeps itself
  bool podcasts = false;
  std::vector<uint32_t> trackIds;  // in order, repeats kept
  uint64_t id = 0;                 // its persistent id, kept from sync to sync
  bool operator==(const Playlist&) const = default;
};

// What became of the iPod's Play Counts (iPod_Control/iTunes/Play Counts):
// an entry per track of the database, in its order, of the plays, last
// play and rating since the last sync.
struct PlayCounts {
  bool found = false;  // the iPod has one
  // Why none of it was applied, as a clause ("it is not a Play Counts
  // file", "its header is damaged", "it has entries for 5 songs but the
  // library holds 4, so it is another library's"); empty when it was.
  std::string ignored;
  uint32_t entries = 0;  // as it says
  // Entries cut short at its end, left out.
  size_t cutEntries = 0;
  // Ratings above 100, the most there is: damage, and the database's
  // rating stands.
  size_t damagedRatings = 0;
};

struct Library {
  std::vector<Track> tracks;
  std::vector<Playlist> playlists;
  // The tracks the database says it holds, damaged ones included: Play
  // Counts belongs to it only when it has as many entries.
  size_t listedTracks = 0;
  PlayCounts playCounts;
  // The library's persistent id, which names the iPod's library from sync
  // to sync (the database's own id where an older header has none).
  uint64_t id = 0;
  // The iPod's time zone as its database header gives it, in seconds east of
  // UTC; 0 where it gives none. The iPod's times are on its own clock.
  int32_t utcOffset = 0;
  // Empty when everything was read; otherwise what stopped the read (damage
  // to the database's structure, or a file that could not be read), and the
  // tracks and playlists hold what came before.
  std::string error;
  // Tracks and playlists whose own records are damaged, passed over alone.
  size_t damagedTracks = 0;
  size_t damagedPlaylists = 0;
};

// A time on the iPod's clock (the local time where it was used, counted as
// if it were UTC: dateAdded, lastPlayed and the like) as Unix time: by the
// library's utcOffset, else by this machine's time zone at that time.
int64_t UtcOfIpodTime(int64_t clock, const Library& library);

// Parses database bytes (iTunesDB or iTunesCDB).
Library ParseDatabase(std::string_view bytes);
// Reads the database file at path as ParseDatabase does, block bytes at a
// time (an iTunesCDB's compressed records whole, to be inflated): the file
// is never held whole. A file that cannot be read gives the reason as the
// error, with what came before it.
Library ReadDatabase(const std::string& path, size_t block = size_t{256} << 10);
// Adds the plays, last plays and ratings of Play Counts bytes to the tracks,
// entry by entry in the database's track order, and says in
// library.playCounts what became of them. Applied only when there is an
// entry for every track the database lists and no more: applied by place,
// another library's counts would be given to the wrong songs. False when
// nothing was applied.
bool ApplyPlayCounts(std::string_view bytes, Library& library);

// What the user must be told of the library's Play Counts, a clause each:
// that it was left out and why, entries cut short and ratings out of
// range, with their counts. Empty when there is nothing to tell.
std::vector<std::string> PlayCountsNotes(const Library& library);

// Reads the library of the iPod whose root folder is root: its database
// (iTunesCDB where there is one, else iTunesDB) and Play Counts. Nothing
// when the iPod has no database (a Rockbox iPod, one used as a plain disk);
// a database that is there but cannot be read (no permission, not a file,
// too large) gives an empty library with the reason as its error.
std::optional<Library> ReadIpodLibrary(const std::string& root);

// A location as a key that matches a file's path relative to the iPod's
// root folder whatever the letter case: ":iPod_Control:Music:F00:ABCD.mp3"
// gives "ipod_control/music/f00/abcd.mp3".
std::string LocationKey(std::string_view location);

// The path under root of a database location (its parts separated by ":"
// or "/"), each part found ignoring letter case where the path does not
// exist as written (FAT and HFS+ iPods differ); empty for a location with a
// ".." part. Links are not followed here: IpodSongs refuses a path whose
// real path leaves the iPod.
std::string ResolveLocation(const std::string& root, std::string_view location);

}  // namespace library
