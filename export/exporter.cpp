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
#include "itunes_library.h"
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
    if (std::shared_ptr<const AudioTagX> fill = plan_.copies[i].fill)
      job.finish = [fill = std::move(fill)](const QString& written) {
        AudioTagX tag = *fill;
        const std::string path = BytesFromText(written).toStdString();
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
  summary_.alreadyThere = plan_.alreadyThere;
  const CopySummary copied = copier_->Summary();
  summary_.copied = copied.copied;
  summary_.notTried = copied.notTried;
  summary_.failed = static_cast<int>(copied.failures.size());
  summary_.failures = copied.failures;
  summary_.untagged = copied.notes;
  summary_.targetFailure = copied.targetFailure;
  // A target that takes no more files takes no covers or playlists either.
  if (!copier_->TargetStopped()) {
    WriteCovers();
    WritePlaylists();
    if (plan_.itunesLibrary) WriteItunesLibraryFile();
  }
  summary_.cancelled = copier_->Cancelled();
}

// Lists the songs that are in the target now, copied or already there,
// with what the iPod's library knows of them.
void Exporter::WriteItunesLibraryFile() {
  if (copier_->Cancelled() || !ipod_ || !ipod_->Known()) return;
  QList<bool> inTarget(plan_.copies.size(), false);
  for (qsizetype i = 0; i < plan_.copies.size(); ++i) inTarget[i] = plan_.copies[i].alreadyThere;
  for (qsizetype job = 0; job < jobCopies_.size(); ++job)
    if (copier_->Outcomes()[job].result == CopyOutcome::kCopied) inTarget[jobCopies_[job]] = true;
  QList<ExportedTrack> tracks;
  for (qsizetype i = 0; i < plan_.copies.size(); ++i) {
    if (!inTarget[i]) continue;
    if (const library::Track* track = ipod_->TrackOf(BytesFromText(plan_.copies[i].source).toStdString()))
      tracks.append({track, plan_.copies[i].target});
  }
  if (const QString why = WriteItunesLibrary(*ipod_->Known(), tracks, plan_.root); why.isEmpty())
    summary_.itunesLibrary = true;
  else
    summary_.failures.append({kItunesLibraryName, why});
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
    for (qsizetype i = 0; i < cover.sources.size() && file.bytes.isEmpty(); ++i)
      file = EmbeddedCoverFile(cover.sources[i]);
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
  if (summary.itunesLibrary) text += QStringLiteral("; the iTunes library file was written");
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
