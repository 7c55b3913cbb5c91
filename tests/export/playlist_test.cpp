// SPDX-License-Identifier: GPL-3.0-or-later
// The export's playlists: a file is brought up to date in place only when an
// export of the same playlist of the same iPod wrote it and it is as written;
// any other file of the name keeps every line, and the summary says where the
// playlist went. An export of some of a playlist's songs never shortens it,
// and an empty playlist is written empty.
#include <fstream>
#include <functional>

#include "export_helpers.h"

namespace {

// A three-song iPod whose playlist "Quiet Evenings" holds them all; title
// names the first song.
struct QuietIpod {
  TempFiles& files;
  std::string root = files.Path("ipod");
  std::string database = root + "/iPod_Control/iTunes/iTunesDB";

  explicit QuietIpod(TempFiles& temp) : files(temp) {
    fs::create_directories(root + "/iPod_Control/Music/F00");
    for (const char* song : {"A.mp3", "B.mp3", "C.mp3"})
      fs::copy_file(DataFile("untagged.mp3"), root + "/iPod_Control/Music/F00/" + song,
                    fs::copy_options::overwrite_existing);
    Write("First");
  }
  // Writes the library anew; sameIpod keeps its persistent ids and those of
  // its playlists, as iTunes does from sync to sync (libgpod makes new ones
  // for a new database).
  void Write(const std::string& title, bool sameIpod = false) {
    const std::string before = fs::exists(database) ? FileContents(database) : std::string();
    WriteLibrary(files, root,
                 "track\t" + title + "\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:A.mp3\n" +
                     "track\tSecond\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:B.mp3\n" +
                     "track\tThird\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:C.mp3\n" +
                     "playlist\tQuiet Evenings\t0\t1\t2\nplaylist\tLeere Liste\n");
    if (!sameIpod) return;
    std::string after = FileContents(database);
    after.replace(0x48, 8, before.substr(0x48, 8));
    for (size_t old = before.find("mhyp"), now = after.find("mhyp");
         old != std::string::npos && now != std::string::npos;
         old = before.find("mhyp", old + 4), now = after.find("mhyp", now + 4))
      after.replace(now + 28, 8, before.substr(old + 28, 8));
    std::ofstream(database, std::ios::binary) << after;
  }
  CommandRun Export(const std::string& out) const {
    return ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(out));
  }
};

}  // namespace

TEST(ExportPlaylists, OnlyTheExportsOwnUnchangedFileIsUpdatedInPlace) {
  const struct {
    const char* what;
    bool sameIpod;
    std::function<void(const std::string& playlist)> meanwhile;
    const char* said;  // nullptr: updated in place, nothing said
  } cases[] = {
      {"unchanged", true, [](const std::string&) {}, nullptr},
      {"a line the user added", true, [](const std::string& p) { std::ofstream(p, std::ios::app) << "Mine.mp3\n"; },
       "it was changed after an export wrote it"},
      {"another iPod's", false, [](const std::string&) {}, "an export of another playlist or iPod wrote it"},
      {"the user's own", true, [](const std::string& p) { std::ofstream(p) << "#EXTM3U\nMine.mp3\n"; },
       "the export did not write it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFiles files;
    QuietIpod ipod(files);
    const std::string out = files.Path("out"), playlist = out + "/Quiet Evenings.m3u8";
    ASSERT_EQ(ipod.Export(out).status, 0);
    ASSERT_EQ(Entries(playlist).size(), 3u);
    // An empty playlist is written, empty.
    EXPECT_TRUE(fs::exists(out + "/Leere Liste.m3u8"));
    EXPECT_TRUE(Entries(out + "/Leere Liste.m3u8").empty());
    c.meanwhile(playlist);
    const std::string before = FileContents(playlist);
    ipod.Write("Renamed", c.sameIpod);
    const CommandRun again = ipod.Export(out);
    EXPECT_EQ(again.status, 0) << again.out;
    if (!c.said) {
      EXPECT_EQ(Entries(playlist).front(), "Band/Album/Renamed.mp3");
      EXPECT_FALSE(fs::exists(out + "/Quiet Evenings (2).m3u8"));
      EXPECT_EQ(again.out.find("left as it is"), std::string::npos) << again.out;
      continue;
    }
    EXPECT_EQ(FileContents(playlist), before) << "every line is kept";
    EXPECT_EQ(Entries(out + "/Quiet Evenings (2).m3u8").front(), "Band/Album/Renamed.mp3");
    EXPECT_NE(again.out.find("Quiet Evenings.m3u8 was left as it is, since " + std::string(c.said) +
                             "; the playlist \"Quiet Evenings\" went to Quiet Evenings (2).m3u8."),
              std::string::npos)
        << again.out;
    // The next export finds its own file at the numbered name.
    const CommandRun third = ipod.Export(out);
    EXPECT_NE(third.out.find("0 songs copied, 3 already there."), std::string::npos) << third.out;
    EXPECT_FALSE(fs::exists(out + "/Quiet Evenings (3).m3u8"));
  }
}

// Exporting one song of a playlist into a folder that holds a full export:
// the playlist is written whole, its other songs found where the first
// export put them; where they cannot be found it is not written, and said.
TEST(ExportPlaylists, ExportingSomeSongsNeverShortensAPlaylist) {
  TempFiles files;
  QuietIpod ipod(files);
  const std::string out = files.Path("out"), playlist = out + "/Quiet Evenings.m3u8";
  ASSERT_EQ(ipod.Export(out).status, 0);
  const std::string whole = FileContents(playlist);
  fs::remove(out + "/Band/Album/Third.mp3");  // gone since, so one song cannot be found

  const library::IpodSongs songs(ipod.root);
  const std::string first = ipod.root + "/iPod_Control/Music/F00/A.mp3";
  exporting::Options options;
  options.folder = Q(out);
  const std::function<std::optional<library::IpodSong>(const std::string&)> describe =
      [&songs](const std::string& path) { return std::optional<library::IpodSong>(songs.Describe(path)); };
  for (bool canDescribe : {true, false}) {
    SCOPED_TRACE(canDescribe ? "the other songs described" : "nothing known of the others");
    const exporting::Plan plan =
        exporting::PlanExport({songs.Describe(first)}, songs.Playlists(), options, canDescribe ? describe : nullptr);
    exporting::Exporter exporter(plan);
    exporter.Run();
    const exporting::Summary summary = exporter.Result();
    EXPECT_EQ(FileContents(playlist), whole);
    ASSERT_EQ(summary.notWritten.size(), 1);
    EXPECT_EQ(summary.notWritten[0].first, "Quiet Evenings.m3u8");
    const QString why =
        canDescribe ? "1 of its 3 songs are not in the folder" : "2 of its 3 songs are not in the folder";
    EXPECT_EQ(summary.notWritten[0].second, why);
    EXPECT_NE(exporting::SummaryMessage(summary).indexOf("1 not written:\nQuiet Evenings.m3u8: " + why), -1)
        << exporting::SummaryMessage(summary).toStdString();
  }
  // With every song there, the whole playlist is found to be there already.
  fs::copy_file(ipod.root + "/iPod_Control/Music/F00/C.mp3", out + "/Band/Album/Third.mp3");
  const exporting::Plan plan = exporting::PlanExport({songs.Describe(first)}, songs.Playlists(), options, describe);
  ASSERT_FALSE(plan.playlists.isEmpty());
  EXPECT_TRUE(plan.playlists[0].notWritten.isEmpty()) << plan.playlists[0].notWritten.toStdString();
  EXPECT_EQ(plan.playlists[0].text.toUtf8().toStdString(), whole);
}
