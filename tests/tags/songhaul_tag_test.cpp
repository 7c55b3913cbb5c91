// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "audio_tag.h"
#include "record_json.h"
#include "test_files.h"

using namespace testfiles;

namespace {

// Runs the built tool. The arguments are appended unquoted to the command line, so callers quote
// paths themselves and can add a redirection such as 2>file.
CommandRun Inspector(const std::string& arguments) {
  return RunCommand(std::string(SONGHAUL_TAG_TOOL) + " " + arguments);
}

// Looks for "name": "value" anywhere in the line, with both sides JSON-escaped. The value's
// closing quote means an empty value matches only an empty field, never a prefix of a longer one.
bool Has(const std::string& line, const std::string& name, const std::string& value) {
  return line.find(JsonString(name) + ": " + JsonString(value)) != std::string::npos;
}

}  // namespace

// What lame, ffmpeg and mutagen were told to write into the sample songs
// (scripts/make-test-data.sh), and the audio figures ffprobe agrees with, as
// the inspector reports them: one line per file, in the order given.
TEST(Inspector, ReportsWhatTheEncodersWrote) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // The ID3v2.3 and ID3v2.4 samples are both expected to report these same fields.
  const Fields cafe = {{"Title",
                        "Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF"
                        "code"},
                       {"Artist", "The Testers"},
                       {"Album", "Fixtures"},
                       {"Year", "2005"},
                       {"Genre", "Rock"},
                       {"Track", "5"},
                       {"TotTracks", "12"},
                       {"Comments", "A fine comment"},
                       {"SampleRate", "44100"},
                       {"Bitrate", "32"},
                       {"Length", "0:03"},
                       {"LengthSecs", "3"},
                       {"FileType", "MP3"}};
  // Each sample gives its file, the result code the tool must report, and only the fields worth
  // checking. The rest of each line is not looked at.
  const struct {
    const char* file;
    int result;
    Fields fields;
  } samples[] = {
      {"id3v1.mp3",
       AudioTagX::kDone,
       {{"Version", "id3v1"},
        {"Title", "Morning Light"},
        {"Artist", "The Testers"},
        {"Album", "Fixtures"},
        {"Year", "2003"},
        {"Comments", "made by lame, thirty bytes ok"},
        {"Genre", "Rock"},
        {"Track", ""},
        {"Bitrate", "32"},
        {"SampleRate", "44100"},
        {"Length", "0:15"},
        {"LengthSecs", "15"},
        {"FileType", "MP3"}}},
      {"id3v1_1.mp3",
       AudioTagX::kDone,
       {{"Version", "id3v1.1"},
        {"Title", "Evening Song"},
        {"Year", "2004"},
        {"Comments", "track seven"},
        {"Genre", "Pop"},
        {"Track", "7"},
        {"Length", "0:15"}}},
      {"untagged.mp3",
       AudioTagX::kDone,
       {{"Version", "untagged mp3"},
        {"Title", ""},
        {"Bitrate", "32"},
        {"SampleRate", "44100"},
        {"Length", "0:03"},
        {"Size", "12303"}}},
      {"id3v1_latin1.mp3",
       AudioTagX::kDone,
       {{"Title", "Caf\xC3\xA9 Noir"},
        {"Artist", "Bj\xC3\xB6rk \xC3\x85lund"},
        {"Album",
         "\xC3\x9C"
         "ber"}}},
      // Shorter than the frame walk: the walk ends at the ID3v1 tag.
      {"short_id3v1.mp3",
       AudioTagX::kDone,
       {{"Version", "id3v1.1"}, {"Title", "Short Tune"}, {"Track", "3"}, {"Genre", "Jazz"}, {"Bitrate", "32"}}},
      {"id3v2_3.mp3", AudioTagX::kDone, cafe},
      {"id3v2_4.mp3", AudioTagX::kDone, cafe},
      // ffmpeg was asked for 32 kbit/s; the reader counts the whole mdat
      // atom. 3 s of tone; ffprobe gives the file 3.024 s (the priming).
      {"aac_ffmpeg.m4a",
       AudioTagX::kDone,
       {{"FileType", "AAC"},
        {"Title", "Morning Light"},
        {"Artist", "The Testers"},
        {"Album", "Fixtures"},
        {"Year", "2003"},
        {"Genre", "Rock"},
        {"Track", "3"},
        {"TotTracks", "12"},
        {"Comments", "made by ffmpeg"},
        {"SampleRate", "44100"},
        {"Bitrate", "33"},
        {"LengthMs", "3024"},
        {"Length", "0:03"}}},
      {"aac_mutagen.m4a",
       AudioTagX::kDone,
       {{"FileType", "AAC"},
        {"Title", "Caf\xC3\xA9 Noir"},
        {"Artist", "Bj\xC3\xB6rk \xC3\x85lund"},
        {"Album",
         "\xC3\x9C"
         "ber Stra\xC3\x9F"
         "e"},
        {"Year", "2004"},
        {"Genre", "Jazz"},
        {"Track", "5"},
        {"TotTracks", "9"},
        {"Comments", "retagged by mutagen"},
        {"SampleRate", "44100"},
        {"Bitrate", "33"},
        {"LengthMs", "3024"},
        {"Length", "0:03"}}},
  };
  std::string arguments;
  // All files go into one run, so output line i belongs to samples[i] only because the tool prints
  // one line per file, in the order given.
  for (const auto& sample : samples) arguments += " " + Quoted(DataFile(sample.file));
  CommandRun run = Inspector(arguments);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = Lines(run.out);
  // A missing line means a file printed nothing. ASSERT stops the test here, before the loop
  // indexes samples out of step.
  ASSERT_EQ(lines.size(), std::size(samples));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // The trailing comma keeps result 1 from matching a line whose result is 11.
    EXPECT_NE(lines[i].find("\"result\": " + std::to_string(samples[i].result) + ","), std::string::npos);
    if (samples[i].result == AudioTagX::kDone) {
      // Size is checked against the file on disk for every file read completely, rather than
      // against a fixed number.
      EXPECT_TRUE(Has(lines[i], "Size", std::to_string(std::filesystem::file_size(DataFile(samples[i].file)))));
    }
    for (const auto& [name, value] : samples[i].fields) EXPECT_TRUE(Has(lines[i], name, value)) << name;
  }
}

