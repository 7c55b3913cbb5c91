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
#include <optional>
#include <string>
#include <vector>

#include "ipod_songs.h"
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

void Print(const library::IpodSong& song) {
  std::string line = "{\"path\": " + JsonString(song.path);
  std::string sources;
  for (const library::SongField& field : song.fields) {
    line += ", \"" + std::string(field.name) + "\": ";
    const bool known = field.source != library::Source::kNone;
    const bool digits =
        field.number && !field.text.empty() && field.text.find_first_not_of("0123456789") == std::string::npos;
    line += !known ? "null" : digits ? field.text : JsonString(field.text);
    if (known)
      sources += std::string(sources.empty() ? "" : ", ") + "\"" + field.name + "\": \"" +
                 (field.source == library::Source::kTags ? "tags" : "library") + "\"";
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
  const library::IpodSongs ipodSongs(QFile::encodeName(*ipod).toStdString());
  ipodSongs.ForEach(Print);
  for (const library::IpodPlaylist& playlist : ipodSongs.Playlists()) {
    std::string line = "{\"playlist\": " + JsonString(playlist.name) + ", \"master\": " +
                       (playlist.master ? "true" : "false") + ", \"podcasts\": " +
                       (playlist.podcasts ? "true" : "false") + ", \"songs\": [";
    for (size_t i = 0; i < playlist.paths.size(); ++i)
      line += (i ? ", " : "") + (playlist.paths[i].empty() ? std::string("null") : JsonString(playlist.paths[i]));
    std::fputs((line + "]}\n").c_str(), stdout);
  }
  if (ipodSongs.Known() && !ipodSongs.Known()->error.empty()) {
    std::fprintf(stderr, "songhaul-ipod: the iPod's library could not be read whole: %s\n",
                 ipodSongs.Known()->error.c_str());
    return 1;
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
