// SPDX-License-Identifier: GPL-3.0-or-later
// ExportRecord: what an export copied, kept at the top of the target as a
// hidden file (.songhaul-export), so that the next export knows a copy is
// already there without opening the song on the iPod or the copy.
//
// One line per copy, fields separated by tabs, text as the file system's
// bytes with "%", tab, line feed and carriage return written as %25, %09,
// %0A and %0D:
//   the iPod file's path from its iPod_Control folder on, its size and
//   modification time (nanoseconds), the library's id of the song and a
//   digest of what the library says of it (hexadecimal), a digest of the
//   names' template and kind folders (hexadecimal), the copy's path
//   relative to the target, its size and modification time (nanoseconds),
//   and 1 where its tags were filled in, else 0.
// The first line names the format ("songhaul export record 1"). A record
// that is missing, damaged or of another format counts as empty: it can
// only cost the next export the time of comparing the songs themselves.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

namespace exporting {

struct RecordedCopy {
  QString source;  // from iPod_Control on (RecordedSource)
  qint64 sourceSize = -1;
  qint64 sourceTime = 0;  // nanoseconds
  uint64_t libraryId = 0;
  uint64_t libraryDigest = 0;
  uint64_t names = 0;  // NamesDigest of the export that made it
  QString copy;        // relative to the target
  qint64 copySize = -1;
  qint64 copyTime = 0;  // nanoseconds
  bool filled = false;
};

class ExportRecord {
public:
  static constexpr const char* kFileName = ".songhaul-export";

  // The record at the top of root; empty when there is none or it cannot be
  // read whole.
  static ExportRecord Load(const QString& root);
  // Writes the record at the top of root whole or not at all; false with
  // the reason in why.
  bool Save(const QString& root, QString* why) const;

  // The copy recorded for a song file, made by an export of these names and
  // fill, or nullptr.
  const RecordedCopy* Find(const QString& source, uint64_t names, bool filled) const;
  // Adds a copy, in place of one recorded for the same song, names and fill.
  void Add(const RecordedCopy& copy);
  // Drops what is recorded for copy (relative to the target).
  void RemoveCopy(const QString& copy);
  qsizetype Size() const { return copies_.size(); }

private:
  QHash<QString, RecordedCopy> copies_;  // by Key
};

// The part of a song file's path that names it on any computer: from its
// iPod_Control folder on, else the whole path.
QString RecordedSource(const QString& source);
// A digest of what decides a copy's name: the template and the kind folders.
uint64_t NamesDigest(const QString& nameTemplate, bool kindFolders);
// The size and modification time (nanoseconds) of the regular file at path;
// false for anything else.
bool FileStamp(const QString& path, qint64& size, qint64& time);

}  // namespace exporting
