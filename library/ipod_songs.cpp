// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_songs.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <future>

#include "audio_tag.h"
#include "database_records.h"

namespace library {

// The order here is the order the fields are listed in, not the enums' order: kind comes last
// although it is a SongText. SongFieldNamed searches this table in this order.
const SongFieldName kSongFieldNames[kSongTexts + kSongNumbers] = {{"title", SongText::kTitle},
                                                                  {"artist", SongText::kArtist},
                                                                  {"album", SongText::kAlbum},
                                                                  {"albumArtist", SongText::kAlbumArtist},
                                                                  {"genre", SongText::kGenre},
                                                                  {"composer", SongText::kComposer},
                                                                  {"track", SongNumber::kTrack},
                                                                  {"tracks", SongNumber::kTracks},
                                                                  {"disc", SongNumber::kDisc},
                                                                  {"discs", SongNumber::kDiscs},
                                                                  {"year", SongNumber::kYear},
                                                                  {"lengthMs", SongNumber::kLengthMs},
                                                                  {"rating", SongNumber::kRating},
                                                                  {"playCount", SongNumber::kPlayCount},
                                                                  {"lastPlayed", SongNumber::kLastPlayed},
                                                                  {"kind", SongText::kKind}};

// A linear, case-sensitive scan of the 16 names: "title" is found, but "Title" gives nothing.
std::optional<std::variant<SongText, SongNumber>> SongFieldNamed(std::string_view name) {
  for (const SongFieldName& field : kSongFieldNames)
    if (name == field.name) return field.field;
  return std::nullopt;
}

bool SetSongField(IpodSong& song, std::string_view name, std::string_view text, Source source) {
  const auto field = SongFieldNamed(name);
  if (!field) return false;
  // A number field takes LeadingNumber of the text, so "3/12" sets 3. A text that starts with no
  // digit still sets the field, to 0, under the given source.
  if (const auto* number = std::get_if<SongNumber>(&*field))
    song.Set(*number, LeadingNumber(text), source);
  else
    song.Set(std::get<SongText>(*field), std::string(text), source);
  return true;
}

uint64_t LeadingNumber(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The value is clamped to UINT32_MAX after each digit. Once clamped, value * 10 + 9 still fits
    // in 64 bits, so the result never wraps. For example, "4294967296" gives 4294967295. An empty
    // text, a sign or a leading space gives 0.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return value;
}

namespace {

// kOther, and any value the switch does not name, falls through to "other".
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kMusic:
      return "music";
    case Kind::kPodcast:
      return "podcast";
    case Kind::kAudiobook:
      return "audiobook";
    case Kind::kVideo:
      return "video";
    case Kind::kOther:
      break;
  }
  return "other";
}

// The tags' value where they give one, else the library's; a number of 0
// is no value.
void SetField(IpodSong& song, SongText field, std::string fromTags, std::string_view fromLibrary) {
  if (!fromTags.empty())
    song.Set(field, std::move(fromTags), Source::kTags);
  else if (!fromLibrary.empty())
    song.Set(field, std::string(fromLibrary), Source::kLibrary);
}

void SetField(IpodSong& song, SongNumber field, std::string_view fromTags, uint64_t fromLibrary) {
  // Tag numbers go through LeadingNumber, so "07/12" gives 7. A tag of "0" or an empty tag gives
  // 0, and the library's number is used instead.
  if (const uint64_t number = LeadingNumber(fromTags))
    song.Set(field, number, Source::kTags);
  else if (fromLibrary)
    song.Set(field, fromLibrary, Source::kLibrary);
}

// FNV-1a over everything the library says of a track that a copy's name or
// filled tags may take.
uint64_t LibraryDigest(const Track& t) {
  uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](std::string_view text) {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ 0xFF) * 1099511628211ull;  // a separator no text holds
  };
  // The digest depends on the order of these fields and of the numbers below. Reordering or adding
  // one changes every digest, so earlier copies would no longer compare equal.
  for (const std::string* text : {&t.title, &t.artist, &t.album, &t.albumArtist, &t.genre, &t.composer, &t.location})
    add(*text);
  for (const uint64_t number :
       {uint64_t{t.trackNumber}, uint64_t{t.trackCount}, uint64_t{t.discNumber}, uint64_t{t.discCount},
        uint64_t{t.year}, uint64_t{t.lengthMs}, uint64_t{t.rating}, uint64_t{t.playCount},
        static_cast<uint64_t>(t.lastPlayed), static_cast<uint64_t>(t.kind)})
    add(std::to_string(number));
  return hash;
}

