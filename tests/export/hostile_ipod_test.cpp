// SPDX-License-Identifier: GPL-3.0-or-later
// The export against crafted iPods and odd targets: only the iPod's own
// files, every one of them, once; names that always fit and always differ;
// honest outcomes; nothing that hangs or grows without bound.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <chrono>
#include <fstream>
#include <set>

#include "export_helpers.h"

namespace {

// An iPod whose library and folders try everything: locations that climb
// out of the iPod, a song and a song folder that are links to files of the
// computer, songs whose names differ only in letter case, a name that is no
// UTF-8, an artist beginning with "#", names Windows keeps for its devices
// and a name beginning with a dot. Next to it, the computer's secrets.
struct HostileIpod {
  std::string root;
  std::string secrets;
};
HostileIpod MakeHostileIpod(TempFiles& files) {
  HostileIpod ipod{files.Path("hostile"), files.Path("secret")};
  const std::string music = ipod.root + "/iPod_Control/Music/";
  fs::create_directories(music + "F00");
  fs::create_directories(music + "f00");
  fs::create_directories(ipod.secrets + "/folder");
  std::ofstream(ipod.secrets + "/secret.txt") << "the computer's secret";
  std::ofstream(ipod.secrets + "/id_rsa") << "a private key";
  fs::copy_file(DataFile("untagged.mp3"), ipod.secrets + "/folder/elsewhere.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "F00/S01.mp3");
  fs::copy_file(DataFile("id3v2_3.mp3"), music + "F00/s01.mp3");
  fs::copy_file(DataFile("id3v2_4.mp3"), music + "f00/S02.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "F00/S0\xFF.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "F00/CON.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "F00/HIDE.mp3");
  fs::create_symlink(ipod.secrets + "/secret.txt", music + "F00/LINK.mp3");
  fs::create_symlink(ipod.secrets + "/folder", music + "F01");
  WriteLibrary(files, ipod.root,
               "track\tFirst\t#1 Fans\tHits\t\t\t\t\t:iPod_Control:Music:F00:S01.mp3\t1\n"
               "track\tOut\tThief\tLoot\t\t\t\t\t:iPod_Control:Music:F00:../../../../secret/secret.txt\n"
               "track\tKey\tThief\tLoot\t\t\t\t\tiPod_Control/Music/F00/../../../../secret/id_rsa\n"
               "track\tDevice\tAUX\tcon\t\t\t\t\t:iPod_Control:Music:F00:CON.mp3\n"
               "track\t\t.hidden\t\t\t\t\t\t:iPod_Control:Music:F00:HIDE.mp3\n"
               "playlist\tAll\t0\t1\t2\t3\t4\n");
  return ipod;
}

}  // namespace

TEST(HostileIpod, ExportsExactlyItsOwnFilesEachOnceAndNamesWhatItRefused) {
  TempFiles files;
  const HostileIpod ipod = MakeHostileIpod(files);
  const std::string out = files.Path("out");
  // What the iPod holds but the export refuses fails it, as --help says, and
  // the dry run alike, with how many and why.
  CommandRun dry = ExportCommand("--volume " + Quoted(ipod.root) + " --to " + Quoted(out) + " --dry-run");
  EXPECT_EQ(dry.status, 1) << dry.out;
  EXPECT_NE(dry.out.find("4 of the iPod's songs will not be copied: 4 pointing outside it"), std::string::npos)
      << dry.out;
  CommandRun run = ExportCommand("--volume " + Quoted(ipod.root) + " --to " + Quoted(out));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("4 of the iPod's songs were not copied: 4 pointing outside it"), std::string::npos) << run.out;
  EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{
                                 "#1 Fans/Hits/01 First.mp3",
                                 "AUX_/con_/Device.mp3",
                                 "All.m3u8",
                                 "The Testers/Fixtures/05 Café Ünïcode (2).mp3",
                                 "The Testers/Fixtures/05 Café Ünïcode.mp3",
                                 "Unknown Artist/Unknown Album/S0_.mp3",
                                 "_hidden/Unknown Album/HIDE.mp3",
                             }))
      << run.out;
  for (const std::string& refused : std::vector<std::string>{
           ":iPod_Control:Music:F00:../../../../secret/secret.txt", "iPod_Control/Music/F00/../../../../secret/id_rsa",
           ipod.root + "/iPod_Control/Music/F00/LINK.mp3", ipod.root + "/iPod_Control/Music/F01"}) {
    const std::string said = refused + " points outside the iPod and was not copied";
    const size_t at = run.out.find(said);
    EXPECT_NE(at, std::string::npos) << said << "\n" << run.out;
    EXPECT_EQ(run.out.find(said, at + 1), std::string::npos) << "said once: " << said;
  }
  // The playlist names every song it holds by the file written, and a "#"
  // is no comment.
  const std::string playlist = FileContents(out + "/All.m3u8");
  EXPECT_NE(playlist.find("\n./#1 Fans/Hits/01 First.mp3\n"), std::string::npos) << playlist;
  const std::vector<std::string> entries = Entries(out + "/All.m3u8");
  EXPECT_EQ(entries.size(), 3u) << playlist;
  for (const std::string& entry : entries) EXPECT_TRUE(fs::exists(out + "/" + entry)) << entry;

  // list shows every file too, the case twins each once.
  CommandRun list =
      RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " list --volume " + Quoted(ipod.root) + " 2>/dev/null");
  EXPECT_EQ(list.status, 0);
  std::set<std::string> paths;
  for (const std::string& line : Lines(list.out))
    if (line.starts_with("{\"path\": ")) paths.insert(line.substr(0, line.find("\", ")));
  EXPECT_EQ(paths.size(), 6u) << list.out;
  EXPECT_EQ(list.out.find("secret"), std::string::npos) << list.out;

  // A name that is no UTF-8, as other tools wrote it into the library: the
  // copy's name is UTF-8, and the playlist names exactly that file.
  exporting::Options options;
  options.folder = Q(out);
  options.nameTemplate = "{ipodname}.{ext}";
  const std::string odd = ipod.root + "/iPod_Control/Music/F00/S0\xFF.mp3";
  const exporting::Plan plan = exporting::PlanExport({Song(odd, {})}, {{"Odd", false, false, {odd}}}, options);
  ASSERT_EQ(plan.copies.size(), 1);
  ASSERT_EQ(plan.playlists.size(), 1);
  EXPECT_EQ(plan.copies[0].target, Q(out + "/S0_.mp3"));
  EXPECT_NE(plan.playlists[0].text.indexOf("\nS0_.mp3\n"), -1) << plan.playlists[0].text.toStdString();

  // Names that hold "%1" and the like are text: the playlist still names the
  // copy, and the song's line its artist and title.
  options.nameTemplate = "{artist} - {title}.{ext}";
  const exporting::Plan percent = exporting::PlanExport({Song(odd, {{"artist", "%3"}, {"title", "100%2 Pure %1"}})},
                                                        {{"Odd", false, false, {odd}}}, options);
  ASSERT_EQ(percent.playlists.size(), 1);
  EXPECT_NE(percent.playlists[0].text.indexOf("#EXTINF:-1,%3 - 100%2 Pure %1\n%3 - 100%2 Pure %1.mp3\n"), -1)
      << percent.playlists[0].text.toStdString();
}

