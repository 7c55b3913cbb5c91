// SPDX-License-Identifier: GPL-3.0-or-later
#include "preference_file.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets an empty configuration folder and a store as at process start.
class PreferenceFileTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    saved_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    PreferenceFile::Reset();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", saved_);
    PreferenceFile::Reset();
  }

  QString PrefPath() const { return folder_.filePath("Songhaul"); }

  void WriteFile(const QByteArray& content) {
    QFile file(PrefPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QByteArray ReadFile() {
    QFile file(PrefPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir folder_;
  QByteArray saved_;
};

TEST_F(PreferenceFileTest, FirstStartCreatesAnEmptyFileAndQuitWritesItEmptyAgain) {
  PreferenceFile::Load("Songhaul");
  EXPECT_EQ(PreferenceFile::Path(), PrefPath());
  EXPECT_EQ(ReadFile(), QByteArray());
  EXPECT_FALSE(PreferenceFile::GetBoolean("cbDetail", false));
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), QByteArray());
}

TEST_F(PreferenceFileTest, FallsBackToHomeConfigWithoutXdgConfigHome) {
  QByteArray home = qgetenv("HOME");
  qunsetenv("XDG_CONFIG_HOME");
  qputenv("HOME", folder_.path().toLocal8Bit());
  PreferenceFile::Load("Songhaul");
  qputenv("HOME", home);
  EXPECT_EQ(PreferenceFile::Path(), folder_.filePath(".config/Songhaul"));
  EXPECT_TRUE(QFile::exists(folder_.filePath(".config/Songhaul")));
}

TEST_F(PreferenceFileTest, DetailsOnThenOffAcrossRuns) {
  PreferenceFile::Load("Songhaul");
  PreferenceFile::SetBoolean("cbDetail", true);
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), QByteArray("cbDetail\ntrue\n"));

  PreferenceFile::Reset();
  PreferenceFile::Load("Songhaul");
  EXPECT_TRUE(PreferenceFile::GetBoolean("cbDetail", false));
  PreferenceFile::SetBoolean("cbDetail", false);
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), QByteArray("cbDetail\nfalse\n"));
}

struct LookupCase {
  const char* content;
  bool defaultValue;
  bool expected;
};

class PreferenceFileLookup : public PreferenceFileTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(PreferenceFileLookup, ReadsTheDetailsFlag) {
  WriteFile(GetParam().content);
  PreferenceFile::Load("Songhaul");
  EXPECT_EQ(PreferenceFile::GetBoolean("cbDetail", GetParam().defaultValue), GetParam().expected);
}

// File content, default, expected answer for "cbDetail".
const LookupCase kLookups[] = {
    {"CBDETAIL\ntrue\n", false, true},  // key case ignored
    {"cbDetail\nTRUE\n", false, true},  // word case ignored
    {"cbDetail\n1\n", true, false},     // only the word counts
    {"cbDetail\nyes\n", true, false},
    {"cbDetail\n\n", true, false},                       // empty value
    {"other\nfalse\n", true, true},                      // absent: the default
    {"cbDetail\ntrue\ncbDetail\nfalse\n", false, true},  // the first wins
    {"cbDetail\r\ntrue\r\n", false, true},               // edited elsewhere
    {"cbDetail\ntrue", false, true},                     // no final line end
};
INSTANTIATE_TEST_SUITE_P(Files, PreferenceFileLookup, testing::ValuesIn(kLookups));

TEST_F(PreferenceFileTest, RewriteKeepsOrderCaseAndDuplicatesAndAppendsNewKeys) {
  WriteFile("window\nwide\nCBDETAIL\ntrue\ncbdetail\ntrue\n");
  PreferenceFile::Load("Songhaul");
  PreferenceFile::SetBoolean("cbDetail", false);
  PreferenceFile::SetString("added", " spaced ");
  EXPECT_EQ(PreferenceFile::GetString("window", "x"), "wide");
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), QByteArray("window\nwide\nCBDETAIL\nfalse\ncbdetail\ntrue\nadded\n spaced \n"));
}

