// SPDX-License-Identifier: GPL-3.0-or-later
// songhaul-tag: reads song files with the tag library and prints what it found,
// and writes the fields it is given.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio_tag.h"
#include "id3v1_writer.h"
#include "record_json.h"
#include "song_tags.h"

namespace {

constexpr const char* kUsage =
    "Usage: songhaul-tag FILE...\n"
    "       songhaul-tag set FILE [--title T] [--artist A] [--album A] [--comment C]\n"
    "                             [--genre G] [--track N] [--total N] [--year Y]\n"
    "       songhaul-tag convert-id3v1 FILE\n"
    "       songhaul-tag remove-id3v1 FILE\n"
    "\n"
    "Reads each song file (MP3 with ID3v1, ID3v1.1, ID3v2.2/2.3/2.4 or no tag;\n"
    "MP4/AAC) and prints one JSON object per line: \"file\", \"result\" (the\n"
    "reader's code, 0 when the file was read completely) and the nineteen\n"
    "tag properties, \"Version\" to \"TotCds\", as UTF-8 text.\n"
    "\n"
    "A file that does not exist or cannot be read is named on standard error,\n"
    "the other files are still read, and the exit status is 1.\n"
    "\n"
    "set reads FILE, changes the fields named (an empty text clears one) and\n"
    "leaves everything else in the tag as it is: an ID3v2 tag keeps its version\n"
    "and its other frames, an untagged MP3 file gets an ID3v2.3 tag, an MP4\n"
    "file keeps its other metadata items. The track, the track count\n"
    "and the year are written only as plain whole numbers (no leading zeros),\n"
    "and a year only from 1000 to 2100; another value is refused and that field\n"
    "keeps what it had, the other fields are written, and the exit status is 1.\n"
    "convert-id3v1 copies the ID3v1 tag of an MP3 file that has no other tag\n"
    "into a new ID3v2.3 tag; the ID3v1 tag stays.\n"
    "remove-id3v1 blanks the ID3v1 tag of such a file.\n"
    "\n"
    "Each prints the writer's code as \"result\" (0 when it wrote) and the\n"
    "file's tags as read back afterwards, in the JSON form above. A write that\n"
    "is refused or fails is explained on standard error, leaves the file as it\n"
    "was, and the exit status is 1.\n";

// Reads the file again and prints what it holds now, with the writer's code.
void PrintWritten(const std::string& path, int code) {
  tags::SongTags written = tags::Read(path);
  written.result = code;
  std::printf("%s\n", RecordToJson(path, written).c_str());
}

int Refuse(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "songhaul-tag: %s not written: %s\n", path.c_str(), why.c_str());
  return 1;
}

// Whether a value given for a number field can be written: empty (which
// clears the field) or a plain whole number, a year from 1000 to 2100.
bool WritableNumber(const std::string& value, bool year) {
  if (value.empty()) return true;
  const std::string number = AudioTagX::CanonicalNumber(value);
  if (number.empty() || std::stoll(number) > INT_MAX) return false;
  return !year || (std::stoll(number) >= 1000 && std::stoll(number) <= 2100);
}

// songhaul-tag set FILE --title T ...: the fields named, then Write. A
// number the writers would not write is refused before anything is
// written, and its field keeps what the file had.
int SetFields(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string path = argv[2];
  const tags::SongTags read = tags::Read(path);
  if (!read.whyNotOpened.empty()) return Refuse(path, "it cannot be read: " + read.whyNotOpened);
  // A read that stopped early may have missed a frame that shows what the
  // tag is; writing into such a tag is not risked.
  if (read.result != AudioTagX::kDone && read.result != AudioTagX::kNoSync)
    return Refuse(path, "its tag could not be read completely (code " + std::to_string(read.result) +
                            "), and writing would lose what was not read");

  tags::TagChanges changes;
  struct Option {
    const char* name;
    tags::Change<std::string> tags::TagChanges::*text;
    tags::Change<int> tags::TagChanges::*number;
    bool year;
  };
  using tags::TagChanges;
  static constexpr Option kOptions[] = {
      {"--title", &TagChanges::title, nullptr, false},      {"--artist", &TagChanges::artist, nullptr, false},
      {"--album", &TagChanges::album, nullptr, false},      {"--comment", &TagChanges::comment, nullptr, false},
      {"--genre", &TagChanges::genre, nullptr, false},      {"--track", nullptr, &TagChanges::track, false},
      {"--total", nullptr, &TagChanges::trackCount, false}, {"--year", nullptr, &TagChanges::year, true},
  };
  bool refused = false;
  for (int i = 3; i < argc; i += 2) {
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (std::strcmp(argv[i], candidate.name) == 0) option = &candidate;
    if (option == nullptr || i + 1 >= argc) {
      std::fprintf(stderr, "songhaul-tag: %s %s\n", argv[i],
                   option == nullptr ? "is not an option of set" : "needs a value");
      return 2;
    }
    const std::string value = argv[i + 1];
    if (option->text != nullptr) {
      changes.*option->text =
          value.empty() ? tags::Change<std::string>::Cleared() : tags::Change<std::string>::Set(value);
      continue;
    }
    if (!WritableNumber(value, option->year)) {
      std::fprintf(stderr, "songhaul-tag: %s %s is not a plain whole number%s and was not written\n", option->name,
                   value.c_str(), option->year ? " from 1000 to 2100" : "");
      refused = true;
      continue;
    }
    changes.*option->number = value.empty() ? tags::Change<int>::Cleared() : tags::Change<int>::Set(std::stoi(value));
  }

  // Only the fields named change; every other frame or item keeps its
  // bytes, whatever form it holds them in.
  const tags::WriteOutcome outcome = tags::Write(path, changes);
  if (outcome.result != AudioTagX::kDone) return Refuse(path, outcome.why);
  PrintWritten(path, outcome.result);
  return refused ? 1 : 0;
}

// songhaul-tag convert-id3v1 FILE and songhaul-tag remove-id3v1 FILE.
int ChangeId3v1(int argc, char** argv, bool convert) {
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string path = argv[2];
  AudioTagX tag;
  errno = 0;
  int result = convert ? Id3v1Writer(tag).Convert(path) : Id3v1Writer(tag).Remove(path);
  int error = errno;
  if (!tag.WhyNotOpened().empty()) return Refuse(path, "it cannot be read: " + tag.WhyNotOpened());
  if (result != AudioTagX::kDone) return Refuse(path, tag.WhyNotWritten(result, error, path));
  if (tag.Version.find("id3v1") == std::string::npos)
    std::fprintf(stderr, "songhaul-tag: %s: nothing to do, its tag is not an ID3v1 tag alone\n", path.c_str());
  PrintWritten(path, result);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string verb = argv[1];
  if (verb == "set") return SetFields(argc, argv);
  if (verb == "convert-id3v1") return ChangeId3v1(argc, argv, true);
  if (verb == "remove-id3v1") return ChangeId3v1(argc, argv, false);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    // One open a song: Read says why it could not open one.
    const tags::SongTags song = tags::Read(path);
    if (!song.whyNotOpened.empty()) {
      std::fprintf(stderr, "songhaul-tag: cannot read %s: %s\n", path.c_str(), song.whyNotOpened.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\n", RecordToJson(path, song).c_str());
  }
  return status;
}
