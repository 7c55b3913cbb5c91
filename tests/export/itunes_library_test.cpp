// SPDX-License-Identifier: GPL-3.0-or-later
// "iTunes Library.xml" from songhaul-ipod export --itunes-xml, on an iPod
// whose library libgpod wrote, read back by Python's plistlib as the
// programs that import it read it.
#include "export_helpers.h"

namespace {

// plistlib's reading of the file: the header's keys, then a line per track
// and per playlist ("key=value" joined by "|"; a playlist's items by the
// names of their tracks).
std::vector<std::string> PlistView(const std::string& file) {
  CommandRun run = RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 - " + Quoted(file) + R"( <<'PY'
import calendar, plistlib, sys, urllib.parse, os
with open(sys.argv[1], "rb") as f:
    head = f.read(200)
    f.seek(0)
    lib = plistlib.load(f)
print("doctype=%s" % (b"-//Apple Computer//DTD PLIST 1.0//EN" in head))
print("|".join("%s=%s" % (k, lib[k]) for k in ("Major Version", "Minor Version", "Features")) +
      "|music=%s|lib=%d" % (lib["Music Folder"].startswith("file:///"), len(lib["Library Persistent ID"])))
names = {}
for key, t in lib["Tracks"].items():
    assert str(t["Track ID"]) == key
    path = urllib.parse.unquote(urllib.parse.urlparse(t["Location"]).path)
    names[t["Track ID"]] = t["Name"]
    fields = ["%s=%s" % (k, t[k]) for k in ("Name", "Artist", "Album", "Kind", "Total Time", "Track Number",
              "Track Count", "Year", "Play Count", "Skip Count", "Rating", "Date Added", "Play Date UTC",
              "Skip Date", "Compilation", "Podcast", "Has Video", "Movie", "TV Show", "Music Video", "Series", "Season",
              "Episode Order") if k in t]
    if "Play Date" in t:
        fields.append("local=%s" % (t["Play Date"] - 2082844800 == calendar.timegm(t["Play Date UTC"].timetuple())))
    fields.append("pid=%d" % len(t["Persistent ID"]))
    fields.append("file=%s" % os.path.isfile(path))
    print("|".join(fields))
for p in lib["Playlists"]:
    keys = list(p.keys())
    print("playlist %s|first=%s|master=%s|visible=%s|items=%s" % (p["Name"], keys[0], p.get("Master", False),
          p.get("Visible", True), ",".join(names[i["Track ID"]] for i in p.get("Playlist Items", []))))
PY
)");
  EXPECT_EQ(run.status, 0) << run.out;
  return Lines(run.out);
}

// The Track IDs and Persistent IDs of the file, in order.
std::string Ids(const std::string& file) {
  return RunCommand(
             "/usr/bin/python3 -c 'import plistlib,sys; l=plistlib.load(open(sys.argv[1],\"rb\")); "
             "print(sorted((t[\"Persistent ID\"], t[\"Track ID\"]) for t in l[\"Tracks\"].values()), "
             "[(p[\"Name\"], p[\"Playlist ID\"]) for p in l[\"Playlists\"]])' " +
             Quoted(file))
      .out;
}

}  // namespace

