// SPDX-License-Identifier: GPL-3.0-or-later
// songhaul-ipod list, run as a user runs it, on iPods made with libgpod.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "test_files.h"

using namespace testfiles;

namespace {

CommandRun List(const std::string& arguments) {
  return RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " list " + arguments + " 2>&1");
}

bool Has(const std::string& line, const std::string& text) { return line.find(text) != std::string::npos; }

}  // namespace

TEST(SonghaulIpod, ListsEverySongWithItsFieldsAndEveryPlaylistInOrder) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  std::filesystem::create_directories(root + "/iPod_Control/Music/F00");
  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  std::filesystem::copy_file(DataFile("untagged.mp3"), root + "/iPod_Control/Music/F00/ABCD.mp3");
  std::filesystem::copy_file(DataFile("untagged.mp3"), root + "/iPod_Control/Music/F00/EFGH.mp3");
  std::filesystem::copy_file(DataFile("id3v2_3.mp3"), root + "/iPod_Control/Music/F00/XTRA.mp3");
  const std::string tracks = files.Write(
      "track\tFirst\tBand\tAlbum\tVarious\tRock\tComposer\tMPEG audio "
      "file\t:iPod_Control:Music:F00:ABCD.mp3\t1\t2\t1\t1"
      "\t2001\t3000\t60\t7\t1600000000\t\n"
      "track\tSecond \xC3\xA9\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:EFGH.mp3\t2\t2\t\t\t\t\t\t\t\t4\n"
      "playlist\tMine\t1\t0\t1\n",
      "tracks");
  ASSERT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(root + "/iPod_Control/iTunes/iTunesDB") +
                       " < " + Quoted(tracks))
                .status,
            0);

  CommandRun run = List("--volume " + Quoted(root));
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  // The library's tracks first, in its order, with every field it holds.
  EXPECT_TRUE(Has(lines[0], "\"path\": \"" + root + "/iPod_Control/Music/F00/ABCD.mp3\"")) << lines[0];
  for (const char* field :
       {"\"title\": \"First\"", "\"artist\": \"Band\"", "\"album\": \"Album\"", "\"albumArtist\": \"Various\"",
        "\"genre\": \"Rock\"", "\"composer\": \"Composer\"", "\"track\": 1", "\"tracks\": 2", "\"disc\": 1",
        "\"year\": 2001", "\"rating\": 60", "\"playCount\": 7", "\"lastPlayed\": 1600000000", "\"kind\": \"music\"",
        "\"title\": \"library\""})
    EXPECT_TRUE(Has(lines[0], field)) << field << " in " << lines[0];
  EXPECT_TRUE(Has(lines[1], "\"title\": \"Second \xC3\xA9\"")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "\"kind\": \"podcast\"")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "\"genre\": null")) << lines[1];
  // A file the library does not list, from its tags.
  EXPECT_TRUE(Has(lines[2], "XTRA.mp3")) << lines[2];
  EXPECT_TRUE(Has(lines[2], "\"artist\": \"The Testers\"")) << lines[2];
  EXPECT_TRUE(Has(lines[2], "\"artist\": \"tags\"")) << lines[2];
  EXPECT_TRUE(Has(lines[3], "\"playlist\": \"iPod\", \"master\": true")) << lines[3];
  const std::string a = root + "/iPod_Control/Music/F00/";
  EXPECT_TRUE(Has(lines[4], "\"playlist\": \"Mine\", \"master\": false, \"podcasts\": false, \"songs\": [\"" + a +
                                "EFGH.mp3\", \"" + a + "ABCD.mp3\", \"" + a + "EFGH.mp3\"]"))
      << lines[4];
}

