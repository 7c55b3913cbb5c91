// SPDX-License-Identifier: GPL-3.0-or-later
// library_read IPOD: reads an iPod's own library as the program does and
// prints how many tracks and playlists it holds; library_bench times it as a
// whole process.
#include <cstdio>
#include <optional>

#include "itunes_db.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: library_read IPOD\n");
    return 2;
  }
  const std::optional<library::Library> read = library::ReadIpodLibrary(argv[1]);
  if (!read) {
    std::fprintf(stderr, "library_read: no library\n");
    return 1;
  }
  std::printf("%zu tracks, %zu playlists%s%s\n", read->tracks.size(), read->playlists.size(),
              read->error.empty() ? "" : ": ", read->error.c_str());
  return read->error.empty() ? 0 : 1;
}
