// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_tag.h"
#include "mp4_files.h"
#include "record_json.h"
#include "test_files.h"

namespace {

using namespace mp4files;

class Mp4Test : public ::testing::Test {
protected:
  int Read(const std::string& bytes, AudioTagX& tag) { return tag.Read(files_.Write(bytes)); }

private:
  testfiles::TempFiles files_;
};

// ---- Real files made by ffmpeg and retagged by mutagen ----

struct RealFile {
  const char* name;
  mutable AudioTagX expected;
};

AudioTagX Expected(const char* name, const char* title, const char* artist, const char* album, const char* year,
                   const char* genre, const char* comment, const char* track, const char* total) {
  AudioTagX tag;
  tag.FileType = "AAC";
  tag.Title = title;
  tag.Artist = artist;
  tag.Album = album;
  tag.Year = year;
  tag.Genre = genre;
  tag.Comments = comment;
  tag.Track = track;
  tag.TotTracks = total;
  // Both files hold the same 3 s of audio: mvhd 3024 of 1000, mdat 12287 bytes.
  tag.SampleRate = "44100";
  tag.LengthMs = "3024";
  tag.LengthSecs = "3";
  tag.Length = "0:03";
  tag.Bitrate = "33";  // 12287 × 8 ÷ 3.024 s = 32.5 kbit/s
  tag.Size = std::to_string(std::filesystem::file_size(DataFile(name)));
  tag.SizeMB = "0.01";
  return tag;
}

TEST_F(Mp4Test, ReadsRealFiles) {
  const RealFile files[] = {
      {"aac_ffmpeg.m4a", Expected("aac_ffmpeg.m4a", "Morning Light", "The Testers", "Fixtures", "2003", "Rock",
                                  "made by ffmpeg", "3", "12")},
      // UTF-8 letters, and a disc number, compilation flag, cover art and a
      // free atom after ilst to pass over.
      {"aac_mutagen.m4a", Expected("aac_mutagen.m4a", "Café Noir", "Björk Ålund", "Über Straße", "2004", "Jazz",
                                   "retagged by mutagen", "5", "9")},
  };
  for (const RealFile& file : files) {
    AudioTagX tag;
    int result = tag.Read(DataFile(file.name));
    if (std::string(file.name) == "aac_mutagen.m4a") file.expected.Cd = "1", file.expected.TotCds = "2";
    EXPECT_EQ(RecordToJson(file.name, tags::FromRecord(tag, result)),
              RecordToJson(file.name, tags::FromRecord(file.expected, 0)));
  }
}

// ---- What other readers forgive ----

// A meta atom written without its version and flags, and a file cut short
// inside its movie atom, with no media data after it: the items and the
// figures the movie gives are kept (the cut file still says it is damaged,
// so that no writer rewrites it).
TEST_F(Mp4Test, ForgivableDamageKeepsTheItems) {
  for (bool handler : {true, false}) {
    Song plain;
    plain.metaVersionAndFlags = false;
    plain.metaHandler = handler;
    plain.items = Item(kArtist, 1, "Plain Meta") + Item(kName, 1, "Song");
    AudioTagX tag;
    EXPECT_EQ(Read(plain.Bytes(), tag), AudioTagX::kDone) << handler;
    EXPECT_EQ(tag.Artist, "Plain Meta") << handler;
    EXPECT_EQ(tag.Title, "Song") << handler;
  }

  Song cut;
  cut.items = Item(kArtist, 1, "Still Here");
  cut.afterUdta = Atom("free", Zeros(200));
  cut.afterMoov = "";
  cut.mdat = "";
  const std::string whole = cut.Bytes();
  AudioTagX tag;
  EXPECT_EQ(Read(whole.substr(0, whole.size() - 100), tag), AudioTagX::kBadStructure);
  EXPECT_EQ(tag.Artist, "Still Here");
  EXPECT_EQ(tag.LengthMs, "240000");
  EXPECT_EQ(tag.SampleRate, "44100");
}

// ---- Length, bit rate and size ----

TEST_F(Mp4Test, LengthAndBitrateFromTheMovieHeader) {
  struct Case {
    int version;
    uint32_t timescale;
    uint64_t duration;
    uint32_t mdatSize;
    const char* lengthMs;
    const char* lengthSecs;
    const char* length;
    const char* bitrate;
  };
  const Case cases[] = {
      // four minutes: 4,000,000 × 8 ÷ 144,000 × 600 ÷ 1000 = 133.33
      {0, 600, 144000, 4000000, "240000", "240", "4:00", "133"},
      // five minutes at 44100: D × 1000 does not fit in 32 bits
      {0, 44100, 13230000, 4000000, "300000", "300", "5:00", "107"},
      {0, 1000, 3024, 12287, "3024", "3", "0:03", "33"},
      // a 64-bit duration: 5,000,000,000 ms
      {1, 1000, 5000000000, 4000000000u, "5000000000", "5000000", "83333:20", "6"},
      // no length, so no bit rate either
      {0, 0, 144000, 4000000, "", "", "", ""},
      {0, 600, 0, 4000000, "", "", "", ""},
      {1, 1, UINT64_MAX, 4000000, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.timescale) + " " + std::to_string(c.duration));
    Song song;
    song.headerVersion = c.version;
    song.timescale = c.timescale;
    song.duration = c.duration;
    // Only the header of the media data is there: its size alone counts.
    song.mdat = Be32(c.mdatSize) + "mdat";
    AudioTagX tag;
    tag.LengthMs = "999";  // Read keeps LengthMs from the song read before
    EXPECT_EQ(Read(song.Bytes(), tag), 0);
    EXPECT_EQ(tag.LengthMs, c.lengthMs);
    EXPECT_EQ(tag.LengthSecs, c.lengthSecs);
    EXPECT_EQ(tag.Length, c.length);
    EXPECT_EQ(tag.Bitrate, c.bitrate);
    EXPECT_EQ(tag.SampleRate, "44100");  // mdhd of the same version
  }
}