// Music with dates, skips and plays since the last sync, a TV episode and a
// podcast: every track once with its copy's location and the library's
// values, the master "Library" and each playlist in order with repeats, and
// the same ids when the export runs again.
TEST(ItunesLibrary, ListsEveryCopyWithWhatTheIpodKnows) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  fs::create_directories(music);
  fs::copy_file(DataFile("untagged.mp3"), music + "AAAA.mp3");
  fs::copy_file(DataFile("id3v2_3.mp3"), music + "BBBB.mp3");
  fs::copy_file(DataFile("aac_ffmpeg.m4a"), music + "CCCC.m4v");
  fs::copy_file(DataFile("id3v2_4.mp3"), music + "DDDD.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "EEEE.m4v");
  fs::copy_file(DataFile("untagged.mp3"), music + "FFFF.m4v");
  // 2024-03-01 12:00 and 2024-05-02 08:30 on the iPod's clock.
  WriteLibrary(files, root,
               "track\tFirst Light\tThe Band\tDawn & Dusk\t\tJazz\t\tMPEG audio file\t"
               ":iPod_Control:Music:F00:AAAA.mp3\t3\t12\t1\t1\t2004\t1000\t80\t7\t1709294400\t\n"
               "extra\t0\tadded\t1709294400\tskips\t2\tskipped\t1714638600\tcompilation\t1\tsamplerate\t44100\n"
               "track\tSecond\tThe Band\tDawn & Dusk\t\t\t\tMPEG audio file\t:iPod_Control:Music:F00:BBBB.mp3\n"
               "track\tPilot\t\t\t\t\t\tMPEG-4 video file\t:iPod_Control:Music:F00:CCCC.m4v"
               "\t\t\t\t\t\t\t\t\t\t64\n"
               "extra\t2\tshow\tCafé Stories\tseason\t1\tepisode\t1\tepisodeid\tS01E01\n"
               "track\tEpisode 12\tA Host\tThe Show\t\t\t\tMPEG audio file\t:iPod_Control:Music:F00:DDDD.mp3"
               "\t\t\t\t\t\t\t\t\t\t4\n"
               "track\tDawn: A Film\t\t\t\t\t\tMPEG-4 video file\t:iPod_Control:Music:F00:EEEE.m4v"
               "\t\t\t\t\t2009\t\t\t\t\t2\n"
               "track\tClip\tThe Band\t\t\t\t\tMPEG-4 video file\t:iPod_Control:Music:F00:FFFF.m4v"
               "\t\t\t\t\t\t\t\t\t\t32\n"
               "playlist\tQuiet Evenings\t1\t0\t1\n"
               "playlist\tEmpty\n");
  // Two plays of the first song since the last sync.
  files.Write(PlayCountsFile({{2, 1717243200}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}),
              "ipod/iPod_Control/iTunes/Play Counts");

  const std::string target = files.Path("Music");
  const std::string command = "--volume " + Quoted(root) + " --to " + Quoted(target) + " --itunes-xml";
  CommandRun first = RunCommand("TZ=UTC " + std::string(SONGHAUL_IPOD_TOOL) + " export " + command + " 2>&1");
  EXPECT_EQ(first.status, 0) << first.out;
  const std::string xml = target + "/iTunes Library.xml";
  // Songs by the template, the other kinds where their programs look.
  EXPECT_EQ(FilesUnder(target), (std::vector<std::string>{
                                    "Empty.m3u8",
                                    "Movies/Dawn_ A Film (2009)/Dawn_ A Film (2009).m4v",
                                    "Music Videos/The Band/The Band - Clip.m4v",
                                    "Podcasts/Fixtures/Café Ünïcode.mp3",
                                    "Quiet Evenings.m3u8",
                                    "TV Shows/Café Stories/Season 01/Café Stories - S01E01 - Morning Light.m4v",
                                    "The Band/Dawn & Dusk/03 First Light.mp3",
                                    "The Testers/Fixtures/05 Café Ünïcode.mp3",
                                    "iTunes Library.xml",
                                }));
  EXPECT_EQ(FileContents(target + "/Movies/Dawn_ A Film (2009)/Dawn_ A Film (2009).m4v"),
            FileContents(music + "EEEE.m4v"));
  EXPECT_EQ(FileContents(target + "/TV Shows/Café Stories/Season 01/Café Stories - S01E01 - Morning Light.m4v"),
            FileContents(music + "CCCC.m4v"));
  const std::vector<std::string> view = PlistView(xml);
  ASSERT_EQ(view.size(), 2u + 6 + 3) << first.out;
  EXPECT_EQ(view[0], "doctype=True");
  EXPECT_EQ(view[1], "Major Version=1|Minor Version=1|Features=5|music=True|lib=16");
  EXPECT_EQ(view[2],
            "Name=First Light|Artist=The Band|Album=Dawn & Dusk|Kind=MPEG audio file|Total Time=1000|"
            "Track Number=3|Track Count=12|Year=2004|Play Count=9|Skip Count=2|Rating=80|"
            "Date Added=2024-03-01 12:00:00|Play Date UTC=2024-06-01 12:00:00|Skip Date=2024-05-02 08:30:00|"
            "Compilation=True|local=True|pid=16|file=True");
  EXPECT_EQ(view[3], "Name=Second|Artist=The Band|Album=Dawn & Dusk|Kind=MPEG audio file|pid=16|file=True");
  EXPECT_EQ(view[4],
            "Name=Pilot|Kind=MPEG-4 video file|Has Video=True|TV Show=True|Series=Café Stories|Season=1|Episode "
            "Order=1|pid=16|"
            "file=True");
  EXPECT_EQ(view[5], "Name=Episode 12|Artist=A Host|Album=The Show|Kind=MPEG audio file|Podcast=True|pid=16|file=True");
  EXPECT_EQ(view[6], "Name=Dawn: A Film|Kind=MPEG-4 video file|Year=2009|Has Video=True|Movie=True|pid=16|file=True");
  EXPECT_EQ(view[7],
            "Name=Clip|Artist=The Band|Kind=MPEG-4 video file|Has Video=True|Music Video=True|pid=16|file=True");
  EXPECT_EQ(view[8],
            "playlist Library|first=Name|master=True|visible=False|items=First Light,Second,Pilot,Episode 12,"
            "Dawn: A Film,Clip");
  EXPECT_EQ(view[9], "playlist Quiet Evenings|first=Name|master=False|visible=True|items=Second,First Light,Second");
  EXPECT_EQ(view[10], "playlist Empty|first=Name|master=False|visible=True|items=");

  const std::string ids = Ids(xml);
  CommandRun second = RunCommand("TZ=UTC " + std::string(SONGHAUL_IPOD_TOOL) + " export " + command + " 2>&1");
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(Ids(xml), ids) << "a second export keeps every id";
}

