// SPDX-License-Identifier: GPL-3.0-or-later
// The export: names from the template, what a second export skips, clashes,
// covers, playlists, a full target, a cancel, and songhaul-ipod export as a
// user runs it, on iPods whose library libgpod wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <string>

#include "export_helpers.h"

TEST(ExportNames, TemplatesFallBackAndMakeEveryPartSafe) {
  const exporting::Options defaults;
  exporting::Options flat;
  flat.nameTemplate = "{artist} - {title}.{ext}";
  exporting::Options own;
  own.nameTemplate = "{ipodname}.{ext}";
  const std::string song = "/ipod/iPod_Control/Music/F00/ABCD.mp3";
  // A video of the library's media type, with a TV episode's show, season
  // and episode.
  auto video = [](uint32_t mediaType, std::vector<std::pair<const char*, std::string>> fields, std::string show = {},
                  uint32_t season = 0, uint32_t episode = 0) {
    library::IpodSong made = Song("/ipod/iPod_Control/Music/F01/WXYZ.m4v", std::move(fields));
    made.mediaType = mediaType;
    made.show = std::move(show);
    made.season = season;
    made.episode = episode;
    return made;
  };
  const struct {
    library::IpodSong song;
    const exporting::Options& options;
    const char* name;
  } cases[] = {
      {Song(song, {{"title", "Song"}, {"artist", "Band"}, {"album", "Album"}, {"track", "3"}}), defaults,
       "Band/Album/03 Song.mp3"},
      {Song(song, {{"title", "Song"},
                   {"artist", "Band"},
                   {"albumArtist", "Various"},
                   {"album", "Hits"},
                   {"track", "12"},
                   {"disc", "2"},
                   {"discs", "2"}}),
       defaults, "Various/Hits/2-12 Song.mp3"},
      {Song(song, {{"title", "Song"}, {"album", "Album"}, {"disc", "1"}, {"discs", "1"}}), defaults,
       "Unknown Artist/Album/Song.mp3"},
      {Song(song, {}), defaults, "Unknown Artist/Unknown Album/ABCD.mp3"},
      {Song(song, {{"title", "AC/DC: \"Live\" <1991>?*|"}, {"artist", "Band."}, {"album", " Spaced "}}), defaults,
       "Band_/Spaced/AC_DC_ _Live_ _1991____.mp3"},
      {Song(song, {{"title", "東京事変"}, {"artist", "Björk"}, {"album", "Homogenic"}, {"track", "1"}}), defaults,
       "Björk/Homogenic/01 東京事変.mp3"},
      // Podcasts by the podcast's name (the album, else its author),
      // videos as media servers find them, whatever the songs' template.
      {Song(song, {{"title", "Episode"}, {"artist", "Host"}, {"kind", "podcast"}}), flat, "Podcasts/Host/Episode.mp3"},
      {Song(song, {{"title", "Episode 12"}, {"artist", "Host"}, {"album", "The Show"}, {"kind", "podcast"}}), defaults,
       "Podcasts/The Show/Episode 12.mp3"},
      {video(0x06, {{"title", "Seen on TV"}, {"album", "Video Cast"}, {"kind", "podcast"}}), defaults,
       "Podcasts/Video Cast/Seen on TV.m4v"},
      {video(0x40, {{"title", "Pilot"}, {"album", "Café Stories, Season 1"}}, "Café Stories", 1, 1), flat,
       "TV Shows/Café Stories/Season 01/Café Stories - S01E01 - Pilot.m4v"},
      {video(0x60, {{"title", "Finale"}}, {}, 0, 12), defaults,
       "TV Shows/Unknown Show/Season 01/Unknown Show - S01E12 - Finale.m4v"},
      {video(0x02, {{"title", "Dawn: A Film"}, {"year", "2009"}}), defaults,
       "Movies/Dawn_ A Film (2009)/Dawn_ A Film (2009).m4v"},
      {video(0x02, {{"title", "Untimed"}}), defaults, "Movies/Untimed/Untimed.m4v"},
      {video(0x20, {{"title", "Clip"}, {"artist", "Band"}}), own, "Music Videos/Band/Band - Clip.m4v"},
      {Song(song, {{"title", "Chapter"}, {"artist", "Reader"}, {"kind", "audiobook"}}), own, "Audiobooks/ABCD.mp3"},
      {Song(song, {{"title", "Song"}, {"artist", "Band"}}), own, "ABCD.mp3"},
  };
  for (const auto& c : cases) EXPECT_EQ(exporting::TargetName(c.song, c.options).toStdString(), c.name);

  // Parts longer than 255 bytes are cut on a character boundary, the
  // extension kept.
  const QString cut = exporting::SafeNamePart(QString(200, QChar(0x00E9)) + ".mp3", true);
  EXPECT_LE(cut.toUtf8().size(), 255);
  EXPECT_TRUE(cut.endsWith(QString(QChar(0x00E9)) + ".mp3"));
  // A cut that ends on a space or a dot ends the part with one, which
  // Windows refuses: it becomes "_" like any other.
  for (const char* after : {" tail", ". tail"}) {
    const QString folder = exporting::SafeNamePart(QString(254, 'x') + after, false);
    EXPECT_EQ(folder.toUtf8().size(), 255) << after;
    EXPECT_TRUE(folder.endsWith("x_")) << after;
  }
  EXPECT_EQ(exporting::SafeNamePart("..", false), "__");
  EXPECT_EQ(exporting::SafeNamePart("", false), "_");
  EXPECT_EQ(exporting::SafeNamePart("tab\there", false), "tab_here");
}