TEST(ExportNames, NumberedNamesAlwaysFitAndDiffer) {
  TempFiles files;
  const std::string song = files.Path("song.mp3");
  fs::copy_file(DataFile("untagged.mp3"), song);
  exporting::Options options;
  options.folder = Q(files.Path("out"));
  options.nameTemplate = "{title}.{ext}";
  const std::string latin(300, 'x');
  const std::string cjk = [] {
    std::string text;
    for (int i = 0; i < 90; ++i) text += "東";
    return text;
  }();
  const std::vector<library::IpodSong> songs{Song(song, {{"title", latin + "a"}}), Song(song, {{"title", latin + "b"}}),
                                             Song(song, {{"title", cjk}}), Song(song, {{"title", cjk}})};
  const exporting::Plan plan = exporting::PlanExport(songs, {}, options);
  ASSERT_EQ(plan.copies.size(), 4);
  std::set<QString> names;
  for (const exporting::PlannedCopy& copy : plan.copies) {
    const QString name = QFileInfo(copy.target).fileName();
    EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
    names.insert(name.toCaseFolded());
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_TRUE(plan.copies[1].target.endsWith("x (2).mp3")) << plan.copies[1].target.toStdString();
  EXPECT_TRUE(plan.copies[3].target.endsWith("東 (2).mp3")) << plan.copies[3].target.toStdString();
  // A song file without an extension, whose title has a dot early on: what
  // follows that dot is no extension to keep whole.
  const std::string bare = files.Path("BARE");
  fs::copy_file(song, bare);
  const std::string dotted = "Vol. " + latin;
  const exporting::Plan twice =
      exporting::PlanExport({Song(bare, {{"title", dotted}}), Song(bare, {{"title", dotted}})}, {}, options);
  ASSERT_EQ(twice.copies.size(), 2);
  EXPECT_LE(QFileInfo(twice.copies[1].target).fileName().toUtf8().size(), 255);
  EXPECT_TRUE(twice.copies[1].target.endsWith("x (2)")) << twice.copies[1].target.toStdString();

  // Thousands of songs of one name: each gets a name of its own, and the
  // plan stays quick.
  std::vector<library::IpodSong> many(3000, Song(song, {{"title", "Same"}}));
  const auto start = std::chrono::steady_clock::now();
  const exporting::Plan same = exporting::PlanExport(many, {}, options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  std::set<QString> targets;
  for (const exporting::PlannedCopy& copy : same.copies) targets.insert(copy.target);
  EXPECT_EQ(targets.size(), 3000u);
  EXPECT_TRUE(targets.count(Q(files.Path("out") + "/Same (3000).mp3")));
}

TEST(ExportNames, TemplatesAreCheckedBeforeAnythingIsCopied) {
  const struct {
    const char* nameTemplate;
    const char* problem;  // empty: a good template
  } cases[] = {
      {"{artist}/{title}.{ext}", ""},
      {"{track:02} {title}", ""},
      {"", "The names' template is empty."},
      {"  ", "The names' template is empty."},
      {"{bogus}/{title}", "{bogus} is not a field."},
      {"{title", "The \"{\" at character 1 is not closed."},
      {"{artist/{title}", "The \"{\" at character 1 is not closed."},
      {"title}", "The \"}\" at character 6 closes no field."},
      {"{track:300000000}", "{track:300000000}: a width of at most 9 digits."},
      {"{title:02}", "{title:02}: only {track:NN} and {disc:NN} take a width."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(exporting::TemplateProblem(c.nameTemplate).toStdString(), c.problem) << c.nameTemplate;

  TempFiles files;
  const std::string root = MakeIpod(files);
  for (const char* bad : {"", "{bogus}", "{title", "{track:300000000}"}) {
    const auto start = std::chrono::steady_clock::now();
    CommandRun run =
        ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("out")) + " --names " + Quoted(bad));
    EXPECT_EQ(run.status, 2) << bad << ": " << run.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(files.Path("out"))) << bad;
  }
  // Without {ext}, the song's own extension is added.
  exporting::Options options;
  options.nameTemplate = "{artist} - {title}";
  EXPECT_EQ(exporting::TargetName(Song("/i/F00/A.m4a", {{"title", "T"}, {"artist", "A"}}), options), "A - T.m4a");
}

TEST(HostileIpod, ALibraryThatCannotBeReadIsSaidAndFailsTheExport) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  const std::string database = root + "/iPod_Control/iTunes/iTunesDB";
  const std::string whole = FileContents(database);
  const struct {
    const char* what;
    std::function<void()> make;
    const char* said;
  } cases[] = {
      {"a folder", [&] { fs::remove(database), fs::create_directory(database); }, "it is not a file"},
      {"a named pipe", [&] { fs::remove_all(database), mkfifo(database.c_str(), 0644); }, "it is not a file"},
      {"cut inside its playlists",
       [&] {
         fs::remove_all(database);
         std::ofstream(database, std::ios::binary) << whole.substr(0, whole.size() - 40);
       },
       "could not be read whole"},
  };
  for (const auto& c : cases) {
    c.make();
    const std::string out = files.Path(std::string("out-") + c.what);
    CommandRun run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(out));
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.out;
    EXPECT_NE(run.out.find("the iPod's library could not be read whole"), std::string::npos) << c.what << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.what << run.out;
    EXPECT_GE(FilesUnder(out).size(), 4u) << c.what << ": what could be read is still exported";
  }
}

