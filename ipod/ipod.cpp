#include "ipod.h"

#include <QDir>
#include <QFileInfo>

#include "small_file.h"

namespace ipod {

bool IsIpod(const QString& root) { return QFileInfo::exists(QDir(root).filePath("iPod_Control")); }

QString MusicFolder(const QString& root) { return QDir(root).filePath("iPod_Control/Music"); }

QString SysInfoPath(const QString& root) { return QDir(root).filePath("iPod_Control/Device/SysInfo"); }

std::optional<QByteArray> ReadSysInfo(const QString& root) {
  constexpr qint64 kLargestSysInfo = 1 << 20;
  std::optional<SmallFile> sysInfo = ReadSmallFile(SysInfoPath(root), kLargestSysInfo);
  if (!sysInfo) return std::nullopt;
  if (sysInfo->cut) sysInfo->bytes += "\n\n(SysInfo is longer than 1 MB; the rest is not shown.)\n";
  return sysInfo->bytes;
}

}  // namespace ipod
