// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_browser.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <tuple>

// Each field is searched for the text as a substring, so "beat" matches an artist "The Beatles".
// The file name is searched too, which is how a row with no tags, or with no file at all, can
// still be found.
bool TextMatches(const SongRow& song, const QString& text) {
  if (text.isEmpty()) return true;
  for (const QString* field : {&song.artist, &song.title, &song.album, &song.name})
    if (field->contains(text, Qt::CaseInsensitive)) return true;
  return false;
}

// Case folding makes "ABBA" and "Abba" one key. An empty name gives an empty key, which BrowseList
// sorts last and shows under its unknown name.
QString BrowseKey(const QString& name) { return name.toCaseFolded(); }

bool SongFilter::Accepts(const SongRow& song) const {
  // A row without a file ("Found an iPod") has no artist or album to
  // browse by; only the text can find it.
  if (song.path.isEmpty() && (artist || album)) return false;
  // The choices hold keys, not names, so the song's own names are folded before the comparison; a
  // caller must pass keys such as those KeyAt returns.
  if (artist && BrowseKey(song.artist) != *artist) return false;
  if (album && BrowseKey(song.album) != *album) return false;
  return TextMatches(song, text);
}

SongFilterModel::SongFilterModel(SongList& songs, QObject* parent) : QSortFilterProxyModel(parent), songs_(songs) {
  setSourceModel(&songs);
}

// The album is compared before it is overwritten, so the re-sort happens only when the album
// choice actually changes. Column -1 returns the proxy to the source's order, and column 0 sorts
// through lessThan, which ignores the column.
void SongFilterModel::SetFilter(const SongFilter& filter) {
  const bool albumChanged = filter.album != filter_.album;
  filter_ = filter;
  invalidateFilter();
  // An album shows in its own order; otherwise the rows keep the list's.
  if (albumChanged) sort(filter_.album ? 0 : -1);
}

int SongFilterModel::SourceRow(int row) const {
  // A row outside the proxy gives an invalid index, and mapping it gives an invalid source index,
  // hence -1.
  const QModelIndex source = mapToSource(index(row, 0));
  return source.isValid() ? source.row() : -1;
}

bool SongFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // sourceRow is a row of what SongList currently shows (for example the playlist), so Row gives
  // the song behind that row.
  return filter_.Accepts(songs_.Row(sourceRow));
}

bool SongFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const SongRow& a = songs_.Row(left.row());
  const SongRow& b = songs_.Row(right.row());
  // Disc, then track; songs numbered alike keep the list's order.
  return std::tuple(a.disc, a.trackNumber, left.row()) < std::tuple(b.disc, b.trackNumber, right.row());
}

BrowseList::BrowseList(QString unknown, QObject* parent) : QAbstractListModel(parent), unknown_(std::move(unknown)) {}

int BrowseList::rowCount(const QModelIndex& parent) const {
  // One more than the entries for "All", which is row 0; entry i sits at row i + 1.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size()) + 1;
}

QVariant BrowseList::data(const QModelIndex& index, int role) const {
  // Row entries_.size() is still valid: it is the last entry.
  if (!index.isValid() || index.row() > static_cast<int>(entries_.size())) return {};
  const int songs = index.row() == 0 ? total_ : entries_[index.row() - 1].songs;
  switch (role) {
    case Qt::DisplayRole:
      // The count is formatted by the current locale, so it gets that locale's digit grouping.
      return tr("%1 (%2)").arg(NameAt(index.row()), QLocale().toString(songs));
    case Qt::ToolTipRole:
      return songs == 1 ? tr("1 song") : tr("%1 songs").arg(QLocale().toString(songs));
    default:
      return {};
  }
}

void BrowseList::SetEntries(std::vector<Entry> entries, int total) {
  const QCollator collator = FileNameCollator();
  // The unknown name comes last, whatever the language.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    // When exactly one key is empty, a comes first only if b is the empty one.
    if (a.key.isEmpty() != b.key.isEmpty()) return b.key.isEmpty();
    const int order = collator.compare(a.name, b.name);
    // Names that collate equal are ordered by key, so the order is the same on every refresh.
    return order != 0 ? order < 0 : a.key < b.key;
  });
  if (entries == entries_ && total == total_) return;
  beginResetModel();
  entries_ = std::move(entries);
  total_ = total;
  endResetModel();
}

std::optional<QString> BrowseList::KeyAt(int row) const {
  // Row 0 ("All") and rows past the end give nothing; row r gives entries_[r - 1].
  if (row < 1 || row > static_cast<int>(entries_.size())) return std::nullopt;
  return entries_[row - 1].key;
}

int BrowseList::RowOf(const std::optional<QString>& key) const {
  if (!key) return 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].key == *key) return static_cast<int>(i) + 1;
  // -1 means the key is no longer listed, for example after the text left none of its songs.
  return -1;
}

QString BrowseList::NameAt(int row) const {
  if (row == 0) return tr("All");
  if (row < 0 || row > static_cast<int>(entries_.size())) return {};
  const Entry& entry = entries_[row - 1];
  // The empty key is the entry for songs without this name; it shows the unknown text, such as
  // "Unknown Artist".
  return entry.key.isEmpty() ? unknown_ : entry.name;
}

