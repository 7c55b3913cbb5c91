// SPDX-License-Identifier: GPL-3.0-or-later
#include "remembered.h"

#include <QSettings>

#include "preference_file.h"

namespace Remembered {
namespace {

// Beside the preference file; nowhere before it is chosen.
QString FilePath() {
  // With no preference file chosen yet the path is empty, so Get answers its default and Set drops
  // the value.
  const QString prefs = PreferenceFile::Path();
  return prefs.isEmpty() ? QString() : prefs + ".remembered";
}

}  // namespace

QString Get(const QString& key, const QString& defaultValue) {
  const QString path = FilePath();
  if (path.isEmpty()) return defaultValue;
  // A fresh QSettings reads the INI file on each call, and an absent key gives defaultValue.
  return QSettings(path, QSettings::IniFormat).value(key, defaultValue).toString();
}

void Set(const QString& key, const QString& value) {
  const QString path = FilePath();
  if (path.isEmpty()) return;
  QSettings settings(path, QSettings::IniFormat);
  settings.setValue(key, value);
}

}  // namespace Remembered
