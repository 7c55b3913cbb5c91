// SPDX-License-Identifier: GPL-3.0-or-later
// Songs as real encoders and taggers make them, made afresh by ffmpeg and
// mutagen: every MP4 layout and codec an iPod holds reads completely, with the
// fields the tools were given, the length ffprobe gives within a second and
// the bit rate within 2 % of the stream's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio_tag.h"
#include "test_files.h"

using namespace testfiles;

namespace {

struct Made {
  const char* name;
  std::string command;  // makes the file at $OUT from a 10 s tone
  const char* fileType;
  const char* title;
  const char* artist;
  const char* track;
  const char* cd;
  const char* genre;
};

const std::string kTone = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=10 -ac 2 ";
const std::string kTags = "-metadata title=Song -metadata artist=Band -metadata track=3/9 ";

// ffprobe's duration in seconds and the audio stream's bit rate in bit/s.
std::pair<double, double> Probe(const std::string& path) {
  CommandRun run = RunCommand(
      "ffprobe -v error -select_streams a:0 -show_entries format=duration:stream=bit_rate "
      "-of default=nw=1:nk=1 " +
      Quoted(path));
  std::vector<std::string> lines = Lines(run.out);
  if (run.status != 0 || lines.size() < 2) return {-1, -1};
  return {std::stod(lines[1]), std::stod(lines[0])};
}

// Runs a command that makes a song, with $OUT standing for its path.
CommandRun RunMaking(std::string command, const std::string& path) {
  for (size_t at; (at = command.find("$OUT")) != std::string::npos;) command.replace(at, 4, Quoted(path));
  return RunCommand(command + " 2>&1");
}

}  // namespace

TEST(Encoders, Mp4OfEveryLayoutAndCodecReadsCompletely) {
  TempFiles files;
  const std::string mutagen =
      "/usr/bin/python3 -c \"import sys; from mutagen.mp4 import MP4; f = MP4(sys.argv[1]); "
      "f['\\xa9nam'] = 'Song'; f['\\xa9ART'] = 'Band'; f['trkn'] = [(3, 9)]; f['disk'] = [(2, 3)]; "
      "f['\\xa9gen'] = 'Rock'; f.save()\" $OUT";
  const Made made[] = {
      {"ffmpeg.m4a", kTone + "-c:a aac -b:a 96k " + kTags + "$OUT", "AAC", "Song", "Band", "3", "", ""},
      {"faststart.m4a", kTone + "-c:a aac -b:a 128k -movflags faststart " + kTags + "$OUT", "AAC", "Song", "Band", "3",
       "", ""},
      {"audiobook.m4b", kTone + "-c:a aac -b:a 64k -brand M4B -f mp4 " + kTags + "$OUT", "AAC", "Song", "Band", "3", "",
       ""},
      {"lossless.m4a", kTone + "-c:a alac " + kTags + "$OUT", "ALAC", "Song", "Band", "3", "", ""},
      {"mutagen.m4a", kTone + "-c:a aac -b:a 96k -map_metadata -1 $OUT && " + mutagen, "AAC", "Song", "Band", "3", "2",
       "Rock"},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    const std::string path = files.Path(m.name);
    CommandRun run = RunMaking(m.command, path);
    ASSERT_EQ(run.status, 0) << "ffmpeg and python3-mutagen are needed: " << run.out;
    AudioTagX tag;
    EXPECT_EQ(tag.Read(path), AudioTagX::kDone);
    EXPECT_EQ(tag.FileType, m.fileType);
    EXPECT_EQ(tag.Title, m.title);
    EXPECT_EQ(tag.Artist, m.artist);
    EXPECT_EQ(tag.Track, m.track);
    EXPECT_EQ(tag.TotTracks, "9");
    EXPECT_EQ(tag.Cd, m.cd);
    EXPECT_EQ(tag.Genre, m.genre);
    EXPECT_EQ(tag.SampleRate, "44100");
    const auto [seconds, bitrate] = Probe(path);
    ASSERT_GT(seconds, 0);
    EXPECT_NEAR(std::stod(tag.LengthMs) / 1000, seconds, 1.0);
    EXPECT_NEAR(std::stod(tag.Bitrate) * 1000, bitrate, bitrate * 0.02);
  }
}

