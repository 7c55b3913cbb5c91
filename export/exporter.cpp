// SPDX-License-Identifier: GPL-3.0-or-later
#include "exporter.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "audio_tag.h"
#include "binary_stream.h"
#include "export_record.h"
#include "lossless_text.h"
#include "song_cover.h"

namespace exporting {

Exporter::Exporter(Plan plan, std::shared_ptr<const library::IpodSongs> ipod)
    : plan_(std::move(plan)), ipod_(std::move(ipod)) {
  QList<CopyJob> jobs;
  for (qsizetype i = 0; i < plan_.copies.size(); ++i) {
    if (plan_.copies[i].alreadyThere) continue;
    CopyJob job;
    job.source = plan_.copies[i].source;
    job.target = plan_.copies[i].target;
    job.intoFolder = false;
    job.newFile = true;
    // A song whose tags were not read is named by its copy's tags, which
    // the iPod's library fills out where it is at hand.
    if (plan_.copies[i].settle) {
      job.temporaryFolder = plan_.root;
      job.settle = [this, i](const QString& written, QString& target) {
        library::IpodSong song = plan_.copies[i].song;
        if (ipod_)
          song = ipod_->DescribeFrom({song.path, ipod_->TrackOf(song.path)}, BytesFromText(written).toStdString());
        SettleCopy(plan_, i, std::move(song), written);
        target = plan_.copies[i].target;
        return !plan_.copies[i].alreadyThere;
      };
    }
    // What is filled in may be settled only once the copy is written.
    if (plan_.copies[i].fill || job.settle)
      job.finish = [this, i](const QString& written) {
        const std::shared_ptr<const AudioTagX> fill = plan_.copies[i].fill;
        if (!fill) return QString();
        AudioTagX tag = *fill;
        const std::string path = BytesFromText(written).toStdString();
        // The copier puts the copy on the disk with its batch.
        const BinaryStream::DeferredSync deferred;
        const int result = tag.Write(path);
        const int error = errno;
        return result == AudioTagX::kDone ? QString() : QString::fromStdString(tag.WhyNotWritten(result, error, path));
      };
    jobs.append(job);
    jobCopies_.append(i);
  }
  copier_ = std::make_unique<SongCopier>(jobs);
}

void Exporter::Run() {
  RemoveStaleTemporaries();
  copier_->Run();
  summary_ = {};
  const CopySummary copied = copier_->Summary();
  // Songs found there once their copies were settled are counted in plan_.
  summary_.alreadyThere = plan_.alreadyThere;
  summary_.copied = copied.copied;
  summary_.notTried = copied.notTried;
  summary_.failed = static_cast<int>(copied.failures.size());
  summary_.failures = copied.failures;
  summary_.untagged = copied.notes;
  summary_.targetFailure = copied.targetFailure;
  // A target that takes no more files takes no covers or playlists either.
  if (!copier_->TargetStopped()) {
    WriteCovers();
    if (!plan_.playlistsSettled) {
      // A song already there by the export's record is named in the
      // playlists by the tags of its copy, which is quick to read.
      for (PlannedCopy& copy : plan_.copies)
        if (ipod_ && copy.alreadyThere && !copy.song.tagsRead)
          copy.song = ipod_->DescribeFrom({copy.song.path, ipod_->TrackOf(copy.song.path)},
                                          BytesFromText(copy.target).toStdString());
      PlanPlaylists(plan_);
    }
    WritePlaylists();
  }
  SaveRecord();
  summary_.cancelled = copier_->Cancelled();
}

// Copies are written under hidden temporary names (song_copier.h) and named
// when whole; an export that was killed leaves its temporaries behind. They
// are removed from the folders this export writes to, unless another export
// is running there (it holds the target's lock) or one was written to in
// the last minute.
void Exporter::RemoveStaleTemporaries() {
  const QString root = plan_.root;
  if (root.isEmpty()) return;
  lock_ = ::open(BytesFromText(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) return;
  QStringList folders{root};
  for (const PlannedCopy& copy : plan_.copies) folders.append(QFileInfo(copy.target).path());
  folders.removeDuplicates();
  const QDateTime aMinuteAgo = QDateTime::currentDateTime().addSecs(-60);
  for (const QString& folder : folders) {
    for (const QFileInfo& file : QDir(folder).entryInfoList({".songhaul-*.part"}, QDir::Files | QDir::Hidden)) {
      static const QRegularExpression temporary(QStringLiteral("^\\.songhaul-[0-9a-f]{8}\\.part$"));
      if (temporary.match(file.fileName()).hasMatch() && file.lastModified() < aMinuteAgo)
        QFile::remove(file.filePath());
    }
  }
}

Exporter::~Exporter() {
  if (lock_ >= 0) ::close(lock_);
}

// A folder that has a cover keeps it; otherwise the first picture its songs
// carry that is a picture becomes cover.jpg or cover.png, as it is, and
// without one the cover the iPod keeps for them becomes cover.jpg.
void Exporter::WriteCovers() {
  for (const PlannedCover& cover : plan_.covers) {
    if (copier_->Cancelled()) return;
    const QDir folder(cover.folder);
    if (!folder.exists() ||
        !folder.entryList({"cover.jpg", "cover.png", "cover.jpeg", "folder.jpg"}, QDir::Files | QDir::Hidden).isEmpty())
      continue;
    CoverFile file;
    // The copies hold the songs' pictures, and are read without touching
    // the iPod again.
    for (qsizetype i = 0; i < cover.sources.size() && file.bytes.isEmpty(); ++i)
      file = EmbeddedCoverFile(QFileInfo::exists(cover.copies.value(i)) ? cover.copies[i] : cover.sources[i]);
    for (qsizetype i = 0; i < cover.sources.size() && file.bytes.isEmpty() && ipod_; ++i)
      file = IpodCoverFile(*ipod_, cover.sources[i]);
    if (file.bytes.isEmpty()) continue;
    QString why;
    if (WriteNewFile(folder.filePath(file.name), file.bytes, &why))
      ++summary_.covers;
    else
      summary_.failures.append({folder.filePath(file.name), why});
  }
}

// The copies made and found, for the next export into the same folder;
// what was recorded of other songs is kept. A record that cannot be written
// costs the next export only time.
void Exporter::SaveRecord() {
  if (plan_.root.isEmpty()) return;
  ExportRecord record = ExportRecord::Load(plan_.root);
  const qsizetype before = record.Size();
  QList<qsizetype> jobOf(plan_.copies.size(), -1);
  for (qsizetype job = 0; job < jobCopies_.size(); ++job) jobOf[jobCopies_[job]] = job;
  const uint64_t names = NamesDigest(plan_.options.nameTemplate, plan_.options.kindFolders);
  int added = 0;
  for (qsizetype i = 0; i < plan_.copies.size(); ++i) {
    const PlannedCopy& copy = plan_.copies[i];
    RecordedCopy recorded;
    recorded.source = RecordedSource(copy.source);
    recorded.sourceSize = copy.size;
    recorded.sourceTime = copy.time;
    if (jobOf[i] >= 0) {
      const CopyOutcome& outcome = copier_->Outcomes()[jobOf[i]];
      if (outcome.result == CopyOutcome::kNotTried || outcome.result == CopyOutcome::kFailed) continue;
      recorded.sourceSize = outcome.sourceSize;
      recorded.sourceTime = outcome.sourceTime;
    }
    if (copy.settle || recorded.sourceSize < 0) continue;
    recorded.libraryId = copy.song.libraryId;
    recorded.libraryDigest = copy.song.libraryDigest;
    recorded.names = names;
    recorded.copy = copy.target.mid(plan_.root.size() + 1);
    recorded.filled = plan_.options.fillTags;
    if (!FileStamp(copy.target, recorded.copySize, recorded.copyTime)) continue;
    record.Add(recorded);
    ++added;
  }
  if (added == 0 && record.Size() == before) return;
  QString why;
  record.Save(plan_.root, &why);
}

void Exporter::WritePlaylists() {
  for (const PlannedPlaylist& playlist : plan_.playlists) {
    if (copier_->Cancelled()) return;
    if (playlist.alreadyThere) continue;
    QString why;
    if (WriteNewFile(playlist.target, playlist.text.toUtf8(), &why, playlist.replaces))
      ++summary_.playlists;
    else
      summary_.failures.append({QFileInfo(playlist.target).fileName(), why});
  }
}

QString TargetStoppedMessage(const Summary& summary) {
  return QStringLiteral("The export stopped, since the folder takes no more files (%1): %2 %3 not copied.")
      .arg(summary.targetFailure)
      .arg(summary.notTried)
      .arg(summary.notTried == 1 ? "song was" : "songs were");
}

QString SummaryMessage(const Summary& summary) {
  QString text = QStringLiteral("%1 %2 copied, ").arg(summary.copied).arg(summary.copied == 1 ? "song" : "songs");
  if (summary.failed) text += QStringLiteral("%1 failed, ").arg(summary.failed);
  text += QStringLiteral("%1 already there").arg(summary.alreadyThere);
  if (summary.covers || summary.playlists)
    text += QStringLiteral("; %1 album %2 and %3 %4 written")
                .arg(summary.covers)
                .arg(summary.covers == 1 ? "cover" : "covers")
                .arg(summary.playlists)
                .arg(summary.playlists == 1 ? "playlist" : "playlists");
  text += '.';
  if (!summary.failures.isEmpty())
    text +=
        QStringLiteral("\n\n%1 could not be written:").arg(summary.failures.size()) + FailureLines(summary.failures);
  if (!summary.untagged.isEmpty())
    text += QStringLiteral("\n\n%1 could not be tagged and %2 copied as %3 on the iPod:")
                .arg(summary.untagged.size())
                .arg(summary.untagged.size() == 1 ? "was" : "were")
                .arg(summary.untagged.size() == 1 ? "it is" : "they are") +
            FailureLines(summary.untagged);
  if (!summary.targetFailure.isEmpty())
    text += QStringLiteral("\n\n") + TargetStoppedMessage(summary);
  else if (summary.notTried)
    text += QStringLiteral("\n\nCancelled: %1 %2 not copied.")
                .arg(summary.notTried)
                .arg(summary.notTried == 1 ? "song was" : "songs were");
  else if (summary.cancelled)
    text += QStringLiteral("\n\nCancelled: the covers and playlists left were not written.");
  return text;
}

}  // namespace exporting
