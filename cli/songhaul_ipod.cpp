// SPDX-License-Identifier: GPL-3.0-or-later
// songhaul-ipod list [--volume DIR]...: what an iPod holds, as JSON lines.
// songhaul-ipod export --to DIR ...: the iPod's songs as a music library.
// songhaul-ipod plays ...: the plays since the last sync, for scrobbling.
// Finds iPods as the program does (mounted volumes whose root holds
// iPod_Control, and the folders given), takes the one named first with
// --volume or else the first found, and prints one object per song (its
// path and fields, null where unknown, each with where it came from: the
// song's own tags first, the iPod's library for what they leave empty) and
// then one object per playlist (its name and its songs' paths in order).
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "exporter.h"
#include "ipod.h"
#include "ipod_songs.h"
#include "lossless_text.h"
#include "plays_log.h"
#include "record_json.h"
#include "songhaul_config.h"

namespace {

// text as lines of at most 78 columns, each indented by two spaces, its
// own line breaks taken for spaces.
std::string Wrapped(std::string text) {
  // Line breaks become spaces, so the text is split into words at single spaces only. Two spaces
  // in a row give an empty word, which is skipped.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::string out, line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // A word goes to a fresh line when the two-space indent, the line, a space and the word would
    // pass 78 columns. For example, 2 + 70 + 1 + 7 = 80 flushes the line first. A word longer than
    // 76 characters is never cut and stands on a line of its own.
    if (!line.empty() && 2 + line.size() + 1 + word.size() > 78) {
      out += "  " + line + "\n";
      line.clear();
    }
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    // Steps past the space. At the last word end is text.size(), so at becomes one past the end
    // and the loop stops.
    at = end + 1;
  }
  // The last line, which no later word flushed.
  if (!line.empty()) out += "  " + line + "\n";
  return out;
}

