// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_record.h"

#include <sys/stat.h>

#include <QFile>
#include <QList>

#include "lossless_text.h"
#include "song_copier.h"

namespace exporting {

namespace {

// Load compares the first line with this text byte for byte, so a record in any other format loads
// as empty.
const QByteArray kFirstLine = "songhaul export record 1";
constexpr int kFields = 10;

// A record of a thousand songs is about 200 kB; one far larger is no
// record of ours.
constexpr qint64 kLargestRecord = 256 << 20;

// Percent-encodes only the four bytes that would break the line and field structure, as two
// upper-case hex digits: a tab (9) becomes "%09" and "%" becomes "%25".
QByteArray Escaped(const QString& text) {
  QByteArray out;
  for (const char c : BytesFromText(text)) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r')
      out += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).toUpper().rightJustified(2, '0');
    else
      out += c;
  }
  return out;
}

// fromPercentEncoding decodes every %XX; since Escaped always writes "%" as "%25", a round trip
// returns the original text.
QString Unescaped(const QByteArray& text) { return TextFromBytes(QByteArray::fromPercentEncoding(text)); }

// The NUL keeps a source's end from running into the digest. For example, names 0x1f with filled
// gives the source, then NUL, then "1f+".
QString Key(const QString& source, uint64_t names, bool filled) {
  return source + QChar(0) + QString::number(names, 16) + (filled ? "+" : "-");
}

}  // namespace

QString RecordedSource(const QString& source) {
  const qsizetype at = source.lastIndexOf(QLatin1String("/iPod_Control/"), -1, Qt::CaseInsensitive);
  // Skips the slash before the folder, so "/media/x/iPod_Control/Music/a.mp3" gives
  // "iPod_Control/Music/a.mp3".
  return at < 0 ? source : source.mid(at + 1);
}

uint64_t NamesDigest(const QString& nameTemplate, bool kindFolders) {
  uint64_t hash = 14695981039346656037ull;
  // Each byte is XORed in and then multiplied. For true, a byte 1 is appended; "\0" reads as an
  // empty C string, so false appends nothing.
  for (const char c : nameTemplate.toUtf8() + (kindFolders ? "\1" : "\0"))
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

bool FileStamp(const QString& path, qint64& size, qint64& time) {
  struct stat status {};
  if (::stat(BytesFromText(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = status.st_size;
  // For example, 2 s and 5 ns give 2000000005.
  time = qint64{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  return true;
}

ExportRecord ExportRecord::Load(const QString& root) {
  ExportRecord record;
  QFile file(root + '/' + kFileName);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestRecord) return record;
  // A trailing line feed leaves an empty last element, which the loop skips.
  const QList<QByteArray> lines = file.readAll().split('\n');
  if (lines.isEmpty() || lines.first() != kFirstLine) return record;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i].isEmpty()) continue;
    const QList<QByteArray> fields = lines[i].split('\t');
    RecordedCopy copy;
    bool ok[7] = {};
    // Any bad line discards the lines already added as well as the rest.
    if (fields.size() != kFields) return {};
    copy.source = Unescaped(fields[0]);
    copy.sourceSize = fields[1].toLongLong(&ok[0]);
    copy.sourceTime = fields[2].toLongLong(&ok[1]);
    copy.libraryId = fields[3].toULongLong(&ok[2], 16);
    copy.libraryDigest = fields[4].toULongLong(&ok[3], 16);
    copy.names = fields[5].toULongLong(&ok[4], 16);
    copy.copy = Unescaped(fields[6]);
    copy.copySize = fields[7].toLongLong(&ok[5]);
    copy.copyTime = fields[8].toLongLong(&ok[6]);
    copy.filled = fields[9] == "1";
    // One damaged line makes the whole record doubtful.
    if (std::find(std::begin(ok), std::end(ok), false) != std::end(ok) || (fields[9] != "0" && fields[9] != "1") ||
        copy.source.isEmpty() || copy.copy.isEmpty())
      return {};
    // Add replaces an entry with the same key, so a later duplicate line wins.
    record.Add(copy);
  }
  return record;
}

bool ExportRecord::Save(const QString& root, QString* why) const {
  QByteArray text = kFirstLine + '\n';
  for (const RecordedCopy& copy : copies_) {
    text += Escaped(copy.source) + '\t' + QByteArray::number(copy.sourceSize) + '\t' +
            QByteArray::number(copy.sourceTime) + '\t' + QByteArray::number(copy.libraryId, 16) + '\t' +
            QByteArray::number(copy.libraryDigest, 16) + '\t' + QByteArray::number(copy.names, 16) + '\t' +
            Escaped(copy.copy) + '\t' + QByteArray::number(copy.copySize) + '\t' + QByteArray::number(copy.copyTime) +
            '\t' + (copy.filled ? '1' : '0') + '\n';
  }
  return WriteNewFile(root + '/' + kFileName, text, why, true);
}

const RecordedCopy* ExportRecord::Find(const QString& source, uint64_t names, bool filled) const {
  const auto found = copies_.constFind(Key(source, names, filled));
  // The pointer points into the hash and holds only until the record is next changed.
  return found == copies_.constEnd() ? nullptr : &*found;
}

void ExportRecord::Add(const RecordedCopy& copy) { copies_.insert(Key(copy.source, copy.names, copy.filled), copy); }

void ExportRecord::RemoveCopy(const QString& copy) {
  // Entries are keyed by source, not by copy, so every entry is checked. erase returns the next
  // iterator.
  for (auto at = copies_.begin(); at != copies_.end();) at = at->copy == copy ? copies_.erase(at) : std::next(at);
}

}  // namespace exporting