// MP3 as LAME makes it through ffmpeg: variable bit rate with a Xing header,
// constant with an Info header or none, MPEG-2 and 2.5 at the low sample rates
// of podcasts. 20 s of tone and noise, so that a variable rate varies.
TEST(Encoders, Mp3OfEveryKindHasItsExactLengthAndRate) {
  TempFiles files;
  const std::string source = files.Path("source.wav");
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=300:duration=20 -f lavfi -i "
                       "anoisesrc=d=20:a=0.3 -filter_complex amix=inputs=2 -ac 2 -ar 44100 " +
                       Quoted(source) + " 2>&1")
                .status,
            0);
  const struct {
    const char* name;
    const char* options;
    const char* sampleRate;
  } made[] = {
      {"vbr.mp3", "-q:a 4", "44100"},
      {"cbr.mp3", "-b:a 128k", "44100"},
      {"no-header.mp3", "-b:a 96k -write_xing 0", "44100"},
      {"mpeg2.mp3", "-q:a 6 -ar 22050", "22050"},
      {"mpeg25.mp3", "-q:a 8 -ar 11025", "11025"},
      {"v24-vbr.mp3", "-q:a 2 -id3v2_version 4", "44100"},
  };
  for (const auto& m : made) {
    SCOPED_TRACE(m.name);
    const std::string path = files.Path(m.name);
    CommandRun run =
        RunCommand("ffmpeg -nostdin -loglevel error -y -i " + Quoted(source) + " -c:a libmp3lame " + m.options + " " +
                   kTags + "-metadata album=Disc -metadata date=2003 " + Quoted(path) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    AudioTagX tag;
    EXPECT_EQ(tag.Read(path), AudioTagX::kDone);
    EXPECT_EQ(tag.FileType, "MP3");
    EXPECT_EQ(tag.Title, "Song");
    EXPECT_EQ(tag.Artist, "Band");
    EXPECT_EQ(tag.Album, "Disc");
    EXPECT_EQ(tag.Track, "3");
    EXPECT_EQ(tag.Year, "2003");
    EXPECT_EQ(tag.SampleRate, m.sampleRate);
    EXPECT_NEAR(std::stod(tag.LengthMs) / 1000, 20.0, 1.0);
    // Within 2 %, or the record's own resolution of whole kbit/s.
    const auto [seconds, bitrate] = Probe(path);
    EXPECT_NEAR(std::stod(tag.Bitrate) * 1000, bitrate, std::max(bitrate * 0.02, 500.0));
  }
}

// WAV and AIFF, which iPods play: the length from the format chunk, the
// fields from an ID3v2 chunk (ffmpeg's AIFF, mutagen's WAV) or, in a WAV,
// from the LIST INFO items ffmpeg writes.
TEST(Encoders, WavAndAiffGiveTheirTagsAndLength) {
  TempFiles files;
  const std::string tone = kTone.substr(0, kTone.find("duration=10")) + "duration=5 -ac 2 -ar 44100 ";
  const std::string id3 =
      "/usr/bin/python3 -c \"import sys; from mutagen.wave import WAVE; "
      "from mutagen.id3 import TIT2, TPE1, TRCK; f = WAVE(sys.argv[1]); f.add_tags(); "
      "f.tags.add(TIT2(encoding=3, text='Song')); f.tags.add(TPE1(encoding=3, text='Band')); "
      "f.tags.add(TRCK(encoding=3, text='3/9')); f.save()\" $OUT";
  const struct {
    const char* name;
    std::string command;
    const char* fileType;
    const char* version;
  } made[] = {
      {"info.wav", tone + kTags + "$OUT", "WAV", ""},
      {"id3.wav", tone + "-map_metadata -1 $OUT && " + id3, "WAV", "2.4.0"},
      {"id3.aiff", tone + kTags + "-write_id3v2 1 $OUT", "AIFF", "2.4.0"},
  };
  for (const auto& m : made) {
    SCOPED_TRACE(m.name);
    const std::string path = files.Path(m.name);
    CommandRun run = RunMaking(m.command, path);
    ASSERT_EQ(run.status, 0) << run.out;
    AudioTagX tag;
    EXPECT_EQ(tag.Read(path), AudioTagX::kDone);
    EXPECT_EQ(tag.FileType, m.fileType);
    EXPECT_EQ(tag.Version, m.version);
    EXPECT_EQ(tag.Title, "Song");
    EXPECT_EQ(tag.Artist, "Band");
    EXPECT_EQ(tag.Track, "3");
    EXPECT_EQ(tag.SampleRate, "44100");
    EXPECT_EQ(tag.Bitrate, "1411");
    EXPECT_EQ(tag.LengthMs, "5000");
  }
  // Cut inside the header, a RIFF or FORM file is no song, and no crash.
  for (const std::string& cut : {std::string("RIFF\x01\x02"), std::string("FORM\0\0\0\x10"
                                                                          "AI",
                                                                          10)}) {
    AudioTagX tag;
    EXPECT_EQ(tag.Read(files.Write(cut)), AudioTagX::kNoSync) << cut.substr(0, 4);
  }
}

