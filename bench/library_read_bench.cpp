// SPDX-License-Identifier: GPL-3.0-or-later
// library_read_bench [TRACKS] [ROUNDS] [EARLIER]: writes an iPod database of TRACKS
// tracks (default 40,000, as a full iPod classic holds; the fields an
// iTunes sync gives and two playlists, written by libgpod) and reads it as
// whole processes, after a warm-up, ROUNDS times each (default 7): the
// program's reader (library_read), libgpod's (gpod_read) and `cat`. It
// prints each one's median time and largest peak memory (resident set),
// with the reader's as ratios to libgpod's. EARLIER names another build of
// library_read (an earlier commit's, say) to time in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Measure {
  double seconds = 0;
  double peakMiB = 0;
};

// One run of the program with its output to /dev/null: its time and peak
// resident set, or a negative time when it failed.
Measure RunOnce(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Measure measure;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    measure.seconds = -1;
    return measure;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  measure.seconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed.count() : -1;
  measure.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  return measure;
}

// The median time and the largest peak of rounds runs after a warm-up.
Measure Rounds(int rounds, const std::vector<std::string>& command) {
  std::vector<double> times;
  Measure result;
  for (int round = 0; round <= rounds; ++round) {
    const Measure one = RunOnce(command);
    if (one.seconds < 0) {
      std::fprintf(stderr, "library_read_bench: %s failed\n", command[0].c_str());
      result.seconds = -1;
      return result;
    }
    if (round == 0) continue;
    times.push_back(one.seconds);
    result.peakMiB = std::max(result.peakMiB, one.peakMiB);
  }
  std::sort(times.begin(), times.end());
  result.seconds = times[times.size() / 2];
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int tracks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "library_read_bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path folder = pattern;
  const fs::path ipod = folder / "ipod";
  fs::create_directories(ipod / "iPod_Control" / "iTunes");
  const fs::path database = ipod / "iPod_Control" / "iTunes" / "iTunesDB";
  {
    std::ofstream lines(folder / "tracks");
    std::string tenth = "playlist\tEvery tenth", first = "playlist\tFirst thousand";
    for (int i = 0; i < tracks; ++i) {
      // As WriteFakeLibrary lays out the benches' fake iPods.
      char location[64];
      std::snprintf(location, sizeof location, ":iPod_Control:Music:F%02d:S%05d.mp3", i % 50, i);
      lines << "track\tSong " << i << "\tArtist " << i % 500 << "\tAlbum " << i % 2000 << "\tArtist " << i % 500
            << "\tGenre\tComposer\tMPEG audio file\t" << location << "\t" << i % 12 + 1 << "\t12\t1\t1\t2001\t180000\t"
            << 60 << "\t" << i % 30 << "\t1600000000\t\n";
      if (i % 10 == 0) tenth += "\t" + std::to_string(i);
      if (i < 1000) first += "\t" + std::to_string(i);
    }
    lines << tenth << "\n" << first << "\n";
  }
  const std::string write =
      std::string(SONGHAUL_MAKE_ITUNESDB) + " '" + database.string() + "' < '" + (folder / "tracks").string() + "'";
  if (std::system(write.c_str()) != 0) {
    std::fprintf(stderr, "library_read_bench: the database could not be written\n");
    fs::remove_all(folder);
    return 1;
  }
  std::printf("%d tracks, a database of %.1f MB, %d rounds after a warm-up: median time, largest peak\n", tracks,
              static_cast<double>(fs::file_size(database)) / 1e6, rounds);
  const Measure cat = Rounds(rounds, {"/bin/cat", database.string()});
  const Measure gpod = Rounds(rounds, {SONGHAUL_GPOD_READ, database.string()});
  const Measure ours = Rounds(rounds, {SONGHAUL_LIBRARY_READ, ipod.string()});
  const Measure earlier = argc > 3 ? Rounds(rounds, {argv[3], ipod.string()}) : Measure{};
  fs::remove_all(folder);
  if (cat.seconds < 0 || gpod.seconds < 0 || ours.seconds < 0) return 1;
  std::printf("cat                %8.1f ms %8.1f MiB\n", cat.seconds * 1e3, cat.peakMiB);
  std::printf("libgpod            %8.1f ms %8.1f MiB\n", gpod.seconds * 1e3, gpod.peakMiB);
  std::printf("library_read       %8.1f ms %8.1f MiB   %.2f x libgpod's time, %.2f x its peak\n", ours.seconds * 1e3,
              ours.peakMiB, ours.seconds / gpod.seconds, ours.peakMiB / gpod.peakMiB);
  if (argc > 3)
    std::printf("earlier            %8.1f ms %8.1f MiB   %.2f x libgpod's time, %.2f x its peak\n",
                earlier.seconds * 1e3, earlier.peakMiB, earlier.seconds / gpod.seconds, earlier.peakMiB / gpod.peakMiB);
  return 0;
}
