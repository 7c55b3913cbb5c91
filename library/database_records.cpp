// SPDX-License-Identifier: GPL-3.0-or-later
#include "database_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "bytes.h"

namespace library {

namespace {

// The record whose first 12 bytes are head, at at within end.
std::optional<Record> RecordFrom(std::string_view head, size_t at, size_t end, bool isList) {
  Record record;
  std::memcpy(record.type.letters, head.data(), 4);
  record.start = at;
  record.headerLength = bytes::GetLe32(head, 4);
  record.totalLength = isList ? record.headerLength : bytes::GetLe32(head, 8);
  if (record.headerLength < 12 || record.headerLength > end - at || record.totalLength < record.headerLength ||
      record.totalLength > end - at)
    return std::nullopt;
  return record;
}

}  // namespace

std::optional<Record> ReadRecord(std::string_view bytes, size_t at, size_t end, bool isList) {
  if (at + 12 > end || end > bytes.size()) return std::nullopt;
  return RecordFrom(bytes.substr(at, 12), at, end, isList);
}

std::optional<Record> ReadRecord(DatabaseBytes& bytes, size_t at, size_t end, bool isList) {
  if (at + 12 > end || end > bytes.size()) return std::nullopt;
  const std::string_view head = bytes.At(at, 12);
  if (head.size() < 12) return std::nullopt;
  return RecordFrom(head, at, end, isList);
}

DatabaseBytes::DatabaseBytes(int fd, size_t size, size_t block)
    : fd_(fd), size_(size), block_(std::max<size_t>(block, 1)) {
  // One request to the disk at a time, as ReadFile reads.
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
}

void DatabaseBytes::Load(size_t at, size_t count) {
  const size_t want = std::min(std::max(count, block_), size_ - at);
  size_t kept = 0;
  if (at >= start_ && at < start_ + held_) {
    kept = start_ + held_ - at;
    std::memmove(buffer_.data(), buffer_.data() + (at - start_), kept);
  }
  if (buffer_.size() < want) buffer_.resize(want);
  start_ = at;
  held_ = kept;
  while (held_ < want) {
    const ssize_t got = pread(fd_, buffer_.data() + held_, want - held_, static_cast<off_t>(at + held_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // What follows is out of reach: the walk ends there, and says why.
      error_ = got < 0 ? "it could not be read: " + std::generic_category().message(errno) : "it is cut short";
      size_ = at + held_;
      return;
    }
    held_ += static_cast<size_t>(got);
  }
}

namespace {

// Reads count bytes at offset of the file open as fd, or as many as there
// are with whole set false; nothing once stop says so.
FileRead ReadOpen(int fd, uint64_t offset, size_t count, bool whole, const StopCheck& stop) {
  FileRead file;
  file.bytes.resize(count);
  // A block at a time, with no read-ahead: each read is one request to the
  // disk, never several at once on one file, which some FUSE file systems
  // (and models of slow iPods) answer with the wrong bytes.
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  constexpr size_t kBlock = 1 << 20;
  size_t done = 0;
  while (done < count) {
    if (Stopped(stop)) {
      file.bytes.clear();
      file.error = "its reading was stopped";
      return file;
    }
    const ssize_t got =
        pread(fd, file.bytes.data() + done, std::min(kBlock, count - done), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) file.error = "it could not be read: " + std::generic_category().message(errno);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  file.bytes.resize(done);  // a file that shrank is read as far as it goes
  if (whole && file.error.empty() && done < count) file.error = "it is cut short";
  return file;
}

constexpr const char* kTooLarge = "it is larger than any iPod's library (512 MB)";

// Opens path for FileRead: the descriptor and its status, or the reason in
// error.
int OpenToRead(const std::string& path, struct stat& status, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "it could not be opened: " + std::generic_category().message(errno);
    return -1;
  }
  if (fstat(fd, &status) != 0) {
    error = std::generic_category().message(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = "it is not a file";
  }
  if (error.empty()) return fd;
  close(fd);
  return -1;
}

}  // namespace

int OpenDatabaseFile(const std::string& path, size_t& size, std::string& error) {
  struct stat status {};
  const int fd = OpenToRead(path, status, error);
  if (fd < 0) return fd;
  if (static_cast<uint64_t>(status.st_size) > kLargestDatabase) {
    error = kTooLarge;
    close(fd);
    return -1;
  }
  size = static_cast<size_t>(status.st_size);
  return fd;
}

FileRead ReadFile(const std::string& path, const StopCheck& stop) {
  FileRead file;
  struct stat status {};
  const int fd = OpenToRead(path, status, file.error);
  if (fd < 0) return file;
  if (static_cast<uint64_t>(status.st_size) > kLargestDatabase)
    file.error = kTooLarge;
  else
    file = ReadOpen(fd, 0, static_cast<size_t>(status.st_size), false, stop);
  close(fd);
  return file;
}

FileRead ReadFilePart(const std::string& path, uint64_t offset, size_t count, const StopCheck& stop) {
  FileRead file;
  struct stat status {};
  const int fd = OpenToRead(path, status, file.error);
  if (fd < 0) return file;
  if (offset > static_cast<uint64_t>(status.st_size) || count > static_cast<uint64_t>(status.st_size) - offset)
    file.error = "it is cut short";
  else
    file = ReadOpen(fd, offset, count, true, stop);
  close(fd);
  return file;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string resolved = real ? real : "";
  free(real);
  return resolved;
}

bool Inside(const std::string& realRoot, const std::string& path) {
  const std::string resolved = RealPath(path);
  if (resolved.empty() || realRoot.empty()) return false;
  return resolved == realRoot || resolved.starts_with(realRoot == "/" ? realRoot : realRoot + "/");
}

}  // namespace library