TEST(Inspector, NamesUnreadableFilesAndGoesOn) {
  TempFiles files;
  // The missing file comes first, to show the tool goes on to the next one. stderr goes to err.txt
  // so it can be read afterwards.
  CommandRun run = Inspector(files.Path("gone.mp3") + " " + DataFile("untagged.mp3") + " 2>" + files.Path("err.txt"));
  // The status is 1 even though one file was read, and only the readable file prints a line.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.out).size(), 1u);
  std::ifstream err(files.Path("err.txt"));
  std::string message((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(message.find("gone.mp3"), std::string::npos) << message;
  // "No such file" is the system's text for a missing path, so the message carries the reason as
  // well as the name.
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

TEST(Inspector, PrintsEveryPropertyAsJson) {
  tags::SongTags song;
  song.result = 3;
  // The length 11 keeps the trailing NUL, which the literal alone would lose.
  song.tag.title = std::string("Say \"hi\"\\\n\0", 11);
  song.tag.genre = "\xFF";
  std::string json = RecordToJson("a.mp3", song);
  // rfind at position 0 is a prefix test: the object must open with file, result and Version, in
  // that order.
  EXPECT_EQ(json.rfind("{\"file\": \"a.mp3\", \"result\": 3, \"Version\": \"\", ", 0), 0u) << json;
  EXPECT_NE(json.find("\"Title\": \"Say \\\"hi\\\"\\\\\\n\\u0000\""), std::string::npos) << json;
  // A byte that is not valid UTF-8 comes out as U+FFFD.
  EXPECT_NE(json.find("\"Genre\": \"\xEF\xBF\xBD\""), std::string::npos) << json;
  // TotCds is the last member, so the object must close right after it.
  EXPECT_NE(json.find("\"TotCds\": \"\"}"), std::string::npos) << json;
  // Every property is printed, even when it is empty.
  for (const char* name : {"Album", "Artist", "Bitrate", "Comments", "Length", "LengthSecs", "Size", "SizeMB",
                           "TotTracks", "Track", "Year", "SampleRate", "LengthMs", "FileType", "Cd"})
    EXPECT_NE(json.find("\"" + std::string(name) + "\": \"\""), std::string::npos) << name;
}

TEST(Inspector, HelpSaysWhatItDoes) {
  CommandRun run = Inspector("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: songhaul-tag FILE"), std::string::npos);
  for (const char* verb :
       {"songhaul-tag set FILE", "songhaul-tag convert-id3v1 FILE", "songhaul-tag remove-id3v1 FILE"})
    EXPECT_NE(run.out.find(verb), std::string::npos) << verb;
}

// --- The writing verbs ---

namespace {

// A copy of a sample song to write into, and what the tool says on stderr.
struct WriteRun {
  // The tool's exit status and stdout.
  CommandRun run;
  // Everything the tool wrote to stderr during this run.
  std::string err;
};

WriteRun InspectorWriting(TempFiles& files, const std::string& arguments) {
  // Every call overwrites the same err.txt, so err holds only this run's stderr.
  WriteRun result{Inspector(arguments + " 2>" + files.Path("err.txt")), {}};
  result.err = FileContents(files.Path("err.txt"));
  return result;
}

}  // namespace

TEST(Inspector, SetWritesTheFieldsAndPrintsWhatTheFileHoldsNow) {
  TempFiles files;
  // Writes go into a copy in the temporary folder, never into the sample itself.
  std::string path = files.Write(FileContents(DataFile("id3v2_3.mp3")), "song.mp3");
  // The empty quotes clear the artist. The single quotes keep spaces and non-ASCII text together
  // as one shell word.
  WriteRun write = InspectorWriting(
      files, "set " + path + " --title 'Neue Grüße' --artist '' --year 1999 --track 2 --total 10 --comment c");
  EXPECT_EQ(write.run.status, 0) << write.err;
  std::vector<std::string> lines = Lines(write.run.out);
  ASSERT_EQ(lines.size(), 1u);
  // The line printed after a set is the file read back once written. It must show the values just
  // set and the ID3v2.3 version kept.
  EXPECT_NE(lines[0].find("\"result\": 0,"), std::string::npos) << lines[0];
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"Title", "Neue Grüße"},
                                                                                    {"Artist", ""},
                                                                                    {"Album", "Fixtures"},
                                                                                    {"Year", "1999"},
                                                                                    {"Track", "2"},
                                                                                    {"TotTracks", "10"},
                                                                                    {"Comments", "c"},
                                                                                    {"Version", "2.3.0"}})
    EXPECT_TRUE(Has(lines[0], name, value)) << name << " in " << lines[0];
  EXPECT_EQ(write.err, "");

  // A number that cannot be written is refused and said; its field keeps
  // what it had, the other fields are written, and the exit status is 1.
  const struct {
    // "07" is refused even though it is a number, because a leading zero is not plain. A year must
    // also lie from 1000 to 2100.
    const char* arguments;
    const char* said;
  } refusals[] = {
      {"--track 07", "--track 07 is not a plain whole number and was not written"},
      {"--track abc", "--track abc is not a plain whole number and was not written"},
      {"--total x", "--total x is not a plain whole number and was not written"},
      {"--year 99", "--year 99 is not a plain whole number from 1000 to 2100 and was not written"},
      {"--year 2004-05-06", "--year 2004-05-06 is not a plain whole number from 1000 to 2100"},
  };
  // The refusals run one after another on the same file. Each also sets the comment, which must be
  // written, while track, total and year keep what the first set wrote.
  for (const auto& refusal : refusals) {
    write = InspectorWriting(files, "set " + path + " --comment written " + refusal.arguments);
    EXPECT_EQ(write.run.status, 1) << refusal.arguments;
    EXPECT_NE(write.err.find(refusal.said), std::string::npos) << write.err;
    // at(0) throws when the tool printed nothing, so even a refused write must still print the
    // file's line.
    const std::string line = Lines(write.run.out).at(0);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"Track", "2"}, {"TotTracks", "10"}, {"Year", "1999"}, {"Comments", "written"}})
      EXPECT_TRUE(Has(line, name, value)) << refusal.arguments << ": " << name << " in " << line;
  }
}