// A count as people write it: 1,172.
std::string Count(size_t number) {
  const std::string digits = std::to_string(number);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits from it to the end. For
    // "1172", at i = 1 there are 3 digits left, which gives "1,172".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A folder's entries in name order, and whether each is a symbolic link.
struct Entry {
  std::string name;
  bool link = false;
};
// A stop asked meanwhile ends the list where it is.
std::vector<Entry> Entries(const std::string& folder, const std::function<bool()>& stop = {}) {
  std::vector<Entry> entries;
  if (DIR* dir = opendir(folder.c_str())) {
    // Each call reads a stream of its own, which makes readdir safe on any
    // thread (glibc); readdir_r is deprecated.
    while (const dirent* entry = readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
      // The stop is checked before each entry, so the entries read up to then are still sorted and
      // returned.
      if (stop && stop()) break;
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Some file systems report no type. lstat, which does not follow the link, then decides
      // whether the entry is a link.
      bool link = entry->d_type == DT_LNK;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat status {};
        std::string path = folder;
        path.append(1, '/').append(name);
        link = lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
      }
      entries.push_back({name, link});
    }
    closedir(dir);
  }
  // This is a byte-wise sort, so upper case comes first: "B" sorts before "a". A folder that
  // cannot be opened gives an empty list.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  // stat follows links, so a link to a folder counts as a folder here, and a missing path as none.
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A database location as a path relative to the iPod's root, its parts
// separated by ":" or "/" (tools write either); nothing for one that climbs
// out with "..".
std::optional<std::string> LocationPath(std::string_view location) {
  std::string path;
  // The loop runs while start <= size, so the last part after the final separator is read too.
  // Empty parts and "." are dropped and letter case is kept. For example,
  // ":iPod_Control:Music:F00:x.mp3" gives "iPod_Control/Music/F00/x.mp3", and an empty location
  // gives an empty path rather than nothing.
  for (size_t start = 0; start <= location.size();) {
    size_t end = location.find_first_of(":/", start);
    if (end == std::string_view::npos) end = location.size();
    const std::string_view part = location.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") path += (path.empty() ? "" : "/") + std::string(part);
    start = end + 1;
  }
  return path;
}

// The song files of the music folder's song folders, in name order, and
// those among them (or the folders themselves) that are links out of the
// iPod.
SongFolders WalkMusicFolders(const std::string& root, const std::function<bool()>& stop) {
  SongFolders walk;
  const std::string realRoot = RealPath(root);
  const std::string music = ResolveLocation(root, ":iPod_Control:Music");
  if (music.empty() || !IsFolder(music)) return walk;
  // A music folder outside the root is named once as a whole, and none of its files are listed.
  if (!Inside(realRoot, music)) {
    walk.outside.push_back(music);
    return walk;
  }
  for (const Entry& entry : Entries(music, stop)) {
    if (stop && stop()) break;
    const std::string folder = music + "/" + entry.name;
    // Only two levels are walked: the music folder's subfolders, then their items. Files directly
    // in the music folder are passed over.
    if (!IsFolder(folder)) continue;
    // Only folders that are links are checked against the root. A plain folder under an inside
    // music folder is taken as inside.
    if (entry.link && !Inside(realRoot, folder)) {
      walk.outside.push_back(folder);
      continue;
    }
    for (const Entry& item : Entries(folder, stop)) {
      // The name is compared letter case aside, so ".ds_store" is left out as well.
      if (strcasecmp(item.name.c_str(), ".DS_Store") == 0) continue;
      std::string path = folder + "/" + item.name;
      (item.link && !Inside(realRoot, path) ? walk.outside : walk.paths).push_back(std::move(path));
    }
  }
  return walk;
}

}  // namespace

// On a slow disk reading the library and walking the song folders each take
// about a second: they are done side by side.
IpodSongs::IpodSongs(std::string root, const std::function<bool()>& stop) : root_(std::move(root)) {
  std::future<SongFolders> walk =
      std::async(std::launch::async, [this, &stop] { return WalkMusicFolders(root_, stop); });
  library_ = ReadIpodLibrary(root_);
  walk_ = walk.get();
}

