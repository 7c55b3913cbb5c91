// songhaul-ipod list [--volume DIR]...: what an iPod holds, as JSON lines.
// Finds iPods as the program does (mounted volumes whose root holds
// iPod_Control, and the folders given), takes the one named first with
// --volume or else the first found, and prints one object per song (its
// path and fields, null where unknown, each with where it came from: the
// song's own tags first, the iPod's library for what they leave empty) and
// then one object per playlist (its name and its songs' paths in order).
#include <QCoreApplication>
#include <QDir>
#include <QStorageInfo>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio_tag.h"
#include "itunes_db.h"
#include "record_json.h"

namespace {

constexpr char kUsage[] =
    "Usage: songhaul-ipod list [--volume DIR]...\n"
    "  Prints what the iPod holds as JSON, one object a line: one for every song\n"
    "  (path, title, artist, album, albumArtist, genre, composer, track, tracks,\n"
    "  disc, discs, year, lengthMs, rating, playCount, lastPlayed, kind; null\n"
    "  where unknown; \"sources\" says for each whether it came from the song's own\n"
    "  \"tags\" or the iPod's \"library\"), then one for every playlist (its name and\n"
    "  its songs' paths in order). The iPod is the first one named with --volume\n"
    "  (a folder holding iPod_Control), else the first mounted one found.\n";

bool IsIpod(const QString& root) { return QFileInfo::exists(QDir(root).filePath("iPod_Control")); }

std::optional<QString> ChooseIpod(const QStringList& given) {
  for (const QString& folder : given)
    if (IsIpod(folder)) return QDir(folder).absolutePath();
  if (!given.isEmpty()) return std::nullopt;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && IsIpod(volume.rootPath())) return volume.rootPath();
  return std::nullopt;
}

// One field's value and where it came from.
struct Value {
  std::string text;
  bool number = false;
  const char* source = nullptr;  // nullptr: unknown
};

struct Song {
  std::string path;
  std::vector<std::pair<const char*, Value>> fields;
};

void Set(Song& song, const char* name, const std::string& fromTags, const std::string& fromLibrary, bool number) {
  Value value;
  value.number = number;
  if (!fromTags.empty() && !(number && fromTags == "0")) {
    value.text = fromTags;
    value.source = "tags";
  } else if (!fromLibrary.empty() && !(number && fromLibrary == "0")) {
    value.text = fromLibrary;
    value.source = "library";
  }
  song.fields.emplace_back(name, value);
}

std::string Number(uint64_t value) { return value ? std::to_string(value) : std::string(); }

const char* KindName(library::Kind kind) {
  switch (kind) {
    case library::Kind::kMusic: return "music";
    case library::Kind::kPodcast: return "podcast";
    case library::Kind::kAudiobook: return "audiobook";
    case library::Kind::kVideo: return "video";
    case library::Kind::kOther: break;
  }
  return "other";
}

Song Describe(const std::string& path, const library::Track* track) {
  AudioTagX tag;
  tag.Read(path);
  const library::Track none;
  const library::Track& t = track ? *track : none;
  Song song;
  song.path = path;
  Set(song, "title", tag.Title, t.title, false);
  Set(song, "artist", tag.Artist, t.artist, false);
  Set(song, "album", tag.Album, t.album, false);
  Set(song, "albumArtist", "", t.albumArtist, false);
  Set(song, "genre", tag.Genre, t.genre, false);
  Set(song, "composer", "", t.composer, false);
  Set(song, "track", tag.Track, Number(t.trackNumber), true);
  Set(song, "tracks", tag.TotTracks, Number(t.trackCount), true);
  Set(song, "disc", tag.Cd, Number(t.discNumber), true);
  Set(song, "discs", tag.TotCds, Number(t.discCount), true);
  Set(song, "year", tag.Year.substr(0, 4), Number(t.year), true);
  Set(song, "lengthMs", tag.LengthMs, Number(t.lengthMs), true);
  Set(song, "rating", "", Number(t.rating), true);
  Set(song, "playCount", "", Number(t.playCount), true);
  Set(song, "lastPlayed", "", Number(static_cast<uint64_t>(std::max<int64_t>(t.lastPlayed, 0))), true);
  Set(song, "kind", "", track ? KindName(t.kind) : "", false);
  return song;
}

