// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_scan.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QHash>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "audio_tag.h"
#include "lossless_text.h"
#include "run_off_thread.h"

namespace {

// A batch goes out when it is this large or this old, whichever comes first:
// large enough that the list is not redrawn for every row, small enough that
// adding one never holds up the event loop.
constexpr qsizetype kBatchRows = 1000;
constexpr qint64 kBatchMilliseconds = 30;

QString NameOf(const std::string& path) {
  return TextFromBytes(QByteArray::fromStdString(std::filesystem::path(path).filename().native()));
}

// A song's row: its tags first, where they were read (tags may be null),
// and what the library knows of it for what they leave empty.
SongRow RowOf(const library::SongFile& file, const AudioTagX* tags, const QCollator& collator) {
  const AudioTagX none;
  const AudioTagX& tag = tags ? *tags : none;
  const library::Track unknown;
  const library::Track& track = file.track ? *file.track : unknown;
  auto pick = [](const std::string& fromTags, const std::string& fromLibrary) {
    return QString::fromStdString(fromTags.empty() ? fromLibrary : fromTags);
  };
  // The tags' number where they give one, else the library's.
  auto number = [](std::string_view fromTags, uint64_t fromLibrary) {
    const uint64_t given = library::LeadingNumber(fromTags);
    return static_cast<int>(std::min<uint64_t>(given ? given : fromLibrary, INT32_MAX));
  };
  SongRow row;
  row.name = NameOf(file.path);
  row.path = TextFromBytes(QByteArray::fromStdString(file.path));
  row.artist = pick(tag.Artist, track.artist);
  row.title = pick(tag.Title, track.title);
  row.album = pick(tag.Album, track.album);
  row.genre = pick(tag.Genre, track.genre);
  row.trackNumber = number(tag.Track, track.trackNumber);
  row.year = number(std::string_view(tag.Year).substr(0, 4), track.year);
  row.bitrate = number(tag.Bitrate, track.bitrate);
  row.lengthMs = !tag.LengthMs.empty() ? static_cast<qint64>(library::LeadingNumber(tag.LengthMs))
                 : track.lengthMs      ? qint64{track.lengthMs}
                                       : -1;
  row.disc = static_cast<int>(std::min<uint32_t>(track.discNumber, INT32_MAX));
  if (file.track) {
    row.rating = static_cast<int>(std::min<uint32_t>(track.rating, 100) / 20);
    row.plays = static_cast<int>(std::min<uint32_t>(track.playCount, INT32_MAX));
  }
  row.sortKey = FileNameKey(collator, row.name);
  return row;
}

// Sends rows a batch at a time.
class Batches {
public:
  explicit Batches(std::function<void(const QList<SongRow>&)> send) : send_(std::move(send)) { age_.start(); }
  void Add(SongRow row) {
    rows_.append(std::move(row));
    if (rows_.size() >= kBatchRows || age_.elapsed() >= kBatchMilliseconds) Send();
  }
  void Send() {
    // The batch is handed over whole, never cleared here: the list shares
    // its rows with the copy the queued signal carries, and clearing it
    // once that copy is gone would free rows the window had been reading
    // without any ordering between the two threads.
    QList<SongRow> batch;
    batch.swap(rows_);
    if (!batch.isEmpty()) send_(batch);
    age_.restart();
  }

private:
  std::function<void(const QList<SongRow>&)> send_;
  QList<SongRow> rows_;
  QElapsedTimer age_;
};

}  // namespace

SongScan::SongScan(QString ipod, const std::atomic<bool>& details) : ipod_(std::move(ipod)), details_(details) {
  // A scan runs for minutes on a large iPod: on a thread of its own, so the
  // shared pool stays free for the covers and the export's plans.
  pool_.setMaxThreadCount(1);
}

SongScan::~SongScan() {
  Stop();
  Wait();
}

void SongScan::Start() {
  if (started_) return;
  started_ = true;
  future_ = RunOffThread([this](QPromise<void>& promise) { Run(promise); }, &pool_);
}

void SongScan::Stop() { future_.cancel(); }

