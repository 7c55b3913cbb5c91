// SPDX-License-Identifier: GPL-3.0-or-later
// A new version of a song file, written beside it and put in its place by a
// rename: whatever happens on the way (a crash, a full disk, a failing
// device), the folder holds either the old file or the new one, whole.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "binary_stream.h"

class ReplacementFile {
public:
  // Creates an empty file in the folder of path, with path's mode, owner,
  // group and extended attributes. Leftovers of an earlier replacement of
  // the same file that was cut short are removed first.
  explicit ReplacementFile(const std::string& path);
  // Removes the new file unless Commit() has put it in place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False when the new file could not be created (a read-only folder, say)
  // or could not be made the old one's faithful successor (Unfaithful()).
  bool IsOpen() const { return stream_ && stream_->IsOpen(); }
  // The old file has other hard links, which a new file would leave behind
  // holding the old version, or its owner or group cannot be given to a new
  // file by this user.
  bool Unfaithful() const { return unfaithful_; }
  // Commit found the old file changed since this replacement began (written
  // to, or replaced): the new file would lose that change, so it is dropped.
  bool OldFileChanged() const { return oldChanged_; }
  // The new file, open for writing and reading.
  BinaryStream& Stream() { return *stream_; }

  // Writes out the new file, puts it on disk, and renames it over the old
  // one. False, with the old file untouched, when any step failed.
  bool Commit();
  // What a writer says when the replacement could not be made or put in
  // place: one of AudioTagX's codes.
  int Refusal() const;

private:
  std::string path_;
  std::string newPath_;
  std::unique_ptr<BinaryStream> stream_;
  struct stat original_ {};
  bool committed_ = false;
  bool unfaithful_ = false;
  bool oldChanged_ = false;
};

// Copies count bytes from the position of from to the position of to; false
// when from ends first or a write fails.
bool CopyBytes(BinaryStream& from, BinaryStream& to, uint64_t count);