// Album art as ffmpeg and mutagen embed it: the front cover is handed out
// whatever comes before it, as its bytes, and nothing for a song without one
// or with only a picture larger than asked for.
TEST(Encoders, EmbeddedPicturesAreHandedOutFrontCoverFirst) {
  TempFiles files;
  const std::string jpeg = files.Path("front.jpg"), png = files.Path("back.png");
  ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=red:s=16x16 -frames:v 1 " + Quoted(jpeg) +
                       " && ffmpeg -nostdin -loglevel error -y -f lavfi -i color=blue:s=16x16 "
                       "-frames:v 1 " +
                       Quoted(png) + " 2>&1")
                .status,
            0);
  const std::string front = FileContents(jpeg), back = FileContents(png);
  // mutagen: a back cover (PNG) first, then the front cover (JPEG).
  const std::string apic =
      "/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, APIC; t = ID3(); "
      "t.add(APIC(encoding=1, mime='image/png', type=4, desc='back', data=open(sys.argv[2], 'rb').read())); "
      "t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='front', data=open(sys.argv[3], 'rb').read())); "
      "t.save(sys.argv[1], v2_version=int(sys.argv[4]))\" $OUT " +
      Quoted(png) + " " + Quoted(jpeg);
  const std::string covr =
      "/usr/bin/python3 -c \"import sys; from mutagen.mp4 import MP4, MP4Cover; f = MP4(sys.argv[1]); "
      "f['covr'] = [MP4Cover(open(sys.argv[2], 'rb').read(), MP4Cover.FORMAT_PNG)]; f.save()\" $OUT " +
      Quoted(png);
  const struct {
    const char* name;
    std::string command;
    const std::string* picture;  // nullptr: none
    const char* mimeType;
  } made[] = {
      {"mutagen23.mp3", kTone + "-c:a libmp3lame -b:a 64k $OUT && " + apic + " 3", &front, "image/jpeg"},
      {"mutagen24.mp3", kTone + "-c:a libmp3lame -b:a 64k $OUT && " + apic + " 4", &front, "image/jpeg"},
      {"ffmpeg.mp3",
       kTone + "-i " + Quoted(jpeg) +
           " -map 0 -map 1 -c:a libmp3lame -b:a 64k -c:v copy "
           "-id3v2_version 3 -metadata:s:v comment='Cover (front)' $OUT",
       &front, "image/jpeg"},
      {"mutagen.m4a", kTone + "-c:a aac -b:a 96k $OUT && " + covr, &back, "image/png"},
      {"none.mp3", kTone + "-c:a libmp3lame -b:a 64k $OUT", nullptr, ""},
  };
  for (const auto& m : made) {
    SCOPED_TRACE(m.name);
    const std::string path = files.Path(m.name);
    CommandRun run = RunMaking(m.command, path);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::optional<AudioTagX::Picture> picture = AudioTagX::ReadPicture(path);
    ASSERT_EQ(picture.has_value(), m.picture != nullptr);
    if (!picture) continue;
    EXPECT_EQ(picture->mimeType, m.mimeType);
    EXPECT_TRUE(picture->data == *m.picture);
    EXPECT_FALSE(AudioTagX::ReadPicture(path, 10)) << "pictures larger than asked for";
  }
}
