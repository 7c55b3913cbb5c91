// SPDX-License-Identifier: GPL-3.0-or-later
// What the iPod knows, carried into an export: the names a song's tags lack,
// its rating, play count and album cover written into the copy
// (--fill-tags), read back by mutagen, with the audio as it was and the iPod
// untouched.
#include <QImageReader>
#include <QSize>
#include <map>
#include <tuple>

#include "export_helpers.h"

namespace {

// Every file under folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& path : FilesUnder(folder)) files[path] = FileContents(folder + "/" + path);
  return files;
}

// mutagen's view of each file: its names, ratings and play counts as
// "key=value" fields joined by "|", one line a file.
std::vector<std::string> MutagenView(const std::vector<std::string>& paths) {
  std::string command = "PYTHONIOENCODING=utf-8 /usr/bin/python3 -";
  for (const std::string& path : paths) command += " " + Quoted(path);
  command += R"( <<'PY'
import sys
import mutagen
for path in sys.argv[1:]:
    tags = mutagen.File(path).tags
    fields = []
    if tags is None:
        pass
    elif hasattr(tags, "getall"):
        for key in ("TIT2", "TPE1", "TALB", "TPE2", "TCON", "TCOM", "TRCK", "TPOS", "TDRC", "COMM::eng"):
            if key in tags:
                fields.append("%s=%s" % (key, tags[key]))
        fields += sorted("POPM:%s=%d/%d" % (p.email, p.rating, getattr(p, "count", -1)) for p in tags.getall("POPM"))
        fields += sorted("TXXX:%s=%s" % (t.desc, t.text[0]) for t in tags.getall("TXXX"))
    else:
        for key in ("\xa9nam", "\xa9ART", "\xa9alb", "aART", "\xa9gen", "\xa9wrt", "\xa9day"):
            if key in tags:
                fields.append("%s=%s" % (key, tags[key][0]))
        for key in ("trkn", "disk"):
            if key in tags:
                fields.append("%s=%d/%d" % ((key,) + tuple(tags[key][0])))
        for key in sorted(k for k in tags.keys() if k.startswith("----")):
            fields.append("%s=%s" % (key, bytes(tags[key][0]).decode()))
    print("|".join(fields))
PY
)";
  CommandRun run = RunCommand(command);
  EXPECT_EQ(run.status, 0) << run.out;
  return Lines(run.out);
}

// The MD5 of each file's audio packets, copied as they are stored.
std::vector<std::string> AudioPackets(const std::vector<std::string>& paths) {
  std::vector<std::string> md5s;
  for (const std::string& path : paths)
    md5s.push_back(RunCommand("ffmpeg -nostdin -v error -i " + Quoted(path) + " -map 0:a -c:a copy -f md5 -").out);
  return md5s;
}

}  // namespace

