// SPDX-License-Identifier: GPL-3.0-or-later
// A write changes the fields it names and nothing else: songs made by ffmpeg
// and tagged by mutagen with the frames real libraries carry (comments in
// several languages and with descriptions, iTunes' volume data, user texts,
// ratings, private data, objects, lyrics, pictures, chapters, links, and
// values the record cannot hold as they stand) are written one field at a
// time with songhaul-tag, and mutagen's reading of every frame is compared
// before and after.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio_tag.h"
#include "test_files.h"

using namespace testfiles;

namespace {

// An MP3 from ffmpeg, tagged by mutagen as ID3v2.major; with extended, an
// empty extended header is put in front of the frames by hand (mutagen
// cannot write one), as some taggers leave it.
std::string RichSong(TempFiles& files, int major, bool extended, const std::string& name) {
  const std::string path = files.Path(name);
  CommandRun made = RunCommand(
      "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=2 -ac 2 "
      "-c:a libmp3lame -b:a 64k -id3v2_version 0 -write_xing 0 " +
      Quoted(path) + " 2>&1");
  EXPECT_EQ(made.status, 0) << made.out;
  CommandRun tagged = RunCommand("/usr/bin/python3 - " + Quoted(path) + " " + std::to_string(major) +
                                 (extended ? " extended" : "") + R"py( 2>&1 <<'PY'
import sys
from mutagen.id3 import (ID3, APIC, CHAP, COMM, CTOC, CTOCFlags, GEOB, POPM, PRIV, TALB, TCON, TDRC, TIT2, TPE1,
                         TRCK, TXXX, UFID, USLT, WXXX)
path, major = sys.argv[1], int(sys.argv[2])
tags = ID3()
tags.add(TIT2(encoding=1, text=["Old Title"]))
tags.add(TPE1(encoding=1, text=["First Artist", "Second Artist"]))
tags.add(TALB(encoding=1, text=["An Album"]))
tags.add(TRCK(encoding=0, text=["03/12"]))
tags.add(TCON(encoding=0, text=["(17)(13)"] if major == 3 else ["Rock", "Pop"]))
tags.add(TDRC(encoding=0, text=["2004-05-12"]))
tags.add(COMM(encoding=1, lang="eng", desc="", text=["English comment"]))
tags.add(COMM(encoding=1, lang="deu", desc="", text=["Deutscher Kommentar"]))
tags.add(COMM(encoding=0, lang="eng", desc="iTunNORM", text=[" 00000A2B 00000B3C"]))
tags.add(TXXX(encoding=1, desc="MusicBrainz Album Id", text=["f00d"]))
tags.add(POPM(email="rockbox", rating=200, count=5))
tags.add(PRIV(owner="WM/MediaClassPrimaryID", data=b"\x01\x02\x03"))
tags.add(GEOB(encoding=0, mime="application/octet-stream", filename="a.bin", desc="blob", data=b"\x00\xff" * 8))
tags.add(UFID(owner="http://musicbrainz.org", data=b"1234"))
tags.add(USLT(encoding=1, lang="eng", desc="", text="la la la"))
tags.add(APIC(encoding=0, mime="image/png", type=3, desc="", data=b"\x89PNG\r\n\x1a\n" + b"p" * 300))
tags.add(CHAP(element_id="ch1", start_time=0, end_time=1000, sub_frames=[TIT2(encoding=0, text=["Part"])]))
tags.add(CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=["ch1"]))
tags.add(WXXX(encoding=0, desc="shop", url="http://example.com/"))
tags.save(path, v2_version=major, padding=lambda info: 400)
if len(sys.argv) > 3:
    data = bytearray(open(path, "rb").read())
    size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
    extension = b"\x00\x00\x00\x06\x01\x00" if major == 4 else b"\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00"
    # the extension takes the place of padding, so the tag keeps its size
    frames_end = 10 + size - 400
    data[10:10] = extension
    del data[frames_end + len(extension):frames_end + 2 * len(extension)]
    data[5] |= 0x40
    open(path, "wb").write(bytes(data))
PY
)py");
  EXPECT_EQ(tagged.status, 0) << tagged.out;
  return path;
}

// Every frame as mutagen reads it, by its key (identifier, description,
// language), with the tag's version and whether it has an extended header.
std::map<std::string, std::string> MutagenFrames(const std::string& path) {
  CommandRun run = RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 - " + Quoted(path) + R"( <<'PY'
import sys
from mutagen.id3 import ID3
tags = ID3(sys.argv[1])
print("version\t%d.%d" % tags.version[:2])
for key, frame in sorted(tags.items()):
    print("%s\t%r" % (key, frame))
PY
)");
  EXPECT_EQ(run.status, 0) << run.out;
  std::map<std::string, std::string> frames;
  for (const std::string& line : Lines(run.out)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) frames[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return frames;
}

// The bytes after the ID3v2 tag: the audio.
std::string AudioOf(const std::string& path) {
  const std::string bytes = FileContents(path);
  const auto size = static_cast<size_t>(AudioTagX::SyncsafeToSize(
      static_cast<uint32_t>(static_cast<uint8_t>(bytes[6])) << 24 |
      static_cast<uint32_t>(static_cast<uint8_t>(bytes[7])) << 16 |
      static_cast<uint32_t>(static_cast<uint8_t>(bytes[8])) << 8 | static_cast<uint8_t>(bytes[9])));
  return bytes.substr(10 + size);
}

}  // namespace

