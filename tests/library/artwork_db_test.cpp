// SPDX-License-Identifier: GPL-3.0-or-later
// The iPod's artwork database against what libgpod wrote for the models
// whose thumbnail formats differ, and against damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "artwork_db.h"
#include "ipod_songs.h"
#include "itunes_db.h"
#include "test_files.h"

using namespace testfiles;

namespace {

// A 300 x 300 picture of four coloured quadrants: red, green at the top,
// blue, yellow below; a wrong byte order, channel or flip shows.
constexpr uint32_t kQuadrants[] = {0xE02010, 0x20C040, 0x3040E0, 0xE0D020};
std::string MakeQuadrants(TempFiles& files) {
  const std::string path = files.Path("quadrants.png");
  std::string command = "ffmpeg -nostdin -loglevel error -y";
  for (uint32_t colour : kQuadrants) {
    char input[80];
    std::snprintf(input, sizeof input, " -f lavfi -i color=c=0x%06X:s=150x150", colour);
    command += input;
  }
  command += " -filter_complex '[0][1]hstack[t];[2][3]hstack[b];[t][b]vstack' -frames:v 1 " + Quoted(path);
  EXPECT_EQ(RunCommand(command).status, 0);
  return path;
}

// Whether two colours differ by at most tolerance in every channel.
bool Near(uint32_t a, uint32_t b, int tolerance = 10) {
  for (int shift : {16, 8, 0})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

std::string Hex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFF);
  return text;
}

const std::string kTwoTracks =
    "track\tWith Art\tBand\tAlbum\t\t\t\t\t:iPod_Control:Music:F00:ARTS.mp3\n"
    "track\tWithout\tBand\tOther\t\t\t\t\t:iPod_Control:Music:F00:NONE.mp3\n";

}  // namespace

// For each model the largest thumbnail comes back whole, the right way up
// and in its colours, found from the track; a track without art has none.
TEST(ArtworkDb, ReadsTheLargestCoverOfEveryModelsFormats) {
  TempFiles files;
  const std::string picture = MakeQuadrants(files);
  const struct {
    const char* model;
    const char* name;
    int side;  // of the largest cover format
  } models[] = {
      {"xA002", "iPod video", 200},   {"xB029", "iPod classic", 320}, {"xA978", "iPod nano 3G", 320},
      {"xA477", "iPod nano 2G", 100}, {"xB480", "iPod nano 4G", 240}, {"xmobile1", "phone, big-endian", 150},
  };
  for (const auto& m : models) {
    SCOPED_TRACE(m.name);
    const std::string root = files.Path(m.model);
    ASSERT_TRUE(MakeIpodWithModel(root, m.model, kTwoTracks + "artwork\t0\t" + picture + "\n"));
    const std::optional<library::Library> known = library::ReadIpodLibrary(root);
    ASSERT_TRUE(known);
    ASSERT_EQ(known->tracks.size(), 2u);
    const std::optional<library::Artwork> artwork = library::ReadArtworkDatabase(root);
    ASSERT_TRUE(artwork);
    EXPECT_EQ(artwork->error, "");
    ASSERT_EQ(artwork->images.size(), 1u);
    EXPECT_EQ(library::CoverOf(*artwork, known->tracks[1]), nullptr);
    const library::ArtworkImage* image = library::CoverOf(*artwork, known->tracks[0]);
    ASSERT_NE(image, nullptr);
    const std::optional<library::Picture> cover = library::ReadCover(root, *image);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width, m.side);
    EXPECT_EQ(cover->height, m.side);
    ASSERT_EQ(cover->pixels.size(), size_t(cover->width) * size_t(cover->height));
    const int q = cover->width / 4;
    const uint32_t centres[] = {cover->pixels[q * cover->width + q], cover->pixels[q * cover->width + 3 * q],
                                cover->pixels[3 * q * cover->width + q], cover->pixels[3 * q * cover->width + 3 * q]};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(centres[i], kQuadrants[i]))
          << "quadrant " << i << ": " << Hex(centres[i]) << " for " << Hex(kQuadrants[i]);
  }
}

// A damaged image costs only itself, a thumbnail that points past its file
// only its cover, and a database cut anywhere never more than that.
TEST(ArtworkDb, DamageCostsOnlyTheImageItHits) {
  TempFiles files;
  const std::string picture = MakeQuadrants(files);
  const std::string root = files.Path("ipod");
  ASSERT_TRUE(
      MakeIpodWithModel(root, "xA002", kTwoTracks + "artwork\t0\t" + picture + "\nartwork\t1\t" + picture + "\n"));
  const std::string db = FileContents(root + "/iPod_Control/Artwork/ArtworkDB");
  ASSERT_EQ(library::ParseArtworkDatabase(db).images.size(), 2u);

  // The first image's first thumbnail says it runs far past its record.
  std::string damaged = db;
  const size_t mhni = damaged.find("mhni");
  ASSERT_NE(mhni, std::string::npos);
  damaged.replace(mhni + 8, 4, std::string("\xF0\xFF\xFF\x7F", 4));
  const library::Artwork one = library::ParseArtworkDatabase(damaged);
  EXPECT_EQ(one.error, "");
  EXPECT_EQ(one.damagedImages, 1u);
  ASSERT_EQ(one.images.size(), 1u);

  // Thumbnails whose offsets lie past their files' ends: no cover, and the
  // other image's cover as before.
  library::Artwork artwork = library::ParseArtworkDatabase(db);
  for (library::Thumbnail& thumbnail : artwork.images[0].thumbnails) thumbnail.offset = 0x7FFFFFF0;
  EXPECT_FALSE(library::ReadCover(root, artwork.images[0]));
  EXPECT_TRUE(library::ReadCover(root, artwork.images[1]));
  // A file name that climbs out of the Artwork folder is not followed.
  for (library::Thumbnail& thumbnail : artwork.images[1].thumbnails) thumbnail.file = ":..:..:..:etc:passwd";
  EXPECT_FALSE(library::ReadCover(root, artwork.images[1]));

  for (size_t length = 0; length < db.size(); length += 5) {
    const library::Artwork cut = library::ParseArtworkDatabase(std::string_view(db).substr(0, length));
    EXPECT_LE(cut.images.size(), 2u);
    if (length < 100) {
      EXPECT_NE(cut.error, "") << "cut at " << length;
    }
  }
  // Thumbnail bytes too few for their format decode to nothing.
  library::Thumbnail thumbnail = artwork.images[0].thumbnails[0];
  EXPECT_FALSE(library::DecodeThumbnail(thumbnail, std::string(100, '\0')));
}

