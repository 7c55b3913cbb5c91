// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <cerrno>

#include "lossless_text.h"

namespace exporting {

namespace {

// The marker line: words for whoever opens the file, then the ids and the
// digest of the lines after it.
const QString kMarkWords =
    QStringLiteral("# Written by Songhaul from the iPod's playlist; a new export updates it unless it was changed.");

QString Hex(uint64_t id) { return QStringLiteral("%1").arg(id, 16, 16, QChar('0')); }

QString MarkLine(uint64_t ipod, uint64_t playlist, const QByteArray& rest) {
  return QStringLiteral("%1 ipod=%2 playlist=%3 sha256=%4\n")
      .arg(kMarkWords, Hex(ipod), Hex(playlist),
           QString::fromLatin1(QCryptographicHash::hash(rest, QCryptographicHash::Sha256).toHex()));
}

// Reads what follows at into digest until the end; false when the file
// could not be read whole.
bool DigestRest(int fd, qint64 at, QCryptographicHash& digest) {
  QByteArray block(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    digest.addData(QByteArrayView(block.constData(), got));
    at += got;
  }
}

}  // namespace

QString PlaylistText(const QStringList& entries, uint64_t ipod, uint64_t playlist) {
  const QString rest = entries.join(QString());
  return "#EXTM3U\n" + MarkLine(ipod, playlist, rest.toUtf8()) + rest;
}

PlaylistOwner OwnerOf(const QString& path, uint64_t ipod, uint64_t playlist) {
  // Never waits on a named pipe or a device: only a regular file is read.
  const int fd = ::open(BytesFromText(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return PlaylistOwner::kNotOurs;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return PlaylistOwner::kNotOurs;
  // The first two lines: "#EXTM3U" and the marker, a few hundred bytes.
  QByteArray head(512, '\0');
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  head.resize(std::max<ssize_t>(got, 0));
  const qsizetype firstEnd = head.indexOf('\n');
  const qsizetype markEnd = firstEnd < 0 ? -1 : head.indexOf('\n', firstEnd + 1);
  if (markEnd < 0 || head.left(firstEnd) != "#EXTM3U") return PlaylistOwner::kNotOurs;
  static const QRegularExpression mark(
      QRegularExpression::escape(kMarkWords) +
      QStringLiteral(" ipod=([0-9a-f]{16}) playlist=([0-9a-f]{16}) sha256=([0-9a-f]{64})$"));
  const QRegularExpressionMatch found = mark.match(QString::fromUtf8(head.mid(firstEnd + 1, markEnd - firstEnd - 1)));
  if (!found.hasMatch()) return PlaylistOwner::kNotOurs;
  if (found.captured(1) != Hex(ipod) || found.captured(2) != Hex(playlist)) return PlaylistOwner::kOtherPlaylist;
  QCryptographicHash digest(QCryptographicHash::Sha256);
  if (!DigestRest(fd, markEnd + 1, digest)) return PlaylistOwner::kChanged;
  return QString::fromLatin1(digest.result().toHex()) == found.captured(3) ? PlaylistOwner::kThisPlaylist
                                                                           : PlaylistOwner::kChanged;
}

}  // namespace exporting
