// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an iPod database, as Play Counts (and the log of its plays),
// as an artwork database and as the thumbnails it names: the readers give
// what they can and an error, never a crash, a hang or an allocation beyond
// the bytes' size (the compressed form, the thumbnails and the plays are
// bounded by their own limits).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "artwork_db.h"
#include "itunes_db.h"
#include "plays_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  library::Library library = library::ParseDatabase(bytes);
  for (const library::Track& track : library.tracks)
    if (track.title.size() > size * 2 || track.location.size() > size * 2) std::abort();
  library::ApplyPlayCounts(bytes, library);
  if (library::MakePlaysLog(library, "fuzz", true).plays > library::kMostPlays) std::abort();

  const library::Artwork artwork = library::ParseArtworkDatabase(bytes);
  for (const library::Track& track : library.tracks) library::CoverOf(artwork, track);
  for (const library::ArtworkImage& image : artwork.images) {
    for (const library::Thumbnail& thumbnail : image.thumbnails) {
      const std::string_view pixels = bytes.substr(std::min<size_t>(thumbnail.offset, size));
      if (const std::optional<library::Picture> picture = library::DecodeThumbnail(thumbnail, pixels);
          picture && picture->pixels.size() != size_t(picture->width) * size_t(picture->height))
        std::abort();
    }
  }
  return 0;
}