// Built once, before main runs, from the export's default template and its field help. The help is
// wrapped with Wrapped so that it matches the hand-wrapped lines around it.
const std::string kUsage = std::string() +
                           "Usage: songhaul-ipod list [--volume DIR]...\n"
                           "  Prints what the iPod holds as JSON, one object a line: one for every song\n"
                           "  (path, title, artist, album, albumArtist, genre, composer, track, tracks,\n"
                           "  disc, discs, year, lengthMs, rating, playCount, lastPlayed, kind; null\n"
                           "  where unknown; \"sources\" says for each whether it came from the song's own\n"
                           "  \"tags\" or the iPod's \"library\"), then one for every playlist (its name and\n"
                           "  its songs' paths in order). The iPod is the first one named with --volume\n"
                           "  (a folder holding iPod_Control), else the first mounted one found.\n"
                           "\n"
                           "Usage: songhaul-ipod export --to DIR [--volume DIR] [--names TEMPLATE]\n"
                           "                            [--no-playlists] [--fill-tags] [--itunes-xml]\n"
                           "                            [--dry-run] [--json]\n"
                           "  Copies every song of the iPod into DIR under readable names, by default\n"
                           "  " +
                           exporting::kDefaultTemplate.toStdString() +
                           ", with each album's cover (a song's own\n"
                           "  picture, else the one the iPod keeps in its artwork database) and each\n"
                           "  playlist as an .m3u8 file (updated in place only when an export of that\n"
                           "  playlist of this iPod wrote it and it is unchanged; otherwise written under\n"
                           "  the next free name). Other kinds go where their programs look, whatever\n"
                           "  the template: Podcasts/PODCAST/TITLE, Audiobooks/ and the template, TV\n"
                           "  Shows/SHOW/Season NN/SHOW - SNNENN - TITLE, Movies/TITLE (YEAR)/TITLE\n"
                           "  (YEAR), Music Videos/ARTIST/ARTIST - TITLE (as Jellyfin, Plex, Kodi and\n"
                           "  Emby expect). Each song is read off the iPod once, and its copy's\n"
                           "  tags name it. A song already there is skipped: one whose file on the iPod\n"
                           "  (path, size, modification time and what the iPod's library says of it)\n"
                           "  and whose copy (name, size, modification time) are as the record the\n"
                           "  export keeps in DIR/.songhaul-export says, without reading either;\n"
                           "  otherwise a file of the same name, size and modification time whose first\n"
                           "  and last megabyte and 16 blocks spread between them are the song's. Nothing\n"
                           "  is overwritten: another file of the same name makes the copy \"NAME (2)\".\n"
                           "  --fill-tags writes what the iPod knows into each copy (never into the\n"
                           "  iPod's file): the names its tags lack; its rating and play count, as\n"
                           "  players read them: in MP3s a POPM of \"Windows Media Player 9 Series\"\n"
                           "  (Windows Media Player, fooyin) and one of\n"
                           "  quodlibet@lists.sacredchao.net (Quod Libet), each with the rating and the\n"
                           "  play counter, and FMPS_Rating and FMPS_Playcount (Amarok, Clementine,\n"
                           "  Strawberry, fooyin, gmusicbrowser); in MP4 files FMPS items only, which\n"
                           "  Quod Libet does not read. Another player's POPM or FMPS value in the song\n"
                           "  stays. A copy whose song carries no picture gets its album's cover (the\n"
                           "  iPod's, or another song's of the album) as a JPEG of at most 600 x 600.\n"
                           "  The audio stays as it is, and a song\n"
                           "  already there is known by its audio, and its tags are brought up to date\n"
                           "  when what the iPod knows changed. A copy whose tags cannot be written\n"
                           "  is copied as it is and named on standard error.\n"
                           "  --itunes-xml writes \"iTunes Library.xml\" at the top of DIR: every song in\n"
                           "  DIR with its ratings, play and skip counts, dates added and last played,\n"
                           "  and the iPod's playlists, for players that import an iTunes library\n"
                           "  (MusicBee, JRiver, rekordbox, Traktor, Serato, Swinsian, OwnTone).\n"
                           "  --dry-run prints what would be copied where; --json prints one object per\n"
                           "  song (source, target, outcome, and a note where the copy could not be\n"
                           "  tagged). Exit status 0 only when every song was copied or already there,\n"
                           "  1 when any was not or the iPod's library could not be read whole, 2 for a\n"
                           "  wrong option or template, 130 when stopped.\n" +
                           Wrapped("TEMPLATE fields: " + std::string(exporting::kTemplateHelp)) +
                           "\n"
                           "Usage: songhaul-ipod plays [--volume DIR] [--to FILE] [--all-kinds]\n"
                           "  Writes the plays the iPod recorded since it last met iTunes as an\n"
                           "  Audioscrobbler log (.scrobbler.log, version 1.1: one tab-separated line\n"
                           "  per play, oldest first, times in the iPod's local clock), for uploading to\n"
                           "  Last.fm or ListenBrainz. To standard output, or with --to into FILE, whole\n"
                           "  or not at all (never over a named pipe or device). Podcasts and\n"
                           "  audiobooks are left out without --all-kinds. Plays the iPod gave no time,\n"
                           "  or a time before October 2001 or more than a day ahead, are left out; so\n"
                           "  is a Play Counts of another library (its entries not one per track). Exit\n"
                           "  status 1 when any play was left out so, or the library is damaged.\n"
                           "\n"
                           "Usage: songhaul-ipod --version | --help\n";

// Picks the iPod's root folder. It is the first given folder that holds an iPod, as an absolute
// path. Only when no folder was given does it look at the mounted volumes, and then it takes the
// first valid, ready one whose root is an iPod.
std::optional<QString> ChooseIpod(const QStringList& given) {
  for (const QString& folder : given)
    if (ipod::IsIpod(folder)) return QDir(folder).absolutePath();
  // Folders were given and none is an iPod: nothing, without falling back to the mounted volumes.
  if (!given.isEmpty()) return std::nullopt;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && ipod::IsIpod(volume.rootPath())) return volume.rootPath();
  return std::nullopt;
}

// The iPod's root folder as the file system spells it, or nothing after
// saying on standard error that none was found.
std::optional<std::string> FindIpodRoot(const QStringList& volumes) {
  // The message depends on whether --volume was given, so that the user learns where the search
  // looked.
  const std::optional<QString> ipod = ChooseIpod(volumes);
  if (!ipod) {
    std::fprintf(stderr, "songhaul-ipod: no iPod found%s\n",
                 volumes.isEmpty() ? " (none is mounted; name one with --volume DIR)" : " in the folders given");
    return std::nullopt;
  }
  // Turned into bytes with BytesFromText, the counterpart of ArgumentsFromBytes in main.
  return BytesFromText(*ipod).toStdString();
}

