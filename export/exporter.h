// SPDX-License-Identifier: GPL-3.0-or-later
// Exporter: carries out an export plan (export_plan.h) on the calling thread:
// the songs through the same copier as "Save file", then each album's cover
// where its folder has none (a song's own picture, else the iPod's), then
// the playlists. Needs no widget; the export
// window runs it on a thread of its own, songhaul-ipod export on its main one.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "export_plan.h"
#include "song_copier.h"
#include "song_cover.h"

class TemporaryJournal;

namespace exporting {

struct Summary {
  int copied = 0;
  int failed = 0;  // songs that could not be copied
  int alreadyThere = 0;
  // Of those already there, the copies whose tags were written again since
  // what the iPod knows of them changed.
  int tagsUpdated = 0;
  int notTried = 0;        // left over by a cancel, or by a target that stopped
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
  // Playlists and covers not written, though the export meant to (a song
  // of theirs is missing, or the target stopped), and why.
  QList<std::pair<QString, QString>> notWritten;
  // Files left as they were, with where their new versions went, in words.
  QStringList notes;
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
  // The plan as carried out: songs named by their copies' tags have their
  // names, and those found already there say so.
  const Plan& Carried() const { return plan_; }

private:
  void StartJournal();
  void WriteCovers();
  void WritePlaylists();
  void SaveRecord();
  // The cover to write into the album's folder; none where it has one.
  CoverFile CoverToWrite(const PlannedCover& cover) const;
  // With fillTags: what the copier does once the plan's copy i is written.
  QString FillCopy(qsizetype i, const QString& written);
  // The cover to put into the plan's copy i (EmbeddableCover); empty for
  // none.
  QByteArray CoverToEmbed(qsizetype i);
  void NameUnwritten(const QString& why);
  // Whether the plan's copy is in the target: there before, or copied now.
  bool InTarget(qsizetype copy) const;
  void WriteItunesLibraryFile();

  Plan plan_;
  std::shared_ptr<const library::IpodSongs> ipod_;
  QList<qsizetype> jobCopies_;
  QHash<qsizetype, qsizetype> jobOf_;  // plan copy -> its job
  std::unique_ptr<SongCopier> copier_;
  Summary summary_;
  // The cover put into copies of each album's folder that had none (empty:
  // none found); used on the copier's thread alone.
  QHash<QString, QByteArray> albumCovers_;
  // This run's record of its temporaries, while it runs.
  std::unique_ptr<TemporaryJournal> journal_;
};

// The message after an export: what was copied, what failed, what was
// there already, why each failure happened, and what a cancel or a target
// that stopped taking files left out.
QString SummaryMessage(const Summary& summary);
// "The export stopped, since the folder takes no more files (...): N songs
// were not copied."
QString TargetStoppedMessage(const Summary& summary);

}  // namespace exporting