TEST_F(Mp4Test, SizeInBytesAndDecimalMegabytes) {
  Song song;
  song.mdat.clear();
  std::string head = song.Bytes();
  song.mdat = Atom("mdat", Zeros(3500000 - head.size() - 8));
  AudioTagX tag;
  ASSERT_EQ(Read(song.Bytes(), tag), 0);
  EXPECT_EQ(tag.Size, "3500000");
  EXPECT_EQ(tag.SizeMB, "3.5");
}

// ---- Items ----

TEST_F(Mp4Test, TextByDataClass) {
  struct Case {
    uint32_t dataClass;
    std::string payload;
    std::string title;
  };
  const Case cases[] = {
      {1, "Song", "Song"},
      {1, "Caf\xC3\xA9", "Café"},
      {1, std::string("Song\0", 5), "Song"},                // one terminator goes
      {1, "Caf\xE9", "Caf\xEF\xBF\xBD"},                    // not UTF-8: U+FFFD
      {2, std::string("\0S\0o\0n\0g", 8), "Song"},          // UTF-16 big-endian
      {2, std::string("\0C\0a\0f\0\xE9\0\0", 10), "Café"},  // with its terminator
      {0, "Caf\xE9", "Café"},                               // no character set: ISO-8859-1
      {21, "Caf\xE9", "Café"},
      {1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataClass);
    Song song;
    song.items = Item(kName, c.dataClass, c.payload) + Item(kArtist, 1, "Next");
    AudioTagX tag;
    EXPECT_EQ(Read(song.Bytes(), tag), 0);
    EXPECT_EQ(tag.Title, c.title);
    EXPECT_EQ(tag.Artist, "Next");
  }
}

