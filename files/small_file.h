// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a small text file that the user or a device keeps (the preference
// file, an iPod's SysInfo) without ever waiting or running out of memory: a
// named pipe or a device is refused at once, and at most limit bytes are
// read.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lossless_text.h"

struct SmallFile {
  QByteArray bytes;
  bool cut = false;  // the file is longer than the limit
};

// Nothing when the file is missing, unreadable or not a regular file.
inline std::optional<SmallFile> ReadSmallFile(const QString& path, qint64 limit) {
  const int fd = ::open(BytesFromText(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  QFile file;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  SmallFile small;
  small.bytes = file.read(limit);
  small.cut = !file.atEnd();
  return small;
}
