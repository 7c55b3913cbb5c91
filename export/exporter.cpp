// SPDX-License-Identifier: GPL-3.0-or-later
#include "exporter.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "audio_tag.h"
#include "binary_stream.h"
#include "export_record.h"
#include "itunes_library.h"
#include "lossless_text.h"
#include "plural.h"
#include "song_cover.h"
#include "temporaries.h"

namespace exporting {

Exporter::Exporter(Plan plan, std::shared_ptr<const library::IpodSongs> ipod)
    : plan_(std::move(plan)), ipod_(std::move(ipod)) {
  QList<CopyJob> jobs;
  for (qsizetype i = 0; i < plan_.copies.size(); ++i) {
    const PlannedCopy& planned = plan_.copies[i];
    if (planned.alreadyThere && !planned.refreshTags) continue;
    CopyJob job;
    // A copy already there has its tags written again into a copy of itself
    // (the audio as it is), which replaces it only where that changed them.
    job.source = planned.refreshTags ? planned.target : planned.source;
    job.target = planned.target;
    job.replaces = planned.refreshTags;
    if (planned.refreshTags) job.unchanged = SameOutsideAudio;
    job.intoFolder = false;
    job.newFile = true;
    job.within = plan_.root;
    // A song whose tags were not read is named by its copy's tags, which
    // the iPod's library fills out where it is at hand.
    if (planned.settle) {
      job.temporaryFolder = plan_.root;
      job.unchanged = SameOutsideAudio;
      job.settle = [this, i](const QString& written, QString& target, bool& replaces) {
        library::IpodSong song = plan_.copies[i].song;
        if (ipod_)
          song = ipod_->DescribeFrom({song.path, ipod_->TrackOf(song.path)}, BytesFromText(written).toStdString());
        SettleCopy(plan_, i, std::move(song), written);
        target = plan_.copies[i].target;
        replaces = plan_.copies[i].refreshTags;
        return !plan_.copies[i].alreadyThere || replaces;
      };
    }
    // What is filled in may be settled only once the copy is written; a
    // copy with nothing else to fill in may still lack a cover.
    if (planned.fill || job.settle || plan_.options.fillTags)
      job.finish = [this, i](const QString& written) { return FillCopy(i, written); };
    jobOf_.insert(i, jobs.size());
    jobs.append(job);
    jobCopies_.append(i);
  }
  copier_ = std::make_unique<SongCopier>(jobs);
}

void Exporter::Run() {
  StartJournal();
  copier_->Run();
  summary_ = {};
  const CopySummary copied = copier_->Summary();
  // Songs found there once their copies were settled are counted in plan_.
  summary_.alreadyThere = plan_.alreadyThere;
  const QList<CopyJob>& jobs = copier_->Jobs();
  for (qsizetype job = 0; job < jobCopies_.size(); ++job) {
    const CopyOutcome& outcome = copier_->Outcomes()[job];
    // A copy left as it was is no news, though its tags could not be written.
    if (outcome.result == CopyOutcome::kCopied && !outcome.unchanged && !outcome.note.isEmpty())
      summary_.untagged.append({QFileInfo(jobs[job].source).fileName(), outcome.note});
    // A copy whose tags were to be brought up to date is there whatever
    // happened: counted apart, its failure listed.
    if (plan_.copies[jobCopies_[job]].refreshTags) {
      summary_.tagsUpdated += outcome.result == CopyOutcome::kCopied && !outcome.unchanged;
      continue;
    }
    summary_.copied += outcome.result == CopyOutcome::kCopied;
    summary_.failed += outcome.result == CopyOutcome::kFailed;
    summary_.notTried += outcome.result == CopyOutcome::kNotTried;
  }
  summary_.failures = copied.failures;
  summary_.targetFailure = copied.targetFailure;
  summary_.notes = plan_.notes;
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
    if (plan_.itunesLibrary) WriteItunesLibraryFile();
  } else {
    NameUnwritten(QCoreApplication::translate("Export", "the folder takes no more files"));
  }
  SaveRecord();
  summary_.cancelled = copier_->Cancelled();
  // Every temporary of the run is named or gone.
  copier_->SetJournal(nullptr);
  journal_.reset();
}