SongBrowser::SongBrowser(SongList& songs, QObject* parent)
    : QObject(parent),
      songs_(songs),
      filter_(songs, this),
      artists_(tr("Unknown Artist"), this),
      albums_(tr("Unknown Album"), this),
      refreshSoon_(new QTimer(this)) {
  // A scan adds rows in batches and tags arrive in batches: the lists are
  // counted again once a batch or a few have arrived, not for each.
  refreshSoon_->setSingleShot(true);
  // Each signal restarts the single-shot timer, so a burst of changes less than 100 ms apart ends
  // in a single Refresh 100 ms after the last of them.
  refreshSoon_->setInterval(100);
  connect(refreshSoon_, &QTimer::timeout, this, &SongBrowser::Refresh);
  auto soon = [this] { refreshSoon_->start(); };
  connect(&songs, &QAbstractItemModel::modelReset, this, soon);
  connect(&songs, &QAbstractItemModel::rowsInserted, this, soon);
  connect(&songs, &QAbstractItemModel::rowsRemoved, this, soon);
  connect(&songs, &QAbstractItemModel::dataChanged, this, soon);
  // Fills both lists at once, so they are correct before any change arrives.
  Refresh();
}

void SongBrowser::SetText(const QString& text) {
  SongFilter filter = filter_.Filter();
  filter.text = text;
  filter_.SetFilter(filter);
  // SetFilter applies the text first; Refresh then may drop an artist or album the text left
  // without songs and set the filter again.
  Refresh();
}

void SongBrowser::ChooseArtist(const std::optional<QString>& key) {
  SongFilter filter = filter_.Filter();
  // Choosing the artist already chosen still clears a chosen album, which goes back to all of that
  // artist's albums.
  if (filter.artist == key && !filter.album) return;
  filter.artist = key;
  filter.album.reset();
  filter_.SetFilter(filter);
  Refresh();
}

void SongBrowser::ChooseAlbum(const std::optional<QString>& key) {
  SongFilter filter = filter_.Filter();
  if (filter.album == key) return;
  filter.album = key;
  filter_.SetFilter(filter);
  Refresh();
}

bool SongBrowser::Narrows() const {
  const SongFilter& filter = filter_.Filter();
  return !filter.text.isEmpty() || filter.artist || filter.album;
}

int SongBrowser::CountMatching(const QString& text) const {
  int count = 0;
  // Counts every row SongList shows, including rows without a path, which Refresh leaves out of
  // its counts.
  for (int row = 0; row < songs_.rowCount(); ++row) count += TextMatches(songs_.Row(row), text);
  return count;
}

void SongBrowser::Refresh() {
  // Stopping the timer keeps a pending refresh from repeating this one.
  refreshSoon_->stop();
  SongFilter filter = filter_.Filter();
  std::vector<const SongRow*> matching;
  QHash<QString, BrowseList::Entry> artists;
  allSongs_ = 0;
  for (int row = 0; row < songs_.rowCount(); ++row) {
    const SongRow& song = songs_.Row(row);
    if (song.path.isEmpty()) continue;
    ++allSongs_;
    if (!TextMatches(song, filter.text)) continue;
    matching.push_back(&song);
    BrowseList::Entry& entry = artists[BrowseKey(song.artist)];
    // The first song of a key sets the shown name, so "abba" and then "ABBA" give key "abba", name
    // "abba" and 2 songs.
    if (entry.songs++ == 0) entry.key = BrowseKey(song.artist), entry.name = song.artist;
  }
  // A choice the text or the list left empty falls back to all.
  if (filter.artist && !artists.contains(*filter.artist)) filter.artist.reset(), filter.album.reset();
  QHash<QString, BrowseList::Entry> albums;
  int artistSongs = 0;
  for (const SongRow* song : matching) {
    if (filter.artist && BrowseKey(song->artist) != *filter.artist) continue;
    ++artistSongs;
    BrowseList::Entry& entry = albums[BrowseKey(song->album)];
    if (entry.songs++ == 0) entry.key = BrowseKey(song->album), entry.name = song->album;
  }
  if (filter.album && !albums.contains(*filter.album)) filter.album.reset();
  // The lookup cannot add an entry here: the line above has just cleared any album that is not in
  // albums.
  shownSongs_ = filter.album ? albums[*filter.album].songs : artistSongs;
  // The filter is set again only when a choice was dropped, since SetFilter invalidates the proxy
  // and may re-sort it.
  if (filter.artist != filter_.Filter().artist || filter.album != filter_.Filter().album) filter_.SetFilter(filter);
  // The artists' "All" counts every song the text matches; the albums' "All" counts only the
  // chosen artist's songs.
  artists_.SetEntries({artists.cbegin(), artists.cend()}, static_cast<int>(matching.size()));
  albums_.SetEntries({albums.cbegin(), albums.cend()}, artistSongs);
  emit refreshed();
}
