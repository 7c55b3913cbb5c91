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
  // The songs are listed as the iPod's library and its folders give them;
  // a scan that starts with the flag off reads no tags even if the flag is
  // turned on meanwhile.
  const auto listing = std::make_shared<const library::IpodSongs>(BytesFromText(ipod_).toStdString());
  const library::IpodSongs& ipod = *listing;
  std::unique_ptr<AudioTagX> tag;
  if (details_.load()) tag = std::make_unique<AudioTagX>();
  QCollator collator = FileNameCollator();

  QList<SongRow> batch;
  QElapsedTimer sinceBatch;
  sinceBatch.start();
  auto sendBatch = [&] {
    if (!batch.isEmpty()) emit rowsFound(batch);
    batch.clear();
    sinceBatch.restart();
  };

  const library::SongFiles& files = ipod.Files();
  emit listed(listing);
  sinceBatch.restart();
  for (const library::SongFile& file : files.songs) {
    if (isInterruptionRequested()) {
      // Stopped: what was found so far is kept.
      sendBatch();
      emit scanDone();
      return;
    }
    const std::filesystem::path path(file.path);
    QString name = NameOf(path);
    SongRow row;
    row.name = name;
    row.path = TextFromBytes(QByteArray::fromStdString(file.path));
    if (tag && details_.load()) {
      // Read empties the record first, so a file it cannot read gets empty
      // cells rather than the previous file's. What the song's tags leave
      // empty, the iPod's library may know.
      tag->Read(file.path);
      std::string artist = tag->Artist;
      std::string title = tag->Title;
      if (file.track && artist.empty()) artist = file.track->artist;
      if (file.track && title.empty()) title = file.track->title;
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
  sendBatch();
  QStringList notes;
  for (const std::string& note : ipod.Notes("was left out")) notes.append(TextFromBytes(QByteArray::fromStdString(note)));
  if (!notes.isEmpty()) emit notesFound(notes);
  emit scanDone();
}