// The committed demo library still matches the demo iPod's files: every song
// is found, the song without tags is named by the library alone, and its
// plays since the last sync and its covers are there to try.
TEST(SonghaulIpod, TheDemoIpodNamesItsUntaggedSongAndHasItsPlaylistsPlaysAndCovers) {
  CommandRun run = List("--volume " + Quoted(SONGHAUL_DEMO_IPOD));
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 11u) << run.out;
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(Has(lines[i], "\"kind\": \"library\"")) << lines[i];
  EXPECT_TRUE(Has(lines[6], "RVTS.mp3")) << lines[6];
  EXPECT_TRUE(Has(lines[6], "\"title\": \"Night Drive\"")) << lines[6];
  EXPECT_TRUE(Has(lines[6], "\"title\": \"library\"")) << lines[6];
  EXPECT_TRUE(Has(lines[9], "\"playlist\": \"Road Trip\"")) << lines[9];

  const std::string volume = " --volume " + Quoted(SONGHAUL_DEMO_IPOD);
  const CommandRun plays = RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " plays" + volume + " 2>&1 >/dev/null");
  EXPECT_TRUE(plays.out.starts_with("songhaul-ipod: 6 plays of 3 songs\n")) << plays.out;
  // Fixtures has its cover on the iPod only; Über Straße's own picture is
  // damaged, so the iPod's stands in.
  TempFiles files;
  const std::string out = files.Path("out");
  const CommandRun exported =
      RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " export" + volume + " --to " + Quoted(out) + " 2>&1");
  EXPECT_EQ(exported.status, 0) << exported.out;
  // Its damage is said once, in one line that names the song (its copy, from
  // which the export reads the picture); libpng says nothing of its own.
  const std::string damaged = ": its own picture is damaged (a chunk of it has an invalid type)";
  size_t said = 0;
  for (const std::string& line : Lines(exported.out)) {
    EXPECT_FALSE(Has(line, "libpng")) << line;
    if (Has(line, damaged)) {
      ++said;
      EXPECT_TRUE(line.starts_with("songhaul-ipod: " + out + "/Björk Ålund/Über Straße/1-05 Café Noir.m4a:")) << line;
    }
  }
  EXPECT_EQ(said, 1u) << exported.out;
  EXPECT_TRUE(std::filesystem::exists(out + "/The Testers/Fixtures/cover.jpg")) << exported.out;
  EXPECT_TRUE(std::filesystem::exists(out + "/Björk Ålund/Über Straße/cover.jpg")) << exported.out;
}

TEST(SonghaulIpod, AnIpodWithoutALibraryListsItsFilesAndNoIpodIsAnError) {
  TempFiles files;
  const std::string root = files.Path("plain");
  std::filesystem::create_directories(root + "/iPod_Control/Music/F00");
  std::filesystem::copy_file(DataFile("id3v2_3.mp3"), root + "/iPod_Control/Music/F00/ABCD.mp3");
  CommandRun run = List("--volume " + Quoted(root));
  EXPECT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
  EXPECT_TRUE(Has(run.out, "\"artist\": \"The Testers\""));

  CommandRun none = List("--volume " + Quoted(files.Path("nothing")));
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(Has(none.out, "no iPod found")) << none.out;

  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  files.Write("mhbd damaged", "plain/iPod_Control/iTunes/iTunesDB");
  CommandRun damaged = List("--volume " + Quoted(root));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_TRUE(Has(damaged.out, "could not be read whole")) << damaged.out;

  EXPECT_EQ(RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " --help").status, 0);
  EXPECT_EQ(RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " export 2>/dev/null").status, 2);
}

// The command line keeps the bytes of a folder's name that is not UTF-8
// (Latin-1 here), in either spelling of the option; options a command does
// not take are refused.
TEST(SonghaulIpod, AVolumeWhoseNameIsNotUtf8IsFoundAndWrongOptionsAreRefused) {
  TempFiles files;
  const std::string root = files.Path("Caf\xE9 iPod");
  std::filesystem::create_directories(root + "/iPod_Control/Music/F00");
  std::filesystem::copy_file(DataFile("id3v2_3.mp3"), root + "/iPod_Control/Music/F00/ABCD.mp3");
  for (const std::string& volume : {"--volume " + Quoted(root), "--volume=" + Quoted(root)}) {
    CommandRun run = List(volume);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "\"artist\": \"The Testers\"")) << run.out;
  }
  const struct {
    std::string arguments;
    std::string said;
  } wrong[] = {
      {"list --to x", "--to is not an option of list"},    {"list --bogus", "Unknown option 'bogus'"},
      {"list extra", "extra is not an option of list"},    {"play", "play is not a command"},
      {"list --volume", "Missing value after '--volume'"},
  };
  for (const auto& c : wrong) {
    CommandRun run = RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " " + c.arguments + " 2>&1");
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.out;
    EXPECT_TRUE(Has(run.out, c.said)) << c.arguments << "\n" << run.out;
  }
}

