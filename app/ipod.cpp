/*
 * Builds paths under an iPod's root for its control folder, music folder and SysInfo file, and
 * reads SysInfo whole, giving nothing when the file cannot be opened.
 */
#include "ipod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ipod {

bool IsIpod(const QString& root) { return QFileInfo::exists(QDir(root).filePath("iPod_Control")); }

QString MusicFolder(const QString& root) { return QDir(root).filePath("iPod_Control/Music"); }

QString SysInfoPath(const QString& root) { return QDir(root).filePath("iPod_Control/Device/SysInfo"); }

std::optional<QByteArray> ReadSysInfo(const QString& root) {
  QFile sysInfo(SysInfoPath(root));
  if (!sysInfo.open(QIODevice::ReadOnly)) return std::nullopt;
  return sysInfo.readAll();
}

}  // namespace ipod