TEST(Export, AlreadyThereMeansTheSameSizeTimeAndBytes) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  fs::create_directories(root + "/iPod_Control/Music/F00");
  const std::string song = root + "/iPod_Control/Music/F00/BIG.mp3";
  {
    std::ofstream big(song, std::ios::binary);
    const std::string sample = FileContents(DataFile("untagged.mp3"));
    while (big.tellp() < (3 << 20)) big << sample;
  }
  const std::string arguments =
      "--volume " + Quoted(root) + " --to " + Quoted(files.Path("out")) + " --names " + Quoted("{ipodname}.{ext}");
  ASSERT_EQ(ExportCommand(arguments).status, 0);
  const std::string copy = files.Path("out/BIG.mp3");
  auto changeMiddle = [&](bool keepTime) {
    struct stat before {};
    stat(copy.c_str(), &before);
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(copy) / 2));
    file << "CHANGED";
    file.close();
    if (keepTime) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      utimensat(AT_FDCWD, copy.c_str(), times, 0);
    }
  };
  for (bool keepTime : {false, true}) {
    changeMiddle(keepTime);
    CommandRun again = ExportCommand(arguments);
    EXPECT_NE(again.out.find("1 song copied, 0 already there"), std::string::npos)
        << (keepTime ? "time kept: " : "") << again.out;
    fs::remove(copy);
    fs::rename(files.Path("out/BIG (2).mp3"), copy);
  }
  EXPECT_NE(ExportCommand(arguments).out.find("0 songs copied, 1 already there"), std::string::npos);
  CommandRun help = RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " --help");
  EXPECT_NE(help.out.find("size and modification time"), std::string::npos) << help.out;
}

