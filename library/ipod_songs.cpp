#include "ipod_songs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "audio_tag.h"

namespace library {

const char* const kSongFieldNames[16] = {"title", "artist", "album", "albumArtist", "genre", "composer",
                                         "track", "tracks", "disc", "discs", "year", "lengthMs",
                                         "rating", "playCount", "lastPlayed", "kind"};

namespace {

std::string NumberText(uint64_t value) { return value ? std::to_string(value) : std::string(); }

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kMusic: return "music";
    case Kind::kPodcast: return "podcast";
    case Kind::kAudiobook: return "audiobook";
    case Kind::kVideo: return "video";
    case Kind::kOther: break;
  }
  return "other";
}

// The tags' value where they give one, else the library's; a number of 0
// is no value.
SongField Field(const char* name, std::string fromTags, std::string_view fromLibrary, bool number) {
  SongField field{name, {}, number, Source::kNone};
  auto given = [number](std::string_view text) { return !text.empty() && !(number && text == "0"); };
  if (given(fromTags)) {
    field.text = std::move(fromTags);
    field.source = Source::kTags;
  } else if (given(fromLibrary)) {
    field.text = fromLibrary;
    field.source = Source::kLibrary;
  }
  return field;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

const std::string& IpodSong::Text(std::string_view name) const {
  static const std::string kNone;
  for (const SongField& field : fields)
    if (name == field.name) return field.text;
  return kNone;
}

uint32_t IpodSong::Number(std::string_view name) const {
  const std::string& text = Text(name);
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

IpodSongs::IpodSongs(std::string root) : root_(std::move(root)), library_(ReadIpodLibrary(root_)) {}

const Track* IpodSongs::TrackOf(const std::string& path) const {
  if (!library_) return nullptr;
  if (trackByKey_.empty()) {
    for (size_t i = 0; i < library_->tracks.size(); ++i)
      trackByKey_.emplace(LocationKey(library_->tracks[i].location), i);
  }
  if (path.size() <= root_.size() || path.compare(0, root_.size(), root_) != 0) return nullptr;
  const auto found = trackByKey_.find(LocationKey(std::string_view(path).substr(root_.size())));
  return found != trackByKey_.end() ? &library_->tracks[found->second] : nullptr;
}

IpodSong IpodSongs::Describe(const std::string& path) const { return Describe(path, TrackOf(path)); }

IpodSong IpodSongs::Describe(const std::string& path, const Track* track) const {
  AudioTagX tag;
  tag.Read(path);
  const Track none;
  const Track& t = track ? *track : none;
  IpodSong song;
  song.path = path;
  // The tag's texts are moved, not copied: the record is thrown away after.
  song.fields.reserve(std::size(kSongFieldNames));
  song.fields.push_back(Field("title", std::move(tag.Title), t.title, false));
  song.fields.push_back(Field("artist", std::move(tag.Artist), t.artist, false));
  song.fields.push_back(Field("album", std::move(tag.Album), t.album, false));
  song.fields.push_back(Field("albumArtist", {}, t.albumArtist, false));
  song.fields.push_back(Field("genre", std::move(tag.Genre), t.genre, false));
  song.fields.push_back(Field("composer", {}, t.composer, false));
  song.fields.push_back(Field("track", std::move(tag.Track), NumberText(t.trackNumber), true));
  song.fields.push_back(Field("tracks", std::move(tag.TotTracks), NumberText(t.trackCount), true));
  song.fields.push_back(Field("disc", std::move(tag.Cd), NumberText(t.discNumber), true));
  song.fields.push_back(Field("discs", std::move(tag.TotCds), NumberText(t.discCount), true));
  song.fields.push_back(Field("year", tag.Year.substr(0, 4), NumberText(t.year), true));
  song.fields.push_back(Field("lengthMs", std::move(tag.LengthMs), NumberText(t.lengthMs), true));
  song.fields.push_back(Field("rating", {}, NumberText(t.rating), true));
  song.fields.push_back(Field("playCount", {}, NumberText(t.playCount), true));
  song.fields.push_back(
      Field("lastPlayed", {}, NumberText(static_cast<uint64_t>(std::max<int64_t>(t.lastPlayed, 0))), true));
  song.fields.push_back(Field("kind", {}, track ? KindName(t.kind) : "", false));
  return song;
}

const std::vector<std::pair<std::string, std::string>>& IpodSongs::MusicFiles() const {
  if (musicFiles_) return *musicFiles_;
  std::vector<std::pair<std::string, std::string>>& files = musicFiles_.emplace();
  const std::string music = ResolveLocation(root_, ":iPod_Control:Music");
  if (music.empty()) return files;
  for (const std::string& folder : Entries(music)) {
    const std::string folderPath = music + "/" + folder;
    if (!IsFolder(folderPath)) continue;
    for (const std::string& name : Entries(folderPath)) {
      if (name == ".DS_Store") continue;
      const std::string path = folderPath + "/" + name;
      files.emplace_back(LocationKey(std::string_view(path).substr(root_.size())), path);
    }
  }
  return files;
}

std::string IpodSongs::PathOf(const Track& track, const std::unordered_map<std::string, std::string>& files) const {
  const auto file = files.find(LocationKey(track.location));
  return file != files.end() ? file->second : ResolveLocation(root_, track.location);
}

void IpodSongs::ForEach(const std::function<void(const IpodSong&)>& each) const {
  const std::vector<std::pair<std::string, std::string>>& listed = MusicFiles();
  // Files by key, and whether the library named them.
  std::unordered_map<std::string_view, std::pair<const std::string*, bool>> files;
  files.reserve(listed.size());
  for (const auto& [key, path] : listed) files.emplace(key, std::make_pair(&path, false));
  if (library_) {
    for (const Track& track : library_->tracks) {
      const auto file = files.find(LocationKey(track.location));
      if (file != files.end() && !file->second.second) {
        file->second.second = true;
        each(Describe(*file->second.first, &track));
      } else {
        each(Describe(ResolveLocation(root_, track.location), &track));
      }
    }
  }
  for (const auto& [key, path] : listed)
    if (!files.at(key).second) each(Describe(path, nullptr));
}

std::vector<IpodSong> IpodSongs::All() const {
  std::vector<IpodSong> songs;
  ForEach([&songs](const IpodSong& song) { songs.push_back(song); });
  return songs;
}

std::vector<IpodPlaylist> IpodSongs::Playlists() const {
  std::vector<IpodPlaylist> playlists;
  if (!library_) return playlists;
  const std::vector<std::pair<std::string, std::string>>& listed = MusicFiles();
  const std::unordered_map<std::string, std::string> files(listed.begin(), listed.end());
  std::unordered_map<uint32_t, std::string> pathById;
  for (const Track& track : library_->tracks) pathById.emplace(track.id, PathOf(track, files));
  for (const Playlist& playlist : library_->playlists) {
    IpodPlaylist named{playlist.name, playlist.master, playlist.podcasts, {}};
    for (uint32_t id : playlist.trackIds) {
      const auto path = pathById.find(id);
      named.paths.push_back(path != pathById.end() ? path->second : std::string());
    }
    playlists.push_back(std::move(named));
  }
  return playlists;
}

}  // namespace library