TEST_F(Mp4Test, TrackNumberAndCount) {
  struct Case {
    uint16_t track, total;
    const char* trackText;
    const char* totalText;
  };
  const Case cases[] = {{5, 12, "5", "12"}, {5, 0, "5", ""}, {0, 12, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.track) + "/" + std::to_string(c.total));
    Song song;
    song.items = TrackItem(c.track, c.total) + Item(kName, 1, "After");
    AudioTagX tag;
    EXPECT_EQ(Read(song.Bytes(), tag), 0);
    EXPECT_EQ(tag.Track, c.trackText);
    EXPECT_EQ(tag.TotTracks, c.totalText);
    EXPECT_EQ(tag.Title, "After");
  }
}

// A damaged item costs only itself: the items after it are read.
TEST_F(Mp4Test, TrackItemOfATextClassCostsOnlyItself) {
  Song song;
  song.items = TrackItem(5, 12, 1) + Item(kName, 1, "After");
  AudioTagX tag;
  EXPECT_EQ(Read(song.Bytes(), tag), 2);
  EXPECT_EQ(tag.Track, "");
  EXPECT_EQ(tag.Title, "After");
  EXPECT_EQ(tag.LengthMs, "240000");
}

TEST_F(Mp4Test, GenreNumberEmptiesTheGenre) {
  Song song;
  song.items = Item(kGenre, 1, "Rock") + Item(kGenre, 0, Be16(18)) + Item(kName, 1, "After");
  AudioTagX tag;
  EXPECT_EQ(Read(song.Bytes(), tag), 0);
  EXPECT_EQ(tag.Genre, "");
  EXPECT_EQ(tag.Title, "After");
}

TEST_F(Mp4Test, PassesOverOtherItemsAndFreeAtoms) {
  Song song;
  song.items = Item("covr", 13, "\xFF\xD8\xFF\xE0" + Zeros(40)) + Item("cpil", 21, "\x01") + Item("gnre", 0, Be16(18)) +
               Item("disk", 0, Be16(0) + Be16(1) + Be16(2)) + Atom("free", Zeros(10)) + Item(kAlbum, 1, "Last");
  song.afterIlst = Atom("free", Zeros(100));
  song.afterMoov = Atom("free", Zeros(8)) + Atom("skip", "");
  AudioTagX tag;
  EXPECT_EQ(Read(song.Bytes(), tag), 0);
  EXPECT_EQ(tag.Album, "Last");
  // gnre holds the ID3v1 genre number plus one; disk the disc and its count.
  EXPECT_EQ(tag.Genre, "Rock");
  EXPECT_EQ(tag.Cd, "1");
  EXPECT_EQ(tag.TotCds, "2");
  EXPECT_EQ(tag.Title + tag.Artist + tag.Comments + tag.Year + tag.Track + tag.TotTracks + tag.Version, "");
  EXPECT_EQ(tag.Bitrate, "0");  // 72 bytes of media data in four minutes
}

// ---- Structure ----