// A cancel while the covers are written writes no more covers or
// playlists, and the export says it was cancelled.
TEST(Export, ACancelAfterTheSongsWritesNothingMore) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  library::IpodSongs ipod(root);
  exporting::Options options;
  options.folder = Q(files.Path("out"));
  exporting::Plan plan = exporting::PlanExport(ipod.All(), ipod.Playlists(), options);
  ASSERT_FALSE(plan.covers.isEmpty());
  exporting::Exporter exporter(plan);
  QObject::connect(&exporter.Copier(), &SongCopier::fileDone, [&](int file) {
    if (file + 1 == exporter.Copier().Jobs().size()) exporter.Cancel();
  });
  exporter.Run();
  const exporting::Summary summary = exporter.Result();
  EXPECT_EQ(summary.copied, 4);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_FALSE(summary.Complete());
  EXPECT_EQ(summary.covers + summary.playlists, 0);
  for (const std::string& file : FilesUnder(files.Path("out")))
    EXPECT_TRUE(file.ends_with(".mp3") || file.ends_with(".m4a")) << file;
  EXPECT_NE(exporting::SummaryMessage(summary).indexOf("Cancelled"), -1);
}

TEST(Export, OddTargetsAreCheckedAndNeverWaitedOn) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  // A target that is a file: the dry run says so as the export does.
  const std::string file = files.Write("not a folder", "file");
  for (const char* dry : {" --dry-run", ""}) {
    CommandRun run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(file) + dry);
    EXPECT_EQ(run.status, 1) << dry << run.out;
    EXPECT_NE(run.out.find("is not a folder"), std::string::npos) << run.out;
  }
  // A named pipe where the playlist would go: passed over, never opened.
  const std::string out = files.Path("out");
  fs::create_directories(out);
  ASSERT_EQ(mkfifo((out + "/Road _ Trip.m3u8").c_str(), 0644), 0);
  CommandRun run;
  EXPECT_TRUE(EndsWithoutAWriter(out + "/Road _ Trip.m3u8",
                                 [&] { run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(out)); }));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(out + "/Road _ Trip (2).m3u8"));
}

