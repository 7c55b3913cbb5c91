// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod.h"

#include <QDir>
#include <QFileInfo>

#include "small_file.h"

namespace ipod {
namespace {

// The path of folder's entry called name, found ignoring letter case where
// it is not there as written (a FAT iPod may spell it otherwise); as written
// when there is none.
QString Child(const QString& folder, const QString& name) {
  const QString written = QDir(folder).filePath(name);
  if (QFileInfo::exists(written)) return written;
  for (const QString& entry :
       QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return QDir(folder).filePath(entry);
  return written;
}

}  // namespace

bool IsIpod(const QString& root) { return QFileInfo::exists(Child(root, "iPod_Control")); }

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
