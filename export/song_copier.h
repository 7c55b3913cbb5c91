// SPDX-License-Identifier: GPL-3.0-or-later
// SongCopier: copies song files off the iPod, for "Save file" and the
// export. It needs no widget, so the windows run it on a thread of its own
// behind a progress dialog, and the benches time the very same code.
//
// A copy is written so that a failure never costs the user a file: into a
// folder, a name that is taken gets the next free one ("ABCD 2.mp3") and an
// existing file is never opened; onto a chosen file (which the user agreed to
// replace), the copy is written beside it and renamed over it only once it is
// whole; as a new file (the export), it takes exactly the name given, never
// one that exists, and keeps the song's modification time. A copy that
// fails or is cancelled leaves nothing behind.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class TemporaryJournal;

struct CopyJob {
  QString source;  // absolute path of the song on the iPod
  // intoFolder: the folder to copy into under the source's own name;
  // otherwise the file to write, replacing any file of that name.
  QString target;
  bool intoFolder = true;
  // The export: target is a new file, made with any missing folders above
  // it; a file of that name makes the copy fail rather than be replaced.
  bool newFile = false;
  // A new file only, where given: the target folder it must stay in. A
  // folder on its way that is a link leading out of it fails the copy, and
  // nothing is made or written there.
  QString within = {};
  // A new file only: run on the whole copy (written, its temporary path)
  // before it gets its name, as the export fills in its tags. Empty when it
  // went well, else why the copy stays as it was copied. The copy then
  // gets the song's modification time.
  std::function<QString(const QString& written)> finish = nullptr;
  // A new file only: run on the whole copy (written, its temporary path)
  // before finish, to settle its name from what the copy holds: sets
  // target, or returns false when the song is already there, and the copy
  // is then dropped; sets replaces where target is an earlier copy to
  // bring up to date (as replaces below, with unchanged). The temporary is
  // then written in temporaryFolder.
  std::function<bool(const QString& written, QString& target, bool& replaces)> settle = nullptr;
  QString temporaryFolder = {};
  // A new file only: target is an earlier copy, replaced by this one (the
  // export bringing its tags up to date), which keeps its mode; where
  // unchanged finds the finished copy to be what target holds, the copy is
  // dropped and target kept.
  bool replaces = false;
  std::function<bool(const QString& written, const QString& target)> unchanged = nullptr;
  // intoFolder: the name the copy takes there; empty: the source's own.
  QString name = {};
};

struct CopyOutcome {
  enum Result { kNotTried, kCopied, kFailed, kAlreadyThere };
  Result result = kNotTried;
  QString copy;            // kCopied: the path written; kAlreadyThere: the file that holds it
  QString error;           // kFailed: why, in words for the user
  QString note;            // kCopied: what finish could not do, and why
  bool unchanged = false;  // kCopied: target already held this copy, and was kept
  // The size and modification time (nanoseconds) the song had when it was
  // copied.
  qint64 sourceSize = -1;
  qint64 sourceTime = 0;
};

// What a run did, for the message shown afterwards.
struct CopySummary {
  int copied = 0;
  int alreadyThere = 0;  // found so by settle
  int notTried = 0;      // left over by a cancel, or by a target that stopped
  // File name and reason of each copy that failed, in job order.
  QList<std::pair<QString, QString>> failures;
  // File name and note of each copy made whose finish could not be done.
  QList<std::pair<QString, QString>> notes;
  // Why the target took no more files (no space, read-only, gone), when it
  // stopped the copy; empty otherwise.
  QString targetFailure;
};

class SongCopier : public QObject {
  Q_OBJECT
public:
  explicit SongCopier(QList<CopyJob> jobs);

  const QList<CopyJob>& Jobs() const { return jobs_; }
  // Where the export records the temporaries it makes (temporaries.h);
  // Save file records none.
  void SetJournal(TemporaryJournal* journal) { journal_ = journal; }
  // The total size of the sources that exist, in bytes.
  qint64 TotalBytes() const { return totalBytes_; }

  // Copies every job in order on the calling thread. After Cancel it stops
  // within one block and removes the partial copy. A target that takes no
  // more files (no space or inodes left, read-only, gone) stops it after
  // that first failure; a song that cannot be read fails alone.
  void Run();
  // Safe from any thread.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // The target took no more files, and the copy stopped.
  bool TargetStopped() const { return !targetFailure_.isEmpty(); }

  const QList<CopyOutcome>& Outcomes() const { return outcomes_; }
  CopySummary Summary() const;

  // "ABCD.mp3" numbered 2 is "ABCD 2.mp3"; the number goes before the last
  // extension, and a name without one (or a dot file) gets it at the end.
  static QString NumberedName(const QString& name, int number);

signals:
  // From the copying thread: bytes copied so far and the file being copied
  // (0-based). Sent at the start, at least every kProgressInterval ms while
  // data moves, and at the end.
  void progress(qint64 bytesDone, qint64 bytesTotal, int file);
  // From the copying thread, after each job, whatever its outcome. A new
  // file (the export) is then whole but not yet named: its batch is put on
  // the disk and named later, and a failure then turns its outcome into one.
  void fileDone(int file);

public:
  static constexpr int kProgressInterval = 100;
  // Bytes moved by one call, small enough that even a slow stick moves one
  // well within half a second, so progress keeps coming and Cancel is quick.
  static constexpr qint64 kBlockSize = 1 << 20;

  // New files are synced and named in batches of this many bytes or files.
  static constexpr qint64 kBatchBytes = 256 << 20;
  static constexpr qsizetype kBatchFiles = 500;

private:
  CopyOutcome CopyOne(const CopyJob& job);
  void FinishPending();
  // Copies in to out; copied counts the bytes that arrived. 0, or the
  // errno of the failure.
  int CopyData(int in, int out, qint64 size, qint64& copied);
  void NoteTargetFailure(int error);
  void Report(bool force);

  const QList<CopyJob> jobs_;
  QList<CopyOutcome> outcomes_;
  qint64 totalBytes_ = 0;
  qint64 bytesDone_ = 0;
  int current_ = 0;
  QElapsedTimer sinceReport_;
  std::atomic<bool> cancelled_{false};
  QString targetFailure_;
  // New files written whole under a temporary name, not yet named.
  struct Pending {
    int job;
    QString written;
    QString target;
    bool replaces;
  };
  QList<Pending> pending_;
  qint64 pendingBytes_ = 0;
  TemporaryJournal* journal_ = nullptr;
};

// Writes bytes as a new file at path, whole or not at all (a cover or a
// playlist beside the songs); never over an existing file, unless replace is
// set, when the file at path is replaced at once; false with the reason in
// why. The temporary it writes first goes into journal, where given.
bool WriteNewFile(const QString& path, const QByteArray& bytes, QString* why, bool replace = false,
                  TemporaryJournal* journal = nullptr);

// Each failure on a line of its own ("NAME: reason"), each after a line
// break, the first ten and how many more.
QString FailureLines(const QList<std::pair<QString, QString>>& failures);

// The message after a copy of any number of rows other than one: the number
// copied followed by " files copied", then how many could not be copied and
// why, and what a cancel left out.
QString FolderCopyMessage(const CopySummary& summary);
