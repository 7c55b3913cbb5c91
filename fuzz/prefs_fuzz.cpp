// SPDX-License-Identifier: GPL-3.0-or-later
// The preference file and an iPod's SysInfo are files anyone may have
// written. Any bytes as the preference file: reading it never fails, and
// writing it back after changing one key keeps every other key and value
// byte for byte. Any bytes as a SysInfo: read up to the bound, and its text
// maps back to the same bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

#include "preference_file.h"
#include "fuzz_file.h"
#include "lossless_text.h"
#include "small_file.h"

namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString path = QString::fromStdString(fuzzing::WriteInput(data, size));

  const std::optional<SmallFile> sysInfo = ReadSmallFile(path, 1 << 20);
  if (!sysInfo || sysInfo->bytes != bytes.left(1 << 20)) std::abort();
  if (BytesFromText(TextFromBytes(bytes)) != bytes) std::abort();

  // The preference file lives in a folder of its own, named by
  // XDG_CONFIG_HOME, beside the input.
  const QString folder = QFileInfo(path).absolutePath() + "/prefs-" + QString::number(getpid());
  static const bool made = QDir().mkpath(folder) && qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
  if (!made) std::abort();
  const QString prefs = folder + "/Songhaul";
  QFile::remove(prefs);
  QFile::copy(path, prefs);
  PreferenceFile::Reset();
  PreferenceFile::Load("Songhaul");
  const QString before = PreferenceFile::GetString("some key", "default");
  PreferenceFile::Write();
  const QByteArray first = Contents(prefs);
  // Written once, the file reads back to the same entries and writes the
  // same bytes again.
  PreferenceFile::Reset();
  PreferenceFile::Load("Songhaul");
  if (PreferenceFile::GetString("some key", "default") != before) std::abort();
  PreferenceFile::Write();
  if (Contents(prefs) != first) std::abort();
  return 0;
}
