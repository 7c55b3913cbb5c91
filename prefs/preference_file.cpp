// SPDX-License-Identifier: GPL-3.0-or-later
#include "preference_file.h"

#include "lossless_text.h"
#include "small_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace PreferenceFile {
namespace {

// Parallel lists; index 0 of each is an unused slot, entries start at 1.
QString prefFile;
QStringList prefNames{QString()};
QStringList prefItems{QString()};

QString ConfigFolder() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) folder = QDir::homePath() + "/.config";
  return folder;
}

// Index of the first entry whose key equals key, letter case ignored; 0 if none.
qsizetype FindKey(const QString& key) {
  for (qsizetype i = 1; i < prefNames.size(); ++i)
    if (prefNames[i].compare(key, Qt::CaseInsensitive) == 0) return i;
  return 0;
}

// Splits the file's text into lines. The writer ends every line with a line
// feed; a carriage return before it (a file edited elsewhere) is dropped.
QStringList Lines(const QByteArray& content) {
  QStringList lines;
  qsizetype start = 0;
  while (start < content.size()) {
    qsizetype end = content.indexOf('\n', start);
    if (end < 0) end = content.size();
    qsizetype lineEnd = end;
    if (lineEnd > start && content[lineEnd - 1] == '\r') --lineEnd;
    lines.append(TextFromBytes(content.mid(start, lineEnd - start)));
    start = end + 1;
  }
  return lines;
}

// A line of the file: the reader drops one carriage return before the line
// feed, so a text that ends in one gets another to keep.
QByteArray Line(const QString& text) {
  const QByteArray bytes = BytesFromText(text);
  return bytes + (bytes.endsWith('\r') ? "\r\n" : "\n");
}

}  // namespace

void Load(const QString& name) {
  QDir folder(ConfigFolder());
  prefFile = folder.filePath(name);
  QFile file(prefFile);
  if (file.exists()) {
    // A preference file is a few lines; a larger one is not ours, and is
    // read no further than this.
    constexpr qint64 kLargestPrefFile = 1 << 20;
    const std::optional<SmallFile> content = ReadSmallFile(prefFile, kLargestPrefFile);
    if (!content) return;
    QStringList lines = Lines(content->bytes);
    // The end is tested only before a key: a last key without a value line
    // gets an empty value.
    for (qsizetype i = 0; i < lines.size(); i += 2) {
      prefNames.append(lines[i]);
      prefItems.append(i + 1 < lines.size() ? lines[i + 1] : QString());
    }
    return;
  }
  folder.mkpath(".");
  if (file.open(QIODevice::WriteOnly)) file.close();
}

QString GetString(const QString& key, const QString& defaultValue) {
  qsizetype i = FindKey(key);
  return i ? prefItems[i] : defaultValue;
}

bool GetBoolean(const QString& key, bool defaultValue) {
  QString value = GetString(key, defaultValue ? "true" : "false");
  return value.compare("true", Qt::CaseInsensitive) == 0;
}

void SetString(const QString& key, const QString& value) {
  if (qsizetype i = FindKey(key)) {
    prefItems[i] = value;
    return;
  }
  prefNames.append(key);
  prefItems.append(value);
}

void SetBoolean(const QString& key, bool value) { SetString(key, value ? "true" : "false"); }

void Write() {
  if (prefFile.isEmpty()) return;
  QByteArray content;
  for (qsizetype i = 1; i < prefNames.size(); ++i) content += Line(prefNames[i]) + Line(prefItems[i]);
  QDir().mkpath(QFileInfo(prefFile).absolutePath());
  // QSaveFile writes a temporary file beside the old one, flushes it to the
  // disk and renames it over the old one on commit.
  QSaveFile file(prefFile);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(content);
  file.commit();
}

QString Path() { return prefFile; }

void Reset() {
  prefFile.clear();
  prefNames = QStringList{QString()};
  prefItems = QStringList{QString()};
}

}  // namespace PreferenceFile