// Keys and values the program never touched come back byte for byte, even
// where they are not UTF-8.
TEST_F(PreferenceFileTest, RewriteKeepsBytesThatAreNotUtf8) {
  const QByteArray untouched("caf\xE9\ncut \xE6\x9D and \xFF\n\xC3\xA9t\xC3\xA9\nok\n");
  WriteFile(untouched + "cbDetail\ntrue\n");
  PreferenceFile::Load("Songhaul");
  PreferenceFile::SetBoolean("cbDetail", false);
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), untouched + "cbDetail\nfalse\n");
}

// The carriage return before a line feed is dropped as a file edited
// elsewhere has it; a key or value that itself ends in one is written so
// that it reads back whole, and writes the same bytes again.
TEST_F(PreferenceFileTest, AValueEndingInACarriageReturnReadsBackWhole) {
  PreferenceFile::Load("Songhaul");
  PreferenceFile::SetString("folder\r", "odd\r");
  PreferenceFile::Write();
  const QByteArray first = ReadFile();
  PreferenceFile::Reset();
  PreferenceFile::Load("Songhaul");
  EXPECT_EQ(PreferenceFile::GetString("folder\r", "x"), "odd\r");
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), first);
}

TEST_F(PreferenceFileTest, OddLineCountAndBlankLinesAreEntryParts) {
  WriteFile("\nblank key\nlast\n");
  PreferenceFile::Load("Songhaul");
  EXPECT_EQ(PreferenceFile::GetString("", "x"), "blank key");
  EXPECT_EQ(PreferenceFile::GetString("last", "x"), "");
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), QByteArray("\nblank key\nlast\n\n"));
}

TEST_F(PreferenceFileTest, RewriteReplacesTheFileInsteadOfOverwritingIt) {
  // A second name for the old file shows whether its content was ever
  // touched: a crash while writing must leave the old settings whole.
  WriteFile("cbDetail\ntrue\n");
  QString other = folder_.filePath("old");
  ASSERT_EQ(link(PrefPath().toLocal8Bit().constData(), other.toLocal8Bit().constData()), 0);
  PreferenceFile::Load("Songhaul");
  PreferenceFile::SetBoolean("cbDetail", false);
  PreferenceFile::Write();
  EXPECT_EQ(ReadFile(), QByteArray("cbDetail\nfalse\n"));
  QFile old(other);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("cbDetail\ntrue\n"));
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST_F(PreferenceFileTest, UnusableFolderFallsBackToDefaultsSilently) {
  // The configuration "folder" is a plain file: nothing can be read or made.
  QString blocker = folder_.filePath("blocker");
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
  PreferenceFile::Load("Songhaul");
  EXPECT_TRUE(PreferenceFile::GetBoolean("cbDetail", true));
  PreferenceFile::SetBoolean("cbDetail", false);
  EXPECT_FALSE(PreferenceFile::GetBoolean("cbDetail", true));
  PreferenceFile::Write();
  EXPECT_EQ(QFileInfo(blocker).size(), 0);
}

}  // namespace

// A named pipe in place of the preference file starts the program with the
// defaults instead of waiting for a writer; an oversized file is read no
// further than its first megabyte.
TEST_F(PreferenceFileTest, APipeOrAHugeFileNeverHoldsUpTheStart) {
  ASSERT_EQ(mkfifo(QFile::encodeName(PrefPath()).constData(), 0644), 0);
  EXPECT_TRUE(testfiles::EndsWithoutAWriter(PrefPath().toStdString(), [] { PreferenceFile::Load("Songhaul"); }));
  EXPECT_FALSE(PreferenceFile::GetBoolean("cbDetail", false));
  ASSERT_TRUE(QFile::remove(PrefPath()));
  PreferenceFile::Reset();

  WriteFile("cbDetail\ntrue\n" + QByteArray(100 << 20, '\n'));
  PreferenceFile::Load("Songhaul");
  EXPECT_TRUE(PreferenceFile::GetBoolean("cbDetail", false));
}