// An export that was killed leaves its hidden temporaries, and the next
// export removes them; but a file of such a name that no dead export's
// journal names as the very file it made, or that lies outside the target
// (here through a link), or that a running export recorded, is never
// touched, however old.
TEST(Export, TheNextExportRemovesOnlyTheTemporariesItsJournalsProve) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  fs::create_directories(music);
  fs::copy_file(DataFile("id3v2_3.mp3"), music + "AAAA.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "BBBB.mp3");
  fs::resize_file(music + "BBBB.mp3", std::uintmax_t{3} << 30);  // long enough to be killed in
  const std::string out = files.Path("out"), songs = out + "/Songs", elsewhere = files.Path("elsewhere");
  fs::create_directories(songs);
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, out + "/Linked");
  const std::vector<std::string> users = {out + "/.songhaul-0123abcd.part", songs + "/.songhaul-4567cdef.part",
                                          elsewhere + "/.songhaul-89abcdef.part", out + "/.songhaul-1ee00000.part",
                                          out + "/.songhaul-00000000.journal"};
  for (const std::string& file : users) std::ofstream(file) << "the user's " << file;
  std::ofstream(out + "/.songhaul-1ee00000.part") << "being written";
  const struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const std::string& file : users) ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  // Journals that name those files: a dead one naming the file outside by
  // a link and the root's file under another inode, and a live one.
  auto line = [](const std::string& path, const std::string& relative, int inodeShift) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino + inodeShift) + " " + relative + "\n";
  };
  std::ofstream(out + "/.songhaul-dead0000.journal")
      << "Songhaul temporaries 1\n"
      << line(elsewhere + "/.songhaul-89abcdef.part", "Linked/.songhaul-89abcdef.part", 0)
      << line(out + "/.songhaul-0123abcd.part", ".songhaul-0123abcd.part", 1);
  const std::string live = out + "/.songhaul-a1ee0000.journal";
  std::ofstream(live) << "Songhaul temporaries 1\n" << line(users[3], ".songhaul-1ee00000.part", 0);
  const int liveLock = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(liveLock, LOCK_EX), 0);

  // An export killed while it copies the long song.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(SONGHAUL_IPOD_TOOL, SONGHAUL_IPOD_TOOL, "export", "--volume", root.c_str(), "--to", out.c_str(), "--names",
          "Songs/{ipodname}.{ext}", static_cast<char*>(nullptr));
    _exit(127);
  }
  auto temporaries = [&songs] {
    int found = 0;
    for (const auto& entry : fs::directory_iterator(songs)) found += entry.path().extension() == ".part";
    return found;
  };
  for (int i = 0; i < 2000 && temporaries() < 3; ++i) usleep(5000);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_EQ(temporaries(), 3) << "the two songs' temporaries and the user's file";

  fs::remove(music + "BBBB.mp3");
  CommandRun run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(out) + " --names 'Songs/{ipodname}'");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const std::string& file : users) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(FileContents(users[2]), "the user's " + users[2]);
  EXPECT_EQ(temporaries(), 1) << "only the user's file is left in the song folder";
  EXPECT_TRUE(fs::exists(songs + "/AAAA.mp3"));
  EXPECT_TRUE(fs::exists(live)) << "a running export's journal stays";
  EXPECT_FALSE(fs::exists(out + "/.songhaul-dead0000.journal")) << "a dead one is read once";
  int journals = 0;
  for (const auto& entry : fs::directory_iterator(out)) journals += entry.path().extension() == ".journal";
  EXPECT_EQ(journals, 2) << "the run's own journal is gone; the user's file of such a name stays";
  close(liveLock);
}

// A failure says the system's reason and is counted; a target that takes no
// more files stops the export at once and is said once; a read-only target
// is named as such, not blamed on its free space.
TEST(Export, FailuresSayWhyAndAFullTargetStopsTheExport) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  // A file where the album's folder would go: the two songs of that album
  // fail, the others are copied.
  const std::string out = files.Path("out");
  fs::create_directories(out);
  std::ofstream(out + "/The Testers") << "in the way";
  CommandRun blocked = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(out));
  EXPECT_EQ(blocked.status, 1) << blocked.out;
  EXPECT_NE(blocked.out.find("its folder cannot be made: not a directory"), std::string::npos) << blocked.out;
  EXPECT_NE(blocked.out.find("2 songs copied, 2 failed, 0 already there"), std::string::npos) << blocked.out;

  const Tmpfs fewInodes(files.Path("few"), "size=4m,nr_inodes=4");
  if (!fewInodes.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs; run as root";
  CommandRun full = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("few") + "/Music"));
  EXPECT_EQ(full.status, 1) << full.out;
  const std::string stopped = "The export stopped, since the folder takes no more files (no space left on device)";
  const size_t at = full.out.find(stopped);
  EXPECT_NE(at, std::string::npos) << full.out;
  EXPECT_EQ(full.out.find(stopped, at + 1), std::string::npos) << "said once";
  EXPECT_LE(std::count(full.out.begin(), full.out.end(), '\n'), 4) << "no line for every song left:\n" << full.out;

  const Tmpfs readOnly(files.Path("ro"), "size=1m,ro");
  ASSERT_TRUE(readOnly.Mounted());
  CommandRun refused = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("ro") + "/Music"));
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("is on a read-only disk; nothing was copied"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("free"), std::string::npos) << refused.out;
}