TEST(Export, AnIpodBecomesALibraryOnceWithCoversPlaylistsAndClashes) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  const std::string target = files.Path("Music");
  // A different file already holds the first song's name.
  fs::create_directories(target + "/The Testers/Fixtures");
  const std::string taken = target + "/The Testers/Fixtures/05 Café Ünïcode.mp3";
  files.Write("another song", "other");
  fs::copy_file(files.Path("other"), taken);

  CommandRun first = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target));
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(FilesUnder(target), (std::vector<std::string>{
                                    "Podcasts/Fixtures/Morning Light.m4a",
                                    "Road _ Trip.m3u8",
                                    "The Testers/Fixtures/05 Café Ünïcode (2).mp3",
                                    "The Testers/Fixtures/05 Café Ünïcode.mp3",
                                    "The Testers/Fixtures/09 What_ Now_ _Live_.mp3",
                                    "The Testers/Fixtures/cover.jpg",
                                    "Ærø Quartet/Café Sessions/2-07 Grüße 🎵.mp3",
                                }))
      << first.out;
  EXPECT_EQ(FileContents(taken), "another song") << "an existing file is never overwritten";
  EXPECT_EQ(FileContents(target + "/The Testers/Fixtures/09 What_ Now_ _Live_.mp3"),
            FileContents(root + "/iPod_Control/Music/F00/BBBB.mp3"))
      << "songs are copied byte for byte";
  struct stat source {
  }, copy{};
  ASSERT_EQ(stat((root + "/iPod_Control/Music/F00/CCCC.mp3").c_str(), &source), 0);
  ASSERT_EQ(stat((target + "/Ærø Quartet/Café Sessions/2-07 Grüße 🎵.mp3").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec) << "a copy keeps the song's modification time";
  EXPECT_EQ(FileContents(target + "/The Testers/Fixtures/cover.jpg"), FileContents(files.Path("cover.jpg")));
  // The playlist names the exported files, in order, the repeat kept.
  const std::vector<std::string> entries = Entries(target + "/Road _ Trip.m3u8");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], "The Testers/Fixtures/09 What_ Now_ _Live_.mp3");
  EXPECT_EQ(entries[2], entries[0]);
  for (const std::string& entry : entries) EXPECT_TRUE(fs::exists(target + "/" + entry)) << entry;
  EXPECT_TRUE(FileContents(target + "/Road _ Trip.m3u8").starts_with("#EXTM3U\n"));
  EXPECT_NE(FileContents(target + "/Road _ Trip.m3u8").find("\n#EXTINF:3,The Testers - What? Now: <Live>\n"),
            std::string::npos);

  // The second time nothing is copied or written, and the first song stays
  // beside the other file of its name.
  CommandRun second = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --json");
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(Lines(second.out).size(), 5u) << second.out;  // four songs and the summary
  EXPECT_NE(second.out.find("0 songs copied, 4 already there."), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("\"outcome\": \"copied\""), std::string::npos) << second.out;
  EXPECT_EQ(FilesUnder(target).size(), 7u);
}

TEST(Export, SongsDifferingOnlyInCaseGetTwoNames) {
  TempFiles files;
  const std::string a = files.Path("a.mp3"), b = files.Path("b.mp3");
  fs::copy_file(DataFile("id3v2_3.mp3"), a);
  fs::copy_file(DataFile("id3v2_4.mp3"), b);
  exporting::Options options;
  options.folder = Q(files.Path("out"));
  const exporting::Plan plan = exporting::PlanExport(
      {Song(a, {{"title", "Song"}, {"artist", "band"}}), Song(b, {{"title", "SONG"}, {"artist", "Band"}})}, {},
      options);
  ASSERT_EQ(plan.copies.size(), 2);
  EXPECT_EQ(plan.copies[0].target, Q(files.Path("out") + "/band/Unknown Album/Song.mp3"));
  EXPECT_EQ(plan.copies[1].target, Q(files.Path("out") + "/band/Unknown Album/SONG (2).mp3"));
}

