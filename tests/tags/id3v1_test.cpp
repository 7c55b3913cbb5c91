// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "audio_tag.h"
#include "test_files.h"

using namespace testfiles;
using std::string_literals::operator""s;

namespace {

// 501 frames at 128 kbit/s: enough for the walk to finish before the tag.
const std::string kAudio = MpegFrames(501);

}  // namespace

TEST(Id3v1, FieldsWithoutTheirZeroPadding) {
  TempFiles files;
  std::string path = files.Write(kAudio + Id3v1Tag("Hello", "Band  ", "Caf\xE9", "1999", "a comment", 17));
  AudioTagX tag;
  ASSERT_EQ(tag.Read(path), AudioTagX::kDone);
  EXPECT_EQ(tag.Version, "id3v1");
  EXPECT_EQ(tag.FileType, "MP3");
  EXPECT_EQ(tag.Title, "Hello");        // not Hello followed by 25 U+0000
  EXPECT_EQ(tag.Artist, "Band  ");      // spaces stay
  EXPECT_EQ(tag.Album, "Caf\xC3\xA9");  // ISO-8859-1
  EXPECT_EQ(tag.Year, "1999");
  EXPECT_EQ(tag.Comments, "a comment");
  EXPECT_EQ(tag.Track, "");
  EXPECT_EQ(tag.Genre, "Rock");
  EXPECT_EQ(tag.TotTracks, "");
  EXPECT_EQ(tag.Bitrate, "128");
}

TEST(Id3v1, TrackNumberMakesVersionOnePointOne) {
  TempFiles files;
  struct Case {
    std::string comment;
    const char* version;
    const char* track;
    std::string comments;
  } cases[] = {
      {"twenty-eight bytes of text.."s + "\0\x0C"s, "id3v1.1", "12", "twenty-eight bytes of text.."},
      {"short"s + Zeros(25), "id3v1", "", "short"},
      {"thirty bytes of comment text.!", "id3v1", "", "thirty bytes of comment text.!"},
      // the text ends at its first zero byte; the rest is no track
      {"x"s + Zeros(27) + "\x01\x05"s, "id3v1", "", "x"},
  };
  for (const Case& c : cases) {
    AudioTagX tag;
    ASSERT_EQ(tag.Read(files.Write(kAudio + Id3v1Tag("t", "a", "b", "2000", c.comment, 255))), 0);
    EXPECT_EQ(tag.Version, c.version);
    EXPECT_EQ(tag.Track, c.track);
    EXPECT_EQ(tag.Comments, c.comments);
    EXPECT_EQ(tag.Genre, "");
  }
}

TEST(Id3v1, LowerCaseTagAndDuration) {
  TempFiles files;
  std::string bytes = kAudio;
  bytes.resize(4000000, '\0');
  std::string tagBytes = Id3v1Tag("Song", "", "", "", "", 0);
  tagBytes.replace(0, 3, "tag");
  AudioTagX tag;
  ASSERT_EQ(tag.Read(files.Write(bytes + tagBytes)), 0);  // 4,000,128 bytes
  EXPECT_EQ(tag.Title, "Song");
  EXPECT_EQ(tag.Genre, "Blues");
  EXPECT_EQ(tag.Size, "4000128");
  EXPECT_EQ(tag.LengthMs, "250000");
  EXPECT_EQ(tag.LengthSecs, "250");
  EXPECT_EQ(tag.Length, "4:10");
}

TEST(Id3v1, ShortSongEndingInItsTagReadsCompletely) {
  TempFiles files;
  std::string tagBytes = Id3v1Tag("Short", "Artist", "", "", "", 13);
  AudioTagX tag;
  // Fewer than 501 frames: the walk ends at the tag, as at the file's end.
  const std::string song = MpegFrames(100) + tagBytes;
  EXPECT_EQ(tag.Read(files.Write(song)), AudioTagX::kDone);
  EXPECT_EQ(tag.Title, "Short");
  EXPECT_EQ(tag.Genre, "Pop");
  EXPECT_EQ(tag.Version, "id3v1");
  EXPECT_EQ(tag.FileType, "MP3");
  EXPECT_EQ(tag.Bitrate, "128");
  EXPECT_EQ(tag.Size, std::to_string(song.size()));

  AudioTagX untagged;
  EXPECT_EQ(untagged.Read(files.Write(MpegFrames(100))), 0);
  EXPECT_EQ(untagged.Version, "untagged mp3");
}

// Shaped like files of TagLib's and mutagen's test sets: an ID3v2.3 tag
// that holds the title and a year frame with only a byte-order mark, and an
// ID3v1 tag at the end whose fields end in a zero byte and junk. The fields
// the ID3v2 tag lacks come from the ID3v1 tag.
TEST(Id3v1, FillsWhatTheId3v2TagLacks) {
  TempFiles files;
  const std::string id3v2 =
      Id3v2Tag(3, Id3v2Frame(3, "TIT2", "\0From ID3v2"s) + Id3v2Frame(3, "TYER", "\x01\xFE\xFF"s), 50);
  const std::string album = "Skupinove foto\0\x1c\x06\x51junk"s;
  const std::string v1 = Id3v1Tag("From ID3v1", "Artist\0\x07junk"s, album, "1999", "comment", 17);
  AudioTagX tag;
  ASSERT_EQ(tag.Read(files.Write(id3v2 + kAudio + v1)), AudioTagX::kDone);
  EXPECT_EQ(tag.Version, "2.3.0");
  EXPECT_EQ(tag.Title, "From ID3v2");
  EXPECT_EQ(tag.Artist, "Artist");
  EXPECT_EQ(tag.Album, "Skupinove foto");
  EXPECT_EQ(tag.Year, "1999");
  EXPECT_EQ(tag.Comments, "comment");
  EXPECT_EQ(tag.Genre, "Rock");

  // A year that is no year is none.
  AudioTagX noYear;
  ASSERT_EQ(noYear.Read(files.Write(kAudio + Id3v1Tag("t", "a", "b", "\xFE\xFF\0\0"s, "c", 255), "only.mp3")),
            AudioTagX::kDone);
  EXPECT_EQ(noYear.Version, "id3v1");
  EXPECT_EQ(noYear.Year, "");
}