// A libgpod iPod with ratings, plays and songs whose tags were stripped:
// each copy gets the names its tags lack, its stars and its plays (whole
// numbers, in both popularimeters with their counters), and keeps its own
// tags, another player's FMPS value and its audio; an MP4 layout the writer
// refuses is copied as it is and named; a song with nothing to add is copied
// byte for byte. A second export finds every song there, and a third brings
// the values it wrote up to date.
TEST(IpodKnowledge, FillTagsWritesWhatTheIpodKnowsIntoTheCopies) {
  TempFiles files;
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  fs::create_directories(music);
  fs::copy_file(DataFile("untagged.mp3"), music + "STRP.mp3");
  fs::copy_file(DataFile("id3v2_3.mp3"), music + "TAGD.mp3");
  fs::copy_file(DataFile("aac_ffmpeg.m4a"), music + "ITUN.m4a");
  fs::copy_file(DataFile("id3v2_4.mp3"), music + "NONE.mp3");
  // Another player rated this song: its FMPS value stays.
  ASSERT_EQ(RunCommand("/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, TXXX; t = ID3(sys.argv[1]); "
                       "t.add(TXXX(desc='FMPS_Rating', text='0.3')); t.save(v2_version=3)\" " +
                       Quoted(music + "TAGD.mp3"))
                .status,
            0);
  // ffmpeg's own MP4 layout (an edit list, the media data first, no udta).
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=2 -c:a aac -map_metadata -1 " +
                       Quoted(music + "FFMP.m4a"))
                .status,
            0);
  WriteLibrary(files, root,
               "track\tStripped Song\tThe Band\tThe Album\tVarious Artists\tJazz\tA Composer\t\t"
               ":iPod_Control:Music:F00:STRP.mp3\t3\t12\t1\t2\t2004\t\t80\t7\t\t\n"
               "track\tLibrary Title\tLibrary Artist\tLibrary Album\tThe Testers\t\t\t\t"
               ":iPod_Control:Music:F00:TAGD.mp3\t\t\t\t\t\t\t100\t\t\t\n"
               "track\tMorning Light\tThe Testers\tFixtures\tThe Testers\t\t\t\t"
               ":iPod_Control:Music:F00:ITUN.m4a\t\t\t\t\t\t\t40\t3\t\t\n"
               "track\tRefused\tThe Band\tThe Album\t\t\t\t\t:iPod_Control:Music:F00:FFMP.m4a\t\t\t\t\t\t\t60\t\t\t\n"
               "track\tOwn Tags\tThe Testers\t\t\t\t\t\t:iPod_Control:Music:F00:NONE.mp3\n");
  // Two plays of the stripped song since the last sync.
  files.Write(PlayCountsFile({{2, 1700000000}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}),
              "ipod/iPod_Control/iTunes/Play Counts");
  const std::map<std::string, std::string> ipodBefore = Snapshot(root);

  const std::string target = files.Path("Music");
  CommandRun first =
      ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --fill-tags --names '{ipodname}'");
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(first.out.find("FFMP.m4a: copied as it is"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("5 songs copied, 0 already there."), std::string::npos) << first.out;

  const std::vector<std::string> names = {"STRP.mp3", "TAGD.mp3", "ITUN.m4a", "FFMP.m4a", "NONE.mp3"};
  std::vector<std::string> sources, copies;
  for (const std::string& name : names) {
    sources.push_back(music + name);
    copies.push_back(target + "/" + name.substr(0, 4) + "." + name.substr(5));
  }
  const std::vector<std::string> view = MutagenView(copies);
  ASSERT_EQ(view.size(), names.size());
  EXPECT_EQ(view[0],
            "TIT2=Stripped Song|TPE1=The Band|TALB=The Album|TPE2=Various Artists|TCON=Jazz|TCOM=A Composer|"
            "TRCK=3/12|TPOS=1/2|TDRC=2004|POPM:Windows Media Player 9 Series=196/9|"
            "POPM:quodlibet@lists.sacredchao.net=204/9|TXXX:FMPS_Playcount=9|TXXX:FMPS_Rating=0.8");
  // Its own tags win, and stay as they were; the library adds the rest.
  EXPECT_EQ(view[1],
            "TIT2=Café Ünïcode|TPE1=The Testers|TALB=Fixtures|TPE2=The Testers|TCON=Rock|TRCK=5/12|TDRC=2005|"
            "COMM::eng=A fine comment|POPM:Windows Media Player 9 Series=255/-1|"
            "POPM:quodlibet@lists.sacredchao.net=255/-1|TXXX:FMPS_Rating=0.3");
  EXPECT_EQ(view[2],
            "©nam=Morning Light|©ART=The Testers|©alb=Fixtures|aART=The Testers|©gen=Rock|©day=2003|trkn=3/12|"
            "----:com.apple.iTunes:FMPS_Playcount=3|----:com.apple.iTunes:FMPS_Rating=0.4");
  // ffmpeg's layout is written too.
  for (const char* item : {"©nam=Refused", "©ART=The Band", "©alb=The Album"})
    EXPECT_NE(view[3].find(item), std::string::npos) << view[3];
  EXPECT_EQ(FileContents(copies[4]), FileContents(sources[4])) << "nothing to add: copied byte for byte";
  EXPECT_EQ(AudioPackets(copies), AudioPackets(sources));
  for (size_t i = 0; i < names.size(); ++i) {
    struct stat source {
    }, copy{};
    ASSERT_EQ(stat(sources[i].c_str(), &source), 0);
    ASSERT_EQ(stat(copies[i].c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec) << names[i] << " keeps the song's time";
  }

  CommandRun second =
      ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --fill-tags --names '{ipodname}'");
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("0 songs copied, 5 already there."), std::string::npos) << second.out;
  EXPECT_EQ(FilesUnder(target).size(), names.size());
  EXPECT_EQ(Snapshot(root), ipodBefore) << "the iPod is only read";

  // The stripped song got five stars on the iPod since: its copy, and no
  // other, is brought up to date, its audio and time as they were.
  WriteLibrary(files, root,
               "track\tStripped Song\tThe Band\tThe Album\tVarious Artists\tJazz\tA Composer\t\t"
               ":iPod_Control:Music:F00:STRP.mp3\t3\t12\t1\t2\t2004\t\t100\t7\t\t\n"
               "track\tLibrary Title\tLibrary Artist\tLibrary Album\tThe Testers\t\t\t\t"
               ":iPod_Control:Music:F00:TAGD.mp3\t\t\t\t\t\t\t100\t\t\t\n"
               "track\tMorning Light\tThe Testers\tFixtures\tThe Testers\t\t\t\t"
               ":iPod_Control:Music:F00:ITUN.m4a\t\t\t\t\t\t\t40\t3\t\t\n"
               "track\tRefused\tThe Band\tThe Album\t\t\t\t\t:iPod_Control:Music:F00:FFMP.m4a\t\t\t\t\t\t\t60\t\t\t\n"
               "track\tOwn Tags\tThe Testers\t\t\t\t\t\t:iPod_Control:Music:F00:NONE.mp3\n");
  const std::vector<std::string> before = MutagenView(copies);
  CommandRun third =
      ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --fill-tags --names '{ipodname}'");
  EXPECT_EQ(third.status, 0) << third.out;
  EXPECT_NE(third.out.find("0 songs copied, 5 already there; 1 copy's tags brought up to date."), std::string::npos)
      << third.out;
  EXPECT_EQ(third.out.find("could not be written"), std::string::npos) << "said at the first export only";
  const std::vector<std::string> after = MutagenView(copies);
  EXPECT_EQ(after[0],
            "TIT2=Stripped Song|TPE1=The Band|TALB=The Album|TPE2=Various Artists|TCON=Jazz|TCOM=A Composer|"
            "TRCK=3/12|TPOS=1/2|TDRC=2004|POPM:Windows Media Player 9 Series=255/9|"
            "POPM:quodlibet@lists.sacredchao.net=255/9|TXXX:FMPS_Playcount=9|TXXX:FMPS_Rating=1.0");
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(after[i], before[i]) << names[i];
  EXPECT_EQ(AudioPackets(copies), AudioPackets(sources));
  struct stat source {
  }, copy{};
  ASSERT_EQ(stat(sources[0].c_str(), &source), 0);
  ASSERT_EQ(stat(copies[0].c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
  EXPECT_EQ(FilesUnder(target).size(), names.size()) << "no temporary is left";
  CommandRun fourth =
      ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --fill-tags --names '{ipodname}'");
  EXPECT_NE(fourth.out.find("0 songs copied, 5 already there."), std::string::npos) << fourth.out;
}

// The window's message names the copies that could not be tagged.
TEST(IpodKnowledge, TheSummaryNamesTheCopiesThatCouldNotBeTagged) {
  exporting::Summary summary;
  summary.copied = 3;
  summary.untagged = {{"FFMP.m4a", "its MP4 atoms are not laid out as the writer expects"}};
  EXPECT_EQ(exporting::SummaryMessage(summary).toStdString(),
            "3 songs copied, 0 already there.\n\n1 could not be tagged and was copied as it is on the iPod:\n"
            "FFMP.m4a: its MP4 atoms are not laid out as the writer expects");
}

namespace {

// The PSNR of image against reference scaled to its size, in dB, as ffmpeg
// measures it; 0 when it cannot.
double Psnr(const std::string& image, const std::string& reference) {
  const CommandRun run = RunCommand("ffmpeg -nostdin -i " + Quoted(image) + " -i " + Quoted(reference) +
                                    " -filter_complex '[1:v][0:v]scale2ref[ref][img];[img][ref]psnr' -f null - 2>&1");
  const size_t at = run.out.find("average:");
  return at == std::string::npos ? 0 : std::atof(run.out.c_str() + at + 8);
}

}  // namespace

// On iPods whose artwork databases libgpod wrote in the thumbnail formats of
// three models, an album whose songs carry no picture gets the iPod's cover
// as cover.jpg, close to the picture it was made from (the first song with
// art lends it, and a damaged picture in a song's tag is no picture); a
// song's own picture still wins; an album without art gets none. The iPod
// is only read.
TEST(IpodKnowledge, AlbumsGetTheCoversTheIpodKeeps) {
  TempFiles files;
  const std::string art = files.Path("art.png");
  const std::string own = files.Path("own.jpg");
  ASSERT_EQ(
      RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i 'color=c=0xE02010:s=150x150[a];"
                 "color=c=0x20C040:s=150x150[b];color=c=0x3040E0:s=150x150[c];color=c=0xE0D020:s=150x150[d];"
                 "[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack' -frames:v 1 " +
                 Quoted(art) + " && ffmpeg -nostdin -loglevel error -f lavfi -i color=c=white:s=32x32 -frames:v 1 " +
                 Quoted(own))
          .status,
      0);
  for (const char* model : {"xA002", "xB029", "xA978"}) {  // video, classic, nano 3G
    SCOPED_TRACE(model);
    const std::string root = files.Path(std::string("ipod-") + model);
    const std::string music = root + "/iPod_Control/Music/F00/";
    fs::create_directories(music);
    for (const char* name : {"ART1.mp3", "ART2.mp3", "PLAN.mp3", "OWN1.mp3"})
      fs::copy_file(DataFile("untagged.mp3"), music + name);
    const std::string damaged = files.Write("\x89PNG\r\n\x1A\n damaged", "damaged.png");
    for (const auto& [song, picture] : {std::pair{"OWN1.mp3", own}, std::pair{"ART1.mp3", damaged}})
      ASSERT_EQ(RunCommand("/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, APIC; t = ID3(); "
                           "t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=open(sys.argv[2], 'rb')"
                           ".read())); t.save(sys.argv[1])\" " +
                           Quoted(music + song) + " " + Quoted(picture))
                    .status,
                0);
    ASSERT_TRUE(MakeIpodWithModel(root, model,
                                  "track\tOne\tBand\tWith Art\t\t\t\t\t:iPod_Control:Music:F00:ART1.mp3\n"
                                  "track\tTwo\tBand\tWith Art\t\t\t\t\t:iPod_Control:Music:F00:ART2.mp3\n"
                                  "track\tThree\tBand\tPlain\t\t\t\t\t:iPod_Control:Music:F00:PLAN.mp3\n"
                                  "track\tFour\tBand\tOwn Art\t\t\t\t\t:iPod_Control:Music:F00:OWN1.mp3\n"
                                  "artwork\t1\t" +
                                      art + "\nartwork\t3\t" + art + "\n"));
    const std::map<std::string, std::string> ipodBefore = Snapshot(root);

    const std::string target = files.Path(std::string("Music-") + model);
    CommandRun run =
        ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --names '{album}/{title}'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("2 album covers"), std::string::npos) << run.out;
    EXPECT_EQ(FilesUnder(target),
              (std::vector<std::string>{"Own Art/Four.mp3", "Own Art/cover.jpg", "Plain/Three.mp3", "With Art/One.mp3",
                                        "With Art/Two.mp3", "With Art/cover.jpg"}));
    EXPECT_GT(Psnr(target + "/With Art/cover.jpg", art), 30.0);
    EXPECT_EQ(FileContents(target + "/Own Art/cover.jpg"), FileContents(own));
    EXPECT_EQ(Snapshot(root), ipodBefore);
  }
}

