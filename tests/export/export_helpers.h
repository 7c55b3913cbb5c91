// SPDX-License-Identifier: GPL-3.0-or-later
// What the export's tests share: song records made by hand, a crafted iPod
// whose library libgpod writes, the files an export left, and
// songhaul-ipod export run as a user runs it.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export_plan.h"
#include "exporter.h"
#include "test_files.h"

using namespace testfiles;
namespace fs = std::filesystem;

inline library::IpodSong Song(const std::string& path, std::vector<std::pair<const char*, std::string>> given) {
  library::IpodSong song;
  song.path = path;
  for (const auto& [name, value] : given)
    EXPECT_TRUE(library::SetSongField(song, name, value, library::Source::kTags)) << name;
  return song;
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// Lines of a playlist that name songs.
inline std::vector<std::string> Entries(const std::string& playlist) {
  std::vector<std::string> entries;
  for (const std::string& line : Lines(FileContents(playlist)))
    if (!line.empty() && line[0] != '#') entries.push_back(line);
  return entries;
}

// The files under folder, hidden ones too, by path relative to it; the
// export's record of its copies is left out.
inline std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code none;
  for (const auto& entry : fs::recursive_directory_iterator(folder, none))
    if (entry.is_regular_file() && entry.path() != fs::path(folder) / ".songhaul-export")
      found.push_back(fs::relative(entry.path(), folder).string());
  std::sort(found.begin(), found.end());
  return found;
}

// An iPod with four songs and a library: two of one album carrying a cover
// (the second with its tags stripped, named by the library only), one whose
// disc number only the library knows, one podcast (the library says so, its
// tags name it); a playlist repeating a song.
inline std::string MakeIpod(TempFiles& files) {
  const std::string root = files.Path("ipod");
  const std::string music = root + "/iPod_Control/Music/F00/";
  fs::create_directories(music);
  fs::create_directories(root + "/iPod_Control/iTunes");
  const std::string jpeg = files.Path("cover.jpg");
  EXPECT_EQ(
      RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=red:s=16x16 -frames:v 1 " + Quoted(jpeg)).status,
      0);
  fs::copy_file(DataFile("id3v2_3.mp3"), music + "AAAA.mp3");
  fs::copy_file(DataFile("untagged.mp3"), music + "BBBB.mp3");
  fs::copy_file(DataFile("id3v2_3_extras.mp3"), music + "CCCC.mp3");
  fs::copy_file(DataFile("aac_ffmpeg.m4a"), music + "DDDD.m4a");
  for (const char* song : {"AAAA.mp3", "BBBB.mp3"}) {
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c \"import sys; from mutagen.id3 import ID3, APIC; t = ID3(sys.argv[1]) "
                         "if open(sys.argv[1], 'rb').read(3) == b'ID3' else ID3(); t.add(APIC(encoding=3, "
                         "mime='image/jpeg', type=3, desc='', data=open(sys.argv[2], 'rb').read())); "
                         "t.save(sys.argv[1])\" " +
                         Quoted(music + song) + " " + Quoted(jpeg))
                  .status,
              0);
  }
  const std::string lines = files.Write(
      "track\tCaf\xC3\xA9 \xC3\x9Cn\xC3\xAF"
      "code\tThe Testers\tFixtures\t\t\t\t\t:iPod_Control:Music:F00:AAAA.mp3\n"
      "track\tWhat? Now: <Live>\tThe Testers\tFixtures\t\t\t\t\t:iPod_Control:Music:F00:BBBB.mp3\t9\n"
      "track\tGr\xC3\xBC\xC3\x9F"
      "e\t\xC3\x86r\xC3\xB8 Quartet\tCaf\xC3\xA9 Sessions\t\t\t\t\t:iPod_Control:Music:F00:CCCC.mp3"
      "\t7\t\t2\t2\n"
      "track\tEpisode 1\tThe Show\tThe Show\t\t\t\t\t:iPod_Control:Music:F00:DDDD.m4a\t\t\t\t\t\t\t\t\t\t4\n"
      "playlist\tRoad / Trip\t1\t0\t1\t3\n",
      "tracks");
  EXPECT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(root + "/iPod_Control/iTunes/iTunesDB") +
                       " < " + Quoted(lines))
                .status,
            0);
  return root;
}

// Writes the library of the tracks and playlists lines (make_itunesdb.c)
// into the iPod at root.
inline void WriteLibrary(TempFiles& files, const std::string& root, const std::string& lines) {
  fs::create_directories(root + "/iPod_Control/iTunes");
  const std::string input = files.Write(lines);
  ASSERT_EQ(RunCommand(std::string(SONGHAUL_MAKE_ITUNESDB) + " " + Quoted(root + "/iPod_Control/iTunes/iTunesDB") +
                       " < " + Quoted(input))
                .status,
            0);
}

// A tmpfs mounted with options at a new folder, unmounted when it goes;
// Mounted() is false where mounting is not allowed (run as root).
class Tmpfs {
public:
  Tmpfs(const std::string& point, const std::string& options) : point_(point) {
    fs::create_directories(point);
    mounted_ = mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) umount(point_.c_str());
  }
  bool Mounted() const { return mounted_; }

private:
  std::string point_;
  bool mounted_ = false;
};

inline CommandRun ExportCommand(const std::string& arguments) {
  return RunCommand(std::string(SONGHAUL_IPOD_TOOL) + " export " + arguments + " 2>&1");
}
