#include "song_scan.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <filesystem>
#include <memory>

#include <optional>

#include "audio_tag.h"
#include "ipod.h"
#include "ipod_songs.h"
#include "lossless_text.h"

namespace {

// A batch goes out when it is this large or this old, whichever comes first:
// large enough that the list is not redrawn for every row, small enough that
// adding one never holds up the event loop.
constexpr qsizetype kBatchRows = 1000;
constexpr qint64 kBatchMilliseconds = 30;

QString NameOf(const std::filesystem::path& path) {
  return TextFromBytes(QByteArray::fromStdString(path.filename().native()));
}

}  // namespace

SongScan::SongScan(MainWindow* caller, QString ipod, const std::atomic<bool>& details)
    : caller(caller), ipod_(std::move(ipod)), details_(details) {}

void SongScan::Run() {
  namespace fs = std::filesystem;
  // Folders are listed first and their items after; a scan that starts with
  // the flag off reads no tags even if the flag is turned on meanwhile.
  QList<fs::path> songFolders;
  std::unique_ptr<AudioTagX> tag;
  // What the iPod's own library knows, for the songs whose tags leave
  // artist or title empty.
  std::optional<library::IpodSongs> known;
  if (details_.load()) {
    tag = std::make_unique<AudioTagX>();
    known.emplace(BytesFromText(ipod_).toStdString());
  }
  QCollator collator = FileNameCollator();

  QList<SongRow> batch;
  QElapsedTimer sinceBatch;
  sinceBatch.start();
  auto sendBatch = [&] {
    if (!batch.isEmpty()) emit rowsFound(batch);
    batch.clear();
    sinceBatch.restart();
  };

  std::error_code error;
  const fs::path music(BytesFromText(ipod::MusicFolder(ipod_)).toStdString());
  for (fs::directory_iterator item(music, error), end; !error && item != end; item.increment(error)) {
    std::error_code typeError;
    if (item->is_directory(typeError)) songFolders.append(item->path());
  }

  for (const fs::path& folder : songFolders) {
    for (fs::directory_iterator item(folder, error), end; !error && item != end; item.increment(error)) {
      if (isInterruptionRequested()) {
        // Stopped: what was found so far is kept.
        sendBatch();
        emit scanDone();
        return;
      }
      QString name = NameOf(item->path());
      if (name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0) continue;
      SongRow row;
      row.name = name;
      row.path = TextFromBytes(QByteArray::fromStdString(item->path().native()));
      if (tag && details_.load()) {
        // Read empties the record first, so a file it cannot read gets empty
        // cells rather than the previous file's.
        tag->Read(item->path().native());
        std::string artist = tag->Artist;
        std::string title = tag->Title;
        if (artist.empty() || title.empty()) {
          if (const library::Track* track = known->TrackOf(item->path().native())) {
            if (artist.empty()) artist = track->artist;
            if (title.empty()) title = track->title;
          }
        }
        row.artist = QString::fromStdString(artist);
        row.title = QString::fromStdString(title);
        // The columns a user may add, from what Read gave anyway.
        row.album = QString::fromStdString(tag->Album);
        row.trackNumber = QString::fromStdString(tag->Track);
        row.length = QString::fromStdString(tag->Length);
        row.lengthMs = tag->LengthMs.empty() ? -1 : QString::fromStdString(tag->LengthMs).toLongLong();
        row.genre = QString::fromStdString(tag->Genre);
        row.year = QString::fromStdString(tag->Year.substr(0, 4));
        row.bitrate = QString::fromStdString(tag->Bitrate);
      }
      row.sortKey = FileNameKey(collator, name);
      batch.append(std::move(row));
      emit itemListed(name);
      if (batch.size() >= kBatchRows || sinceBatch.elapsed() >= kBatchMilliseconds) sendBatch();
    }
    error.clear();
  }
  sendBatch();
  emit scanDone();
}
