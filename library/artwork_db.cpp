// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork_db.h"

#include <algorithm>
#include <cstdlib>

#include "bytes.h"
#include "database_records.h"
#include "text.h"

namespace library {
namespace {

using bytes::GetLe16;
using bytes::GetLe32;
using bytes::GetLe64;

int16_t GetLe16Signed(std::string_view b, size_t at) { return static_cast<int16_t>(GetLe16(b, at)); }

// The mhod kinds an image holds: a thumbnail (a container of one mhni), and
// inside it the name of the thumbnail's file.
constexpr uint16_t kThumbnailRecord = 2;
constexpr uint16_t kFileNameRecord = 3;
// The mhni fields end here; a shorter header is damage.
constexpr size_t kThumbnailHeader = 36;
// The file name record: its length at 24, encoding at 28, the name at 36.
constexpr size_t kFileNameStart = 36;

// The cover formats of the iPods, as libgpod's device tables and iTunes
// give them: 16-bit pixels, rows of the format's width (or more, where a
// model pads its rows), little-endian but for the phones' 2002 and 2003.
enum class Pixels { kRgb565, kRgb555 };
struct ThumbnailFormat {
  uint32_t id;
  int width;
  int height;
  Pixels pixels;
  bool bigEndian = false;
};
constexpr ThumbnailFormat kThumbnailFormats[] = {
    {1016, 140, 140, Pixels::kRgb565},     {1017, 56, 56, Pixels::kRgb565},    // photo
    {1027, 100, 100, Pixels::kRgb565},     {1031, 42, 42, Pixels::kRgb565},    // nano 1G, 2G
    {1028, 100, 100, Pixels::kRgb565},     {1029, 200, 200, Pixels::kRgb565},  // video
    {1055, 128, 128, Pixels::kRgb565},     {1060, 320, 320, Pixels::kRgb565},  // classic, nano 3G
    {1061, 56, 56, Pixels::kRgb565},       {1068, 128, 128, Pixels::kRgb565},
    {1071, 240, 240, Pixels::kRgb565},     {1074, 50, 50, Pixels::kRgb565},  // nano 4G, 5G
    {1078, 80, 80, Pixels::kRgb565},       {1084, 240, 240, Pixels::kRgb565},
    {1056, 128, 128, Pixels::kRgb565},     {1073, 240, 240, Pixels::kRgb565},
    {2002, 50, 50, Pixels::kRgb565, true}, {2003, 150, 150, Pixels::kRgb565, true},  // phones
    {3005, 320, 320, Pixels::kRgb555},     {3006, 56, 56, Pixels::kRgb555},          // touch
    {3007, 88, 88, Pixels::kRgb555},
};

// Larger thumbnails than this are no cover.
constexpr int kLargestSide = 2048;

const ThumbnailFormat* FindFormat(uint32_t id) {
  for (const ThumbnailFormat& format : kThumbnailFormats)
    if (format.id == id) return &format;
  return nullptr;
}

// Five or six bits of a colour, spread over eight.
uint32_t Widen5(uint32_t v) { return v << 3 | v >> 2; }
uint32_t Widen6(uint32_t v) { return v << 2 | v >> 4; }

uint32_t Argb(uint16_t pixel, Pixels pixels) {
  if (pixels == Pixels::kRgb565)
    return 0xFF000000u | Widen5(pixel >> 11 & 0x1F) << 16 | Widen6(pixel >> 5 & 0x3F) << 8 | Widen5(pixel & 0x1F);
  return 0xFF000000u | Widen5(pixel >> 10 & 0x1F) << 16 | Widen5(pixel >> 5 & 0x1F) << 8 | Widen5(pixel & 0x1F);
}

// The name of a thumbnail's file, from its mhod: UTF-8 (encodings 0 and 1)
// or UTF-16LE (2). Nothing when the name runs past its record.
std::optional<std::string> ReadFileName(std::string_view bytes, const Record& mhod) {
  if (mhod.totalLength < kFileNameStart) return std::nullopt;
  const uint32_t length = GetLe32(bytes, mhod.start + 24);
  const uint8_t encoding = bytes::At(bytes, mhod.start + 28);
  if (length > mhod.totalLength - kFileNameStart) return std::nullopt;
  const std::string_view name = bytes.substr(mhod.start + kFileNameStart, length);
  return encoding == 2 ? text::Utf16ToUtf8(name, false) : text::ValidUtf8(name);
}

// A thumbnail container (mhod type 2) and the mhni in it; false when they
// are damaged.
bool ReadThumbnail(std::string_view bytes, const Record& mhod, Thumbnail& thumbnail) {
  std::optional<Record> mhni = ReadRecord(bytes, mhod.start + mhod.headerLength, mhod.End());
  if (!mhni || mhni->type != "mhni" || mhni->headerLength < kThumbnailHeader) return false;
  const std::string_view h = mhni->Header(bytes);
  thumbnail.formatId = GetLe32(h, 16);
  thumbnail.offset = GetLe32(h, 20);
  thumbnail.size = GetLe32(h, 24);
  thumbnail.verticalPadding = GetLe16Signed(h, 28);
  thumbnail.horizontalPadding = GetLe16Signed(h, 30);
  thumbnail.height = GetLe16Signed(h, 32);
  thumbnail.width = GetLe16Signed(h, 34);
  for (size_t at = mhni->start + mhni->headerLength; at < mhni->End();) {
    std::optional<Record> child = ReadRecord(bytes, at, mhni->End());
    if (!child) return false;
    at = child->End();
    if (child->type != "mhod" || GetLe16(bytes, child->start + 12) != kFileNameRecord) continue;
    std::optional<std::string> name = ReadFileName(bytes, *child);
    if (!name) return false;
    thumbnail.file = std::move(*name);
  }
  return !thumbnail.file.empty();
}

// An image (mhii) and its thumbnails; false when its records are damaged.
bool ReadImage(std::string_view bytes, const Record& mhii, ArtworkImage& image) {
  if (mhii.headerLength < 28) return false;
  image.id = GetLe32(bytes, mhii.start + 16);
  image.songId = GetLe64(bytes, mhii.start + 20);
  for (size_t at = mhii.start + mhii.headerLength; at < mhii.End();) {
    std::optional<Record> child = ReadRecord(bytes, at, mhii.End());
    if (!child) return false;
    at = child->End();
    if (child->type != "mhod" || GetLe16(bytes, child->start + 12) != kThumbnailRecord) continue;
    Thumbnail thumbnail;
    if (!ReadThumbnail(bytes, *child, thumbnail) || image.thumbnails.size() == kMostThumbnails) return false;
    image.thumbnails.push_back(std::move(thumbnail));
  }
  return true;
}

// The part of a thumbnail that is the picture: its place in the stored
// rows, and its size.
struct Visible {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// As libgpod reads it: a positive padding is blank space before the
// picture, a negative one a part of it cut off; width and height count the
// padding either way.
Visible VisiblePart(const Thumbnail& t, int rows, int columns) {
  Visible v;
  v.x = std::max<int>(t.horizontalPadding, 0);
  v.y = std::max<int>(t.verticalPadding, 0);
  v.width = std::min(t.width - std::abs(t.horizontalPadding), columns - v.x);
  v.height = std::min(t.height - std::abs(t.verticalPadding), rows - v.y);
  return v;
}

// Where a thumbnail's picture lies in its bytes: its pixel format, the
// length of its stored rows in pixels, the part that is the picture, and
// the bytes it takes.
struct Layout {
  ThumbnailFormat format;
  size_t stride = 0;
  Visible visible;
  size_t bytes = 0;
};

std::optional<Layout> LayoutOf(const Thumbnail& thumbnail) {
  // A format this reader does not know is taken for the common one: 16-bit
  // RGB565, as large as the thumbnail says it is.
  const ThumbnailFormat* known = FindFormat(thumbnail.formatId);
  const ThumbnailFormat format =
      known ? *known : ThumbnailFormat{thumbnail.formatId, thumbnail.width, thumbnail.height, Pixels::kRgb565};
  if (format.width <= 0 || format.height <= 0 || format.width > kLargestSide || format.height > kLargestSide)
    return std::nullopt;
  // Rows are as wide as the format, or wider where the model pads them to
  // an alignment: the size says which.
  const size_t rows = static_cast<size_t>(format.height);
  size_t stride = static_cast<size_t>(format.width);
  if (thumbnail.size % (2 * rows) == 0 && thumbnail.size / (2 * rows) >= stride &&
      thumbnail.size / (2 * rows) <= stride + 64)
    stride = thumbnail.size / (2 * rows);
  const Visible visible = VisiblePart(thumbnail, format.height, format.width);
  if (visible.width <= 0 || visible.height <= 0) return std::nullopt;
  return Layout{format, stride, visible, 2 * stride * rows};
}

}  // namespace

Artwork ParseArtworkDatabase(std::string_view bytes) {
  Artwork artwork;
  std::optional<Record> mhfd = ReadRecord(bytes, 0, bytes.size(), true);
  if (!mhfd || mhfd->type != "mhfd") {
    artwork.error = "it is no artwork database";
    return artwork;
  }
  size_t total = GetLe32(bytes, 8);
  if (total > bytes.size()) {
    artwork.error = "it is cut short";
    total = bytes.size();
  }
  std::string problem = ReadSections(bytes, mhfd->headerLength, total, GetLe32(bytes, 20), [&](const Record& mhsd) {
    // The images; the photo albums (2) and the files (3) say nothing more.
    if (GetLe16(bytes, mhsd.start + 12) != 1) return true;
    return ReadList(bytes, mhsd, "mhli", "mhii", artwork.damagedImages, [&](const Record& mhii) {
      ArtworkImage image;
      if (!ReadImage(bytes, mhii, image)) return false;
      artwork.imageById.emplace(image.id, artwork.images.size());
      artwork.imageBySong.emplace(image.songId, artwork.images.size());
      artwork.images.push_back(std::move(image));
      return true;
    });
  });
  if (!problem.empty()) artwork.error = std::move(problem);
  return artwork;
}

std::optional<Artwork> ReadArtworkDatabase(const std::string& root, const StopCheck& stop) {
  const std::string path = ResolveLocation(root, ":iPod_Control:Artwork:ArtworkDB");
  if (path.empty() || !Exists(path)) return std::nullopt;
  const FileRead file = ReadFile(path, stop);
  if (!file.error.empty()) {
    Artwork artwork;
    artwork.error = file.error;
    return artwork;
  }
  return ParseArtworkDatabase(file.bytes);
}

const ArtworkImage* CoverOf(const Artwork& artwork, const Track& track) {
  auto image = [&artwork](const auto& index, auto id) -> const ArtworkImage* {
    const auto found = index.find(id);
    return found != index.end() && found->second < artwork.images.size() ? &artwork.images[found->second] : nullptr;
  };
  if (track.artworkId != 0)
    if (const ArtworkImage* linked = image(artwork.imageById, track.artworkId)) return linked;
  return track.databaseId != 0 ? image(artwork.imageBySong, track.databaseId) : nullptr;
}

std::optional<size_t> DecodableBytes(const Thumbnail& thumbnail) {
  const std::optional<Layout> layout = LayoutOf(thumbnail);
  if (!layout || layout->bytes > thumbnail.size || layout->bytes > kMostCoverBytes) return std::nullopt;
  return layout->bytes;
}

std::optional<Picture> DecodeThumbnail(const Thumbnail& thumbnail, std::string_view bytes) {
  const std::optional<Layout> layout = LayoutOf(thumbnail);
  if (!layout || bytes.size() < layout->bytes) return std::nullopt;
  const Visible& visible = layout->visible;
  Picture picture;
  picture.width = visible.width;
  picture.height = visible.height;
  picture.pixels.reserve(static_cast<size_t>(visible.width) * static_cast<size_t>(visible.height));
  for (int y = visible.y; y < visible.y + visible.height; ++y) {
    for (int x = visible.x; x < visible.x + visible.width; ++x) {
      const size_t at = 2 * (static_cast<size_t>(y) * layout->stride + static_cast<size_t>(x));
      const uint16_t pixel = layout->format.bigEndian ? bytes::GetBe16(bytes, at) : GetLe16(bytes, at);
      picture.pixels.push_back(Argb(pixel, layout->format.pixels));
    }
  }
  return picture;
}

std::optional<Picture> ReadCover(const std::string& root, const ArtworkImage& image, const StopCheck& stop) {
  // Only thumbnails that their bytes can make a picture of are read, the
  // largest picture first, and no more bytes in all than a cover takes: a
  // damaged or crafted database costs a few reads, not one per thumbnail.
  struct Candidate {
    const Thumbnail* thumbnail;
    size_t bytes;
    int area;
  };
  std::vector<Candidate> candidates;
  for (const Thumbnail& thumbnail : image.thumbnails)
    if (const std::optional<size_t> bytes = DecodableBytes(thumbnail)) {
      const Visible visible = LayoutOf(thumbnail)->visible;
      candidates.push_back({&thumbnail, *bytes, visible.width * visible.height});
    }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.area > b.area; });
  const std::string realRoot = RealPath(root);
  size_t budget = kMostCoverBytes;
  size_t reads = 0;
  for (const Candidate& candidate : candidates) {
    if (reads == kMostCoverReads || Stopped(stop)) break;
    if (candidate.bytes > budget) continue;
    const Thumbnail& thumbnail = *candidate.thumbnail;
    const std::string name = thumbnail.file.starts_with(':') ? thumbnail.file : ":" + thumbnail.file;
    const std::string path = ResolveLocation(root, ":iPod_Control:Artwork" + name);
    if (path.empty() || !Inside(realRoot, path)) continue;
    ++reads;
    const FileRead part = ReadFilePart(path, thumbnail.offset, candidate.bytes, stop);
    budget -= part.bytes.size();
    if (!part.error.empty()) continue;
    if (std::optional<Picture> picture = DecodeThumbnail(thumbnail, part.bytes)) return picture;
  }
  return std::nullopt;
}

}  // namespace library