void Print(const Song& song) {
  std::string line = "{\"path\": " + JsonString(song.path);
  std::string sources;
  for (const auto& [name, value] : song.fields) {
    line += ", \"" + std::string(name) + "\": ";
    bool digits = value.number && !value.text.empty() && value.text.find_first_not_of("0123456789") == std::string::npos;
    line += !value.source ? "null" : digits ? value.text : JsonString(value.text);
    if (value.source)
      sources += std::string(sources.empty() ? "" : ", ") + "\"" + name + "\": \"" + value.source + "\"";
  }
  line += ", \"sources\": {" + sources + "}}\n";
  std::fputs(line.c_str(), stdout);
}

int List(const QStringList& volumes) {
  const std::optional<QString> ipod = ChooseIpod(volumes);
  if (!ipod) {
    std::fprintf(stderr, "songhaul-ipod: no iPod found%s\n",
                 volumes.isEmpty() ? " (none is mounted; name one with --volume DIR)" : " in the folders given");
    return 1;
  }
  const std::string root = QFile::encodeName(*ipod).toStdString();
  const std::optional<library::Library> known = library::ReadIpodLibrary(root);

  // The music folders' files, by their location key.
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;  // key -> path, in name order
  std::error_code error;
  const fs::path music = fs::path(library::ResolveLocation(root, ":iPod_Control:Music"));
  for (fs::directory_iterator folder(music, error), end; !error && folder != end; folder.increment(error)) {
    std::error_code typeError;
    if (!folder->is_directory(typeError)) continue;
    std::error_code inner;
    for (fs::directory_iterator item(folder->path(), inner); !inner && item != end; item.increment(inner)) {
      const std::string path = item->path().string();
      if (item->path().filename() == ".DS_Store") continue;
      files.emplace(library::LocationKey(path.substr(root.size())), path);
    }
  }

  std::unordered_map<uint32_t, std::string> pathById;
  if (known) {
    for (const library::Track& track : known->tracks) {
      const auto file = files.find(library::LocationKey(track.location));
      const std::string path =
          file != files.end() ? file->second : library::ResolveLocation(root, track.location);
      if (file != files.end()) files.erase(file);
      pathById.emplace(track.id, path);
      Print(Describe(path, &track));
    }
  }
  for (const auto& [key, path] : files) Print(Describe(path, nullptr));
  if (known) {
    for (const library::Playlist& playlist : known->playlists) {
      std::string line = "{\"playlist\": " + JsonString(playlist.name) +
                         ", \"master\": " + (playlist.master ? "true" : "false") +
                         ", \"podcasts\": " + (playlist.podcasts ? "true" : "false") + ", \"songs\": [";
      for (size_t i = 0; i < playlist.trackIds.size(); ++i) {
        const auto path = pathById.find(playlist.trackIds[i]);
        line += (i ? ", " : "") + (path != pathById.end() ? JsonString(path->second) : std::string("null"));
      }
      std::fputs((line + "]}\n").c_str(), stdout);
    }
    if (!known->error.empty()) {
      std::fprintf(stderr, "songhaul-ipod: the iPod's library could not be read whole: %s\n", known->error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (arguments.isEmpty() || arguments[0] == "--help" || arguments[0] == "-h") {
    std::fputs(kUsage, arguments.isEmpty() ? stderr : stdout);
    return arguments.isEmpty() ? 2 : 0;
  }
  if (arguments[0] != "list") {
    std::fprintf(stderr, "songhaul-ipod: %s is not a command\n%s", qPrintable(arguments[0]), kUsage);
    return 2;
  }
  QStringList volumes;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--volume" && i + 1 < arguments.size()) {
      volumes.append(arguments[++i]);
    } else {
      std::fprintf(stderr, "songhaul-ipod: %s is not an option of list\n%s", qPrintable(arguments[i]), kUsage);
      return 2;
    }
  }
  return List(volumes);
}