const SongFiles& IpodSongs::Files() const {
  // Callers arriving while another is listing wait until the listing is done. The reference
  // returned stays valid for the object's life.
  std::call_once(lazy_->filesListed, [this] { ListFiles(); });
  return lazy_->files;
}

void IpodSongs::ListFiles() const {
  SongFiles& files = lazy_->files;
  const std::string realRoot = RealPath(root_);
  const std::vector<std::string>& paths = walk_.paths;
  files.outside = walk_.outside;

  // Each track takes the file its location names as written, else one whose
  // name differs only in letter case (FAT and HFS+ iPods differ) that no
  // other track has taken.
  std::unordered_map<std::string_view, size_t> byPath;
  std::unordered_map<std::string, std::vector<size_t>> byKey;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Every walked path begins with root_ and a "/", because ResolveLocation builds it from root.
    // Dropping those characters gives the path as a database location would name it.
    const std::string_view relative = std::string_view(paths[i]).substr(root_.size() + 1);
    // emplace keeps the first index for a path, and byKey keeps indices in walk (name) order. The
    // letter-case fallback therefore picks the earliest-named file not yet taken.
    byPath.emplace(relative, i);
    byKey[LocationKey(relative)].push_back(i);
  }
  // A file marked taken is never given to a second track by fileOf. This is what keeps each file
  // one song.
  std::vector<bool> taken(paths.size());
  auto fileOf = [&](const std::string& relative) -> std::optional<size_t> {
    if (const auto exact = byPath.find(relative); exact != byPath.end() && !taken[exact->second]) return exact->second;
    if (const auto alike = byKey.find(LocationKey(relative)); alike != byKey.end())
      for (size_t i : alike->second)
        if (!taken[i]) return i;
    return std::nullopt;
  };
  auto sharedFileOf = [&](const std::string& relative) -> const std::string* {
    const auto alike = byKey.find(LocationKey(relative));
    // Unlike fileOf, this ignores taken and returns the first file of the key. It is only reached
    // after fileOf found nothing free, so that file already belongs to another track.
    return alike != byKey.end() ? &paths[alike->second.front()] : nullptr;
  };
  if (library_) {
    for (const Track& track : library_->tracks) {
      const std::optional<std::string> relative = LocationPath(track.location);
      // A location with ".." gives no path and is named as outside.
      if (!relative) {
        files.outside.push_back(track.location);
        continue;
      }
      if (const std::optional<size_t> file = fileOf(*relative)) {
        taken[*file] = true;
        files.songs.push_back({paths[*file], &track});
        continue;
      }
      // A second track of a file already listed: the file stays one song,
      // which the track's playlists still name.
      if (const std::string* shared = sharedFileOf(*relative)) {
        // The file is not listed again, but this entry lets Playlists give the track that file's
        // path.
        lazy_->pathOfTrack.emplace(&track, *shared);
        continue;
      }
      // A song kept outside the song folders, where the listing above did
      // not look.
      const std::string path = relative->empty() || LocationKey(*relative).starts_with("ipod_control/music/")
                                   ? std::string()
                                   : ResolveLocation(root_, ":" + *relative);
      // The path is empty for an empty location or one under the music folder, since the walk
      // already looked there. It then counts as a track without a file. Otherwise it is resolved
      // letter case aside: outside the root it is named, inside it becomes a song.
      if (!path.empty() && IsFile(path) && !Inside(realRoot, path))
        files.outside.push_back(track.location);
      else if (!path.empty() && IsFile(path))
        files.songs.push_back({path, &track});
      else
        ++files.withoutFile;
    }
  }
  for (size_t i = 0; i < paths.size(); ++i)
    if (!taken[i]) files.songs.push_back({paths[i], nullptr});
  // The maps are filled only after every song is listed. emplace leaves any pathOfTrack entry made
  // above for a shared file as it is.
  for (const SongFile& song : files.songs) {
    if (!song.track) continue;
    lazy_->trackByPath.emplace(song.path, song.track);
    lazy_->pathOfTrack.emplace(song.track, song.path);
  }
}