// With --fill-tags on a libgpod iPod, a copy whose song carries no picture
// gets a front cover: the one the iPod keeps for it, else the picture
// another song of its album carries, as a JPEG of at most 600 x 600 (MP4
// too, as covr); a song's own picture stays as it is, and an album without
// any picture gives none. Read back with mutagen.
TEST(IpodKnowledge, FillTagsPutsTheAlbumsCoverIntoCopiesWithout) {
  TempFiles files;
  const std::string art = files.Path("art.png");
  const std::string big = files.Path("big.png");
  const std::string own = files.Path("own.jpg");
  ASSERT_EQ(
      RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i 'color=c=0xE02010:s=100x200[a];"
                 "color=c=0x3040E0:s=100x200[b];[a][b]hstack' -frames:v 1 " +
                 Quoted(art) + " && ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=s=1200x900 -frames:v 1 " +
                 Quoted(big) + " && ffmpeg -nostdin -loglevel error -f lavfi -i color=c=white:s=32x32 -frames:v 1 " +
                 Quoted(own))
          .status,
      0);
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  fs::create_directories(music);
  for (const char* name : {"ART1.mp3", "OWN1.mp3", "BIG1.mp3", "BIG2.mp3", "PLAN.mp3"})
    fs::copy_file(DataFile("untagged.mp3"), music + name);
  // An MP4 without tags, named by the library into the album's folder.
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=1 -c:a aac -map_metadata -1 " +
                       Quoted(music + "BIG3.m4a"))
                .status,
            0);
  for (const auto& [song, picture, mime] :
       {std::tuple{"OWN1.mp3", own, "image/jpeg"}, std::tuple{"BIG1.mp3", big, "image/png"}})
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, APIC; t = ID3(); "
                         "t.add(APIC(encoding=3, mime=sys.argv[3], type=3, desc='', data=open(sys.argv[2], 'rb')"
                         ".read())); t.save(sys.argv[1])\" " +
                         Quoted(music + song) + " " + Quoted(picture) + " " + mime)
                  .status,
              0);
  ASSERT_TRUE(MakeIpodWithModel(root, "xB029",
                                "track\tOne\tBand\tKept\t\t\t\t\t:iPod_Control:Music:F00:ART1.mp3\n"
                                "track\tOwn\tBand\tKept\t\t\t\t\t:iPod_Control:Music:F00:OWN1.mp3\n"
                                "track\tPictured\tBand\tBig\t\t\t\t\t:iPod_Control:Music:F00:BIG1.mp3\n"
                                "track\tBare\tBand\tBig\t\t\t\t\t:iPod_Control:Music:F00:BIG2.mp3\n"
                                "track\tPlain\tBand\tPlain\t\t\t\t\t:iPod_Control:Music:F00:PLAN.mp3\n"
                                "track\tTrack\tBand\tBig\t\t\t\t\t:iPod_Control:Music:F00:BIG3.m4a\n"
                                "artwork\t0\t" +
                                    art + "\n"));
  const std::string target = files.Path("Music");
  CommandRun run =
      ExportCommand("--volume " + Quoted(root) + " --to " + Quoted(target) + " --fill-tags --names '{album}/{title}'");
  ASSERT_EQ(run.status, 0) << run.out;

  // Each copy's front covers as "mime:count", the first saved beside it.
  const std::vector<std::string> copies = {"Kept/One.mp3", "Kept/Own.mp3",    "Big/Pictured.mp3",
                                           "Big/Bare.mp3", "Plain/Plain.mp3", "Big/Track.m4a"};
  std::string command = "/usr/bin/python3 -";
  for (const std::string& copy : copies) command += " " + Quoted(target + "/" + copy);
  command += R"( <<'PY'
