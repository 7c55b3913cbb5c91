// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_copier.h"

#include "lossless_text.h"
#include "plural.h"
#include "temporaries.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

// Beyond this many numbered names the folder is not worth searching further.
constexpr int kMaxNumber = 10000;

// Thread-safe: the copies run on a thread of their own.
QString Reason(int error) { return QString::fromLocal8Bit(std::generic_category().message(error).c_str()).toLower(); }

// Errors that say the target as a whole takes no more files, rather than
// that one song could not be copied.
bool TargetStopsTakingFiles(int error) {
  return error == ENOSPC || error == EDQUOT || error == EROFS || error == ENOENT || error == ESTALE ||
         error == ENODEV || error == ENXIO;
}

QByteArray Native(const QString& path) { return BytesFromText(path); }

// Makes folder and any missing folders above it; 0, or the errno of the
// first that could not be made.
int MakeFolders(const QString& folder) {
  const QByteArray path = Native(folder);
  struct stat status {};
  if (::stat(path.constData(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  const qsizetype slash = folder.lastIndexOf('/');
  if (slash > 0)
    if (const int error = MakeFolders(folder.left(slash)); error != 0) return error;
  if (::mkdir(path.constData(), 0777) == 0 || errno == EEXIST) return 0;
  return errno;
}

// Whether folder, or the nearest of its ancestors that exists, lies outside
// the real path of within (links followed).
bool LeadsOutside(const QString& folder, const QString& within) {
  const QString root = QFileInfo(within).canonicalFilePath();
  QFileInfo at(folder);
  while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
  const QString real = at.canonicalFilePath();
  return root.isEmpty() || real.isEmpty() || (real != root && !real.startsWith(root.endsWith('/') ? root : root + '/'));
}

// Opens a new file at path, never one that exists; -1 with errno set.
int CreateNew(const QString& path) {
  return ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// A copy is written under a hidden name of ours beside its target and
// renamed once it is whole and on the disk, so that nothing that looks like
// a song is left if the copy fails or the program is killed. The name is
// short, so that it fits wherever the target's name fits. The export
// records it in its journal, so that a later export can tell it from a
// user's file of such a name.
int CreateTemporary(const QDir& folder, QString& path, TemporaryJournal* journal) {
  for (;;) {
    path = folder.filePath(TemporaryJournal::NewName());
    const int fd = CreateNew(path);
    if (fd >= 0 && journal) journal->Record(path);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

// Renames from to to unless to exists; false with errno set (EEXIST when
// the name is taken).
bool RenameNoReplace(const QString& from, const QString& to) {
  if (::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse to replace: a hard link can, where
  // there are links; elsewhere a look just before the rename must do.
  if (::link(Native(from).constData(), Native(to).constData()) == 0) {
    ::unlink(Native(from).constData());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat taken {};
  if (::lstat(Native(to).constData(), &taken) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

}  // namespace

bool WriteNewFile(const QString& path, const QByteArray& bytes, QString* why, bool replace, TemporaryJournal* journal) {
  QString written;
  const int out = CreateTemporary(QFileInfo(path).dir(), written, journal);
  if (out < 0) {
    *why = Reason(errno);
    return false;
  }
  QString error;
  for (qsizetype done = 0; done < bytes.size() && error.isEmpty();) {
    const ssize_t part = ::write(out, bytes.constData() + done, bytes.size() - done);
    if (part < 0 && errno != EINTR) error = Reason(errno);
    if (part > 0) done += part;
  }
  if (error.isEmpty() && ::fsync(out) != 0) error = Reason(errno);
  if (::close(out) != 0 && error.isEmpty()) error = Reason(errno);
  if (error.isEmpty() && replace && ::rename(Native(written).constData(), Native(path).constData()) != 0)
    error = Reason(errno);
  else if (error.isEmpty() && !replace && !RenameNoReplace(written, path))
    error = errno == EEXIST ? QStringLiteral("a file of its name is there") : Reason(errno);
  if (error.isEmpty()) return true;
  ::unlink(Native(written).constData());
  *why = error;
  return false;
}

SongCopier::SongCopier(QList<CopyJob> jobs) : jobs_(std::move(jobs)) {}

QString SongCopier::NumberedName(const QString& name, int number) {
  const qsizetype dot = name.lastIndexOf('.');
  if (dot <= 0) return name + ' ' + QString::number(number);
  return name.left(dot) + ' ' + QString::number(number) + name.mid(dot);
}

void SongCopier::Run() {
  outcomes_ = QList<CopyOutcome>(jobs_.size());
  totalBytes_ = 0;
  for (const CopyJob& job : jobs_) {
    struct stat status {};
    if (::stat(Native(job.source).constData(), &status) == 0 && S_ISREG(status.st_mode)) totalBytes_ += status.st_size;
  }
  bytesDone_ = 0;
  current_ = 0;
  sinceReport_.start();
  Report(true);
  for (current_ = 0; current_ < jobs_.size() && !cancelled_ && targetFailure_.isEmpty(); ++current_) {
    outcomes_[current_] = CopyOne(jobs_[current_]);
    emit fileDone(current_);
    if (pendingBytes_ >= kBatchBytes || pending_.size() >= kBatchFiles) FinishPending();
  }
  // Copies already whole are kept, even after a cancel.
  FinishPending();
  Report(true);
}

// New files are put on the disk a batch at a time: one sync of the file
// system for the batch's data, the renames, and one more for the names.
// Syncing each file and its folder on its own made an export of 2,000 songs
// five times slower than cp.
void SongCopier::FinishPending() {
  if (pending_.isEmpty()) return;
  QString error;
  auto syncAll = [this, &error] {
    const int dir =
        ::open(Native(QFileInfo(pending_.first().target).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ((dir < 0 || ::syncfs(dir) != 0) && error.isEmpty()) {
      error = Reason(errno);
      if (TargetStopsTakingFiles(errno)) NoteTargetFailure(errno);
    }
    if (dir >= 0) ::close(dir);
  };
  syncAll();
  for (const Pending& copy : pending_) {
    CopyOutcome& outcome = outcomes_[copy.job];
    if (error.isEmpty() &&
        (copy.replaces ? ::rename(Native(copy.written).constData(), Native(copy.target).constData()) == 0
                       : RenameNoReplace(copy.written, copy.target)))
      continue;
    const int renameError = errno;
    const QString why = !error.isEmpty()        ? error
                        : renameError == EEXIST ? QStringLiteral("a file of its name appeared meanwhile")
                                                : Reason(renameError);
    if (error.isEmpty() && TargetStopsTakingFiles(renameError)) NoteTargetFailure(renameError);
    ::unlink(Native(copy.written).constData());
    outcome.result = CopyOutcome::kFailed;
    outcome.copy.clear();
    outcome.error = why;
  }
  syncAll();
  pending_.clear();
  pendingBytes_ = 0;
}

void SongCopier::Report(bool force) {
  if (!force && sinceReport_.elapsed() < kProgressInterval) return;
  sinceReport_.restart();
  emit progress(bytesDone_, totalBytes_, static_cast<int>(std::min<qsizetype>(current_, jobs_.size() - 1)));
}

CopyOutcome SongCopier::CopyOne(const CopyJob& job) {
  CopyOutcome outcome;
  auto fail = [&outcome](QString why) {
    outcome.result = CopyOutcome::kFailed;
    outcome.error = std::move(why);
    return outcome;
  };
  // A failure to write into the target: the system's reason, and the whole
  // copy stops when the target takes no more files.
  auto failWriting = [&](int error) {
    if (TargetStopsTakingFiles(error)) NoteTargetFailure(error);
    return fail(Reason(error));
  };

  // Opened without blocking, so that a named pipe or a device is refused at
  // once instead of waiting for a writer for ever.
  const int in = ::open(Native(job.source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return fail(errno == ENOENT ? QStringLiteral("it is no longer on the iPod") : Reason(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};
  struct stat status {};
  if (::fstat(in, &status) != 0) return fail(Reason(errno));
  if (!S_ISREG(status.st_mode)) return fail(QStringLiteral("it is not a file"));
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

  // A chosen file that is a link is replaced where it lies, and the link
  // stays; a replaced file keeps its mode, owner and group.
  QString target = job.target;
  outcome.sourceSize = status.st_size;
  outcome.sourceTime = qint64{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  struct stat replaced {};
  bool replacing = false;
  const bool settling = job.newFile && job.settle;
  const QString outside = QStringLiteral("its folder leads outside the target folder");
  if (job.newFile) {
    // A copy to be named by its tags is written at the top of the target.
    const QString into = settling ? job.temporaryFolder : QFileInfo(target).path();
    if (!job.within.isEmpty() && LeadsOutside(into, job.within)) return fail(outside);
    if (const int error = MakeFolders(into); error != 0) {
      if (TargetStopsTakingFiles(error)) NoteTargetFailure(error);
      return fail(QStringLiteral("its folder cannot be made: ") + Reason(error));
    }
    if (!job.within.isEmpty() && LeadsOutside(into, job.within)) return fail(outside);
  }
  if (!job.intoFolder && !job.newFile) {
    if (const QString lies = QFileInfo(target).canonicalFilePath(); !lies.isEmpty()) target = lies;
    replacing = ::stat(Native(target).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  } else if (job.newFile && job.replaces) {
    // Only a file is replaced, where it is: never a link or what it names.
    replacing = ::lstat(Native(target).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    if (!replacing) return fail(QStringLiteral("the copy it would replace is no longer a file"));
  }
  const QDir folder = settling                         ? QDir(job.temporaryFolder)
                      : job.intoFolder && !job.newFile ? QDir(job.target)
                                                       : QFileInfo(target).dir();
  QString written;
  const int out = CreateTemporary(folder, written, journal_);
  if (out < 0) return failWriting(errno);
  if (replacing) {
    if (::fchown(out, replaced.st_uid, replaced.st_gid) != 0) {
      // Not allowed: the copy is this user's, who may write the folder.
    }
    ::fchmod(out, replaced.st_mode & 07777);
  }
  qint64 copied = 0;
  const int copyError = CopyData(in, out, status.st_size, copied);
  // Of the data's errors, these can only be the target's.
  if (copyError == ENOSPC || copyError == EDQUOT || copyError == EROFS) NoteTargetFailure(copyError);
  QString error = copyError ? Reason(copyError) : QString();
  // Whole means every byte the song had when the copy began, and a song
  // that did not change meanwhile.
  struct stat after {};
  if (error.isEmpty() && !cancelled_ &&
      (copied != status.st_size || ::fstat(in, &after) != 0 || after.st_size != status.st_size ||
       after.st_mtim.tv_sec != status.st_mtim.tv_sec || after.st_mtim.tv_nsec != status.st_mtim.tv_nsec))
    error = QStringLiteral("it changed while it was copied");
  if (error.isEmpty() && job.newFile) {
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(out, times);
    // The disk starts on it now, while the next song is copied; its batch's
    // sync then has little left to wait for.
    ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (error.isEmpty() && !job.newFile && ::fsync(out) != 0) error = Reason(errno);
  if (::close(out) != 0 && error.isEmpty()) {
    if (TargetStopsTakingFiles(errno)) NoteTargetFailure(errno);
    error = Reason(errno);
  }
  // The name is settled from the copy, which is on this disk and quick to
  // read, rather than from the song again.
  bool replaces = job.replaces;
  if (error.isEmpty() && !cancelled_ && settling) {
    // Already there, unless its tags are to be brought up to date: the
    // copy there is then replaced where they change.
    if (!job.settle(written, target, replaces)) {
      ::unlink(Native(written).constData());
      outcome.result = CopyOutcome::kAlreadyThere;
      outcome.copy = target;
      return outcome;
    }
    const QString into = QFileInfo(target).path();
    // The same check comes again once the folders exist: one that appeared
    // meanwhile may be a link leading out.
    if (!job.within.isEmpty() && LeadsOutside(into, job.within)) {  // NOLINT(bugprone-branch-clone)
      error = outside;
    } else if (const int folderError = MakeFolders(into); folderError != 0) {
      if (TargetStopsTakingFiles(folderError)) NoteTargetFailure(folderError);
      error = QStringLiteral("its folder cannot be made: ") + Reason(folderError);
    } else if (!job.within.isEmpty() && LeadsOutside(into, job.within)) {
      error = outside;
    }
  }
  // The tag writer opens the copy by name and may put a new file in its
  // place: the song's times go on afterwards, by name too.
  if (error.isEmpty() && !cancelled_ && job.finish) {
    outcome.note = job.finish(written);
    if (journal_) journal_->Record(written);  // the writer may have made a new file
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, Native(written).constData(), times, 0);
  }
  if (error.isEmpty() && !cancelled_ && replaces && job.unchanged && job.unchanged(written, target)) {
    ::unlink(Native(written).constData());
    outcome.result = CopyOutcome::kCopied;
    outcome.copy = target;
    outcome.unchanged = true;
    return outcome;
  }
  // Read once: a cancel that comes after this point is too late for this file.
  const bool cancelled = cancelled_;
  QString copy = target;
  if (error.isEmpty() && !cancelled) {
    if (job.newFile) {
      // Named with its batch (FinishPending).
      pending_.append({current_, written, target, replaces});
      pendingBytes_ += status.st_size;
      outcome.result = CopyOutcome::kCopied;
      outcome.copy = target;
      return outcome;
    } else if (job.intoFolder) {
      // Into a folder the copy takes the first free name, and never an
      // existing file's.
      const QString name = job.name.isEmpty() ? QFileInfo(job.source).fileName() : job.name;
      bool renamed = false;
      for (int number = 1; number <= kMaxNumber && !renamed && error.isEmpty(); ++number) {
        copy = folder.filePath(number == 1 ? name : NumberedName(name, number));
        renamed = RenameNoReplace(written, copy);
        if (!renamed && errno != EEXIST) error = Reason(errno);
      }
      if (!renamed && error.isEmpty()) error = QStringLiteral("every free name is taken");
    } else if (::rename(Native(written).constData(), Native(target).constData()) != 0) {
      error = Reason(errno);
    }
  }
  if (!error.isEmpty() || cancelled) {
    ::unlink(Native(written).constData());
    if (error.isEmpty()) return outcome;  // cancelled: not tried after all
    return fail(error);
  }
  // The new name is on the disk too.
  if (const int dir = ::open(Native(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  outcome.result = CopyOutcome::kCopied;
  outcome.copy = copy;
  return outcome;
}

// The kernel copies the data itself where it can (sharing the blocks on
// filesystems that allow it); between filesystems that cannot, a plain read
// and write of one block at a time does.
int SongCopier::CopyData(int in, int out, qint64 size, qint64& copied) {
  // One block asked for at a time, without read-ahead: some FUSE file
  // systems (and models of slow iPods) give wrong bytes for reads of one
  // file that overlap, and a block is large enough to keep a disk busy.
  ::posix_fadvise(in, 0, 0, POSIX_FADV_RANDOM);
  if (size > 0 && ::ioctl(out, FICLONE, in) == 0) {
    struct stat cloned {};
    copied = ::fstat(out, &cloned) == 0 ? cloned.st_size : 0;
    bytesDone_ += size;
    Report(false);
    return 0;
  }
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (!cancelled_) {
    ssize_t moved;
    if (kernelCopy) {
      moved = ::copy_file_range(in, nullptr, out, nullptr, kBlockSize, 0);
      if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
                        errno == EPERM)) {
        kernelCopy = false;
        buffer.resize(kBlockSize);
        continue;
      }
    } else {
      moved = ::read(in, buffer.data(), buffer.size());
      for (ssize_t written = 0; moved > 0 && written < moved;) {
        const ssize_t part = ::write(out, buffer.data() + written, moved - written);
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) return errno;
        written += part;
      }
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return errno;
    if (moved == 0) return 0;
    copied += moved;
    bytesDone_ += moved;
    Report(false);
  }
  return 0;
}

void SongCopier::NoteTargetFailure(int error) {
  if (targetFailure_.isEmpty()) targetFailure_ = Reason(error);
}

CopySummary SongCopier::Summary() const {
  CopySummary summary;
  summary.targetFailure = targetFailure_;
  for (qsizetype i = 0; i < outcomes_.size(); ++i) {
    switch (outcomes_[i].result) {
      case CopyOutcome::kCopied:
        ++summary.copied;
        if (!outcomes_[i].note.isEmpty())
          summary.notes.append({QFileInfo(jobs_[i].source).fileName(), outcomes_[i].note});
        break;
      case CopyOutcome::kFailed:
        summary.failures.append({QFileInfo(jobs_[i].source).fileName(), outcomes_[i].error});
        break;
      case CopyOutcome::kNotTried:
        ++summary.notTried;
        break;
      case CopyOutcome::kAlreadyThere:
        ++summary.alreadyThere;
        break;
    }
  }
  return summary;
}

QString FailureLines(const QList<std::pair<QString, QString>>& failures) {
  // More reasons than this would make a box taller than the screen.
  constexpr int kListed = 10;
  QString text;
  const qsizetype failed = failures.size();
  for (qsizetype i = 0; i < std::min<qsizetype>(failed, kListed); ++i)
    text += QStringLiteral("\n%1: %2").arg(failures[i].first, failures[i].second);
  if (failed > kListed) text += '\n' + QCoreApplication::translate("Copy", "and %1 more").arg(failed - kListed);
  return text;
}

QString FolderCopyMessage(const CopySummary& summary) {
  QString text =
      EnglishPlural(QCoreApplication::translate("Copy", "%n file(s) copied", nullptr, summary.copied), summary.copied);
  const auto failed = static_cast<int>(summary.failures.size());
  if (failed)
    text +=
        "\n\n" +
        EnglishPlural(QCoreApplication::translate("Copy", "%n file(s) could not be copied:", nullptr, failed), failed) +
        FailureLines(summary.failures);
  if (!summary.targetFailure.isEmpty())
    text += "\n\n" + EnglishPlural(QCoreApplication::translate("Copy",
                                                               "The copy stopped, since the folder takes no more "
                                                               "files (%1): %n file(s) [was|were] not copied.",
                                                               nullptr, summary.notTried),
                                   summary.notTried)
                         .arg(summary.targetFailure);
  else if (summary.notTried)
    text += "\n\n" + EnglishPlural(QCoreApplication::translate("Copy", "Cancelled: %n file(s) [was|were] not copied.",
                                                               nullptr, summary.notTried),
                                   summary.notTried);
  return text;
}