// Help and version are answered with status 0, the desktop program's too,
// without a display.
TEST(SonghaulIpod, HelpAndVersionNeedNothingElse) {
  const std::string ipod = SONGHAUL_IPOD_TOOL;
  const std::string program = std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ") + SONGHAUL_PROGRAM;
  const struct {
    std::string command;
    std::string said;
  } cases[] = {
      {ipod + " --version", "songhaul-ipod 1.1"},
      {ipod + " --help", "Usage: songhaul-ipod list"},
      {ipod + " list --help", "Usage: songhaul-ipod list"},
      {ipod + " export --help", "Usage: songhaul-ipod export"},
      {program + " --help", "--volume <DIR>"},
      {program + " --version", "Songhaul 1.1"},
  };
  for (const auto& c : cases) {
    CommandRun run = RunCommand(c.command + " 2>&1");
    EXPECT_EQ(run.status, 0) << c.command << "\n" << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.command << "\n" << run.out;
  }
  // The template fields are laid out like the rest of the help.
  for (const std::string& line : Lines(RunCommand(ipod + " --help").out))
    EXPECT_TRUE(line.empty() || line.starts_with("Usage:") || line.starts_with("  ")) << line;
}

// A library with records the reader passes over, and one damaged track: the
// rest is read whole, the damaged track's file is listed from its tags, and
// what was skipped is said once.
TEST(SonghaulIpod, ADamagedTrackIsSkippedAloneAndSaid) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  std::filesystem::create_directories(root + "/iPod_Control/Music/F00");
  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  std::filesystem::copy_file(DataFile("untagged.mp3"), root + "/iPod_Control/Music/F00/ABCD.mp3");
  std::filesystem::copy_file(DataFile("id3v2_3.mp3"), root + "/iPod_Control/Music/F00/EFGH.mp3");
  const std::string db = root + "/iPod_Control/iTunes/iTunesDB";
  const std::string tracks = files.Write(
      "track\tFirst\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:ABCD.mp3\n"
      "track\tDamaged\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:EFGH.mp3\n"
      "chapters\t0\tOne\tTwo\n"
      "urls\t0\thttp://example.org/1.mp3\thttp://example.org/feed\n"
      "smart\tClever\t0\n"
      "playlist\tMine\t1\t0\n",
      "tracks");
  ASSERT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(db) + " < " + Quoted(tracks)).status, 0);
  // The second track's title says it runs far past its record.
  std::string bytes = FileContents(db);
  const size_t title = bytes.find("mhod", bytes.find("mhit", bytes.find("mhit") + 4));
  bytes.replace(title + 28, 4, std::string("\xF0\xFF\xFF\x7F", 4));
  files.Write(bytes, "ipod/iPod_Control/iTunes/iTunesDB");

  CommandRun run = RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " list --volume " + Quoted(root) + " 2>" +
                              Quoted(files.Path("err")));
  const std::string err = FileContents(files.Path("err"));
  EXPECT_EQ(run.status, 0) << err;
  EXPECT_EQ(err,
            "songhaul-ipod: 1 of 2 songs in the iPod's library could not be read; their files are still listed from "
            "their tags\n");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_TRUE(Has(lines[0], "\"title\": \"First\"")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "EFGH.mp3")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "\"title\": \"tags\"")) << lines[1];
  EXPECT_TRUE(Has(lines[3], "\"playlist\": \"Clever\"")) << lines[3];
  EXPECT_TRUE(Has(lines[4], "\"playlist\": \"Mine\"")) << lines[4];
}