import sys
import mutagen
for path in sys.argv[1:]:
    tags = mutagen.File(path).tags
    if hasattr(tags, "getall"):
        covers = [(p.mime, p.data) for p in tags.getall("APIC") if p.type == 3]
    else:
        kinds = {13: "image/jpeg", 14: "image/png"}
        covers = [(kinds.get(c.imageformat, "?"), bytes(c)) for c in tags.get("covr", [])]
    if covers:
        open(path + ".cover", "wb").write(covers[0][1])
    print("%s:%d" % (covers[0][0] if covers else "", len(covers)))
PY
)";
  const CommandRun mutagen = RunCommand(command);
  ASSERT_EQ(mutagen.status, 0) << mutagen.out;
  EXPECT_EQ(Lines(mutagen.out), (std::vector<std::string>{"image/jpeg:1", "image/jpeg:1", "image/png:1", "image/jpeg:1",
                                                          ":0", "image/jpeg:1"}));
  auto jpegSize = [&target](const std::string& copy) {
    QImageReader reader(QString::fromStdString(target + "/" + copy + ".cover"));
    return reader.format() == "jpeg" ? reader.size() : QSize();
  };
  EXPECT_GT(Psnr(target + "/Kept/One.mp3.cover", art), 30.0) << "the iPod's own cover";
  EXPECT_LE(jpegSize("Kept/One.mp3").width(), 600);
  EXPECT_EQ(FileContents(target + "/Kept/Own.mp3.cover"), FileContents(own));
  EXPECT_EQ(FileContents(target + "/Big/Pictured.mp3.cover"), FileContents(big));
  // The album's picture, scaled down to fit 600 x 600.
  EXPECT_EQ(jpegSize("Big/Bare.mp3"), QSize(600, 450));
  EXPECT_EQ(jpegSize("Big/Track.m4a"), QSize(600, 450));
  EXPECT_GT(Psnr(target + "/Big/Bare.mp3.cover", big), 25.0);
}