TEST(Inspector, RefusedWritesSayWhyAndLeaveTheFile) {
  TempFiles files;
  // Status 1 means the file could not be written, and 2 means the command line itself was wrong.
  // In both cases nothing goes to stdout and the file stays as it was.
  struct Case {
    std::string arguments;
    std::string file;  // copied from the samples, or written as bytes
    std::string why;
    int status;
  } cases[] = {
      {"set FILE --title T", "RIFF" + Zeros(100), "neither an MP4 (AAC) file nor MPEG-1 Layer III", 1},
      {"convert-id3v1 FILE",
       "\xFF\xF3\x90\x00" + Zeros(2000) +
           FileContents(DataFile("short_id3v1.mp3")).substr(FileContents(DataFile("short_id3v1.mp3")).size() - 128),
       "could not be read completely", 1},
      // the read stops at the encrypted album, before the title: writing would drop it
      {"set FILE --year 2001",
       Id3v2Tag(3,
                Id3v2Frame(3, "TALB", std::string(1, '\0') + "A", 0, 0x40) +
                    Id3v2Frame(3, "TIT2", std::string(1, '\0') + "Kept"),
                100) +
           MpegFrames(20),
       "could not be read completely (code 11)", 1},
      {"set FILE --colour red", FileContents(DataFile("id3v2_3.mp3")), "--colour is not an option", 2},
      {"set FILE --title", FileContents(DataFile("id3v2_3.mp3")), "--title needs a value", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The second case's file is an MPEG frame header, zeros, then the last 128 bytes of
    // short_id3v1.mp3, where its ID3v1 tag lies.
    std::string path = files.Write(c.file);
    std::string arguments = c.arguments;
    // FILE in each argument string is replaced by the path of this case's file, so the table needs
    // no paths.
    arguments.replace(arguments.find("FILE"), 4, path);
    WriteRun write = InspectorWriting(files, arguments);
    EXPECT_EQ(write.run.status, c.status);
    EXPECT_EQ(write.run.out, "");
    EXPECT_NE(write.err.find(c.why), std::string::npos) << write.err;
    // Comparing the whole contents shows a refused write changes not one byte.
    EXPECT_EQ(FileContents(path), c.file);
  }
  // set on a missing file fails with status 1 and the system's reason.
  WriteRun write = InspectorWriting(files, "set " + files.Path("gone.mp3") + " --title T");
  EXPECT_EQ(write.run.status, 1);
  EXPECT_NE(write.err.find("No such file"), std::string::npos) << write.err;
}

TEST(Inspector, ConvertsAndRemovesId3v1Tags) {
  TempFiles files;
  std::string converted = files.Write(FileContents(DataFile("id3v1_1.mp3")), "converted.mp3");
  // convert-id3v1 turns the ID3v1.1 tag into an ID3v2.3 tag, so the read-back shows Version 2.3.0
  // with the same title and track.
  WriteRun write = InspectorWriting(files, "convert-id3v1 " + converted);
  EXPECT_EQ(write.run.status, 0) << write.err;
  std::string line = Lines(write.run.out).at(0);
  EXPECT_TRUE(Has(line, "Version", "2.3.0")) << line;
  EXPECT_TRUE(Has(line, "Title", "Evening Song")) << line;
  EXPECT_TRUE(Has(line, "Track", "7")) << line;

  std::string removed = files.Write(FileContents(DataFile("id3v1_1.mp3")), "removed.mp3");
  write = InspectorWriting(files, "remove-id3v1 " + removed);
  EXPECT_EQ(write.run.status, 0) << write.err;
  line = Lines(write.run.out).at(0);
  EXPECT_TRUE(Has(line, "Version", "id3v1")) << line;
  EXPECT_TRUE(Has(line, "Title", "")) << line;

  // A file with an ID3v2 tag has nothing to convert.
  write = InspectorWriting(files, "convert-id3v1 " + converted);
  EXPECT_EQ(write.run.status, 0);
  EXPECT_NE(write.err.find("nothing to do"), std::string::npos) << write.err;
}