// The iPod keeps its times on its own clock. The file's UTC dates come from
// the time zone the database's header gives (here 5 hours west of UTC), and
// where it gives none from this machine's zone (Japan's, 9 hours east, with
// no daylight saving to blur the test; named the POSIX way, which needs no
// time-zone database on the machine): the same clock times, 12:00 and
// 08:30, as different instants.
TEST(ItunesLibrary, DatesAreUtcByTheIpodsTimeZoneElseThisMachines) {
  const struct {
    const char* zone;  // the make_itunesdb line, or none
    const char* added;
    const char* played;
  } kCases[] = {
      {"zone\t-18000\n", "2024-03-01 17:00:00", "2024-05-02 13:30:00"},
      {"", "2024-03-01 03:00:00", "2024-05-01 23:30:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.zone);
    TempFiles files;
    const std::string root = files.Path("ipod");
    fs::create_directories(root + "/iPod_Control/Music/F00");
    fs::create_directories(root + "/iPod_Control/iTunes");
    fs::copy_file(DataFile("untagged.mp3"), root + "/iPod_Control/Music/F00/AAAA.mp3");
    // 2024-03-01 12:00 and 2024-05-02 08:30 on the iPod's clock.
    const std::string input = files.Write(std::string(c.zone) +
                                          "track\tFirst Light\tThe Band\tDawn\t\t\t\tMPEG audio file\t"
                                          ":iPod_Control:Music:F00:AAAA.mp3\t\t\t\t\t\t\t\t3\t1714638600\t\n"
                                          "extra\t0\tadded\t1709294400\n");
    ASSERT_EQ(RunCommand("TZ=UTC " + std::string(SONGHAUL_MAKE_ITUNESDB) + " " +
                         Quoted(root + "/iPod_Control/iTunes/iTunesDB") + " < " + Quoted(input))
                  .status,
              0);
    const std::string target = files.Path("Music");
    const CommandRun run = RunCommand("TZ=JST-9 " + std::string(SONGHAUL_IPOD_TOOL) + " export --volume " +
                                      Quoted(root) + " --to " + Quoted(target) + " --itunes-xml 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> view = PlistView(target + "/iTunes Library.xml");
    ASSERT_EQ(view.size(), 2u + 1 + 1) << run.out;
    EXPECT_NE(view[2].find(std::string("Date Added=") + c.added + "|Play Date UTC=" + c.played), std::string::npos)
        << view[2];
  }
}