void SongScan::Wait() { future_.waitForFinished(); }

void SongScan::Run(QPromise<void>& promise) {
  const auto listing = std::make_shared<const library::IpodSongs>(BytesFromText(ipod_).toStdString(),
                                                                  [&promise] { return promise.isCanceled(); });
  const library::SongFiles& files = listing->Files();
  emit listed(listing);
  const bool fromLibrary = listing->Known().has_value();
  const QCollator collator = FileNameCollator();

  // Without a library, a scan that starts with the flag off reads no tags
  // even if the flag is turned on meanwhile.
  std::unique_ptr<AudioTagX> tag;
  if (!fromLibrary && details_.load()) tag = std::make_unique<AudioTagX>();
  Batches listed([this](const QList<SongRow>& rows) { emit rowsFound(rows); });
  bool stopped = false;
  for (const library::SongFile& file : files.songs) {
    if (promise.isCanceled()) {
      stopped = true;  // what was found so far is kept
      break;
    }
    // Read empties the record first, so a file it cannot read gets empty
    // cells rather than the previous file's.
    const bool read = tag && details_.load();
    if (read) {
      tag->Read(file.path);
      listing->Remember(file, *tag);  // the export plans by it
    }
    SongRow row = RowOf(file, read ? tag.get() : nullptr, collator);
    const QString name = row.name;
    listed.Add(std::move(row));
    emit itemListed(name);
  }
  listed.Send();
  QStringList notes;
  for (const std::string& note : listing->Notes("was left out"))
    notes.append(TextFromBytes(QByteArray::fromStdString(note)));
  if (!notes.isEmpty()) emit notesFound(notes);
  emit scanDone();
  if (fromLibrary && !stopped && !promise.isCanceled()) ReadTags(listing, promise);
  emit tagsDone();
}

// The tags of the files the library does not list first (they have no
// names yet), then, while the details flag is set, of the others; the
// rows the user sees (ReadFirst) go before either.
void SongScan::ReadFirst(const QStringList& paths) {
  const std::lock_guard<std::mutex> hold(wantedLock_);
  wanted_ = paths;
}

void SongScan::ReadTags(const std::shared_ptr<const library::IpodSongs>& listing, QPromise<void>& promise) {
  const std::vector<library::SongFile>& songs = listing->Files().songs;
  std::vector<int> order;
  for (size_t i = 0; i < songs.size(); ++i)
    if (!songs[i].track) order.push_back(static_cast<int>(i));
  if (details_.load())
    for (size_t i = 0; i < songs.size(); ++i)
      if (songs[i].track) order.push_back(static_cast<int>(i));
  if (order.empty()) return;

  const QCollator collator = FileNameCollator();
  // Where each song to read is, by the path its row shows, for ReadFirst.
  QHash<QString, int> byPath;
  for (int song : order) byPath.insert(TextFromBytes(QByteArray::fromStdString(songs[song].path)), song);
  std::vector<bool> taken(songs.size());
  size_t next = 0;
  // The next song: one the user sees, else the next in order; -1 at the end.
  auto nextSong = [&]() -> int {
    {
      const std::lock_guard<std::mutex> hold(wantedLock_);
      while (!wanted_.isEmpty()) {
        const int song = byPath.value(wanted_.takeFirst(), -1);
        if (song >= 0 && !taken[song]) return song;
      }
    }
    while (next < order.size() && taken[order[next]]) ++next;
    return next < order.size() ? order[next++] : -1;
  };
  AudioTagX tag;
  int done = 0;
  const int total = static_cast<int>(order.size());
  Batches read([&](const QList<SongRow>& rows) { emit tagsRead(rows, done, total); });
  for (int song = nextSong(); song >= 0; song = nextSong()) {
    if (promise.isCanceled()) break;
    taken[song] = true;
    const library::SongFile& file = songs[song];
    ++done;
    if (file.track && !details_.load()) continue;  // the flag was turned off meanwhile
    tag.Read(file.path);
    listing->Remember(file, tag);  // the export plans by it
    read.Add(RowOf(file, &tag, collator));
  }
  read.Send();
}
