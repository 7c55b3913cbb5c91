// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an export's names: the first line a names' template, the
// second a playlist's name, every further line a song (its file name on the
// iPod, then its fields, tab-separated, in the library's order). Whatever the
// names, a template the export takes plans every song once, under the
// target folder, under a name that differs from every other (letter case
// aside), whose parts are safe on FAT and NTFS and at most 255 bytes; and
// the playlist names exactly the songs' copies.
#include <unistd.h>

#include <QDir>
#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "export_plan.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "plan_fuzz: %s\n", what);
  std::abort();
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// An empty folder of its own: the plan reads the target, never writes it.
QString TargetFolder() {
  static const QString folder = [] {
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const QString path = QStringLiteral("%1/songhaul-plan-fuzz-%2").arg(shm).arg(getpid());
    Require(QDir().mkpath(path), "cannot make the target folder");
    return path;
  }();
  return folder;
}

// Whether a target's part is one the plan could have chosen: not empty, no
// climb, valid UTF-8 of at most 255 bytes, and already as safe as it gets.
bool SafePart(const QString& part, bool last) {
  if (part.isEmpty() || part == "." || part == "..") return false;
  if (part.toUtf8().size() > 255 || QString::fromUtf8(part.toUtf8()) != part) return false;
  return exporting::SafeNamePart(part, last) == part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> lines = Split({reinterpret_cast<const char*>(data), size}, '\n');
  // A template longer than a few parts of 255 bytes names nothing new.
  if (lines.size() < 2 || lines[0].size() > 2048) return 0;
  exporting::Options options;
  options.folder = TargetFolder();
  options.nameTemplate = QString::fromUtf8(lines[0].data(), static_cast<qsizetype>(lines[0].size()));
  options.fillTags = size % 2;
  if (!exporting::TemplateProblem(options.nameTemplate).isEmpty()) return 0;

  std::vector<library::IpodSong> songs;
  library::IpodPlaylist playlist{std::string(lines[1]), false, false, {}};
  // Names are what is fuzzed here, not the number of songs: a hundred
  // give every clash and playlist line a name can make.
  constexpr size_t kMostSongs = 100;
  for (size_t i = 2; i < lines.size() && songs.size() < kMostSongs; ++i) {
    const std::vector<std::string_view> given = Split(lines[i], '\t');
    library::IpodSong song;
    // Each song a file of its own; the name is the iPod's, odd bytes and all.
    song.path = "/songhaul-fuzz-ipod/iPod_Control/Music/F" + std::to_string(i) + "/" + std::string(given[0]);
    for (size_t f = 0; f < std::size(library::kSongFieldNames); ++f) {
      const std::string_view text = f + 1 < given.size() ? given[f + 1] : std::string_view();
      library::SetSongField(song, library::kSongFieldNames[f].name, text, library::Source::kTags);
    }
    playlist.paths.push_back(song.path);
    playlist.paths.push_back(songs.empty() ? song.path : songs.front().path);  // repeats are kept
    songs.push_back(std::move(song));
  }

  const exporting::Plan plan = exporting::PlanExport(songs, {playlist}, options);
  Require(static_cast<size_t>(plan.copies.size()) == songs.size(), "a song was not planned once");
  const QString prefix = plan.root + '/';
  QSet<QString> names;   // case-folded, copies and playlists alike
  QSet<QString> copies;  // as the playlist names them
  auto check = [&](const QString& target) {
    Require(target.startsWith(prefix), "a target lies outside the folder");
    const QString name = target.mid(prefix.size());
    const QStringList parts = name.split('/');
    for (qsizetype p = 0; p < parts.size(); ++p)
      Require(SafePart(parts[p], p + 1 == parts.size()), "a target's part is not safe");
    Require(!names.contains(name.toCaseFolded()), "two targets share a name");
    names.insert(name.toCaseFolded());
    return name;
  };
  for (const exporting::PlannedCopy& copy : plan.copies) copies.insert(check(copy.target));
  for (const exporting::PlannedPlaylist& planned : plan.playlists) {
    check(planned.target);
    size_t entries = 0;
    for (const QString& line : planned.text.split('\n')) {
      if (line.isEmpty() || line.startsWith('#')) continue;
      Require(copies.contains(line.startsWith("./") ? line.mid(2) : line), "a playlist line names no copy");
      ++entries;
    }
    Require(entries == playlist.paths.size(), "a playlist lost a song");
  }
  Require(songs.empty() || plan.playlists.size() == 1, "the playlist was not planned");
  return 0;
}
