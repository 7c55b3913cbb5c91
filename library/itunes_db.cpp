// SPDX-License-Identifier: GPL-3.0-or-later
#include "itunes_db.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "bytes.h"
#include "database_records.h"
#include "inflate.h"
#include "text.h"

namespace library {
namespace {

// Seconds between the Mac epoch (1904) the iPod counts from and Unix's.
constexpr int64_t kMacEpochOffset = 2082844800;

// A time the iPod keeps (seconds since 1904 on its own clock) as Unix time;
// 0, never, stays 0.
int64_t MacTime(uint32_t seconds) { return seconds ? int64_t{seconds} - kMacEpochOffset : 0; }

using bytes::GetLe16;
using bytes::GetLe32;
// A byte, 0 past the end, as the byte helpers give for their numbers.
uint8_t Byte(std::string_view b, size_t at) { return at < b.size() ? static_cast<uint8_t>(b[at]) : 0; }

// UTF-16LE to UTF-8, without the terminators some tools leave in.
std::string FromUtf16Le(std::string_view b) {
  std::string text = text::Utf16ToUtf8(b, false);
  std::erase(text, '\0');
  return text;
}

// The text of a string record (mhod): at 24 bytes past its start the
// position of the string, its length in bytes, and the string itself at 40,
// UTF-16LE (or UTF-8 where position is 2, as some tools wrote). Nothing when
// the string runs past its record.
std::optional<std::string> ReadString(std::string_view bytes, const Record& mhod) {
  const size_t body = mhod.start + mhod.headerLength;
  const size_t end = mhod.start + mhod.totalLength;
  const uint32_t encoding = GetLe32(bytes, body);
  const uint32_t length = GetLe32(bytes, body + 4);
  const size_t text = body + 16;
  if (text > end || length > end - text) return std::nullopt;
  const std::string_view raw = bytes.substr(text, length);
  if (encoding != 2) return FromUtf16Le(raw);
  // A location keeps its bytes, which name a file; other texts are shown,
  // and must be UTF-8.
  return GetLe32(bytes, mhod.start + 12) == 2 ? std::string(raw) : text::ValidUtf8(raw);
}

// The string records a track's fields come from, by type. Every other type
// is passed over by its length, whatever its layout: podcast URLs (15, 16),
// chapter data (17), the binary records of newer versions (32 and others),
// and any type not known today.
constexpr struct {
  uint32_t type;
  std::string Track::*field;
} kTrackStrings[] = {
    {1, &Track::title},   {2, &Track::location},   {3, &Track::album},        {4, &Track::artist},
    {5, &Track::genre},   {6, &Track::fileType},   {8, &Track::comment},      {12, &Track::composer},
    {19, &Track::tvShow}, {20, &Track::episodeId}, {22, &Track::albumArtist},
};

// Playlist string records: its name (1); settings and rules (50 and up) and
// column layouts (100) are passed over.
constexpr uint32_t kPlaylistName = 1;

// The shortest track record header iTunes ever wrote; a shorter one is
// damage (or a crafted flood of tiny records), not a track.
constexpr size_t kShortestTrackHeader = 0x9C;

Kind KindOf(uint32_t mediaType) {
  if (mediaType == 0 || mediaType == 1 || mediaType == 0x20) return Kind::kMusic;  // 0: older databases
  if (mediaType & 0x04) return Kind::kPodcast;
  if (mediaType & 0x08) return Kind::kAudiobook;
  if (mediaType & 0x62) return Kind::kVideo;
  return Kind::kOther;
}

// A track record (mhit) and its strings; false when they are damaged. The
// figures lie at fixed offsets of its header; a shorter header of an older
// database leaves the later ones 0.
bool ReadTrack(std::string_view bytes, const Record& mhit, Track& track) {
  if (mhit.headerLength < kShortestTrackHeader) return false;
  const std::string_view h = mhit.Header(bytes);
  track.id = GetLe32(h, 16);
  track.compilation = Byte(h, 30) != 0;
  track.rating = Byte(h, 31);
  track.dateModified = MacTime(GetLe32(h, 32));
  track.size = GetLe32(h, 36);
  track.lengthMs = GetLe32(h, 40);
  track.trackNumber = GetLe32(h, 44);
  track.trackCount = GetLe32(h, 48);
  track.year = GetLe32(h, 52);
  track.bitrate = GetLe32(h, 56);
  track.sampleRate = GetLe32(h, 60) >> 16;
  track.playCount = GetLe32(h, 80);
  track.lastPlayed = MacTime(GetLe32(h, 88));
  track.discNumber = GetLe32(h, 92);
  track.discCount = GetLe32(h, 96);
  track.dateAdded = MacTime(GetLe32(h, 104));
  track.databaseId = bytes::GetLe64(h, 112);
  track.skipCount = GetLe32(h, 156);
  track.lastSkipped = MacTime(GetLe32(h, 160));
  track.mediaType = h.size() >= 0xD4 ? GetLe32(h, 0xD0) : 0;
  track.kind = KindOf(track.mediaType);
  track.seasonNumber = GetLe32(h, 0xD4);
  track.episodeNumber = GetLe32(h, 0xD8);
  track.artworkId = h.size() >= 0x184 ? GetLe32(h, 0x160) : 0;
  const size_t end = mhit.start + mhit.totalLength;
  for (size_t at = mhit.start + mhit.headerLength; at < end;) {
    std::optional<Record> mhod = ReadRecord(bytes, at, end);
    if (!mhod || mhod->type != "mhod") return false;
    at = mhod->start + mhod->totalLength;
    const uint32_t type = GetLe32(bytes, mhod->start + 12);
    for (const auto& string : kTrackStrings) {
      if (string.type != type) continue;
      std::optional<std::string> text = ReadString(bytes, *mhod);
      if (!text) return false;
      track.*string.field = std::move(*text);
    }
  }
  return true;
}

// A playlist record (mhyp): its strings, then its items (mhip), each naming
// a track by id at 24 bytes in; false when they are damaged.
bool ReadPlaylist(std::string_view bytes, const Record& mhyp, Playlist& playlist) {
  const std::string_view h = mhyp.Header(bytes);
  playlist.master = Byte(h, 20) == 1;
  playlist.podcasts = GetLe16(h, 42) == 1;
  playlist.id = h.size() >= 36 ? bytes::GetLe64(h, 28) : 0;
  const size_t end = mhyp.start + mhyp.totalLength;
  for (size_t at = mhyp.start + mhyp.headerLength; at < end;) {
    std::optional<Record> child = ReadRecord(bytes, at, end);
    if (!child) return false;
    at = child->start + child->totalLength;
    if (child->type == "mhod" && GetLe32(bytes, child->start + 12) == kPlaylistName) {
      std::optional<std::string> name = ReadString(bytes, *child);
      if (!name) return false;
      playlist.name = std::move(*name);
    } else if (child->type == "mhip") {
      if (child->totalLength < 28) return false;
      playlist.trackIds.push_back(GetLe32(bytes, child->start + 24));
    }
  }
  return true;
}

}  // namespace

Library ParseDatabase(std::string_view bytes) {
  Library library;
  std::optional<Record> mhbd = ReadRecord(bytes, 0, bytes.size(), true);
  if (!mhbd || mhbd->type != "mhbd") {
    library.error = "it is no iPod database";
    return library;
  }
  const std::string_view header = mhbd->Header(bytes);
  library.id = header.size() >= 0x50 ? bytes::GetLe64(header, 0x48) : 0;
  if (library.id == 0 && header.size() >= 0x20) library.id = bytes::GetLe64(header, 0x18);
  // iTunesCDB: the header is plain, the records after it are one zlib
  // stream; they are read as if they followed the header.
  std::string inflated;
  std::string_view records = bytes;
  size_t total = GetLe32(bytes, 8);
  const size_t body = mhbd->headerLength;
  if (body + 2 <= bytes.size() && Byte(bytes, body) == 0x78 && bytes.substr(body + 0, 4) != "mhsd") {
    // Such records never shrink by more than a few times: a stream that
    // inflates to more is a bomb, not a database.
    constexpr size_t kMostInflation = 40;
    const std::string_view packed = bytes.substr(body);
    std::optional<std::string> rest =
        Inflate(packed, std::min(kLargestDatabase, packed.size() * kMostInflation + 65536));
    if (!rest) {
      library.error = "its compressed records are damaged";
      return library;
    }
    inflated = std::string(bytes.substr(0, body)) + *rest;
    records = inflated;
    total = inflated.size();
  }
  if (total > records.size()) {
    library.error = "it is cut short";
    total = records.size();
  }
  std::vector<Playlist> podcastSection;
  size_t damagedPodcastLists = 0;
  size_t order = 0;
  std::string problem = ReadSections(records, body, total, GetLe32(records, 20), [&](const Record& mhsd) {
    const uint32_t type = GetLe32(records, mhsd.start + 12);
    if (type == 1) {
      library.listedTracks += GetLe32(records, mhsd.start + mhsd.headerLength + 8);
      return ReadList(records, mhsd, "mhlt", "mhit", library.damagedTracks, [&](const Record& mhit) {
        Track track;
        track.order = order++;
        if (!ReadTrack(records, mhit, track)) return false;
        library.tracks.push_back(std::move(track));
        return true;
      });
    }
    if (type == 2 || type == 3) {
      // Type 3 lists the same playlists with the podcasts grouped by show:
      // type 2 is read where both are there.
      std::vector<Playlist>& into = type == 2 ? library.playlists : podcastSection;
      return ReadList(records, mhsd, "mhlp", "mhyp", type == 2 ? library.damagedPlaylists : damagedPodcastLists,
                      [&](const Record& mhyp) {
                        Playlist playlist;
                        if (!ReadPlaylist(records, mhyp, playlist)) return false;
                        into.push_back(std::move(playlist));
                        return true;
                      });
    }
    return true;
  });
  if (!problem.empty()) {
    library.error = std::move(problem);
    return library;
  }
  if (library.playlists.empty() && library.damagedPlaylists == 0) {
    library.playlists = std::move(podcastSection);
    library.damagedPlaylists = damagedPodcastLists;
  }
  return library;
}

// Play Counts ratings run from 0 to 100 as the database's do, 20 a star.
constexpr uint32_t kHighestRating = 100;

bool ApplyPlayCounts(std::string_view bytes, Library& library) {
  PlayCounts& counts = library.playCounts;
  counts = {};
  counts.found = true;
  if (bytes.size() < 16 || bytes.substr(0, 4) != "mhdp") {
    counts.ignored = "it is not a Play Counts file";
    return false;
  }
  const uint32_t headerLength = GetLe32(bytes, 4);
  const uint32_t entryLength = GetLe32(bytes, 8);
  counts.entries = GetLe32(bytes, 12);
  if (entryLength < 8 || headerLength < 16 || headerLength > bytes.size()) {
    counts.ignored = "its header is damaged";
    return false;
  }
  if (counts.entries != library.listedTracks) {
    counts.ignored = "it has entries for " + std::to_string(counts.entries) + " songs but the library holds " +
                     std::to_string(library.listedTracks) + ", so it is another library's";
    return false;
  }
  const size_t whole = std::min<size_t>(counts.entries, (bytes.size() - headerLength) / entryLength);
  counts.cutEntries = counts.entries - whole;
  for (Track& track : library.tracks) {
    if (track.order >= whole) break;
    const size_t at = headerLength + track.order * entryLength;
    track.playsSinceSync = GetLe32(bytes, at);
    track.playCount += track.playsSinceSync;
    const uint32_t played = GetLe32(bytes, at + 4);
    if (played) {
      track.lastPlayedSinceSync = int64_t{played} - kMacEpochOffset;
      track.lastPlayed = std::max(track.lastPlayed, track.lastPlayedSinceSync);
    }
    // A rating given on the iPod since the last sync replaces the old one.
    const uint32_t rating = entryLength >= 16 ? GetLe32(bytes, at + 12) : 0;
    if (rating > kHighestRating)
      ++counts.damagedRatings;
    else if (rating != 0)
      track.rating = rating;
    // Skips since the last sync, where the entry is long enough to hold them.
    if (entryLength >= 28) {
      track.skipCount += GetLe32(bytes, at + 20);
      track.lastSkipped = std::max(track.lastSkipped, MacTime(GetLe32(bytes, at + 24)));
    }
  }
  return true;
}

std::vector<std::string> PlayCountsNotes(const Library& library) {
  const PlayCounts& counts = library.playCounts;
  auto songs = [](size_t n) { return std::to_string(n) + (n == 1 ? " song" : " songs"); };
  std::vector<std::string> notes;
  if (!counts.ignored.empty())
    notes.push_back("the iPod's Play Counts was left out, since " + counts.ignored +
                    ": the plays and ratings since its last sync are not known");
  if (counts.cutEntries)
    notes.push_back("the iPod's Play Counts is cut short: the plays and ratings of " + songs(counts.cutEntries) +
                    " since its last sync were left out");
  if (counts.damagedRatings)
    notes.push_back("the iPod's Play Counts gives " + songs(counts.damagedRatings) +
                    " a rating above 100, which is damage: the library's rating stands");
  return notes;
}

std::optional<Library> ReadIpodLibrary(const std::string& root) {
  std::string path = ResolveLocation(root, ":iPod_Control:iTunes:iTunesCDB");
  if (!Exists(path)) path = ResolveLocation(root, ":iPod_Control:iTunes:iTunesDB");
  if (!Exists(path)) return std::nullopt;
  const FileRead database = ReadFile(path);
  if (!database.error.empty()) {
    Library library;
    library.error = database.error;
    return library;
  }
  Library library = ParseDatabase(database.bytes);
  const std::string countsPath = ResolveLocation(root, ":iPod_Control:iTunes:Play Counts");
  if (!Exists(countsPath)) return library;
  if (const FileRead counts = ReadFile(countsPath); counts.error.empty()) {
    ApplyPlayCounts(counts.bytes, library);
  } else {
    library.playCounts.found = true;
    library.playCounts.ignored = counts.error;
  }
  return library;
}

std::string LocationKey(std::string_view location) {
  std::string key;
  for (char c : location) {
    if (c == ':') c = '/';
    key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  while (!key.empty() && key.front() == '/') key.erase(key.begin());
  return key;
}

std::string ResolveLocation(const std::string& root, std::string_view location) {
  std::vector<std::string> parts;
  // Parts are separated by ":", or by "/" as some tools wrote them; a part
  // that climbs out of its folder never leads anywhere.
  for (size_t start = 0; start <= location.size();) {
    size_t end = location.find_first_of(":/", start);
    if (end == std::string_view::npos) end = location.size();
    std::string_view part = location.substr(start, end - start);
    if (part == "..") return {};
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  if (parts.empty()) return {};
  std::string path = root;
  for (const std::string& part : parts) {
    std::string next = path;
    next += '/';
    next += part;
    struct stat status {};
    if (stat(next.c_str(), &status) != 0) {
      // Not as written: the entry of the same name, letter case aside.
      DIR* dir = opendir(path.c_str());
      if (dir) {
        // A stream of its own: safe on any thread (glibc).
        while (const dirent* entry = readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
          if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            next = path + "/" + entry->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    path = std::move(next);
  }
  return path;
}

}  // namespace library
