// SPDX-License-Identifier: GPL-3.0-or-later
// The iPod library against databases libgpod wrote, and against damage.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database_records.h"
#include "itunes_db.h"
#include "test_files.h"

using namespace testfiles;
using library::Kind;
using library::Library;
using library::ParseDatabase;

namespace {

// A database written by libgpod from lines of tracks and playlists (see make_itunesdb.c).
std::string MakeDatabase(TempFiles& files, const std::string& lines) {
  const std::string linesPath = files.Write(lines, "tracks.txt");
  const std::string db = files.Path("iTunesDB");
  CommandRun run =
      RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(db) + " < " + Quoted(linesPath) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.out;
  return FileContents(db);
}

std::string TrackLine(const std::string& title, const std::string& artist, const std::string& path,
                      const std::string& rest = "") {
  return "track\t" + title + "\t" + artist + "\t\t\t\t\t\t" + path + rest + "\n";
}

const std::string kTracks =
    std::string() +
    "track\tSong One\tBand\tFirst Album\t\tRock\t\tMPEG audio file\t:iPod_Control:Music:F00:ABCD.mp3\t1\t10\t1\t2\t2001"
    "\t200000\t80\t3\t1600000000\t\n"
    "track\tCaf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xB5\tBj\xC3\xB6rk\tAl2\tVarious Artists\tPop\tA Composer"
    "\tAAC audio file\t:iPod_Control:Music:F01:EFGH.m4a\t2\t10\t\t\t\t150000\t\t\t\t\n"
    "track\tEpisode 1\tA Show\t\t\t\t\t\t:iPod_Control:Music:F02:PODC.mp3\t\t\t\t\t\t60000\t\t\t\t4\n"
    "track\tChapter 1\tAn Author\tA Book\t\t\t\t\t:iPod_Control:Music:F03:BOOK.m4b\t\t\t\t\t\t60000\t\t\t\t8\n"
    "playlist\tMine\t1\t0\t1\n"
    "podcasts\tPodcasts\t2\n";

uint32_t GetLe32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
void SetLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

// The start of the index-th track record.
size_t TrackAt(const std::string& db, size_t index) {
  size_t at = db.find("mhit");
  for (size_t i = 0; i < index; ++i) at = db.find("mhit", at + 4);
  return at;
}

// Puts record into the index-th track after its header, and makes the
// lengths of the track, its section and the database say so.
void InsertIntoTrack(std::string& db, size_t index, const std::string& record) {
  const size_t mhit = TrackAt(db, index);
  const size_t mhsd = db.rfind("mhsd", mhit);
  db.insert(mhit + GetLe32(db, mhit + 4), record);
  for (size_t at : {mhit, mhsd, size_t{0}}) SetLe32(db, at + 8, GetLe32(db, at + 8) + record.size());
  SetLe32(db, mhit + 12, GetLe32(db, mhit + 12) + 1);  // its count of string records
}

// The iTunesCDB form of a database: its header, then its records as one
// zlib stream.
std::string Compressed(const std::string& plain) {
  const size_t header = GetLe32(plain, 4);
  std::string packed(compressBound(plain.size() - header), '\0');
  uLongf packedSize = packed.size();
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
               reinterpret_cast<const Bytef*>(plain.data() + header), plain.size() - header) != Z_OK)
    return {};
  packed.resize(packedSize);
  return plain.substr(0, header) + packed;
}

}  // namespace