// Thumbnails that claim to be huge, that no bytes could make a picture of,
// or that hold far more bytes than their format needs cost no reads beyond
// what one cover takes: a crafted database once cost a read of 8 MB per
// thumbnail, and a minute per cover on a slow iPod.
TEST(ArtworkDb, ACoverCostsAtMostTheBytesOfOneCover) {
  TempFiles files;
  const std::string picture = MakeQuadrants(files);
  const std::string root = files.Path("ipod");
  ASSERT_TRUE(MakeIpodWithModel(root, "xA002", kTwoTracks + "artwork\t0\t" + picture + "\n"));
  const std::optional<library::Artwork> artwork = library::ReadArtworkDatabase(root);
  ASSERT_TRUE(artwork);
  ASSERT_EQ(artwork->images.size(), 1u);
  const library::ArtworkImage& real = artwork->images[0];
  const library::Thumbnail largest =
      *std::max_element(real.thumbnails.begin(), real.thumbnails.end(),
                        [](const library::Thumbnail& a, const library::Thumbnail& b) { return a.width < b.width; });
  // A file of 8 MB for the crafted thumbnails to point into.
  const std::string big = root + "/iPod_Control/Artwork/F9999_1.ithmb";
  std::filesystem::resize_file(files.Write("", "big"), 8u << 20);
  std::filesystem::rename(files.Path("big"), big);

  library::Thumbnail huge;  // a format of its own, 2048 pixels a side
  huge.formatId = 4242;
  huge.file = ":F9999_1.ithmb";
  huge.size = 8u << 20;
  huge.width = huge.height = 2048;
  library::Thumbnail allPadding = huge;  // its picture is nothing but padding
  allPadding.width = allPadding.height = 1000;
  allPadding.horizontalPadding = 1000;
  allPadding.size = 2 * 1000 * 1000;
  library::Thumbnail oversized = largest;  // 8 MB for a 200 x 200 format
  oversized.file = huge.file;
  oversized.size = 8u << 20;
  oversized.verticalPadding = 1;     // so that it is the largest picture but one
  library::Thumbnail cut = largest;  // past its file's end
  cut.offset = 0x7FFFFFF0;
  const struct {
    const char* name;
    std::vector<library::Thumbnail> thumbnails;
    bool cover;
  } cases[] = {
      {"huge, then the real one", {huge, huge, huge, largest}, true},
      {"all padding", std::vector<library::Thumbnail>(30, allPadding), false},
      {"oversized", std::vector<library::Thumbnail>(30, oversized), true},
      {"cut short, then the real one", {cut, cut, cut, largest}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library::ArtworkImage image = real;
    image.thumbnails = c.thumbnails;
    const int64_t before = BytesReadSoFar();
    const std::optional<library::Picture> cover = library::ReadCover(root, image);
    EXPECT_LE(BytesReadSoFar() - before, int64_t{library::kMostCoverBytes} + 65536);
    EXPECT_EQ(cover.has_value(), c.cover);
  }
  EXPECT_FALSE(library::DecodableBytes(huge));
  EXPECT_FALSE(library::DecodableBytes(allPadding));
  EXPECT_EQ(library::DecodableBytes(oversized), size_t{2 * 200 * 200});
}

// A cover read that is told to stop reads nothing more, and a database
// read that was stopped is read again by the next reader rather than
// taken for none.
TEST(ArtworkDb, AStoppedReadReadsNoMoreAndIsDoneAgainLater) {
  TempFiles files;
  const std::string picture = MakeQuadrants(files);
  const std::string root = files.Path("ipod");
  ASSERT_TRUE(MakeIpodWithModel(root, "xA002", kTwoTracks + "artwork\t0\t" + picture + "\n"));
  const std::string song = root + "/iPod_Control/Music/F00/ARTS.mp3";
  std::filesystem::copy_file(DataFile("untagged.mp3"), song);
  const library::IpodSongs ipod(root);
  ASSERT_NE(ipod.TrackOf(song), nullptr);

  int asked = 0;
  const int64_t before = BytesReadSoFar();
  EXPECT_FALSE(ipod.IpodCover(song, [&asked] { return ++asked > 0; }));
  EXPECT_LT(BytesReadSoFar() - before, 4096);
  EXPECT_GE(asked, 1);
  const std::optional<library::Picture> cover = ipod.IpodCover(song);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->width, 200);
  // Stopped once the database is read: the cover's own read is not made.
  EXPECT_FALSE(ipod.IpodCover(song, [] { return true; }));
}