const Track* IpodSongs::TrackOf(const std::string& path) const {
  // Files() is called first so that the maps exist. The path must be spelled exactly as Files()
  // lists it.
  Files();
  const auto found = lazy_->trackByPath.find(path);
  return found != lazy_->trackByPath.end() ? found->second : nullptr;
}

// The tags are read from the file at path itself.
IpodSong IpodSongs::Describe(const std::string& path) const { return Describe({path, TrackOf(path)}); }

std::optional<Picture> IpodSongs::IpodCover(const std::string& path, const StopCheck& stop) const {
  const Track* track = TrackOf(path);
  if (!track) return std::nullopt;
  {
    // The database may be hundreds of megabytes on a slow disk: a reader
    // that is stopped leaves it to be read by the next one.
    std::lock_guard lock(lazy_->artworkReading);
    // The lock is held through the whole read, so concurrent callers wait and the database is read
    // once. A stop before or after the read leaves artworkRead false, so the next caller reads it
    // again.
    if (!lazy_->artworkRead) {
      if (Stopped(stop)) return std::nullopt;
      std::optional<Artwork> artwork = ReadArtworkDatabase(root_, stop);
      if (Stopped(stop)) return std::nullopt;
      lazy_->artwork = std::move(artwork);
      lazy_->artworkRead = true;
    }
  }
  // A read that finished without a database is kept as read. Every song then gets no cover, and
  // the read is not tried again.
  if (!lazy_->artwork) return std::nullopt;
  const ArtworkImage* image = CoverOf(*lazy_->artwork, *track);
  return image ? ReadCover(root_, *image, stop) : std::nullopt;
}

IpodSong IpodSongs::Describe(const SongFile& file) const { return DescribeFrom(file, file.path); }

IpodSong IpodSongs::FromLibrary(const SongFile& file) const {
  if (!file.track) return Describe(file);
  // The path to read is empty, so the file is not opened and every field is the library's.
  IpodSong song = DescribeFrom(file, {});
  song.tagsRead = false;
  return song;
}

IpodSong IpodSongs::DescribeFrom(const SongFile& file, const std::string& readFrom) const {
  AudioTagX tag;
  // With no path, the tag stays empty and Record falls back to the library for each field.
  if (!readFrom.empty()) tag.Read(readFrom);
  return Record(file, std::move(tag));
}

void IpodSongs::Remember(const SongFile& file, const AudioTagX& tag) const {
  // The record is built before the lock is taken, so threads only wait for the map insert. A later
  // call for the same path replaces the earlier record.
  IpodSong song = Record(file, tag);
  const std::lock_guard<std::mutex> hold(lazy_->rememberedLock);
  lazy_->remembered.insert_or_assign(file.path, std::move(song));
}

IpodSong IpodSongs::Recall(const SongFile& file) const {
  {
    const std::lock_guard<std::mutex> hold(lazy_->rememberedLock);
    // The record is copied out under the lock. The lock is released before FromLibrary, which may
    // read the file's tags.
    if (const auto found = lazy_->remembered.find(file.path); found != lazy_->remembered.end()) return found->second;
  }
  return FromLibrary(file);
}