TEST(LosslessWrite, OneFieldChangesOnlyItsOwnFrame) {
  TempFiles files;
  struct Write {
    const char* options;
    const char* key;       // the frame that changes (mutagen's key)
    const char* contains;  // in mutagen's reading of it afterwards
  } writes[] = {
      {"--title 'New Title'", "TIT2", "New Title"},
      // the comment without a description, in its own language; the German
      // one and iTunes' stay
      {"--comment 'New comment'", "COMM::eng", "New comment"},
      // the count stays with the number
      {"--track 5", "TRCK", "5/12"},
      {"--genre Jazz", "TCON", "Jazz"},
  };
  for (int major : {3, 4}) {
    for (bool extended : {false, true}) {
      const std::string original = RichSong(files, major, extended, "rich" + std::to_string(major) + ".mp3");
      const std::map<std::string, std::string> before = MutagenFrames(original);
      ASSERT_GE(before.size(), 18u);
      for (const Write& write : writes) {
        SCOPED_TRACE(std::to_string(major) + (extended ? " with an extended header " : " ") + write.options);
        const std::string path = files.Write(FileContents(original), "written.mp3");
        CommandRun run =
            RunCommand(std::string(SONGHAUL_TAG_TOOL) + " set " + Quoted(path) + " " + write.options + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("\"result\": 0,"), std::string::npos) << run.out;

        std::map<std::string, std::string> after = MutagenFrames(path);
        EXPECT_NE(after[write.key].find(write.contains), std::string::npos) << after[write.key];
        after[write.key] = before.at(write.key);
        EXPECT_EQ(after, before);
        EXPECT_EQ(AudioOf(path), AudioOf(original));
        // An extended header is dropped; nothing else of the header changes.
        const std::string head = FileContents(path).substr(0, 6);
        EXPECT_EQ(head, FileContents(original).substr(0, 5) + (extended ? '\0' : FileContents(original)[5]));
      }
    }
  }
}

// Values the record holds in another form are not normalised when another
// field is written: read back through the record, they are as before.
TEST(LosslessWrite, ARecordFromAReadWritesOnlyWhatChanged) {
  TempFiles files;
  const std::string original = RichSong(files, 4, false, "rich.mp3");
  const std::map<std::string, std::string> before = MutagenFrames(original);
  AudioTagX tag;
  ASSERT_EQ(tag.Read(original), AudioTagX::kDone);
  EXPECT_EQ(tag.Year, "2004-05-12");
  tag.Album = "Another Album";
  ASSERT_EQ(tag.Write(original), AudioTagX::kDone);
  std::map<std::string, std::string> after = MutagenFrames(original);
  EXPECT_NE(after["TALB"].find("Another Album"), std::string::npos);
  after["TALB"] = before.at("TALB");
  EXPECT_EQ(after, before);
}

namespace {

// mutagen's key of the title item.
const std::string kNameKey = "'\xC2\xA9nam'";

// Every item as mutagen reads it, by key, and the decoded audio's MD5.
std::map<std::string, std::string> Mp4Reading(const std::string& path) {
  CommandRun run = RunCommand("PYTHONIOENCODING=utf-8 /usr/bin/python3 - " + Quoted(path) + R"py( <<'PY'
import sys
from mutagen.mp4 import MP4
song = MP4(sys.argv[1])
for key, value in sorted((song.tags or {}).items()):
    print("%r\t%r" % (key, value))
PY
)py");
  EXPECT_EQ(run.status, 0) << run.out;
  std::map<std::string, std::string> items;
  for (const std::string& line : Lines(run.out)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) items[line.substr(0, tab)] = line.substr(tab + 1);
  }
  CommandRun md5 = RunCommand("ffmpeg -nostdin -v error -i " + Quoted(path) + " -map 0:a -f md5 - 2>/dev/null");
  EXPECT_EQ(md5.status, 0) << md5.out;
  items["audio"] = md5.out;
  return items;
}

}  // namespace