// Folders of the target that are links: one leading outside it is never
// written through (its songs and cover go to the next free name, said
// once), nor is one leading nowhere; one that stays inside is followed.
TEST(Export, LinksInTheTargetAreFollowedOnlyInsideIt) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  const std::string out = files.Path("out"), outside = files.Path("outside");
  fs::create_directories(outside);
  fs::create_directories(out + "/Inside/Quartet");
  fs::create_directory_symlink(outside, out + "/The Testers");
  fs::create_directory_symlink(out + "/Inside/Quartet", out + "/Ærø Quartet");
  fs::create_directory_symlink(files.Path("nowhere"), out + "/Podcasts");
  CommandRun run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(out));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(FilesUnder(outside).empty()) << "nothing is written through a link leading out";
  EXPECT_FALSE(fs::exists(files.Path("nowhere")));
  EXPECT_EQ(FilesUnder(out), (std::vector<std::string>{
                                 "Inside/Quartet/Café Sessions/2-07 Grüße 🎵.mp3",
                                 "Podcasts (2)/Fixtures/Morning Light.m4a",
                                 "Road _ Trip.m3u8",
                                 "The Testers (2)/Fixtures/05 Café Ünïcode.mp3",
                                 "The Testers (2)/Fixtures/09 What_ Now_ _Live_.mp3",
                                 "The Testers (2)/Fixtures/cover.jpg",
                             }))
      << run.out;
  for (const char* link : {"The Testers", "Podcasts"}) {
    const std::string said =
        std::string(link) + " is a link that leads outside the folder; what would go there went to " + link + " (2)";
    const size_t at = run.out.find(said);
    EXPECT_NE(at, std::string::npos) << said << "\n" << run.out;
    EXPECT_EQ(run.out.find(said, at + 1), std::string::npos) << "said once";
  }
  EXPECT_EQ(Entries(out + "/Road _ Trip.m3u8")[0], "The Testers (2)/Fixtures/09 What_ Now_ _Live_.mp3");

  // A plan made before a folder became such a link: the copy refuses it.
  exporting::Options options;
  options.folder = Q(out);
  library::IpodSongs ipod(root);
  fs::remove_all(out + "/The Testers (2)");
  exporting::Plan plan = exporting::PlanExport(ipod.All(), {}, options);
  fs::create_directory_symlink(outside, out + "/The Testers (2)");
  exporting::Exporter exporter(plan);
  exporter.Run();
  EXPECT_TRUE(FilesUnder(outside).empty());
  EXPECT_EQ(exporter.Result().failed, 2);
  EXPECT_EQ(exporter.Result().failures[0].second, "its folder leads outside the target folder");
}

// A target that fills on the last song, though the plan found room (files
// take whole pages): the figures add up to the songs chosen, and the cover
// and playlist left unwritten are named.
TEST(Export, AFullTargetSaysWhatItLeftOutInFiguresThatAddUp) {
  TempFiles files;
  const std::string root = MakeIpod(files);
  const Tmpfs disk(files.Path("small"), "size=60k");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs; run as root";
  CommandRun run = ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(files.Path("small") + "/Music"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("3 songs copied, 1 failed, 0 already there."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("The export stopped, since the folder takes no more files (no space left on device): 1 of "
                         "the 4 songs was not copied."),
            std::string::npos)
      << run.out;
  for (const char* unwritten : {"The Testers/Fixtures/cover.jpg", "Road _ Trip.m3u8"})
    EXPECT_NE(run.out.find(std::string(unwritten) + " was not written: the folder takes no more files"),
              std::string::npos)
        << unwritten << "\n"
        << run.out;
  EXPECT_EQ(FilesUnder(files.Path("small") + "/Music").size(), 3u) << "the songs copied, nothing else";
}