// The plan says when the songs do not fit; the command copies nothing then.
TEST(Export, AFullTargetCopiesNothing) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  const std::string small = files.Path("small");
  const Tmpfs disk(small, "size=16k");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs; run as root";
  CommandRun run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(small + "/Music"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("nothing was copied"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(small + "/Music"));
}

// A cancel after the first song leaves whole files only, no covers or
// playlists, and says what was not copied.
TEST(Export, ACancelLeavesOnlyWholeFiles) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  library::IpodSongs ipod(root);
  exporting::Options options;
  options.folder = Q(files.Path("out"));
  exporting::Exporter exporter(exporting::PlanExport(ipod.All(), ipod.Playlists(), options));
  QObject::connect(&exporter.Copier(), &SongCopier::fileDone, [&](int) { exporter.Cancel(); });
  exporter.Run();
  const exporting::Summary summary = exporter.Result();
  EXPECT_EQ(summary.copied, 1);
  EXPECT_EQ(summary.notTried, 3);
  EXPECT_FALSE(summary.Complete());
  EXPECT_EQ(FilesUnder(files.Path("out")), std::vector<std::string>{"The Testers/Fixtures/05 Café Ünïcode.mp3"});
}

TEST(Export, TheCommandsExitStatuses) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  // A song that cannot be read: a named pipe where a song should be.
  ASSERT_EQ(mkfifo((root + "/iPod_Control/Music/F00/EEEE.mp3").c_str(), 0644), 0);
  CommandRun failing = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("out")));
  EXPECT_EQ(failing.status, 1) << failing.out;
  EXPECT_NE(failing.out.find("EEEE.mp3: it is not a file"), std::string::npos) << failing.out;
  EXPECT_EQ(FilesUnder(files.Path("out")).size(), 6u) << "every other song, the cover and the playlist are written";

  CommandRun dry = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("dry")) + " --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.out;
  EXPECT_FALSE(fs::exists(files.Path("dry")));
  EXPECT_NE(dry.out.find("-> " + files.Path("dry") + "/The Testers/Fixtures/05 Café Ünïcode.mp3"), std::string::npos)
      << dry.out;

  EXPECT_EQ(ExportCommand("--volume " + Quoted(files.Path("none")) + " --to " + Quoted(files.Path("x"))).status, 1);
  EXPECT_EQ(ExportCommand("--volume " + Quoted(root)).status, 2) << "--to is needed";
  EXPECT_EQ(ExportCommand("--to x --bogus").status, 2);
  CommandRun help = RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("{albumartist}"), std::string::npos);

  // A song of the library whose file is gone is a song not copied.
  fs::remove(root + "/iPod_Control/Music/F00/CCCC.mp3");
  for (const char* dryRun : {"", " --dry-run"}) {
    CommandRun gone = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("gone")) + dryRun);
    EXPECT_EQ(gone.status, 1) << dryRun << gone.out;
    EXPECT_NE(gone.out.find(std::string("1 of the iPod's songs ") + (*dryRun ? "will not be" : "was not") +
                            " copied: 1 without a file on the iPod"),
              std::string::npos)
        << gone.out;
  }
}

// Ctrl+C stops the command cleanly: the song being copied is dropped, what
// was copied before stays whole, nothing half-written is left, and the exit
// status says it was interrupted.
TEST(Export, ControlCStopsTheCommandLeavingOnlyWholeFiles) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  fs::create_directories(music);
  fs::copy_file(DataFile("id3v2_3.mp3"), music + "AAAA.mp3");
  // A song long enough to be stopped in the middle of.
  {
    std::ofstream big(music + "BBBB.mp3", std::ios::binary);
    big << FileContents(DataFile("untagged.mp3"));
  }
  fs::resize_file(music + "BBBB.mp3", std::uintmax_t{3} << 30);
  const std::string out = files.Path("out");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(SONGHAUL_IPOD_TOOL, SONGHAUL_IPOD_TOOL, "export", "--volume", root.c_str(), "--to", out.c_str(), "--names",
          "{ipodname}.{ext}", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once two copies are under way (the first whole, waiting for its batch
  // to be named), the second is being copied.
  auto entries = [&out] {
    std::error_code error;
    return std::distance(fs::directory_iterator(out, error), fs::directory_iterator());
  };
  for (int i = 0; i < 2000 && entries() < 2; ++i) usleep(5000);
  usleep(50000);
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"AAAA.mp3"}) << "no partial copy, hidden or not";
  EXPECT_EQ(FileContents(out + "/AAAA.mp3"), FileContents(music + "AAAA.mp3"));
}
