// SPDX-License-Identifier: GPL-3.0-or-later
// The album art the iPod keeps apart from the songs: iTunes 7 and later put
// a song's cover into iPod_Control/Artwork/ArtworkDB and the .ithmb files
// beside it, not into the song, as thumbnails drawn ready for the screen in
// the model's pixel formats. Read-only, and bounded as the library's reader
// is: every length, count, offset and size is checked against the bytes at
// hand, and a damaged image costs only itself.
//
// The layout: mhfd, the file; mhsd sections, the first (type 1) an mhli list
// of mhii images, each naming its song by the track's 64-bit id and holding
// an mhod (type 2) per thumbnail; in each an mhni, the thumbnail's format,
// place in its file, size, padding and size on screen, followed by an mhod
// (type 3) naming the file (":F1028_1.ithmb", in the Artwork folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "itunes_db.h"
#include "stop_check.h"

namespace library {

// A picture as plain pixels, 0xFFRRGGBB, row after row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// One thumbnail of an image (mhni).
struct Thumbnail {
  uint32_t formatId = 0;
  std::string file;  // as the database names it: ":F1028_1.ithmb"
  uint32_t offset = 0;
  uint32_t size = 0;
  // The picture lies right of and below the padding; width and height
  // count the padding too, as libgpod and iTunes write them.
  int16_t verticalPadding = 0;
  int16_t horizontalPadding = 0;
  int16_t height = 0;
  int16_t width = 0;
};

// An image (mhii): a song's cover, in every size the model shows it. No
// model has more than a few sizes: an image that claims more than
// kMostThumbnails is damage.
inline constexpr size_t kMostThumbnails = 32;
struct ArtworkImage {
  uint32_t id = 0;
  uint64_t songId = 0;  // the track's databaseId
  std::vector<Thumbnail> thumbnails;
};

struct Artwork {
  std::vector<ArtworkImage> images;
  // Empty when every image was read; otherwise what stopped the read, and
  // images holds what came before.
  std::string error;
  size_t damagedImages = 0;  // passed over alone
  // Where in images each image id and each song's first image lie, so that
  // finding a song's cover is one look-up however large the database.
  std::unordered_map<uint32_t, size_t> imageById;
  std::unordered_map<uint64_t, size_t> imageBySong;
};

// Parses ArtworkDB bytes.
Artwork ParseArtworkDatabase(std::string_view bytes);
// The artwork database of the iPod whose root folder is root; nothing when
// it has none. A read that stop ends gives an error and no images.
std::optional<Artwork> ReadArtworkDatabase(const std::string& root, const StopCheck& stop = {});

// The image of the track's cover: the one the track links to (iTunes gives
// one image to all the songs of an album), else the one that names the
// track; nullptr when there is none.
const ArtworkImage* CoverOf(const Artwork& artwork, const Track& track);

// A thumbnail larger than this is no cover, and reading one cover never
// reads more of the thumbnail files than this in all, nor opens more than
// kMostCoverReads of them: the largest cover of any model is 320 by 320
// pixels, 200 KB, and no model keeps more than a few sizes.
inline constexpr size_t kMostCoverBytes = 1u << 20;
inline constexpr size_t kMostCoverReads = 8;

// How many bytes of its file the thumbnail's picture takes, as its format
// and size say; nothing when no bytes could make a picture of it (a size
// beyond any cover's, a picture all padding, fewer bytes than its format
// needs, more than kMostCoverBytes), so that it is never read.
std::optional<size_t> DecodableBytes(const Thumbnail& thumbnail);

// The thumbnail's picture from the bytes of its file at its offset, without
// the padding; nothing when DecodableBytes says none, or the bytes are
// fewer than it says.
std::optional<Picture> DecodeThumbnail(const Thumbnail& thumbnail, std::string_view bytes);

// The largest thumbnail of image that the iPod at root holds whole, decoded;
// nothing when none can be read or stop ends the reading (it is asked
// before every read). Only files in the iPod's Artwork folder are read.
std::optional<Picture> ReadCover(const std::string& root, const ArtworkImage& image, const StopCheck& stop = {});

}  // namespace library