// Every field libgpod was given comes back, with the playlists in order
// (repeats kept) and the master playlist and podcasts told apart.
TEST(ItunesDb, ReadsWhatLibgpodWrote) {
  TempFiles files;
  const Library library = ParseDatabase(MakeDatabase(files, kTracks));
  EXPECT_EQ(library.error, "");
  ASSERT_EQ(library.tracks.size(), 4u);
  const library::Track& one = library.tracks[0];
  EXPECT_EQ(one.title, "Song One");
  EXPECT_EQ(one.artist, "Band");
  EXPECT_EQ(one.album, "First Album");
  EXPECT_EQ(one.genre, "Rock");
  EXPECT_EQ(one.fileType, "MPEG audio file");
  EXPECT_EQ(one.location, ":iPod_Control:Music:F00:ABCD.mp3");
  EXPECT_EQ(one.trackNumber, 1u);
  EXPECT_EQ(one.trackCount, 10u);
  EXPECT_EQ(one.discNumber, 1u);
  EXPECT_EQ(one.discCount, 2u);
  EXPECT_EQ(one.year, 2001u);
  EXPECT_EQ(one.lengthMs, 200000u);
  EXPECT_EQ(one.rating, 80u);
  EXPECT_EQ(one.playCount, 3u);
  EXPECT_EQ(one.lastPlayed, 1600000000);
  EXPECT_EQ(one.kind, Kind::kMusic);
  const library::Track& two = library.tracks[1];
  EXPECT_EQ(two.title, "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xB5");
  EXPECT_EQ(two.artist, "Bj\xC3\xB6rk");
  EXPECT_EQ(two.albumArtist, "Various Artists");
  EXPECT_EQ(two.composer, "A Composer");
  EXPECT_EQ(two.lastPlayed, 0);
  EXPECT_EQ(library.tracks[2].kind, Kind::kPodcast);
  EXPECT_EQ(library.tracks[3].kind, Kind::kAudiobook);

  ASSERT_EQ(library.playlists.size(), 3u);
  EXPECT_TRUE(library.playlists[0].master);
  EXPECT_EQ(library.playlists[0].trackIds.size(), 4u);
  EXPECT_EQ(library.playlists[1].name, "Mine");
  EXPECT_FALSE(library.playlists[1].master);
  EXPECT_EQ(library.playlists[1].trackIds,
            (std::vector<uint32_t>{library.tracks[1].id, library.tracks[0].id, library.tracks[1].id}));
  EXPECT_EQ(library.playlists[2].name, "Podcasts");
  EXPECT_TRUE(library.playlists[2].podcasts);
}

// Many tracks, and the compressed form of newer iPods: the same records
// behind a plain header, as one zlib stream.
TEST(ItunesDb, ReadsManyTracksAndTheCompressedForm) {
  TempFiles files;
  std::string lines;
  for (int i = 0; i < 2000; ++i)
    lines += TrackLine("Song " + std::to_string(i), "Artist", ":iPod_Control:Music:F00:S.mp3");
  const std::string plain = MakeDatabase(files, lines);
  const Library library = ParseDatabase(plain);
  ASSERT_EQ(library.tracks.size(), 2000u);
  EXPECT_EQ(library.tracks[1999].title, "Song 1999");

  const Library compressed = ParseDatabase(Compressed(plain));
  EXPECT_EQ(compressed.error, "");
  ASSERT_EQ(compressed.tracks.size(), 2000u);
  EXPECT_EQ(compressed.tracks[1999].title, "Song 1999");
}

// The program reads the database file a block at a time; whatever the
// block, records that straddle blocks, a compressed database and one cut
// short read as the whole bytes do.
TEST(ItunesDb, AFileReadInBlocksGivesWhatItsWholeBytesGive) {
  TempFiles files;
  std::string lines = kTracks + "chapters\t3\tIntro\tMiddle\tEnd\nurls\t2\thttp://a/1.mp3\thttp://a/feed\n";
  for (int i = 0; i < 300; ++i)
    lines += TrackLine("Song " + std::to_string(i), "Artist \xC3\xA9", ":iPod_Control:Music:F00:S.mp3");
  const std::string plain = MakeDatabase(files, lines);
  const struct {
    const char* what;
    std::string bytes;
  } databases[] = {
      {"whole", plain},
      {"compressed", Compressed(plain)},
      {"cut in a track", plain.substr(0, plain.size() / 3)},
      {"cut in a playlist", plain.substr(0, plain.size() - 100)},
  };
  for (const auto& database : databases) {
    const Library whole = ParseDatabase(database.bytes);
    const std::string path = files.Write(database.bytes);
    for (size_t block : {size_t{1}, size_t{13}, size_t{4096}, library::kDatabaseBlock}) {
      SCOPED_TRACE(std::string(database.what) + ", blocks of " + std::to_string(block));
      const Library read = library::ReadDatabase(path, block);
      EXPECT_EQ(read.error, whole.error);
      EXPECT_TRUE(read.tracks == whole.tracks);
      EXPECT_TRUE(read.playlists == whole.playlists);
      EXPECT_EQ(read.listedTracks, whole.listedTracks);
      EXPECT_EQ(read.id, whole.id);
    }
  }
  EXPECT_EQ(ParseDatabase(plain).tracks.size(), 304u);
  EXPECT_EQ(ParseDatabase(databases[1].bytes).tracks.size(), 304u);
}

