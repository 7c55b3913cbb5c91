// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>

#include "audio_tag.h"

#include "file_replace.h"
#include "test_files.h"

using namespace testfiles;

TEST(ReplacementFile, CommitPutsTheNewFileInPlace) {
  TempFiles files;
  std::string path = files.Write(std::string(300000, 'a'));
  chmod(path.c_str(), 0640);
  {
    ReplacementFile replacement(path);
    ASSERT_TRUE(replacement.IsOpen());
    BinaryStream old(path);
    replacement.Stream().Write("new head ");
    ASSERT_TRUE(CopyBytes(old, replacement.Stream(), 300000));
    EXPECT_EQ(FileContents(path), std::string(300000, 'a'));  // untouched until the commit
    ASSERT_TRUE(replacement.Commit());
  }
  EXPECT_EQ(FileContents(path), "new head " + std::string(300000, 'a'));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(std::filesystem::path(path).parent_path()), 1u);
}

TEST(ReplacementFile, FailureLeavesTheOldFileAlone) {
  TempFiles files;
  std::string path = files.Write(std::string(300000, 'a'));
  std::string folder = std::filesystem::path(path).parent_path();
  {
    // a write that fails midway
    ReplacementFile replacement(path);
    BinaryStream::FailWritesAfterForTesting(100000);
    BinaryStream old(path);
    EXPECT_FALSE(CopyBytes(old, replacement.Stream(), 300000) && replacement.Commit());
    BinaryStream::FailWritesAfterForTesting(-1);
  }
  {
    // abandoned without a commit
    ReplacementFile replacement(path);
    replacement.Stream().Write("partial");
  }
  {
    // the source ends before the count
    ReplacementFile replacement(path);
    BinaryStream old(path);
    EXPECT_FALSE(CopyBytes(old, replacement.Stream(), 300001));
  }
  EXPECT_EQ(FileContents(path), std::string(300000, 'a'));
  EXPECT_EQ(FilesIn(folder), 1u);
  EXPECT_FALSE(ReplacementFile(files.Path("missing.mp3")).IsOpen());
}

// A song reached through a link is replaced where it lies, and keeps its owner.
TEST(ReplacementFile, ReplacesTheLinkedFileWithItsOwner) {
  TempFiles files;
  std::string target = files.Write("old", "song.mp3");
  std::string link = files.Path("link.mp3");
  std::filesystem::create_symlink(target, link);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
  }
  {
    ReplacementFile replacement(link);
    replacement.Stream().Write("new");
    ASSERT_TRUE(replacement.Commit());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileContents(target), "new");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
}

// A song that changes while its new version is written (a player appends
// to it, another program writes it) is not replaced: the change would be
// lost. Nothing of the attempt is left behind.
TEST(ReplacementFile, AChangedSongIsNotReplaced) {
  TempFiles files;
  const std::string path = files.Write(std::string(300000, 'a'));
  {
    ReplacementFile replacement(path);
    ASSERT_TRUE(replacement.IsOpen());
    BinaryStream old(path);
    replacement.Stream().Write("new head ");
    ASSERT_TRUE(CopyBytes(old, replacement.Stream(), 300000));
    std::ofstream(path, std::ios::binary | std::ios::app) << "appended meanwhile";
    EXPECT_FALSE(replacement.Commit());
    EXPECT_TRUE(replacement.OldFileChanged());
    EXPECT_EQ(replacement.Refusal(), AudioTagX::kFileChanged);
  }
  EXPECT_EQ(FileContents(path), std::string(300000, 'a') + "appended meanwhile");
  EXPECT_EQ(FilesIn(std::filesystem::path(path).parent_path()), 1u);
}

// The new version keeps what the user set on the old one: its extended
// attributes, and its name however long; the leftover of a replacement that
// was cut short (the program killed mid-write) is removed by the next.
TEST(ReplacementFile, KeepsAttributesFitsLongNamesAndClearsLeftovers) {
  TempFiles files;
  const std::string path = files.Write("old", std::string(250, 'n') + ".mp3");
  const std::string folder = std::filesystem::path(path).parent_path();
  const bool attributes = setxattr(path.c_str(), "user.rating", "5", 1, 0) == 0;
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  const std::string leftover = files.Write("half a song", ".songhaul-" + std::to_string(info.st_ino) + ".Ab12Cd");
  {
    ReplacementFile replacement(path);
    ASSERT_TRUE(replacement.IsOpen());
    replacement.Stream().Write("new");
    ASSERT_TRUE(replacement.Commit());
  }
  EXPECT_EQ(FileContents(path), "new");
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(FilesIn(folder), 1u);
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.rating", value, sizeof value), 1);
    EXPECT_STREQ(value, "5");
  }
}

// A song with a second hard link is never split into two versions: a grown
// tag is refused, and both names keep the old song.
TEST(ReplacementFile, AHardLinkedSongIsRefusedNotSplit) {
  TempFiles files;
  const std::string path = files.Write(Id3v2Tag(3, "") + MpegFrames(600), "song.mp3");
  const std::string other = files.Path("other.mp3");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  const std::string before = FileContents(path);
  AudioTagX tag;
  tag.Title = std::string(2000, 't');  // more than the tag holds: it must grow
  EXPECT_EQ(tag.Write(path), AudioTagX::kNotReplaceable);
  EXPECT_EQ(FileContents(path), before);
  EXPECT_EQ(FileContents(other), before);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 2u);
}