// ffmpeg's MP4 layouts (moov after mdat by default, before it with
// +faststart; edts and sgpd/sbgp in the track), with and without its udta,
// and with a cover and a freeform item mutagen adds: a title written keeps
// every other item and the audio.
TEST(LosslessWrite, Mp4InEveryLayoutKeepsTheOtherItems) {
  TempFiles files;
  struct Layout {
    const char* name;
    const char* options;
    bool retag;  // mutagen adds items (and so a udta)
  } layouts[] = {
      {"mdat first", "", true},
      {"faststart", "-movflags +faststart", true},
      {"mdat first, no udta", "-fflags +bitexact -map_metadata -1", false},
      {"faststart, no udta", "-fflags +bitexact -map_metadata -1 -movflags +faststart", false},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::string original = files.Path(std::string("song") + std::to_string(&layout - layouts) + ".m4a");
    CommandRun made = RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=2 -c:a aac -b:a 64k -metadata "
        "album=Album -metadata artist=Artist " +
        std::string(layout.options) + " " + Quoted(original) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    if (layout.retag) {
      CommandRun tagged = RunCommand("/usr/bin/python3 - " + Quoted(original) + R"py( 2>&1 <<'PY'
import sys
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
song = MP4(sys.argv[1])
song["covr"] = [MP4Cover(b"\xff\xd8\xff\xe0" + b"j" * 500, imageformat=MP4Cover.FORMAT_JPEG)]
song["----:com.apple.iTunes:iTunNORM"] = [MP4FreeForm(b" 00000A2B 00000B3C")]
song["trkn"] = [(3, 12)]
song["\xa9day"] = ["2004-05-12"]
song.save()
PY
)py");
      ASSERT_EQ(tagged.status, 0) << tagged.out;
    }
    const std::map<std::string, std::string> before = Mp4Reading(original);
    for (const char* title : {"A title", "A much longer title that no longer fits where the old one stood"}) {
      CommandRun run =
          RunCommand(std::string(SONGHAUL_TAG_TOOL) + " set " + Quoted(original) + " --title '" + title + "' 2>&1");
      ASSERT_EQ(run.status, 0) << run.out;
      std::map<std::string, std::string> after = Mp4Reading(original);
      EXPECT_EQ(after[kNameKey], std::string("['") + title + "']");
      after.erase(kNameKey);
      std::map<std::string, std::string> expected = before;
      expected.erase(kNameKey);
      EXPECT_EQ(after, expected);
      AudioTagX back;
      EXPECT_EQ(back.Read(original), AudioTagX::kDone);
      EXPECT_EQ(back.Title, title);
      EXPECT_GT(back.LengthMs, "1900");
    }
  }
}

// The typed record reads "03/12" and "2004-05-12" as numbers, and a write of
// changes sets, clears or leaves each field: a cleared comment loses only the
// plain English comment, a set count keeps the track number beside it.
TEST(TypedRecord, ReadsNumbersAndWritesOnlyTheChanges) {
  TempFiles files;
  const std::string path = RichSong(files, 3, false, "typed.mp3");
  const tags::SongTags read = tags::Read(path);
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.tag.track, 3);
  EXPECT_EQ(read.tag.trackCount, 12);
  EXPECT_EQ(read.tag.year, 2004);
  EXPECT_EQ(read.tag.title, "Old Title");
  EXPECT_EQ(read.audio.format, "MP3");
  EXPECT_EQ(read.audio.sampleRate, 44100);
  EXPECT_NEAR(static_cast<double>(read.audio.lengthMs), 2000, 100);

  const std::map<std::string, std::string> before = MutagenFrames(path);
  tags::TagChanges changes;
  changes.comment = tags::Change<std::string>::Cleared();
  changes.trackCount = tags::Change<int>::Set(14);
  changes.composer = tags::Change<std::string>::Set("Somebody");
  const tags::Picture cover{"image/jpeg", "\xFF\xD8\xFF\xE0 a cover"};
  changes.cover = tags::Change<tags::Picture>::Set(cover);
  const tags::WriteOutcome outcome = tags::Write(path, changes);
  ASSERT_EQ(outcome.result, 0) << outcome.why;

  std::map<std::string, std::string> after = MutagenFrames(path);
  EXPECT_EQ(after.count("COMM::eng"), 0u);
  EXPECT_NE(after["TRCK"].find("3/14"), std::string::npos) << after["TRCK"];
  EXPECT_NE(after["TCOM"].find("Somebody"), std::string::npos) << after["TCOM"];
  after.erase("TCOM");
  // The front cover takes the place of the PNG one.
  const std::optional<tags::Picture> front = tags::ReadPicture(path);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->data, cover.data);
  after["APIC:"] = before.at("APIC:");
  after["TRCK"] = before.at("TRCK");
  after["COMM::eng"] = before.at("COMM::eng");
  EXPECT_EQ(after, before);

  // A number that cannot be written is named, and its frame stays.
  tags::TagChanges refused;
  refused.year = tags::Change<int>::Set(0);
  refused.track = tags::Change<int>::Set(-2);
  const tags::WriteOutcome partly = tags::Write(path, refused);
  EXPECT_EQ(partly.refused, "track -2, year 0");
  EXPECT_EQ(tags::Read(path).tag.year, 2004);
  EXPECT_EQ(tags::Read(path).tag.track, 3);
  EXPECT_TRUE(tags::Write(files.Path("missing.mp3"), changes).why.size() > 0);
}