// A file that cannot be read, or that is shorter than it was, ends the
// walk where the bytes end, and says why rather than calling it damage.
TEST(ItunesDb, AFileThatFailsToReadSaysSo) {
  TempFiles files;
  const std::string db = MakeDatabase(files, kTracks);
  const std::string path = files.Write(db);

  const int writeOnly = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  library::DatabaseBytes unreadable(writeOnly, db.size());
  EXPECT_EQ(unreadable.At(0, 12), "");
  EXPECT_EQ(unreadable.error(), "it could not be read: Bad file descriptor");
  EXPECT_EQ(unreadable.size(), 0u);
  close(writeOnly);

  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  library::DatabaseBytes shrunk(fd, db.size() + 5000, 64);
  EXPECT_EQ(shrunk.At(db.size() - 4, 100), db.substr(db.size() - 4));
  EXPECT_EQ(shrunk.error(), "it is cut short");
  EXPECT_EQ(shrunk.size(), db.size());
  EXPECT_EQ(shrunk.At(0, 4), "mhbd");  // a step back reads again
  close(fd);

  EXPECT_EQ(library::ReadDatabase(files.Path("none")).error, "it could not be opened: No such file or directory");
}

// Plays, last plays and ratings recorded on the iPod since the last sync add
// to the database's own, entry by entry in the database's track order, which
// a damaged track passed over does not shift.
TEST(ItunesDb, PlayCountsAddToTheDatabase) {
  TempFiles files;
  std::string db = MakeDatabase(files, kTracks);
  const size_t title = db.find("mhod", TrackAt(db, 1));
  SetLe32(db, title + 28, 0x7FFFFFF0);  // the second track's title runs past its record
  Library library = ParseDatabase(db);
  ASSERT_EQ(library.tracks.size(), 3u);
  ASSERT_EQ(library.damagedTracks, 1u);
  // The first track: 2 more plays, 5 stars; the damaged one; the podcast,
  // with a rating no iPod gives, which leaves the database's; the book.
  const std::string counts =
      PlayCountsFile({{2, 1700000000, 100}, {7, 1700000000}, {1, 1700000060, 0xFFFFFFFF}, {0, 0}});
  ASSERT_TRUE(library::ApplyPlayCounts(counts, library));
  EXPECT_EQ(library.playCounts.ignored, "");
  EXPECT_EQ(library.playCounts.damagedRatings, 1u);
  EXPECT_EQ(library::PlayCountsNotes(library),
            std::vector<std::string>{"the iPod's Play Counts gives 1 song a rating above 100, which is damage: the "
                                     "library's rating stands"});
  EXPECT_EQ(library.tracks[0].playCount, 5u);
  EXPECT_EQ(library.tracks[0].playsSinceSync, 2u);
  EXPECT_EQ(library.tracks[0].lastPlayed, 1700000000);
  EXPECT_EQ(library.tracks[0].lastPlayedSinceSync, 1700000000);
  EXPECT_EQ(library.tracks[0].rating, 100u);
  EXPECT_EQ(library.tracks[1].title, "Episode 1");
  EXPECT_EQ(library.tracks[1].playsSinceSync, 1u);
  EXPECT_EQ(library.tracks[1].lastPlayedSinceSync, 1700000060);
  EXPECT_EQ(library.tracks[1].rating, 0u);
  EXPECT_EQ(library.tracks[2].playsSinceSync, 0u);
  EXPECT_EQ(library.tracks[2].lastPlayedSinceSync, 0);
}

