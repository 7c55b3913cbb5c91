// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_replace.h"

#include "audio_tag.h"
#include "binary_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only lasting once the folder's entry is on disk too.
void SyncFolder(const std::string& folder) {
  if (BinaryStream::DeferredSync::Active()) return;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The new file's name: hidden, so that a scan of the folder does not list a
// half-written song; short, so that it fits wherever the song's name fits;
// and naming the old file's inode, so that a leftover of a replacement cut
// short (a crash, a kill) is known as ours and removed at the next one.
std::string TemporaryPrefix(const struct stat& original) {
  return ".songhaul-" + std::to_string(original.st_ino) + ".";
}

void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  // A stream of its own: safe on any thread (glibc).
  while (const dirent* entry = readdir(dir))  // NOLINT(concurrency-mt-unsafe)
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) unlink((folder + "/" + entry->d_name).c_str());
  closedir(dir);
}

// Extended attributes (tags a file manager or a backup tool keeps) go with
// the song; those the file system will not take on the new file are lost
// only where they would be lost by any copy.
void CopyAttributes(const std::string& from, int to) {
  ssize_t size = listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<size_t>(size));
  size = listxattr(from.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<size_t>(length));
    length = getxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0);
  }
}

bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
  // A song reached through a symbolic link is replaced where it lies, and
  // the link stays a link.
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    path_ = resolved;
    std::free(resolved);
  }
  struct stat& original = original_;
  if (stat(path_.c_str(), &original) != 0) return;
  // Another name of the same file would keep the old version.
  if (original.st_nlink > 1) {
    unfaithful_ = true;
    return;
  }
  const std::string folder = FolderOf(path_);
  const std::string prefix = TemporaryPrefix(original);
  RemoveLeftovers(folder, prefix);
  std::string name = folder + "/" + prefix + "XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return;
  newPath_ = name;
  // The owner and group where this process may give them (as root it may,
  // and any user may keep a group it belongs to); a file that would change
  // hands is not replaced.
  struct stat made;
  if ((fchown(fd, original.st_uid, original.st_gid) != 0 &&
       (fstat(fd, &made) != 0 || made.st_uid != original.st_uid || made.st_gid != original.st_gid))) {
    close(fd);
    unfaithful_ = true;
    return;
  }
  CopyAttributes(path_, fd);
  fchmod(fd, original.st_mode & 07777);
  close(fd);
  stream_ = std::make_unique<BinaryStream>(newPath_, BinaryStream::Mode::ReadWrite);
}

ReplacementFile::~ReplacementFile() {
  stream_.reset();
  if (!committed_ && !newPath_.empty()) unlink(newPath_.c_str());
}

bool ReplacementFile::Commit() {
  if (!IsOpen() || !stream_->Sync()) return false;
  stream_.reset();
  // Whatever changed the song since this began (a player appending, a
  // second writer) must not be lost to the rename.
  struct stat now;
  if (stat(path_.c_str(), &now) != 0 || !SameVersion(now, original_)) {
    oldChanged_ = true;
    return false;
  }
  if (rename(newPath_.c_str(), path_.c_str()) != 0) return false;
  committed_ = true;
  SyncFolder(FolderOf(path_));
  return true;
}

int ReplacementFile::Refusal() const {
  if (unfaithful_) return AudioTagX::kNotReplaceable;
  if (oldChanged_) return AudioTagX::kFileChanged;
  return AudioTagX::kWriteFailed;
}

bool CopyBytes(BinaryStream& from, BinaryStream& to, uint64_t count) {
  constexpr uint64_t kChunk = 256 * 1024;
  while (count > 0) {
    uint64_t take = count < kChunk ? count : kChunk;
    std::string bytes = from.Read(static_cast<int64_t>(take));
    to.Write(bytes);
    if (bytes.size() != take || to.Failed()) return false;
    count -= take;
  }
  return !to.Failed();
}