// The plays since the last sync as a scrobbler log: a line per play, the
// latest of each song at its recorded time and the earlier ones its length
// and a second apart, no two in the same second, the artist falling back to
// the album artist and then <UNTAGGED>; podcasts only when asked for. The
// iPod's files are only read.
TEST(SonghaulIpod, PlaysBecomeAScrobblerLogLinePerPlay) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  const std::string db = root + "/iPod_Control/iTunes/iTunesDB";
  const std::string tracks = files.Write(
      "track\tFirst\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:A.mp3\t3\t\t\t\t\t200500\t\t40\t\t\n"
      "track\tSecond\t\tMix\tVarious\t\t\t\t:iPod_Control:Music:F00:B.mp3\t\t\t\t\t\t90000\t\t\t\t\n"
      "track\t\t\t\t\t\t\t\t:iPod_Control:Music:F00:Nameless.mp3\t\t\t\t\t\t1000\t\t\t\t\n"
      "track\tEpisode\tShow\t\t\t\t\t\t:iPod_Control:Music:F00:P.mp3\t\t\t\t\t\t59000\t\t\t\t4\n"
      "track\tUnplayed\tBand\t\t\t\t\t\t:iPod_Control:Music:F00:U.mp3\n",
      "tracks");
  ASSERT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(db) + " < " + Quoted(tracks)).status, 0);
  const int64_t t = 1700000000;
  files.Write(PlayCountsFile({{3, t}, {1, t}, {1, t + 1000}, {2, t + 5000}, {0, 0}}),
              "ipod/iPod_Control/iTunes/Play Counts");
  const std::string before = FileContents(db) + FileContents(root + "/iPod_Control/iTunes/Play Counts");

  const std::string tool = std::string(SONGHAUL_IPOD_TOOL) + " plays --volume " + Quoted(root);
  CommandRun run = RunCommand(tool + " 2>" + Quoted(files.Path("err")));
  EXPECT_EQ(run.status, 0);
  // Every play is years old, and the first song's two earlier plays have
  // times worked out from its last.
  const std::string old =
      "songhaul-ipod: %1 of them began more than 14 days ago: Last.fm ignores plays older than two "
      "weeks; ListenBrainz accepts them\n";
  auto summary = [&old](const std::string& plays, const std::string& repeats) {
    std::string said = "songhaul-ipod: " + plays + "\n" + old;
    said.replace(said.find("%1"), 2, plays.substr(0, plays.find(' ')));
    return said + "songhaul-ipod: the times of " + repeats +
           " are estimated: the iPod keeps only the time of each song's last play\n";
  };
  EXPECT_EQ(FileContents(files.Path("err")), summary("5 plays of 3 songs", "2 repeat plays"));
  const std::vector<std::string> lines = Lines(run.out);
  const std::string n = std::to_string(t);
  const std::vector<std::string> expected = {
      "#AUDIOSCROBBLER/1.1",
      "#TZ/UNKNOWN",
      "#CLIENT/Songhaul " + Lines(RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " --version").out)[0].substr(14),
      "Band\tAlbum\tFirst\t3\t200\tL\t" + std::to_string(t - 402) + "\t",
      "Band\tAlbum\tFirst\t3\t200\tL\t" + std::to_string(t - 201) + "\t",
      "Various\tMix\tSecond\t\t90\tL\t" + std::to_string(t - 1) + "\t",
      "Band\tAlbum\tFirst\t3\t200\tL\t" + n + "\t",
      "<UNTAGGED>\t\tNameless\t\t1\tL\t" + std::to_string(t + 1000) + "\t",
  };
  EXPECT_EQ(lines, expected) << run.out;

  // Into a file, with the podcast: the same lines and its two plays.
  CommandRun all = RunCommand(tool + " --all-kinds --to " + Quoted(files.Path("scrobbler.log")) + " 2>&1");
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(all.out, summary("7 plays of 4 songs", "3 repeat plays"));
  std::vector<std::string> withPodcast = expected;
  withPodcast.push_back("Show\t\tEpisode\t\t59\tL\t" + std::to_string(t + 5000 - 60) + "\t");
  withPodcast.push_back("Show\t\tEpisode\t\t59\tL\t" + std::to_string(t + 5000) + "\t");
  EXPECT_EQ(Lines(FileContents(files.Path("scrobbler.log"))), withPodcast);

  // A file that cannot be written is not written at all.
  CommandRun unwritable = RunCommand(tool + " --to " + Quoted(files.Path("no/such/folder/log")) + " 2>&1");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_TRUE(Has(unwritable.out, "could not be written")) << unwritable.out;

  // A count of plays no iPod records is damage: that song is left out and
  // said, the others are logged.
  files.Write(PlayCountsFile({{20000, t}, {1, t}, {1, t + 1000}, {2, t + 5000}, {0, 0}}),
              "ipod/iPod_Control/iTunes/Play Counts");
  CommandRun damaged = RunCommand(tool + " 2>" + Quoted(files.Path("err")));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(FileContents(files.Path("err")),
            "songhaul-ipod: 2 plays of 2 songs\n"
            "songhaul-ipod: 2 of them began more than 14 days ago: Last.fm ignores plays older than two weeks; "
            "ListenBrainz accepts them\n"
            "songhaul-ipod: the plays of 1 song were left out: the iPod's counts of them are damaged\n");
  EXPECT_EQ(Lines(damaged.out).size(), 5u) << damaged.out;

  // Without Play Counts there is nothing since the last sync.
  std::filesystem::remove(root + "/iPod_Control/iTunes/Play Counts");
  CommandRun none = RunCommand(tool + " 2>&1");
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(Has(none.out, "the iPod has recorded no plays since its last sync")) << none.out;
  files.Write(before.substr(FileContents(db).size()), "ipod/iPod_Control/iTunes/Play Counts");
  EXPECT_EQ(FileContents(db) + FileContents(root + "/iPod_Control/iTunes/Play Counts"), before);
}

