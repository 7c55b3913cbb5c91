// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an iPod database and as Play Counts (and the log of its
// plays): the readers give what they can and an error, never a crash, a
// hang or an allocation beyond the bytes' size (the compressed form and the
// plays are bounded by their own limits). The artwork database has a fuzzer
// of its own (artwork_fuzz.cpp).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "itunes_db.h"
#include "plays_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  library::Library library = library::ParseDatabase(bytes);
  for (const library::Track& track : library.tracks)
    if (track.title.size() > size * 2 || track.location.size() > size * 2) std::abort();
  library::ApplyPlayCounts(bytes, library);
  const library::PlaysLog log = library::MakePlaysLog(library, "fuzz", true, 1700000000);
  if (log.plays > library::kMostPlays || log.text.find("\tL\t-") != std::string::npos) std::abort();
  return 0;
}
