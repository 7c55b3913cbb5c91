// SPDX-License-Identifier: GPL-3.0-or-later
// What the readers of the iPod's databases (the library, the artwork)
// share: their records, each four letters with its lengths, and files read
// whole or in part with the care a slow, failing iPod needs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "stop_check.h"

namespace library {

// Database files are read whole (the library in blocks); none is larger
// than this, and a larger one (or a compressed one that inflates past it) is
// no database.
constexpr size_t kLargestDatabase = 512u << 20;

// How much of a database file is held at once while it is walked: the
// library of a full iPod runs to tens of megabytes.
constexpr size_t kDatabaseBlock = 256u << 10;

// A database's bytes, reached by offset: bytes already in memory, or a file
// read a block at a time with plain reads (not mapped: a bad sector of a
// failing iPod would kill a mapping's reader). The walk goes forward, so a
// block is read once; a view reaching past the block held moves the block
// on, keeping what both share.
class DatabaseBytes {
public:
  explicit DatabaseBytes(std::string_view bytes) : memory_(bytes), size_(bytes.size()) {}
  // The file open as fd, of size bytes, read block bytes at a time (more
  // where one view asks for more); fd stays open and the caller's.
  DatabaseBytes(int fd, size_t size, size_t block = kDatabaseBlock);

  // How many bytes there are: fewer than first said once a read found the
  // file shorter or failed.
  size_t size() const { return size_; }
  // Why the file could not be read to its end; empty when it could.
  const std::string& error() const { return error_; }

  // count bytes at at, or as many as there are; valid until the next call.
  std::string_view At(size_t at, size_t count) {
    if (at >= size_) return {};
    count = std::min(count, size_ - at);
    if (fd_ < 0) return memory_.substr(at, count);
    if (at < start_ || at + count > start_ + held_) Load(at, count);
    if (at >= size_) return {};
    return std::string_view(buffer_.data() + (at - start_), std::min(count, size_ - at));
  }
  uint32_t Le32(size_t at) { return bytes::GetLe32(At(at, 4), 0); }
  uint16_t Le16(size_t at) { return bytes::GetLe16(At(at, 2), 0); }
  uint8_t Byte(size_t at) {
    const std::string_view b = At(at, 1);
    return b.empty() ? 0 : static_cast<uint8_t>(b[0]);
  }

private:
  // Makes the block held start at at and hold at least count bytes.
  void Load(size_t at, size_t count);

  std::string_view memory_;
  int fd_ = -1;
  size_t size_ = 0;
  size_t block_ = kDatabaseBlock;
  std::string buffer_;  // the file's bytes from start_, held_ of them
  size_t start_ = 0;
  size_t held_ = 0;
  std::string error_;
};

// A record's four letters, kept by value: the bytes they came from may be
// gone by the time they are compared.
struct RecordType {
  char letters[4] = {};
  bool operator==(std::string_view type) const { return type == std::string_view(letters, 4); }
};

// One record: four letters, its header's length, and (for most) its total
// length with its children; for the list records (mhlt, mhlp, mhli) the
// third field is a count, and their children follow their header.
struct Record {
  RecordType type;
  size_t start = 0;
  size_t headerLength = 0;
  size_t totalLength = 0;
  std::string_view Header(std::string_view bytes) const { return bytes.substr(start, headerLength); }
  size_t End() const { return start + totalLength; }
};

// The record at `at`, which must lie within end; nothing when its lengths do
// not fit or would not move a walk on.
std::optional<Record> ReadRecord(std::string_view bytes, size_t at, size_t end, bool isList = false);
std::optional<Record> ReadRecord(DatabaseBytes& bytes, size_t at, size_t end, bool isList = false);

inline uint32_t Le32(std::string_view bytes, size_t at) { return bytes::GetLe32(bytes, at); }
inline uint32_t Le32(DatabaseBytes& bytes, size_t at) { return bytes.Le32(at); }

// A list (mhlt, mhlp, mhli) and the records that follow its header: count of
// them, each within end. An item whose own records are damaged (each gives
// false) is passed over and counted in damaged; damage to the list's header
// or an item's ends the walk, and gives false. Every item takes at least 12
// bytes, so a count larger than the bytes can hold ends with them.
template <class Bytes, class Each>
inline bool ReadList(Bytes& bytes, const Record& section, std::string_view listType, std::string_view itemType,
                     size_t& damaged, Each each) {
  const size_t end = section.start + section.totalLength;
  std::optional<Record> list = ReadRecord(bytes, section.start + section.headerLength, end, true);
  if (!list || list->type != listType) return false;
  const uint32_t count = Le32(bytes, list->start + 8);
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
template <class Bytes, class Each>
inline std::string ReadSections(Bytes& bytes, size_t at, size_t total, uint32_t count, Each each) {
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

// Opens path to read as FileRead does: the descriptor and the file's size,
// or -1 with the reason in error (not a file, larger than kLargestDatabase).
int OpenDatabaseFile(const std::string& path, size_t& size, std::string& error);

// Whether anything is at path, a link not followed.
bool Exists(const std::string& path);

// The real path of path, after every link; empty when it has none.
std::string RealPath(const std::string& path);
// Whether path, after every link, lies under the folder whose real path is
// realRoot.
bool Inside(const std::string& realRoot, const std::string& path);

}  // namespace library
