// SPDX-License-Identifier: GPL-3.0-or-later
// Exporter: carries out an export plan (export_plan.h) on the calling thread:
// the songs through the same copier as "Save file", then each album's cover
// where its folder has none (a song's own picture, else the iPod's), then
// the playlists. Needs no widget; the export
// window runs it on a thread of its own, songhaul-ipod export on its main one.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "export_plan.h"
#include "song_copier.h"

namespace exporting {

struct Summary {
  int copied = 0;
  int failed = 0;  // songs that could not be copied
  int alreadyThere = 0;
  int notTried = 0;        // left over by a cancel
  bool cancelled = false;  // then nothing was written after the cancel
  // Why the target took no more files, when that stopped the export.
  QString targetFailure;
  int covers = 0;
  int playlists = 0;
  bool itunesLibrary = false;  // "iTunes Library.xml" was written
  // What could not be written, and why, in order.
  QList<std::pair<QString, QString>> failures;
  // Songs copied as they are on the iPod, since what it knows of them
  // could not be written into the copy, and why.
  QList<std::pair<QString, QString>> untagged;
  bool Complete() const { return failures.isEmpty() && notTried == 0 && !cancelled; }
};

class Exporter : public QObject {
  Q_OBJECT
public:
  // ipod, where given, lends the covers it keeps to albums whose songs
  // carry none.
  explicit Exporter(Plan plan, std::shared_ptr<const library::IpodSongs> ipod = nullptr);
  ~Exporter() override;

  // The copier of the songs to copy: jobs in plan order, the songs already
  // there left out.
  SongCopier& Copier() { return *copier_; }
  // Which plan entry each copier job is.
  const QList<qsizetype>& JobCopies() const { return jobCopies_; }

  void Run();
  // Safe from any thread (and from a signal handler): stops within one
  // block, and writes no cover or playlist after.
  void Cancel() { copier_->Cancel(); }

  Summary Result() const { return summary_; }

private:
  void RemoveStaleTemporaries();
  void WriteCovers();
  void WritePlaylists();
  void WriteItunesLibraryFile();

  Plan plan_;
  std::shared_ptr<const library::IpodSongs> ipod_;
  QList<qsizetype> jobCopies_;
  std::unique_ptr<SongCopier> copier_;
  Summary summary_;
  // The target folder, locked while the export runs.
  int lock_ = -1;
};

// The message after an export: what was copied, what failed, what was
// there already, why each failure happened, and what a cancel or a target
// that stopped taking files left out.
QString SummaryMessage(const Summary& summary);
// "The export stopped, since the folder takes no more files (...): N songs
// were not copied."
QString TargetStoppedMessage(const Summary& summary);

}  // namespace exporting
