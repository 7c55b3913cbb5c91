// SPDX-License-Identifier: GPL-3.0-or-later
// The export at the speed of the disk: each song on the iPod opened once
// (its copy's tags name it), and a second export that knows its copies from
// the record it kept without opening anything, or, where that record is
// gone, damaged or out of date, by comparing the files as before.
#include <map>

#include "export_helpers.h"
#include "export_record.h"
#include "lossless_text.h"

namespace {

// The targets of a --json run's songs, by source.
std::map<std::string, std::string> Targets(const std::string& out) {
  std::map<std::string, std::string> targets;
  for (const std::string& line : Lines(out)) {
    const size_t source = line.find("{\"source\": \""), target = line.find("\", \"target\": \"");
    if (source != 0 || target == std::string::npos) continue;
    targets[line.substr(12, target - 12)] = line.substr(target + 14, line.find('"', target + 14) - target - 14);
  }
  return targets;
}

}  // namespace

TEST(ExportSpeed, EachSongIsOpenedOnceAndNamedByItsOwnTags) {
  for (const std::string fill : {"", " --fill-tags"}) {
    SCOPED_TRACE(fill);
    TempFiles files;
    const std::string root = MakeIpod(files);
    const std::string target = files.Path("Music");
    const std::string options = "--volume " + Quoted(root) + " --to " + Quoted(target) + fill + " --json";
    // A dry run reads every song's tags, as the export did before copying.
    const CommandRun planned = ExportCommand(options + " --dry-run");
    ASSERT_EQ(planned.status, 0) << planned.out;

    OpenCounter counter(root + "/iPod_Control/Music/F00");
    const CommandRun first = ExportCommand(options);
    EXPECT_EQ(first.status, 0) << first.out;
    const std::map<std::string, int> onceEach{{"AAAA.mp3", 1}, {"BBBB.mp3", 1}, {"CCCC.mp3", 1}, {"DDDD.m4a", 1}};
    EXPECT_EQ(counter.Opens(), onceEach);
    const CommandRun again = ExportCommand(options);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("0 songs copied, 4 already there."), std::string::npos) << again.out;
    EXPECT_EQ(counter.Opens(), onceEach) << "a re-run opens no song";

    EXPECT_EQ(Targets(first.out), Targets(planned.out)) << "the copies' tags give the names the songs' tags give";
    if (fill.empty()) {
      for (const auto& [source, copy] : Targets(first.out)) EXPECT_EQ(FileContents(copy), FileContents(source));
    }
    EXPECT_EQ(Entries(target + "/Road _ Trip.m3u8").size(), 4u);
    EXPECT_TRUE(fs::exists(target + "/The Testers/Fixtures/cover.jpg"));
    EXPECT_EQ(Targets(again.out), Targets(planned.out));
  }
}

// Whatever happened to the record or the files since, a song is "already
// there" only where its copy is; the record only spares the comparing.
TEST(ExportSpeed, ARecordGoneDamagedOrOutOfDateCostsOnlyTime) {
  const struct {
    const char* what;
    std::function<void(const std::string& root, const std::string& target)> change;
    const char* summary;
  } kCases[] = {
      {"no record", [](auto&, const std::string& target) { fs::remove(target + "/.songhaul-export"); },
       "0 songs copied, 4 already there."},
      {"a damaged record",
       [](auto&, const std::string& target) {
         std::ofstream(target + "/.songhaul-export") << "songhaul export record 1\nAAAA\t12\n";
       },
       "0 songs copied, 4 already there."},
      {"another program's file",
       [](auto&, const std::string& target) { std::ofstream(target + "/.songhaul-export") << "\x89PNG\r\n"; },
       "0 songs copied, 4 already there."},
      {"a copy changed since",
       [](auto&, const std::string& target) {
         std::ofstream(target + "/The Testers/Fixtures/09 What_ Now_ _Live_.mp3", std::ios::app) << "edited";
       },
       "1 song copied, 3 already there"},
      {"a song changed on the iPod",
       [](const std::string& root, auto&) {
         std::ofstream(root + "/iPod_Control/Music/F00/BBBB.mp3", std::ios::app) << "longer";
       },
       "1 song copied, 3 already there"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.what);
    TempFiles files;
    const std::string root = MakeIpod(files);
    const std::string target = files.Path("Music");
    const std::string options = "--volume " + Quoted(root) + " --to " + Quoted(target);
    ASSERT_EQ(ExportCommand(options).status, 0);
    const std::vector<std::string> exported = FilesUnder(target);
    test.change(root, target);
    const CommandRun again = ExportCommand(options);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find(test.summary), std::string::npos) << again.out;
    // What was compared is recorded again: a third run needs nothing.
    const CommandRun third = ExportCommand(options + " --json");
    EXPECT_NE(third.out.find("0 songs copied, 4 already there."), std::string::npos) << third.out;
    for (const auto& [source, copy] : Targets(third.out)) EXPECT_EQ(FileContents(copy), FileContents(source));
  }
}

TEST(ExportSpeed, TheRecordKeepsAnyNameWhole) {
  TempFiles files;
  const QString root = Q(files.Path("target"));
  fs::create_directories(files.Path("target"));
  exporting::RecordedCopy copy;
  copy.source = "iPod_Control/Music/F00/A\tB%41\n\r.mp3";
  copy.sourceSize = 1234;
  copy.sourceTime = 1600000000123456789;
  copy.libraryId = 0xFEDCBA9876543210;
  copy.libraryDigest = 42;
  copy.names = exporting::NamesDigest(exporting::kDefaultTemplate, true);
  copy.copy = TextFromBytes("Caf\xC3\xA9/\xFF\tname%.mp3");
  copy.copySize = 1234;
  copy.copyTime = 1600000000123456789;
  copy.filled = true;
  exporting::ExportRecord record;
  record.Add(copy);
  QString why;
  ASSERT_TRUE(record.Save(root, &why)) << why.toStdString();
  const exporting::ExportRecord read = exporting::ExportRecord::Load(root);
  const exporting::RecordedCopy* found = read.Find(copy.source, copy.names, true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->copy, copy.copy);
  EXPECT_EQ(found->sourceTime, copy.sourceTime);
  EXPECT_EQ(found->libraryId, copy.libraryId);
  EXPECT_EQ(found->copySize, copy.copySize);
  EXPECT_EQ(read.Find(copy.source, copy.names, false), nullptr) << "a copy without filled tags is another copy";
}