// The album artist and composer a song's own tags carry stand, in every
// tag form that holds them, with the tags named as their source: the
// library's values fill only what the tags lack.
TEST(SonghaulIpod, TheTagsAlbumArtistAndComposerStandOverTheLibrarys) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  std::filesystem::create_directories(music);
  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  auto text = [](const std::string& value) { return std::string(1, '\0') + value; };
  for (const auto& [major, albumArtist, composer] :
       {std::tuple{2, "TP2", "TCM"}, std::tuple{3, "TPE2", "TCOM"}, std::tuple{4, "TPE2", "TCOM"}})
    files.Write(Id3v2Tag(major, Id3v2Frame(major, albumArtist, text("Tag Band")) +
                                    Id3v2Frame(major, composer, text("Tag Composer"))) +
                    MpegFrames(20),
                "ipod/iPod_Control/Music/F00/V" + std::to_string(major) + ".mp3");
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=44100 -t 0.2 -c:a aac "
                       "-metadata album_artist='Tag Band' -metadata composer='Tag Composer' " +
                       Quoted(music + "MP4.m4a"))
                .status,
            0);
  std::string lines;
  for (const char* name : {"V2.mp3", "V3.mp3", "V4.mp3", "MP4.m4a", "NONE.mp3"})
    lines += std::string("track\tT\tA\tB\tLibrary Band\t\tLibrary Composer\t\t:iPod_Control:Music:F00:") + name + "\n";
  std::filesystem::copy_file(DataFile("untagged.mp3"), music + "NONE.mp3");
  const std::string input = files.Write(lines, "tracks");
  ASSERT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(root + "/iPod_Control/iTunes/iTunesDB") +
                       " < " + Quoted(input))
                .status,
            0);

  const CommandRun run = List("--volume " + Quoted(root));
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> listed = Lines(run.out);
  ASSERT_GE(listed.size(), 5u) << run.out;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(listed[i]);
    for (const char* field : {"\"albumArtist\": \"Tag Band\"", "\"composer\": \"Tag Composer\"",
                              "\"albumArtist\": \"tags\"", "\"composer\": \"tags\""})
      EXPECT_TRUE(Has(listed[i], field)) << field;
  }
  // A song whose tags lack them takes the library's.
  for (const char* field : {"\"albumArtist\": \"Library Band\"", "\"composer\": \"Library Composer\"",
                            "\"albumArtist\": \"library\"", "\"composer\": \"library\""})
    EXPECT_TRUE(Has(listed[4], field)) << field << " in " << listed[4];
}