// A killed export leaves the temporaries it was writing; those its journal
// proves it made are removed before this run makes its own (temporaries.h).
void Exporter::StartJournal() {
  if (plan_.root.isEmpty() || !QDir().mkpath(plan_.root)) return;
  TemporaryJournal::RemoveLeftovers(plan_.root);
  journal_ = std::make_unique<TemporaryJournal>(plan_.root);
  copier_->SetJournal(journal_.get());
}

Exporter::~Exporter() = default;

// Lists the songs that are in the target now, copied or already there,
// with what the iPod's library knows of them.
void Exporter::WriteItunesLibraryFile() {
  if (copier_->Cancelled() || !ipod_ || !ipod_->Known()) return;
  QList<ExportedTrack> tracks;
  for (qsizetype i = 0; i < plan_.copies.size(); ++i) {
    if (!InTarget(i)) continue;
    if (const library::Track* track = ipod_->TrackOf(BytesFromText(plan_.copies[i].source).toStdString()))
      tracks.append({track, plan_.copies[i].target});
  }
  if (const QString why = WriteItunesLibrary(*ipod_->Known(), tracks, plan_.root); why.isEmpty())
    summary_.itunesLibrary = true;
  else
    summary_.failures.append({kItunesLibraryName, why});
}

// A folder that has a cover keeps it; otherwise the first picture its songs
// carry that is a picture becomes cover.jpg or cover.png, as it is, and
// without one the cover the iPod keeps for them becomes cover.jpg.
void Exporter::WriteCovers() {
  for (const PlannedCover& cover : plan_.covers) {
    if (copier_->Cancelled()) return;
    const CoverFile file = CoverToWrite(cover);
    if (file.bytes.isEmpty()) continue;
    const QString path = QDir(cover.folder).filePath(file.name);
    QString why;
    if (WriteNewFile(path, file.bytes, &why, false, journal_.get()))
      ++summary_.covers;
    else
      summary_.failures.append({path, why});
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

namespace {

// Whether a song file's tags hold an FMPS_Rating or FMPS_Playcount: a user
// text frame or freeform item of that name, in ASCII or UTF-16, anywhere
// outside its audio.
bool HasFmpsValues(const QString& path) {
  const std::string native = BytesFromText(path).toStdString();
  const std::optional<AudioTagX::Span> audio = AudioTagX::AudioSpan(native);
  BinaryStream stream(native);
  if (!audio || !stream.IsOpen()) return false;
  // A tag larger than this holds pictures past its text frames, which come
  // first in every tag seen.
  constexpr int64_t kMostRead = 16 << 20;
  const std::pair<int64_t, int64_t> outside[] = {{0, audio->start}, {audio->end, stream.Length()}};
  for (const auto& [from, to] : outside) {
    stream.SetPosition(from);
    const std::string tags = stream.Read(std::min(to - from, kMostRead));
    for (std::string_view name : {"FMPS_Rating", "FMPS_Playcount"}) {
      std::string utf16;
      for (char c : name) utf16 += std::string{c, '\0'};
      if (tags.find(name) != std::string::npos || tags.find(utf16) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

// Writes what the iPod knows into the copy written of the plan's copy i:
// its fill, and the album's cover when it carries no picture. An FMPS value
// in the iPod's file is another player's and stays; one only the copy has
// is an earlier export's, brought up to date.
QString Exporter::FillCopy(qsizetype i, const QString& written) {
  const PlannedCopy& planned = plan_.copies[i];
  if (!plan_.options.fillTags) return QString();
  AudioTagX tag;
  if (planned.fill) tag = *planned.fill;
  tag.writesOnlyWhatIsSet = true;
  const std::string path = BytesFromText(written).toStdString();
  if (!AudioTagX::ReadPicture(path, std::numeric_limits<size_t>::max()))
    if (const QByteArray cover = CoverToEmbed(i); !cover.isEmpty()) tag.Cover = {"image/jpeg", cover.toStdString()};
  if (!planned.fill && tag.Cover.data.empty()) return QString();
  tag.keepsFmpsValues = HasFmpsValues(planned.refreshTags ? planned.source : written);
  // The copier puts the copy on the disk with its batch.
  const BinaryStream::DeferredSync deferred;
  const int result = tag.Write(path);
  const int error = errno;
  return result == AudioTagX::kDone ? QString() : QString::fromStdString(tag.WhyNotWritten(result, error, path));
}

// The song's own cover on the iPod, else its album's: the first picture
// the album's songs carry on the iPod, else the first cover the iPod keeps
// for one of them; once per album.
QByteArray Exporter::CoverToEmbed(qsizetype i) {
  const PlannedCopy& planned = plan_.copies[i];
  const library::StopCheck stop = [this] { return copier_->Cancelled(); };
  if (ipod_)
    if (const CoverFile own = IpodCoverFile(*ipod_, planned.source, stop); !own.bytes.isEmpty())
      return EmbeddableCover(own.bytes);
  const QString folder = planned.target.left(planned.target.lastIndexOf('/'));
  if (const auto known = albumCovers_.constFind(folder); known != albumCovers_.cend()) return *known;
  const auto album = std::find_if(plan_.covers.cbegin(), plan_.covers.cend(),
                                  [&folder](const PlannedCover& cover) { return cover.folder == folder; });
  if (album == plan_.covers.cend()) return {};
  CoverFile file;
  for (qsizetype song = 0; song < album->sources.size() && file.bytes.isEmpty() && !stop(); ++song)
    file = EmbeddedCoverFile(album->sources[song]);
  for (qsizetype song = 0; song < album->sources.size() && file.bytes.isEmpty() && ipod_ && !stop(); ++song)
    file = IpodCoverFile(*ipod_, album->sources[song], stop);
  if (stop()) return {};
  QByteArray cover = file.bytes.isEmpty() ? QByteArray() : EmbeddableCover(file.bytes);
  albumCovers_.insert(folder, cover);
  return cover;
}

CoverFile Exporter::CoverToWrite(const PlannedCover& cover) const {
  const QDir folder(cover.folder);
  if (!folder.exists() ||
      !folder.entryList({"cover.jpg", "cover.png", "cover.jpeg", "folder.jpg"}, QDir::Files | QDir::Hidden).isEmpty())
    return {};
  // A cancel (or Ctrl+C) is heard between reads, the iPod's artwork
  // database being read a block at a time.
  const library::StopCheck stop = [this] { return copier_->Cancelled(); };
  CoverFile file;
  // The copies hold the songs' pictures, and are read without touching the
  // iPod again.
  for (qsizetype i = 0; i < cover.sources.size() && file.bytes.isEmpty() && !stop(); ++i)
    file = EmbeddedCoverFile(QFileInfo::exists(cover.copies.value(i)) ? cover.copies[i] : cover.sources[i]);
  for (qsizetype i = 0; i < cover.sources.size() && file.bytes.isEmpty() && ipod_ && !stop(); ++i)
    file = IpodCoverFile(*ipod_, cover.sources[i], stop);
  return stop() ? CoverFile{} : file;
}

// Names each cover and playlist the export would have written, had the
// target not stopped taking files.
void Exporter::NameUnwritten(const QString& why) {
  for (const PlannedCover& cover : plan_.covers)
    if (const CoverFile file = CoverToWrite(cover); !file.bytes.isEmpty())
      summary_.notWritten.append({QDir(plan_.root).relativeFilePath(QDir(cover.folder).filePath(file.name)), why});
  for (const PlannedPlaylist& playlist : plan_.playlists)
    if (!playlist.alreadyThere)
      summary_.notWritten.append(
          {playlist.target.isEmpty() ? playlist.name + ".m3u8" : QFileInfo(playlist.target).fileName(),
           playlist.notWritten.isEmpty() ? why : playlist.notWritten});
}

// A playlist is written whole or not at all: never with a song missing
// that a copy failed to bring.
void Exporter::WritePlaylists() {
  for (const PlannedPlaylist& playlist : plan_.playlists) {
    if (copier_->Cancelled()) return;
    const QString file = playlist.target.isEmpty() ? playlist.name + ".m3u8" : QFileInfo(playlist.target).fileName();
    if (!playlist.notWritten.isEmpty()) {
      summary_.notWritten.append({file, playlist.notWritten});
      continue;
    }
    int notCopied = 0;
    for (qsizetype copy : playlist.copies) notCopied += !InTarget(copy);
    if (notCopied) {
      summary_.notWritten.append(
          {file, EnglishPlural(
                     QCoreApplication::translate("Export", "%n of its songs [was|were] not copied", nullptr, notCopied),
                     notCopied)});
      continue;
    }
    if (playlist.alreadyThere) continue;
    QString why;
    if (!WriteNewFile(playlist.target, playlist.text.toUtf8(), &why, playlist.replaces, journal_.get())) {
      summary_.failures.append({file, why});
      continue;
    }
    ++summary_.playlists;
    if (!playlist.leftAlone.isEmpty())
      summary_.notes.append(QCoreApplication::translate("Export", "%1; the playlist \"%2\" went to %3.")
                                .arg(playlist.leftAlone, playlist.name, file));
  }
}

bool Exporter::InTarget(qsizetype copy) const {
  if (plan_.copies[copy].alreadyThere) return true;
  const qsizetype job = jobOf_.value(copy, -1);
  return job >= 0 && copier_->Outcomes()[job].result == CopyOutcome::kCopied;
}

QString TargetStoppedMessage(const Summary& summary) {
  const int notCopied = summary.failed + summary.notTried;
  return EnglishPlural(
             QCoreApplication::translate("Export",
                                         "The export stopped, since the folder takes no more files (%1): %n of "
                                         "the %2 songs [was|were] not copied.",
                                         nullptr, notCopied),
             notCopied)
      .arg(summary.targetFailure, QString::number(summary.copied + notCopied + summary.alreadyThere));
}

QString SummaryMessage(const Summary& summary) {
  QString text = EnglishPlural(QCoreApplication::translate("Export", "%n song(s) copied, ", nullptr, summary.copied),
                               summary.copied);
  if (summary.failed)
    text +=
        EnglishPlural(QCoreApplication::translate("Export", "%n failed, ", nullptr, summary.failed), summary.failed);
  // Left out by a cancel or a full target: said here too, so that the
  // figures add up to the songs chosen.
  if (summary.notTried)
    text += EnglishPlural(QCoreApplication::translate("Export", "%n not tried, ", nullptr, summary.notTried),
                          summary.notTried);
  text += EnglishPlural(QCoreApplication::translate("Export", "%n already there", nullptr, summary.alreadyThere),
                        summary.alreadyThere);
  if (summary.tagsUpdated)
    text += EnglishPlural(QCoreApplication::translate("Export", "; %n [copy's|copies'] tags brought up to date",
                                                      nullptr, summary.tagsUpdated),
                          summary.tagsUpdated);
  if (summary.covers || summary.playlists)
    text += QCoreApplication::translate("Export", "; %1 and %2 written")
                .arg(EnglishPlural(QCoreApplication::translate("Export", "%n album cover(s)", nullptr, summary.covers),
                                   summary.covers),
                     EnglishPlural(QCoreApplication::translate("Export", "%n playlist(s)", nullptr, summary.playlists),
                                   summary.playlists));
  if (summary.itunesLibrary) text += QCoreApplication::translate("Export", "; the iTunes library file was written");
  text += '.';
  const auto failures = static_cast<int>(summary.failures.size());
  if (failures)
    text +=
        "\n\n" +
        EnglishPlural(QCoreApplication::translate("Export", "%n could not be written:", nullptr, failures), failures) +
        FailureLines(summary.failures);
  const auto notWritten = static_cast<int>(summary.notWritten.size());
  if (notWritten)
    text += "\n\n" +
            EnglishPlural(QCoreApplication::translate("Export", "%n not written:", nullptr, notWritten), notWritten) +
            FailureLines(summary.notWritten);
  for (const QString& note : summary.notes) text += "\n\n" + note;
  const auto untagged = static_cast<int>(summary.untagged.size());
  if (untagged)
    text += "\n\n" +
            EnglishPlural(QCoreApplication::translate(
                              "Export", "%n could not be tagged and [was|were] copied as [it is|they are] on the iPod:",
                              nullptr, untagged),
                          untagged) +
            FailureLines(summary.untagged);
  if (!summary.targetFailure.isEmpty())
    text += "\n\n" + TargetStoppedMessage(summary);
  else if (summary.notTried)
    text += "\n\n" + EnglishPlural(QCoreApplication::translate("Export", "Cancelled: %n song(s) [was|were] not copied.",
                                                               nullptr, summary.notTried),
                                   summary.notTried);
  else if (summary.cancelled)
    text +=
        "\n\n" + QCoreApplication::translate("Export", "Cancelled: the covers and playlists left were not written.");
  return text;
}

}  // namespace exporting