// Says how many of the iPod's songs the export leaves out, and why: tracks
// of its library without a file, and locations or files that point outside
// the iPod. The number; --help promises exit status 1 when it is not 0.
size_t TellLeftOut(const library::IpodSongs& ipodSongs, bool dryRun) {
  // Counts two kinds of left-out song: tracks without a file, and entries in outside. The total is
  // printed on standard error with each kind's count.
  const library::SongFiles& files = ipodSongs.Files();
  const size_t leftOut = files.withoutFile + files.outside.size();
  if (leftOut == 0) return 0;
  std::string why;
  if (files.withoutFile) why += std::to_string(files.withoutFile) + " without a file on the iPod";
  if (!files.outside.empty())
    why += (why.empty() ? "" : ", ") + std::to_string(files.outside.size()) + " pointing outside it";
  // Worded by tense and number. For example, 2 without a file and 1 outside give "3 of the iPod's
  // songs were not copied: 2 without a file on the iPod, 1 pointing outside it"; a dry run says
  // "will not be" instead.
  std::fprintf(stderr, "songhaul-ipod: %zu of the iPod's songs %s copied: %s\n", leftOut,
               dryRun         ? "will not be"
               : leftOut == 1 ? "was not"
                              : "were not",
               why.c_str());
  // The export's caller treats any non-zero count as a library not read whole.
  return leftOut;
}

// The iPod's songs, or nothing when no iPod was found.
std::shared_ptr<const library::IpodSongs> FindIpod(const QStringList& volumes) {
  const std::optional<std::string> root = FindIpodRoot(volumes);
  if (!root) return nullptr;
  // Shared, because Export hands the same songs to its Exporter along with the plan.
  return std::make_shared<const library::IpodSongs>(*root);
}

// One JSON object a line per song. Each field of kSongFieldNames comes with its value, or null
// where no source knows it. The "sources" object names only the known fields.
void Print(const library::IpodSong& song) {
  std::string line = "{\"path\": " + JsonString(song.path);
  std::string sources;
  for (const library::SongFieldName& field : library::kSongFieldNames) {
    line += ", \"" + std::string(field.name) + "\": ";
    // A field is either a SongNumber or a SongText. std::visit calls the SourceOf overload for
    // whichever it holds.
    const library::Source source = std::visit([&song](auto which) { return song.SourceOf(which); }, field.field);
    const bool known = source != library::Source::kNone;
    // An unknown field prints null and is left out of "sources". For example, a title from the
    // tags and no year give "title": "…", "year": null and sources {"title": "tags"}.
    if (!known)
      line += "null";
    else if (const auto* number = std::get_if<library::SongNumber>(&field.field))
      line += std::to_string(song.Number(*number));
    else
      line += JsonString(song.Text(std::get<library::SongText>(field.field)));
    // Any source other than kNone and kTags is printed as "library".
    if (known)
      sources += std::string(sources.empty() ? "" : ", ") + "\"" + field.name + "\": \"" +
                 (source == library::Source::kTags ? "tags" : "library") + "\"";
  }
  line += ", \"sources\": {" + sources + "}}\n";
  std::fputs(line.c_str(), stdout);
}

// Says on standard error what the listing of the iPod's songs must tell;
// false when the iPod's library could not be read whole, and names or
// playlists were lost to it.
bool TellNotes(const library::IpodSongs& ipodSongs, std::string_view leftOut) {
  // Each note names what was lost, followed by leftOut, the wording given by the caller.
  for (const std::string& note : ipodSongs.Notes(leftOut)) std::fprintf(stderr, "songhaul-ipod: %s\n", note.c_str());
  // True when the iPod has no library at all, or its library was read without error. Only a
  // library with an error counts as not read whole.
  return !ipodSongs.Known() || ipodSongs.Known()->error.empty();
}

