// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an iPod's artwork database, and as every thumbnail file it
// names: the reader gives what it can, and a song's cover costs a few reads
// of bounded size however the database is made, so that an input that takes
// more than a second is a finding (a crafted database once cost a minute
// per cover on a slow iPod).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "artwork_db.h"

namespace {

// An iPod of this process's own, on a memory file system where there is
// one: a stall of a shared disk must not pass for a slow input.
const std::string& Root() {
  static const std::string root = [] {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string made = std::string(folder ? folder : "/tmp") + "/songhaul-artwork-fuzz-" + std::to_string(getpid());
    for (const char* part : {"", "/iPod_Control", "/iPod_Control/Artwork"}) mkdir((made + part).c_str(), 0700);
    return made;
  }();
  return root;
}

void Write(const std::string& path, std::string_view bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
}

// A thumbnail file name the fuzzer may write: ":F1028_1.ithmb" and the like.
bool PlainName(std::string_view name) {
  if (name.starts_with(':')) name.remove_prefix(1);
  if (name.empty() || name.size() > 32 || name == "ArtworkDB" || name.starts_with('.')) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

std::vector<std::string> written;

}  // namespace

// The second is the longest any input may take: set after the options the
// fuzzer was given, so that it stands over a longer -timeout of theirs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments(*argv, *argv + *argc);
  static char timeout[] = "-timeout=1";
  arguments.push_back(timeout);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
  Root();  // made before the handler that removes it, so it outlives it
  std::atexit([] {
    for (const std::string& path : written) unlink(path.c_str());
    unlink((Root() + "/iPod_Control/Artwork/ArtworkDB").c_str());
    for (const char* part : {"/iPod_Control/Artwork", "/iPod_Control", ""}) rmdir((Root() + part).c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string artwork = Root() + "/iPod_Control/Artwork/";
  for (const std::string& path : written) unlink(path.c_str());
  written.clear();
  Write(artwork + "ArtworkDB", bytes);

  const std::optional<library::Artwork> read = library::ReadArtworkDatabase(Root());
  if (!read) std::abort();
  // The thumbnails point into files of the input's bytes: a few of them.
  std::set<std::string> names;
  for (const library::ArtworkImage& image : read->images) {
    if (image.thumbnails.size() > library::kMostThumbnails) std::abort();
    for (const library::Thumbnail& thumbnail : image.thumbnails) {
      if (names.size() < 4 && PlainName(thumbnail.file)) names.insert(thumbnail.file);
      const std::string_view pixels = bytes.substr(std::min<size_t>(thumbnail.offset, size));
      if (const std::optional<library::Picture> picture = library::DecodeThumbnail(thumbnail, pixels);
          picture && picture->pixels.size() != size_t(picture->width) * size_t(picture->height))
        std::abort();
    }
  }
  for (const std::string& name : names) {
    written.push_back(artwork + (name.starts_with(':') ? name.substr(1) : name));
    Write(written.back(), bytes);
  }
  // As an export does: the covers of the first albums, by their songs.
  for (size_t i = 0; i < read->images.size() && i < 8; ++i) {
    library::Track track;
    track.artworkId = read->images[i].id;
    track.databaseId = read->images[i].songId;
    if (const library::ArtworkImage* image = library::CoverOf(*read, track))
      if (const std::optional<library::Picture> cover = library::ReadCover(Root(), *image);
          cover && cover->pixels.size() != size_t(cover->width) * size_t(cover->height))
        std::abort();
  }
  return 0;
}