// Play Counts is applied by place, so it is applied only when it has an
// entry for every track of the database and no more: another library's
// would give plays and ratings to the wrong songs. That, a damaged header
// and entries cut short at its end are said, with their counts.
TEST(ItunesDb, PlayCountsOfAnotherLibraryOrDamagedAreLeftOutAndSaid) {
  TempFiles files;
  const std::string db = MakeDatabase(files, kTracks);
  const std::string four = PlayCountsFile({{2, 1700000000}, {1, 1700000000}, {0, 0}, {3, 1700000000}});
  std::string longHeader = four;
  SetLe32(longHeader, 4, 0x7FFFFFFF);
  const struct {
    const char* name;
    std::string bytes;
    bool applied;
    uint32_t firstPlays;  // of the first track
    std::string note;
    uint32_t lastPlays = 0;  // of the last
  } cases[] = {
      {"its own", four, true, 2, "", 3},
      {"one entry fewer", PlayCountsFile({{2, 1700000000}, {1, 1700000000}, {0, 0}}), false, 0,
       "the iPod's Play Counts was left out, since it has entries for 3 songs but the library holds 4, so it is "
       "another library's: the plays and ratings since its last sync are not known"},
      {"one entry more", PlayCountsFile({{2, 1700000000}, {1, 1700000000}, {0, 0}, {0, 0}, {0, 0}}), false, 0,
       "the iPod's Play Counts was left out, since it has entries for 5 songs but the library holds 4, so it is "
       "another library's: the plays and ratings since its last sync are not known"},
      {"a header that runs past its end", longHeader, false, 0,
       "the iPod's Play Counts was left out, since its header is damaged: the plays and ratings since its last "
       "sync are not known"},
      {"not Play Counts", "mhbd" + std::string(100, '\0'), false, 0,
       "the iPod's Play Counts was left out, since it is not a Play Counts file: the plays and ratings since its "
       "last sync are not known"},
      {"the last entry cut short", four.substr(0, four.size() - 10), true, 2,
       "the iPod's Play Counts is cut short: the plays and ratings of 1 song since its last sync were left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Library library = ParseDatabase(db);
    EXPECT_EQ(library::ApplyPlayCounts(c.bytes, library), c.applied);
    EXPECT_EQ(library.tracks[0].playsSinceSync, c.firstPlays);
    EXPECT_EQ(library.tracks[3].playsSinceSync, c.lastPlays);
    EXPECT_EQ(library::PlayCountsNotes(library),
              c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
  }
}

// Cut anywhere, overlapping, or with a section of an unknown type, a
// database gives what it could read and an error, never a crash or a read
// outside its bytes.
TEST(ItunesDb, DamageGivesAnErrorAndWhatCameBefore) {
  TempFiles files;
  const std::string db = MakeDatabase(files, kTracks);
  for (size_t length = 0; length < db.size(); length += 7) {
    const Library cut = ParseDatabase(std::string_view(db).substr(0, length));
    EXPECT_LE(cut.tracks.size(), 4u);
    if (length < db.size() / 2) {
      EXPECT_NE(cut.error, "") << "cut at " << length;
    }
  }
  EXPECT_EQ(ParseDatabase("").error, "it is no iPod database");
  EXPECT_EQ(ParseDatabase("mhbd" + std::string(8, '\xFF')).error, "it is no iPod database");

  // A track whose total length runs past its section.
  std::string overlapping = db;
  const size_t mhit = overlapping.find("mhit");
  ASSERT_NE(mhit, std::string::npos);
  overlapping.replace(mhit + 8, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  const Library damaged = ParseDatabase(overlapping);
  EXPECT_EQ(damaged.error, "a record of it is damaged");
  EXPECT_TRUE(damaged.tracks.empty());

  // A section of a type this reader does not know is passed over.
  std::string unknown = db;
  const size_t mhsd = unknown.find("mhsd", unknown.find("mhsd") + 4);  // the second section
  ASSERT_NE(mhsd, std::string::npos);
  unknown[mhsd + 12] = 99;
  EXPECT_EQ(ParseDatabase(unknown).tracks.size(), 4u);
}

// Records of kinds the reader does not take as strings (chapter data, the
// podcast URLs, a binary record of a newer version, smart playlist rules)
// are passed over by their lengths, and a track whose own string runs past
// its record costs only that track.
TEST(ItunesDb, OddRecordsArePassedOverAndADamagedTrackCostsOnlyItself) {
  TempFiles files;
  std::string db = MakeDatabase(files, kTracks +
                                           "chapters\t3\tOne\tTwo\n"
                                           "urls\t2\thttp://example.org/e1.mp3\thttp://example.org/feed\n"
                                           "smart\tClever\t0\t1\n"
                                           "track\tBroken\tBand\t\t\t\t\t\t:iPod_Control:Music:F04:BRKN.mp3\n");
  for (size_t track : {0u, 3u}) {
    std::string binary = "mhod" + std::string{24, 0, 0, 0} + std::string{48, 0, 0, 0} + std::string{32, 0, 0, 0};
    binary.resize(48, '\x7F');
    InsertIntoTrack(db, track, binary);
  }
  // The broken track's title claims far more bytes than its record has.
  const size_t broken = db.find("mhod", TrackAt(db, 4));
  ASSERT_EQ(GetLe32(db, broken + 12), 1u);
  SetLe32(db, broken + 28, 0x7FFFFFF0);

  const Library library = ParseDatabase(db);
  EXPECT_EQ(library.error, "");
  EXPECT_EQ(library.damagedTracks, 1u);
  ASSERT_EQ(library.tracks.size(), 4u);
  EXPECT_EQ(library.tracks[0].title, "Song One");
  EXPECT_EQ(library.tracks[0].location, ":iPod_Control:Music:F00:ABCD.mp3");
  EXPECT_EQ(library.tracks[2].title, "Episode 1");
  EXPECT_EQ(library.tracks[2].artist, "A Show");
  EXPECT_EQ(library.tracks[3].title, "Chapter 1");
  EXPECT_EQ(library.tracks[3].location, ":iPod_Control:Music:F03:BOOK.m4b");
  std::vector<std::string> names;
  for (const library::Playlist& playlist : library.playlists) names.push_back(playlist.name);
  EXPECT_EQ(names, (std::vector<std::string>{"iPod", "Mine", "Podcasts", "Clever"}));
  EXPECT_EQ(library.playlists[1].trackIds.size(), 3u);
}

// A flood of records far shorter than any track iTunes wrote is no
// library: nothing is kept of them, however many the bytes hold.
TEST(ItunesDb, TinyTrackRecordsAreRefused) {
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  constexpr uint32_t kRecords = 200000;
  std::string tracks;
  for (uint32_t i = 0; i < kRecords; ++i) tracks += "mhit" + le32(12) + le32(12);
  const std::string list = "mhlt" + le32(12) + le32(kRecords) + tracks;
  const std::string section = "mhsd" + le32(16) + le32(16 + list.size()) + le32(1) + list;
  const std::string db = "mhbd" + le32(24) + le32(24 + section.size()) + le32(0) + le32(0) + le32(1) + section;
  const Library read = ParseDatabase(db);
  EXPECT_TRUE(read.tracks.empty());
  EXPECT_EQ(read.damagedTracks, kRecords);
  EXPECT_EQ(read.error, "");
}

// Locations name files under the iPod; where the letter case differs (FAT
// and HFS+ iPods write it differently) the file is still found, and nothing
// leads out of the iPod.
TEST(ItunesDb, LocationsResolveIgnoringLetterCase) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  std::filesystem::create_directories(root + "/iPod_Control/Music/f00");
  files.Write("song", "ipod/iPod_Control/Music/f00/abcd.MP3");
  EXPECT_EQ(library::ResolveLocation(root, ":iPod_Control:Music:F00:ABCD.mp3"),
            root + "/iPod_Control/Music/f00/abcd.MP3");
  EXPECT_EQ(library::ResolveLocation(root, ":iPod_Control:Music:F00:MISSING.mp3"),
            root + "/iPod_Control/Music/f00/MISSING.mp3");
  EXPECT_EQ(library::ResolveLocation(root, ":iPod_Control:..:..:etc:passwd"), "");
  EXPECT_EQ(library::ResolveLocation(root, ":iPod_Control:Music:F00:../../../../etc/passwd"), "");
  EXPECT_EQ(library::ResolveLocation(root, "iPod_Control/Music/F00/../../../../etc/passwd"), "");
  EXPECT_EQ(library::ResolveLocation(root, "iPod_Control/Music/F00/ABCD.mp3"),
            root + "/iPod_Control/Music/f00/abcd.MP3");
  EXPECT_FALSE(library::ReadIpodLibrary(root).has_value()) << "no database: a plain-disk iPod";

  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  const std::string db = MakeDatabase(files, kTracks);
  files.Write(db, "ipod/iPod_Control/iTunes/iTunesDB");
  std::optional<Library> read = library::ReadIpodLibrary(root);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->tracks.size(), 4u);
}