namespace {

// An iPod of three played songs, its library written by libgpod.
std::string MakePlayedIpod(TempFiles& files) {
  const std::string root = files.Path("ipod");
  std::filesystem::create_directories(root + "/iPod_Control/iTunes");
  const std::string tracks = files.Write(
      "track\tFirst\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:A.mp3\t\t\t\t\t\t200000\n"
      "track\tSecond\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:B.mp3\t\t\t\t\t\t200000\n"
      "track\tThird\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:C.mp3\t\t\t\t\t\t200000\n",
      "tracks");
  EXPECT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(root + "/iPod_Control/iTunes/iTunesDB") +
                       " < " + Quoted(tracks))
                .status,
            0);
  return root;
}

}  // namespace

// Play Counts that cannot be trusted, and plays the iPod gave no time: plays
// names what was left out and why, with counts, never "no plays", and
// exits 1; list says it too.
TEST(SonghaulIpod, PlaysNamesWhatDamageLeftOutAndFails) {
  TempFiles files;
  const std::string root = MakePlayedIpod(files);
  const int64_t t = 1700000000;
  const std::string three = PlayCountsFile({{1, t}, {2, t}, {1, t}});
  std::string longHeader = three;
  longHeader[6] = '\x7F';
  const struct {
    const char* name;
    std::string counts;
    std::string said;
    size_t plays;
  } cases[] = {
      {"another library's", PlayCountsFile({{1, t}, {2, t}}),
       "the iPod's Play Counts was left out, since it has entries for 2 songs but the library holds 3, so it is "
       "another library's: the plays and ratings since its last sync are not known",
       0},
      {"a damaged header", longHeader, "the iPod's Play Counts was left out, since its header is damaged", 0},
      {"an entry cut short", three.substr(0, three.size() - 4),
       "the iPod's Play Counts is cut short: the plays and ratings of 1 song since its last sync were left out", 3},
      {"a play without a time", PlayCountsFile({{1, t}, {2, 0}, {1, t + 1000}}),
       "the plays of 1 song were left out: the iPod recorded no time for them", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files.Write(c.counts, "ipod/iPod_Control/iTunes/Play Counts");
    const CommandRun run = RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " plays --volume " + Quoted(root) + " 2>" +
                                      Quoted(files.Path("err")));
    const std::string err = FileContents(files.Path("err"));
    EXPECT_EQ(run.status, 1) << err;
    EXPECT_TRUE(Has(err, "songhaul-ipod: " + c.said)) << err;
    EXPECT_FALSE(Has(err, "no plays")) << err;
    EXPECT_EQ(Lines(run.out).size(), 3 + c.plays) << run.out;
  }
  // The list names a Play Counts it left out too.
  files.Write(PlayCountsFile({{1, t}, {2, t}}), "ipod/iPod_Control/iTunes/Play Counts");
  const CommandRun listed = List("--volume " + Quoted(root));
  EXPECT_TRUE(Has(listed.out, "songhaul-ipod: the iPod's Play Counts was left out, since it has entries for 2 songs"))
      << listed.out;
}

// plays --to a named pipe, or a link to one, is refused, and the pipe is
// left as it is: the log is written only into a file.
TEST(SonghaulIpod, PlaysAreNeverWrittenOverANamedPipe) {
  TempFiles files;
  const std::string root = MakePlayedIpod(files);
  files.Write(PlayCountsFile({{1, 1700000000}, {0, 0}, {0, 0}}), "ipod/iPod_Control/iTunes/Play Counts");
  const std::string fifo = files.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, files.Path("link"));
  for (const std::string& to : {fifo, files.Path("link")}) {
    SCOPED_TRACE(to);
    const CommandRun run = RunCommand("timeout 20 " + std::string(SONGHAUL_IPOD_TOOL) + " plays --volume " +
                                      Quoted(root) + " --to " + Quoted(to) + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "is not a file")) << run.out;
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(files.Path("link"))));
  }
}