IpodSong IpodSongs::Record(const SongFile& file, AudioTagX tag) const {
  const std::string& path = file.path;
  const Track* track = file.track;
  // A file the library does not list is described against an empty Track. Its library fields are
  // then empty or 0, so only its tags fill it.
  const Track none;
  const Track& t = track ? *track : none;
  IpodSong song;
  song.path = path;
  // The tag's texts are moved, not copied: the record is thrown away after.
  SetField(song, SongText::kTitle, std::move(tag.Title), t.title);
  SetField(song, SongText::kArtist, std::move(tag.Artist), t.artist);
  SetField(song, SongText::kAlbum, std::move(tag.Album), t.album);
  SetField(song, SongText::kAlbumArtist, std::move(tag.AlbumArtist), t.albumArtist);
  SetField(song, SongText::kGenre, std::move(tag.Genre), t.genre);
  SetField(song, SongText::kComposer, std::move(tag.Composer), t.composer);
  SetField(song, SongNumber::kTrack, tag.Track, t.trackNumber);
  SetField(song, SongNumber::kTracks, tag.TotTracks, t.trackCount);
  SetField(song, SongNumber::kDisc, tag.Cd, t.discNumber);
  SetField(song, SongNumber::kDiscs, tag.TotCds, t.discCount);
  // A date counts by its year ("2004" of "2004-05-12").
  SetField(song, SongNumber::kYear, std::string_view(tag.Year).substr(0, 4), t.year);
  SetField(song, SongNumber::kLengthMs, tag.LengthMs, t.lengthMs);
  // Rating, play count and last played come from the library only; the tag side is always empty.
  SetField(song, SongNumber::kRating, {}, t.rating);
  SetField(song, SongNumber::kPlayCount, {}, t.playCount);
  // A last-played time before 1970 is negative and becomes 0, meaning unknown.
  SetField(song, SongNumber::kLastPlayed, {}, static_cast<uint64_t>(std::max<int64_t>(t.lastPlayed, 0)));
  // Kind is set only for listed tracks. A file the library does not list keeps kind empty with
  // source kNone.
  if (track) song.Set(SongText::kKind, KindName(t.kind), Source::kLibrary);
  if (track) {
    // The 64-bit database id is preferred, and the track's 32-bit id is used when the database id
    // is 0.
    song.libraryId = t.databaseId ? t.databaseId : t.id;
    song.libraryDigest = LibraryDigest(t);
  }
  song.mediaType = t.mediaType;
  song.show = t.tvShow;
  song.season = t.seasonNumber;
  song.episode = t.episodeNumber;
  return song;
}

void IpodSongs::ForEach(const std::function<void(const IpodSong&)>& each) const {
  // Each song's tags are read as it is handed out, in Files() order.
  for (const SongFile& file : Files().songs) each(Describe(file));
}

std::vector<IpodSong> IpodSongs::All() const {
  std::vector<IpodSong> songs;
  ForEach([&songs](const IpodSong& song) { songs.push_back(song); });
  return songs;
}

std::vector<IpodPlaylist> IpodSongs::Playlists() const {
  std::vector<IpodPlaylist> playlists;
  if (!library_) return playlists;
  Files();
  // Playlist items name tracks by the 32-bit id. If two tracks share an id, emplace keeps the
  // first one seen.
  std::unordered_map<uint32_t, const std::string*> pathById;
  for (const auto& [track, path] : lazy_->pathOfTrack) pathById.emplace(track->id, &path);
  for (const Playlist& playlist : library_->playlists) {
    IpodPlaylist named{playlist.name, playlist.master, playlist.podcasts, {}, playlist.id, library_->id};
    for (uint32_t id : playlist.trackIds) {
      const auto path = pathById.find(id);
      // An item whose track has no file keeps its place with an empty path.
      named.paths.push_back(path != pathById.end() ? *path->second : std::string());
    }
    playlists.push_back(std::move(named));
  }
  return playlists;
}

std::vector<std::string> IpodSongs::Notes(std::string_view leftOut) const {
  std::vector<std::string> notes;
  if (library_ && !library_->error.empty())
    notes.push_back("the iPod's library could not be read whole: " + library_->error);
  if (library_ && library_->damagedTracks)
    notes.push_back(Count(library_->damagedTracks) + " of " + Count(library_->damagedTracks + library_->tracks.size()) +
                    " songs in the iPod's library could not be read; their files are still listed from their tags");
  if (library_ && library_->damagedPlaylists)
    notes.push_back(Count(library_->damagedPlaylists) + " of " +
                    Count(library_->damagedPlaylists + library_->playlists.size()) +
                    " playlists in the iPod's library could not be read");
  if (library_)
    for (std::string& note : PlayCountsNotes(*library_)) notes.push_back(std::move(note));
  // Files() is called here because withoutFile and outside are only known once the files are
  // listed.
  const SongFiles& files = Files();
  if (files.withoutFile == 1)
    notes.push_back("1 song in the iPod's library has no file");
  else if (files.withoutFile > 1)
    notes.push_back(std::to_string(files.withoutFile) + " songs in the iPod's library have no file");
  // Each path is named in the order it was found: the walk's first, then the locations from
  // ListFiles.
  for (const std::string& path : files.outside)
    notes.push_back(path + " points outside the iPod and " + std::string(leftOut));
  return notes;
}

}  // namespace library
