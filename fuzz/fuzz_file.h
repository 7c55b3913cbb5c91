// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzers hand their input to the tag library as a file, as a song on
// disk would be: one file per process, rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

// A memory file system when there is one: a stall of a shared disk must not
// pass for a slow input.
inline std::string InputPath() {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
  static const std::string path =
      std::string(folder ? folder : "/tmp") + "/songhaul-fuzz-" + std::to_string(getpid()) + ".bin";
  static const bool removed_at_exit = std::atexit([] { unlink(path.c_str()); }) == 0;
  (void)removed_at_exit;
  return path;
}

inline std::string WriteInput(const uint8_t* data, size_t size) {
  std::string path = InputPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

}  // namespace fuzzing