// The listing for the "list" command. Songs come first, then playlists, then the notes on standard
// error. Exit status is 1 when no iPod was found or its library was not read whole.
int List(const QStringList& volumes) {
  const std::shared_ptr<const library::IpodSongs> found = FindIpod(volumes);
  if (!found) return 1;
  const library::IpodSongs& ipodSongs = *found;
  ipodSongs.ForEach(Print);
  for (const library::IpodPlaylist& playlist : ipodSongs.Playlists()) {
    std::string line = "{\"playlist\": " + JsonString(playlist.name) +
                       ", \"master\": " + (playlist.master ? "true" : "false") +
                       ", \"podcasts\": " + (playlist.podcasts ? "true" : "false") + ", \"songs\": [";
    for (size_t i = 0; i < playlist.paths.size(); ++i)
      line += (i ? ", " : "") + (playlist.paths[i].empty() ? std::string("null") : JsonString(playlist.paths[i]));
    std::fputs((line + "]}\n").c_str(), stdout);
  }
  return TellNotes(ipodSongs, "was not listed") ? 0 : 1;
}

// count and a noun, in the singular or plural.
std::string Counted(size_t count, const char* one, const char* many) {
  // For example, Counted(1, "play", "plays") gives "1 play" and Counted(3, "play", "plays") gives
  // "3 plays".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The plays since the last sync, to standard output or into a file.
int Plays(const QStringList& volumes, const QString& to, bool allKinds) {
  // Checks the iPod and the target before reading the library. It writes the log whole, then
  // reports the counts and every reason a play was left out, each on standard error.
  const std::optional<std::string> root = FindIpodRoot(volumes);
  if (!root) return 1;
  // A named pipe, a device or a folder is never replaced by the log (nor
  // waited on): only a file, or a name not yet taken.
  if (!to.isEmpty()) {
    const QFileInfo target(to);
    // Checked before the library is read, so a wrong target costs no read of the iPod.
    if (target.exists() && !target.isFile()) {
      std::fprintf(stderr, "songhaul-ipod: %s is not a file; the plays are written only into a file\n", qPrintable(to));
      return 1;
    }
  }
  const std::optional<library::Library> known = library::ReadIpodLibrary(*root);
  if (!known) {
    std::fprintf(stderr, "songhaul-ipod: the iPod has no library of its own (no iTunesDB), so it keeps no plays\n");
    return 1;
  }
  // A library with an error but some tracks goes on. Its plays up to the damage are written, and
  // the loss is reported at the end with status 1.
  if (!known->error.empty() && known->tracks.empty()) {
    std::fprintf(stderr, "songhaul-ipod: the iPod's library could not be read: %s\n", known->error.c_str());
    return 1;
  }
  // The computer's current time lets the log drop plays more than a day ahead and count those
  // older than two weeks.
  const library::PlaysLog log = library::MakePlaysLog(*known, config::kAppVersion, allKinds, std::time(nullptr));
  if (to.isEmpty()) {
    std::fwrite(log.text.data(), 1, log.text.size(), stdout);
    // The flush result is checked so that a failed write to standard output, such as a full disk,
    // gives status 1.
    if (std::fflush(stdout) != 0) return 1;
  } else {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so FILE is left
    // whole or untouched.
    QSaveFile file(to);
    if (!file.open(QIODevice::WriteOnly) || file.write(log.text.data(), qint64(log.text.size())) < 0 ||
        !file.commit()) {
      std::fprintf(stderr, "songhaul-ipod: %s could not be written: %s\n", qPrintable(to),
                   qPrintable(file.errorString()));
      return 1;
    }
  }
  const std::vector<std::string> playCountsNotes = library::PlayCountsNotes(*known);
  // Damaged covers the log's own counts and any note about the Play Counts file. Either way, "no
  // plays" is not claimed.
  const bool damaged = log.Damaged() || !playCountsNotes.empty();
  if (log.plays == 0 && !damaged)
    std::fprintf(stderr, "songhaul-ipod: the iPod has recorded no plays since its last sync\n");
  else
    std::fprintf(stderr, "songhaul-ipod: %s of %s\n", Counted(log.plays, "play", "plays").c_str(),
                 Counted(log.songs, "song", "songs").c_str());
  if (log.olderThanTwoWeeks)
    std::fprintf(stderr,
                 "songhaul-ipod: %zu of them began more than 14 days ago: Last.fm ignores plays older than two "
                 "weeks; ListenBrainz accepts them\n",
                 log.olderThanTwoWeeks);
  if (log.estimatedPlays)
    std::fprintf(stderr,
                 "songhaul-ipod: the times of %s are estimated: the iPod keeps only the time of each song's "
                 "last play\n",
                 Counted(log.estimatedPlays, "repeat play", "repeat plays").c_str());
  for (const std::string& note : playCountsNotes) std::fprintf(stderr, "songhaul-ipod: %s\n", note.c_str());
  if (log.damagedSongs)
    std::fprintf(stderr, "songhaul-ipod: the plays of %s were left out: the iPod's counts of them are damaged\n",
                 Counted(log.damagedSongs, "song", "songs").c_str());
  if (log.untimedSongs)
    std::fprintf(stderr, "songhaul-ipod: the plays of %s were left out: the iPod recorded no time for them\n",
                 Counted(log.untimedSongs, "song", "songs").c_str());
  if (log.untimelyPlays)
    std::fprintf(stderr,
                 "songhaul-ipod: %s left out: %s before October 2001 or more than a day ahead of this "
                 "computer's clock\n",
                 Counted(log.untimelyPlays, "play was", "plays were").c_str(),
                 log.untimelyPlays == 1 ? "its time lies" : "their times lie");
  if (!known->error.empty())
    std::fprintf(stderr,
                 "songhaul-ipod: the iPod's library could not be read whole (%s): plays after that are "
                 "missing\n",
                 known->error.c_str());
  // 0 only for a library read whole with no play left out as damaged, untimed or untimely.
  return known->error.empty() && !damaged ? 0 : 1;
}

// What main gathered for the export: the exporter's options, and the two flags that only this
// command reads.
struct ExportArguments {
  exporting::Options options;
  bool dryRun = false;
  bool json = false;
};

// The exporter that is running, or null. It is atomic because the signal handler reads it from
// whatever point it interrupts. It is set just before the run and cleared just after.
std::atomic<exporting::Exporter*> gRunning{nullptr};

extern "C" void StopOnInterrupt(int) {
  // Asks the running exporter to stop rather than ending the process, so the summary and status
  // 130 are still printed. Outside a run, the handler finds null and does nothing.
  if (exporting::Exporter* exporter = gRunning.load()) exporter->Cancel();
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// One JSON line per planned copy. The "error" and "note" keys appear only when non-empty.
void PrintOutcome(const exporting::PlannedCopy& copy, const char* outcome, const QString& error,
                  const QString& note = {}) {
  std::string line = "{\"source\": " + JsonString(Utf8(copy.source)) +
                     ", \"target\": " + JsonString(Utf8(copy.target)) + ", \"outcome\": \"" + outcome + "\"";
  if (!error.isEmpty()) line += ", \"error\": " + JsonString(Utf8(error));
  if (!note.isEmpty()) line += ", \"note\": " + JsonString(Utf8(note));
  std::fputs((line + "}\n").c_str(), stdout);
}

std::string Megabytes(qint64 bytes) {
  // Decimal megabytes with one digit, for example 1234567 bytes gives "1.2 MB".
  return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1).toStdString() + " MB";
}

int Export(const QStringList& volumes, const ExportArguments& arguments) {
  const std::shared_ptr<const library::IpodSongs> found = FindIpod(volumes);
  if (!found) return 1;
  const library::IpodSongs& ipodSongs = *found;
  // The export opens each song once, to copy it, and names the copy by its
  // tags afterwards; a dry run reads the tags, since it copies nothing.
  std::vector<library::IpodSong> songs;
  // Reading tags opens every song, which a dry run pays for because it copies nothing. A real
  // export names songs from the library here, and the tags are read once, while the song is
  // copied.
  if (arguments.dryRun)
    songs = ipodSongs.All();
  else
    for (const library::SongFile& file : ipodSongs.Files().songs) songs.push_back(ipodSongs.FromLibrary(file));
  // Notes and left-out songs are printed before planning. Either one makes the exit status 1 even
  // when every copy succeeds.
  const bool libraryWhole = TellNotes(ipodSongs, arguments.dryRun ? "will not be copied" : "was not copied") &&
                            TellLeftOut(ipodSongs, arguments.dryRun) == 0;
  const exporting::Plan plan = exporting::PlanExport(songs, ipodSongs.Playlists(), arguments.options);
  // The plan's problem stops the export before anything is written.
  if (!plan.problem.isEmpty()) {
    std::fprintf(stderr, "songhaul-ipod: %s; nothing was copied\n", Utf8(plan.problem).c_str());
    return 1;
  }
  if (arguments.dryRun) {
    for (const exporting::PlannedCopy& copy : plan.copies) {
      if (arguments.json)
        PrintOutcome(copy, copy.alreadyThere ? "already there" : "would copy", {});
      else
        std::printf("%s %s -> %s\n", copy.alreadyThere ? "there" : "copy ", Utf8(copy.source).c_str(),
                    Utf8(copy.target).c_str());
    }
    if (!arguments.json)
      for (const exporting::PlannedPlaylist& playlist : plan.playlists)
        std::printf("%s %s\n", playlist.alreadyThere ? "there" : "list ", Utf8(playlist.target).c_str());
    for (const QString& note : plan.notes) std::fprintf(stderr, "songhaul-ipod: %s\n", Utf8(note).c_str());
    std::fprintf(stderr, "songhaul-ipod: %d songs to copy (%s), %d already there, %s free\n", plan.toCopy,
                 Megabytes(plan.bytesToCopy).c_str(), plan.alreadyThere,
                 plan.freeBytes < 0 ? "unknown" : Megabytes(plan.freeBytes).c_str());
    // A dry run fails too when the copies would not fit in the free space.
    return plan.Fits() && libraryWhole ? 0 : 1;
  }
  // The space is checked before any copy, so a too-small target gets nothing rather than part of
  // the songs.
  if (!plan.Fits()) {
    std::fprintf(stderr, "songhaul-ipod: %s needs %s and has %s free; nothing was copied\n",
                 qPrintable(arguments.options.folder), Megabytes(plan.bytesToCopy).c_str(),
                 Megabytes(plan.freeBytes).c_str());
    return 1;
  }

  // The exporter is given the shared songs, which it reads the songs through while the copies run.
  exporting::Exporter exporter(plan, found);
  SongCopier& copier = exporter.Copier();
  // A progress line on a terminal only: songs and megabytes done, the rate
  // and the time left.
  QElapsedTimer clock;
  clock.start();
  // Only when standard error is a terminal and JSON is not wanted, so that redirected output gets
  // no carriage returns.
  const bool terminal = isatty(STDERR_FILENO) && !arguments.json;
  int songsDone = 0;
  // Counted for every command mode, since the progress line reads it.
  QObject::connect(&copier, &SongCopier::fileDone, [&](int) { ++songsDone; });
  if (terminal) {
    // The rate is bytes done over elapsed seconds, and the time left is the remaining bytes at
    // that rate. For example, 50 MB in 10 s is 5 MB/s, and 150 MB left gives 30 s, shown as
    // "0:30". Before any time has passed, the time left is "?".
    QObject::connect(&copier, &SongCopier::progress, [&](qint64 done, qint64 total, int) {
      const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
      const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
      const qint64 left = rate > 0 ? static_cast<qint64>(static_cast<double>(total - done) / rate) : -1;
      // \r rewrites the same line, and the trailing spaces cover the end of a longer earlier line.
      std::fprintf(
          stderr, "\r%d/%lld songs, %s of %s, %.1f MB/s, %s left   ", songsDone,
          static_cast<long long>(copier.Jobs().size()), Megabytes(done).c_str(), Megabytes(total).c_str(), rate / 1e6,
          left < 0 ? "?"
                   : QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QChar('0')).toUtf8().constData());
    });
  }
  // Value-initialised, so the flags are 0 and no extra signals are blocked beyond the mask emptied
  // below.
  struct sigaction interrupt {};
  interrupt.sa_handler = StopOnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  // Set before the handler is installed, so an interrupt during the run always finds the exporter.
  gRunning = &exporter;
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGTERM, &interrupt, nullptr);
  // Blocks until every job has run or Cancel stopped it.
  exporter.Run();
  gRunning = nullptr;
  // Ends the progress line so that the messages after it start on their own line.
  if (terminal) std::fputs("\n", stderr);

  const exporting::Summary summary = exporter.Result();
  const exporting::Plan& carried = exporter.Carried();
  // Planned copies that got no job keep "already there". Only copies with a job are changed below.
  QList<const char*> outcomes(plan.copies.size(), "already there");
  QList<QString> errors(plan.copies.size());
  QList<QString> notes(plan.copies.size());
  // JobCopies maps each copier job to the index of its planned copy. Outcomes are indexed by job,
  // and the lists by copy.
  for (qsizetype job = 0; job < exporter.JobCopies().size(); ++job) {
    const CopyOutcome& outcome = copier.Outcomes()[job];
    const qsizetype copy = exporter.JobCopies()[job];
    const bool refresh = carried.copies[copy].refreshTags;
    // A copy made only to refresh tags reads "already there" when nothing changed, and "tags
    // brought up to date" otherwise.
    outcomes[copy] = outcome.result == CopyOutcome::kCopied && refresh
                         ? (outcome.unchanged ? "already there" : "tags brought up to date")
                     : outcome.result == CopyOutcome::kCopied       ? "copied"
                     : outcome.result == CopyOutcome::kFailed       ? "failed"
                     : outcome.result == CopyOutcome::kAlreadyThere ? "already there"
                                                                    : "not tried";
    errors[copy] = outcome.error;
    // A note is kept only for a copy actually written, where it says why its tags could not be
    // written.
    if (outcome.result == CopyOutcome::kCopied && !outcome.unchanged) notes[copy] = outcome.note;
  }
  for (qsizetype i = 0; i < plan.copies.size(); ++i) {
    // JSON uses the copy as the exporter carried it. Standard error names the planned source.
    if (arguments.json) PrintOutcome(carried.copies[i], outcomes[i], errors[i], notes[i]);
    if (!errors[i].isEmpty())
      std::fprintf(stderr, "songhaul-ipod: %s: %s\n", Utf8(plan.copies[i].source).c_str(), Utf8(errors[i]).c_str());
    if (!notes[i].isEmpty())
      std::fprintf(stderr, "songhaul-ipod: %s: copied as it is on the iPod, since its tags could not be written: %s\n",
                   Utf8(plan.copies[i].source).c_str(), Utf8(notes[i]).c_str());
  }
  // Then the covers and playlists that could not be written.
  for (qsizetype i = copier.Summary().failures.size(); i < summary.failures.size(); ++i)
    std::fprintf(stderr, "songhaul-ipod: %s: %s\n", Utf8(summary.failures[i].first).c_str(),
                 Utf8(summary.failures[i].second).c_str());
  for (const auto& [file, why] : summary.notWritten)
    std::fprintf(stderr, "songhaul-ipod: %s was not written: %s\n", Utf8(file).c_str(), Utf8(why).c_str());
  for (const QString& note : summary.notes) std::fprintf(stderr, "songhaul-ipod: %s\n", Utf8(note).c_str());
  QString message = exporting::SummaryMessage(summary);
  // The summary's first paragraph only. Without a blank line, indexOf gives -1 and left(-1) keeps
  // the whole message.
  message = message.left(message.indexOf("\n\n"));  // the failures were listed above
  std::fprintf(stderr, "songhaul-ipod: %s%s\n", Utf8(message).c_str(),
               summary.cancelled ? " Stopped before the end." : "");
  if (!summary.targetFailure.isEmpty())
    std::fprintf(stderr, "songhaul-ipod: %s\n", Utf8(exporting::TargetStoppedMessage(summary)).c_str());
  // 130 for a stop by SIGINT or SIGTERM, whatever else happened.
  if (summary.cancelled) return 130;
  // 0 only when the summary is complete and the library was read whole.
  return summary.Complete() && libraryWhole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Created before the arguments are parsed, as the Qt classes used here need one.
  QCoreApplication application(argc, argv);
  // What Qt's parts say (a song's damaged picture) is said as ours is.
  qSetMessagePattern(QStringLiteral("songhaul-ipod: %{message}"));
  // The arguments as the system gave them: a folder whose name is not UTF-8
  // keeps its bytes, which QCoreApplication::arguments() would replace.
  const QStringList arguments = ArgumentsFromBytes(argc, argv);
  // No command at all: the usage goes to standard error with status 2.
  if (arguments.size() < 2) {
    std::fputs(kUsage.c_str(), stderr);
    return 2;
  }
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"}), version(QStringList{"v", "version"});
  const QCommandLineOption volume("volume", {}, "DIR"), to("to", {}, "DIR"), names("names", {}, "TEMPLATE");
  const QCommandLineOption noPlaylists("no-playlists"), fillTags("fill-tags"), itunesXml("itunes-xml"),
      dryRun("dry-run"), json("json"), allKinds("all-kinds");
  parser.addOptions({help, version, volume, to, names, noPlaylists, fillTags, itunesXml, dryRun, json, allKinds});
  // Parsing failures are reported only after --help is checked, so --help still works beside a
  // wrong option.
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(help)) {
    std::fputs(kUsage.c_str(), stdout);
    return 0;
  }
  // --version is honoured only when the whole command line parsed.
  if (parsed && parser.isSet(version)) {
    std::printf("songhaul-ipod %s\n", config::kAppVersion);
    return 0;
  }
  const QString command = parser.positionalArguments().value(0);
  if (!parsed) {
    std::fprintf(stderr, "songhaul-ipod: %s\n%s", qPrintable(parser.errorText()), kUsage.c_str());
    return 2;
  }
  // The command is checked by name, so an empty or unknown one gives status 2.
  if (command != "list" && command != "export" && command != "plays") {
    std::fprintf(stderr, "songhaul-ipod: %s is not a command\n%s", qPrintable(command), kUsage.c_str());
    return 2;
  }
  // Each command takes its own options.
  const QStringList allowed = command == "list"    ? QStringList{"volume"}
                              : command == "plays" ? QStringList{"volume", "to", "all-kinds"}
                                                   : QStringList{"volume",    "to",         "names",   "no-playlists",
                                                                 "fill-tags", "itunes-xml", "dry-run", "json"};
  // Any positional argument after the command is wrong too.
  QStringList wrong = parser.positionalArguments().mid(1);
  for (const QString& name : parser.optionNames())
    if (!allowed.contains(name)) wrong.append("--" + name);
  if (!wrong.isEmpty()) {
    std::fprintf(stderr, "songhaul-ipod: %s is not an option of %s\n%s", qPrintable(wrong.first()), qPrintable(command),
                 kUsage.c_str());
    return 2;
  }
  // Every --volume given, in order. ChooseIpod takes the first of them that is an iPod.
  const QStringList volumes = parser.values(volume);
  if (command == "list") return List(volumes);
  if (command == "plays") return Plays(volumes, parser.value(to), parser.isSet(allKinds));
  ExportArguments exportArguments;
  exportArguments.options.folder = parser.value(to);
  // Without --names, the options keep their default template.
  if (parser.isSet(names)) exportArguments.options.nameTemplate = parser.value(names);
  exportArguments.options.playlists = !parser.isSet(noPlaylists);
  exportArguments.options.fillTags = parser.isSet(fillTags);
  exportArguments.options.itunesLibrary = parser.isSet(itunesXml);
  exportArguments.dryRun = parser.isSet(dryRun);
  exportArguments.json = parser.isSet(json);
  // Export needs a target folder, which only --to gives.
  if (exportArguments.options.folder.isEmpty()) {
    std::fprintf(stderr, "songhaul-ipod: export needs --to DIR\n%s", kUsage.c_str());
    return 2;
  }
  // The template is checked before any iPod is looked for, so a wrong template is reported with
  // status 2 even when no iPod is found.
  if (const QString problem = exporting::TemplateProblem(exportArguments.options.nameTemplate); !problem.isEmpty()) {
    std::fprintf(stderr, "songhaul-ipod: --names %s: %s\n", Utf8(exportArguments.options.nameTemplate).c_str(),
                 Utf8(problem).c_str());
    return 2;
  }
  return Export(volumes, exportArguments);
}
