// Any bytes as an iPod database, and as Play Counts: the reader gives what it
// can and an error, never a crash, a hang or an allocation beyond the bytes'
// size (the compressed form is bounded by its own limit).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "itunes_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  library::Library library = library::ParseDatabase(bytes);
  for (const library::Track& track : library.tracks)
    if (track.title.size() > size * 2 || track.location.size() > size * 2) std::abort();
  library::ApplyPlayCounts(bytes, library);
  return 0;
}
