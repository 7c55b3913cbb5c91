// SPDX-License-Identifier: GPL-3.0-or-later
// read_bench DIR [ROUNDS]: reads every file of DIR with AudioTagX::Read,
// ROUNDS times (default 5) after one warm-up round, and prints files per
// second, the bytes read from the file system per file and the files opened
// per read. Built with TagLib, it reads the same files with TagLib's FileRef
// and audio properties in the same run and prints the ratios of our time and
// bytes to TagLib's. With --once it reads every file once, cold, and prints
// only the time: for a file system mounted afresh, such as a model of a slow
// iPod (read_bench --once DIR songhaul, or taglib).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>

#include "audio_tag.h"
#include "test_files.h"

#ifdef SONGHAUL_BENCH_TAGLIB
#include <taglib/fileref.h>
#include <taglib/tag.h>
#endif

// Every open the tag library makes goes through here and is counted
// (TagLib opens through the C library's own stdio, which this does not see).
namespace {
uint64_t gOpens = 0;
}
extern "C" int open(const char* path, int flags, ...) {
  using Open = int (*)(const char*, int, ...);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  ++gOpens;
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return real(path, flags, mode);
}

namespace {

struct Figures {
  double seconds = 0;
  double filesPerSecond = 0;
  double bytesPerFile = 0;
  double opensPerFile = 0;
};

// Keeps the compiler from dropping reads whose results nobody looks at.
volatile size_t gSink = 0;

Figures Measure(const std::vector<std::string>& files, int rounds,
                const std::function<void(const std::string&)>& readOne) {
  for (const std::string& file : files) readOne(file);  // warm the cache
  const int64_t bytesBefore = testfiles::BytesReadSoFar();
  uint64_t opensBefore = gOpens;
  for (const std::string& file : files) readOne(file);
  const auto bytesOneRound = static_cast<uint64_t>(testfiles::BytesReadSoFar() - bytesBefore);
  uint64_t opensOneRound = gOpens - opensBefore;

  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round)
    for (const std::string& file : files) readOne(file);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  Figures figures;
  figures.seconds = elapsed.count();
  figures.filesPerSecond = static_cast<double>(files.size()) * rounds / elapsed.count();
  figures.bytesPerFile = static_cast<double>(bytesOneRound) / static_cast<double>(files.size());
  figures.opensPerFile = static_cast<double>(opensOneRound) / static_cast<double>(files.size());
  return figures;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-10s %10.0f files/s %12.0f bytes read/file %5.2f opens/file %8.3f s\n", name, f.filesPerSecond,
              f.bytesPerFile, f.opensPerFile, f.seconds);
}

void ReadWithSonghaul(const std::string& file) {
  AudioTagX tag;
  tag.Read(file);
  gSink = gSink + tag.Title.size() + tag.Bitrate.size();
}

#ifdef SONGHAUL_BENCH_TAGLIB
void ReadWithTagLib(const std::string& file) {
  TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
  if (!ref.isNull() && ref.tag()) gSink = gSink + ref.tag()->title().size();
  if (!ref.isNull() && ref.audioProperties()) gSink = gSink + ref.audioProperties()->bitrate();
}
#endif

std::vector<std::string> FilesIn(const char* folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--once") {
    const std::vector<std::string> files = FilesIn(argv[2]);
    const bool taglib = std::string(argv[3]) == "taglib";
    auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
#ifdef SONGHAUL_BENCH_TAGLIB
      if (taglib) {
        ReadWithTagLib(file);
        continue;
      }
#endif
      (void)taglib;
      ReadWithSonghaul(file);
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s: %zu files once in %.3f s\n", argv[3], files.size(), elapsed.count());
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage: read_bench DIR [ROUNDS]\n       read_bench --once DIR songhaul|taglib\n");
    return 2;
  }
  int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::vector<std::string> files = FilesIn(argv[1]);
  if (files.empty()) {
    std::fprintf(stderr, "read_bench: no files to read in %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu files in %s, %d rounds\n", files.size(), argv[1], rounds);

  int failed = 0;
  for (const std::string& file : files) failed += AudioTagX().Read(file) != 0;
  if (failed) std::printf("(%d files read with a result other than 0)\n", failed);

  Figures ours = Measure(files, rounds, ReadWithSonghaul);
  Print("Songhaul", ours);

#ifdef SONGHAUL_BENCH_TAGLIB
  Figures taglib = Measure(files, rounds, ReadWithTagLib);
  Print("TagLib", taglib);
  std::printf("time ratio Songhaul/TagLib: %.2f, bytes read ratio: %.2f\n", ours.seconds / taglib.seconds,
              ours.bytesPerFile / taglib.bytesPerFile);
#else
  std::printf("(built without TagLib: install libtag1-dev for the comparison)\n");
#endif
  return 0;
}
