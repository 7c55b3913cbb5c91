// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "lossless_text.h"
#include "small_file.h"

namespace ipod {
namespace {

// Paths are the file system's bytes (lossless_text.h), so an iPod in a
// folder whose name is not UTF-8 is found too: QDir and QFileInfo would
// replace those bytes.
bool Exists(const QString& path) {
  struct stat status {};
  return ::stat(BytesFromText(path).constData(), &status) == 0;
}

QString Join(const QString& folder, const QString& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The path of folder's entry called name, found ignoring letter case where
// it is not there as written (a FAT iPod may spell it otherwise); as written
// when there is none. The names looked for are ASCII.
QString Child(const QString& folder, const QString& name) {
  QString written = Join(folder, name);
  if (Exists(written)) return written;
  QString found = written;
  if (DIR* dir = ::opendir(BytesFromText(folder).constData())) {
    const QByteArray wanted = name.toLatin1();
    // This call reads a stream of its own, which makes readdir safe on any
    // thread (glibc); readdir_r is deprecated.
    while (const dirent* entry = ::readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
      if (::strcasecmp(entry->d_name, wanted.constData()) == 0) {
        found = Join(folder, TextFromBytes(QByteArray(entry->d_name)));
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace

bool IsIpod(const QString& root) { return Exists(Child(root, "iPod_Control")); }

QString MusicFolder(const QString& root) { return Child(Child(root, "iPod_Control"), "Music"); }

QString SysInfoPath(const QString& root) { return Child(Child(Child(root, "iPod_Control"), "Device"), "SysInfo"); }

std::optional<QByteArray> ReadSysInfo(const QString& root) {
  constexpr qint64 kLargestSysInfo = 1 << 20;
  std::optional<SmallFile> sysInfo = ReadSmallFile(SysInfoPath(root), kLargestSysInfo);
  if (!sysInfo) return std::nullopt;
  if (sysInfo->cut) sysInfo->bytes += "\n\n(SysInfo is longer than 1 MB; the rest is not shown.)\n";
  return sysInfo->bytes;
}

}  // namespace ipod
