// SPDX-License-Identifier: GPL-3.0-or-later
// What the readers of the iPod's databases (the library, the artwork)
// share: their records, each four letters with its lengths, and files read
// whole or in part with the care a slow, failing iPod needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "stop_check.h"

namespace library {

// Database files are read whole; none is larger than this, and a larger one
// (or a compressed one that inflates past it) is no database.
constexpr size_t kLargestDatabase = 512u << 20;

// One record: four letters, its header's length, and (for most) its total
// length with its children; for the list records (mhlt, mhlp, mhli) the
// third field is a count, and their children follow their header.
struct Record {
  std::string_view type;
  size_t start = 0;
  size_t headerLength = 0;
  size_t totalLength = 0;
  std::string_view Header(std::string_view bytes) const { return bytes.substr(start, headerLength); }
  size_t End() const { return start + totalLength; }
};

// The record at `at`, which must lie within end; nothing when its lengths do
// not fit or would not move a walk on.
std::optional<Record> ReadRecord(std::string_view bytes, size_t at, size_t end, bool isList = false);

// A list (mhlt, mhlp, mhli) and the records that follow its header: count of
// them, each within end. An item whose own records are damaged (each gives
// false) is passed over and counted in damaged; damage to the list's header
// or an item's ends the walk, and gives false. Every item takes at least 12
// bytes, so a count larger than the bytes can hold ends with them.
template <class Each>
inline bool ReadList(std::string_view bytes, const Record& section, std::string_view listType,
                     std::string_view itemType, size_t& damaged, Each each) {
  const size_t end = section.start + section.totalLength;
  std::optional<Record> list = ReadRecord(bytes, section.start + section.headerLength, end, true);
  if (!list || list->type != listType) return false;
  const uint32_t count = bytes::GetLe32(bytes, list->start + 8);
  size_t at = list->start + list->headerLength;
  for (uint32_t i = 0; i < count; ++i) {
    std::optional<Record> item = ReadRecord(bytes, at, end);
    if (!item || item->type != itemType) return false;
    if (!each(*item)) ++damaged;
    at = item->start + item->totalLength;
  }
  return true;
}

// The sections (mhsd) of a database: count of them from at, each within
// total, handed to each, which gives false when its records are damaged.
// Empty when every section was read; otherwise what stopped the walk, every
// section before it having been handed over.
template <class Each>
inline std::string ReadSections(std::string_view bytes, size_t at, size_t total, uint32_t count, Each each) {
  for (uint32_t i = 0; i < count && at < total; ++i) {
    std::optional<Record> mhsd = ReadRecord(bytes, at, total);
    if (!mhsd || mhsd->type != "mhsd") return "a section of it is damaged";
    at = mhsd->End();
    if (!each(*mhsd)) return "a record of it is damaged";
  }
  return {};
}

// A file's bytes read with plain reads (not mapped: a bad sector of a
// failing iPod would kill a mapping's reader), or why they could not be
// read. Opened without waiting, so that a named pipe is refused rather than
// waited on.
struct FileRead {
  std::string bytes;
  std::string error;  // empty when the file was read
};
// The whole file, of at most kLargestDatabase bytes.
FileRead ReadFile(const std::string& path, const StopCheck& stop = {});
// count bytes at offset: an error when the file holds fewer.
FileRead ReadFilePart(const std::string& path, uint64_t offset, size_t count, const StopCheck& stop = {});

// Whether anything is at path, a link not followed.
bool Exists(const std::string& path);

// The real path of path, after every link; empty when it has none.
std::string RealPath(const std::string& path);
// Whether path, after every link, lies under the folder whose real path is
// realRoot.
bool Inside(const std::string& realRoot, const std::string& path);

}  // namespace library
