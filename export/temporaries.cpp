// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporaries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>

#include "lossless_text.h"

namespace {

// The first line of every journal: a file of a journal's name without it
// is someone else's, and is neither read nor removed.
constexpr char kHeader[] = "Songhaul temporaries 1\n";
// A journal names one temporary per song at most a few times over.
constexpr qint64 kLargestJournal = 64 << 20;

QString RandomPart() { return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0')); }

QByteArray ReadWhole(int fd) {
  QByteArray bytes;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || bytes.size() + got > kLargestJournal) break;
    bytes.append(block, got);
  }
  return bytes;
}

// The real path of the folder open as fd.
QByteArray RealPathOf(int fd) {
  char buffer[4096];
  const ssize_t length =
      ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), buffer, sizeof buffer - 1);
  return length > 0 ? QByteArray(buffer, length) : QByteArray();
}

bool Inside(const QByteArray& path, const QByteArray& root) {
  return path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
}

// Removes what one line of a dead run's journal names, if it is still the
// temporary that run made; true when it was removed.
bool RemoveRecorded(const QString& root, const QByteArray& realRoot, const QByteArray& line) {
  const QList<QByteArray> fields = line.split(' ');
  if (fields.size() != 3) return false;
  bool goodDevice = false, goodInode = false;
  const qulonglong device = fields[0].toULongLong(&goodDevice);
  const qulonglong inode = fields[1].toULongLong(&goodInode);
  const QString relative = TextFromBytes(QByteArray::fromPercentEncoding(fields[2]));
  const QFileInfo recorded(root + '/' + relative);
  if (!goodDevice || !goodInode || !TemporaryJournal::IsTemporaryName(recorded.fileName())) return false;
  // The folder is opened once and everything after goes through it, so
  // that what is checked is what is removed from.
  const int folder = ::open(BytesFromText(recorded.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const QByteArray name = BytesFromText(recorded.fileName());
  struct stat status {};
  const bool ours = Inside(RealPathOf(folder), realRoot) &&
                    ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
                    status.st_dev == device && status.st_ino == inode && status.st_nlink == 1;
  const bool removed = ours && ::unlinkat(folder, name.constData(), 0) == 0;
  ::close(folder);
  return removed;
}

}  // namespace

QString TemporaryJournal::NewName() { return QStringLiteral(".songhaul-%1.part").arg(RandomPart()); }

bool TemporaryJournal::IsTemporaryName(const QString& name) {
  static const QRegularExpression temporary(QStringLiteral("^\\.songhaul-[0-9a-f]{8}\\.part$"));
  return temporary.match(name).hasMatch();
}

TemporaryJournal::TemporaryJournal(const QString& root) : root_(root) {
  for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
    path_ = QDir(root).filePath(QStringLiteral(".songhaul-%1.journal").arg(RandomPart()));
    fd_ = ::open(BytesFromText(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) return;
  // Held for the run's life: the lock is what tells a later run that these
  // temporaries are still being written.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::write(fd_, kHeader, sizeof kHeader - 1) != sizeof kHeader - 1) {
    ::unlink(BytesFromText(path_).constData());
    ::close(fd_);
    fd_ = -1;
  }
}

TemporaryJournal::~TemporaryJournal() {
  if (fd_ < 0) return;
  ::unlink(BytesFromText(path_).constData());
  ::close(fd_);
}

void TemporaryJournal::Record(const QString& path) {
  struct stat status {};
  if (fd_ < 0 || ::lstat(BytesFromText(path).constData(), &status) != 0) return;
  const QByteArray line = QByteArray::number(qulonglong{status.st_dev}) + ' ' +
                          QByteArray::number(qulonglong{status.st_ino}) + ' ' +
                          BytesFromText(QDir(root_).relativeFilePath(path)).toPercentEncoding("/") + '\n';
  // One write of one short line: O_APPEND keeps it whole. A line lost to a
  // failed write only leaves that temporary to the user.
  [[maybe_unused]] const ssize_t written = ::write(fd_, line.constData(), line.size());
}

int TemporaryJournal::RemoveLeftovers(const QString& root) {
  const int rootFd = ::open(BytesFromText(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return 0;
  const QByteArray realRoot = RealPathOf(rootFd);
  ::close(rootFd);
  if (realRoot.isEmpty()) return 0;
  int removed = 0;
  static const QRegularExpression journalName(QStringLiteral("^\\.songhaul-[0-9a-f]{8}\\.journal$"));
  for (const QString& name : QDir(root).entryList({".songhaul-*.journal"}, QDir::Files | QDir::Hidden)) {
    if (!journalName.match(name).hasMatch()) continue;
    const QByteArray path = BytesFromText(QDir(root).filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    // A run that still holds its journal is alive: its temporaries stay.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    const QByteArray journal = ReadWhole(fd);
    if (journal.startsWith(kHeader)) {
      for (const QByteArray& line : journal.mid(sizeof kHeader - 1).split('\n'))
        if (RemoveRecorded(root, realRoot, line)) ++removed;
      ::unlink(path.constData());
    }
    ::close(fd);
  }
  return removed;
}