// The atom tree is walked wherever its atoms lie: media data first (as
// ffmpeg writes), atoms the reader does not know, an edit list, a chapter
// track; only a file without media data has no audio to speak of.
TEST_F(Mp4Test, EveryLayoutIsWalked) {
  struct Case {
    const char* name;
    std::function<void(Song&)> change;
    int result;
    const char* bitrate;
  };
  const Case cases[] = {
      {"mdat before moov", [](Song& s) { s.mdatFirst = true; }, AudioTagX::kDone, "0"},
      {"iods after mvhd", [](Song& s) { s.afterMvhd = Atom("iods", Zeros(16)); }, AudioTagX::kDone, "0"},
      {"edit list in the track", [](Song& s) { s.afterTkhd = Atom("edts", Atom("elst", Zeros(8))); }, AudioTagX::kDone,
       "0"},
      {"a second track", [](Song& s) { s.afterTrak = Atom("trak", Atom("tkhd", Zeros(84))); }, AudioTagX::kDone, "0"},
      {"udta first in moov", [](Song& s) { s.afterMvhd = Atom("udta", Atom("free", "")); }, AudioTagX::kDone, "0"},
      {"no media data", [](Song& s) { s.mdat.clear(); }, AudioTagX::kBadStructure, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Song song;
    c.change(song);
    AudioTagX tag;
    EXPECT_EQ(Read(song.Bytes(), tag), c.result);
    EXPECT_EQ(tag.FileType, "AAC");
    EXPECT_EQ(tag.LengthMs, "240000");
    EXPECT_EQ(tag.SampleRate, "44100");
    EXPECT_EQ(tag.Title, "Song");
    EXPECT_EQ(tag.Bitrate, c.bitrate);
  }
}

// The first atom of the type gets the size field.
std::string SongWithItems(const std::string& items) {
  Song song;
  song.items = items;
  return song.Bytes();
}

// Damaged sizes end the read with 2: no endless walk, no read of gigabytes.
TEST_F(Mp4Test, SizesThatCannotBeFollowedGive2) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string song = Song().Bytes();
  const Case cases[] = {
      {"moov of size 1", WithSize(song, "moov", 1)},
      {"moov of size 7", WithSize(song, "moov", 7)},
      // the item walk goes on through the media data to the end of the file
      {"moov past the end of the file", WithSize(song, "moov", 0x7FFFFFFF)},
      {"moov past 4 GiB", WithSize(song, "moov", 0xFFFFFFFF)},
      {"item of size 0", SongWithItems(Be32(0) + "free" + Zeros(8))},
      {"item of size 7", SongWithItems(Be32(7) + "free" + Zeros(8))},
      {"item of 64-bit size 0", SongWithItems(Be32(1) + "free" + Be32(0) + Be32(0))},
      {"data atom smaller than its header", WithSize(SongWithItems(Item(kName, 1, "Song")), "data", 12)},
      {"data atom of 4 GiB", WithSize(SongWithItems(Item(kName, 1, "Song")), "data", 0xFFFFFFF0)},
      {"free of size 0 before mdat", WithSize(song, "free", 0)},
      {"free reaching past 4 GiB", WithSize(song, "free", 0xFFFFFFF8)},
      {"mdat of size 1", WithSize(song, "mdat", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioTagX tag;
    EXPECT_EQ(Read(c.bytes, tag), AudioTagX::kBadStructure);
  }
}

// Cut anywhere, the file gives 1 while Read cannot see the ftyp atom, 2 until
// the mdat header is whole, and 0 from there on.
TEST_F(Mp4Test, EveryTruncationGivesACode) {
  Song song;
  song.items = Item(kName, 1, "Song") + TrackItem(1, 2) + Item(kGenre, 0, Be16(1)) + Item("covr", 13, Zeros(20));
  std::string bytes = song.Bytes();
  size_t mdatEnd = bytes.rfind("mdat") + 4;
  for (size_t length = 0; length <= bytes.size(); ++length) {
    AudioTagX tag;
    int result = Read(bytes.substr(0, length), tag);
    int expected = length < 8 ? 1 : length < mdatEnd ? 2 : 0;
    ASSERT_EQ(result, expected) << "cut at " << length;
  }
}

}  // namespace

// As in a file of TagLib's test set: the first item's data atom has size 0,
// and the album, artist, title and year follow it. Only that item is lost;
// the read says the list was damaged.
TEST_F(Mp4Test, ABrokenDataAtomCostsOnlyItsItem) {
  Song song;
  song.items = Atom(
                   "\xA9"
                   "cmt",
                   Be32(0) + "data" + Zeros(8)) +
               Item(kAlbum, 1, "Album") + Item(kArtist, 1, "Artist") + Item(kName, 1, "Title") + Item(kDay, 1, "2005");
  AudioTagX tag;
  EXPECT_EQ(Read(song.Bytes(), tag), AudioTagX::kBadStructure);
  EXPECT_EQ(tag.Album, "Album");
  EXPECT_EQ(tag.Artist, "Artist");
  EXPECT_EQ(tag.Title, "Title");
  EXPECT_EQ(tag.Year, "2005");
  EXPECT_EQ(tag.Comments, "");
  EXPECT_FALSE(tag.Length.empty());
}
