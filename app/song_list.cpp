// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_list.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

QCollator FileNameCollator() {
  // Uses the current default locale; the header's "ignoring letter case" rests on this setting and
  // on the case folding in FileNameKey.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

QCollatorSortKey FileNameKey(const QCollator& collator, const QString& name) {
  // Folding the case first keeps the order case-blind where the collator
  // cannot ignore case itself (Qt without ICU, or the C locale).
  return collator.sortKey(name.toCaseFolded());
}

namespace {

// Unknown numbers (0 or less) give an empty cell, not "0".
QString NumberText(qint64 number) { return number > 0 ? QString::number(number) : QString(); }

// m:ss, as players show a length.
QString LengthText(qint64 ms) {
  // Minutes are not carried into hours, and milliseconds are cut off: 125000 ms gives "2:05", and
  // 3725000 ms gives "62:05".
  if (ms < 0) return {};
  const qint64 seconds = ms / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace

QString SongList::Stars(int rating) {
  if (rating <= 0) return {};
  // Ratings above 5 are clamped: 3 gives three filled stars and two empty ones, and 7 gives five
  // filled stars.
  return QString(std::min(rating, 5), QChar(0x2605)) + QString(5 - std::min(rating, 5), QChar(0x2606));
}

int SongList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int SongList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant SongList::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::AccessibleTextRole && index.column() == kRating)
    return tr("%1 of 5 stars").arg(songs_[shown_[index.row()]].rating);
  if (role != Qt::DisplayRole) return {};
  return Cell(index.row(), index.column());
}

QVariant SongList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kFileName:
      return tr("File name");
    case kPath:
      return tr("Path");
    case kArtist:
      return tr("Artist");
    case kTrack:
      return tr("Track");
    case kAlbum:
      return tr("Album");
    case kTrackNumber:
      return tr("Track number");
    case kLength:
      return tr("Length");
    case kGenre:
      return tr("Genre");
    case kYear:
      return tr("Year");
    case kBitrate:
      return tr("Bit rate");
    case kRating:
      return tr("Rating");
    case kPlays:
      return tr("Plays");
  }
  return {};
}

void SongList::AddRow(const QString& name) {
  SongRow row;
  row.name = name;
  AddRows({row});
}

void SongList::AddRows(const QList<SongRow>& rows) {
  if (rows.isEmpty()) return;
  // New songs show in the list of every song only.
  if (!showsAll_) ShowAll();
  const int first = static_cast<int>(shown_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (const SongRow& row : rows) {
    const int song = static_cast<int>(songs_.size());
    songs_.push_back(row);
    // Rows without a path are not indexed, so Update cannot reach them. A second row with the same
    // path replaces the first in the index.
    if (!row.path.isEmpty()) songByPath_.insert(row.path, song);
    shown_.push_back(song);
    allOrder_.push_back(song);
  }
  endInsertRows();
}

void SongList::Update(const QList<SongRow>& rows) {
  bool changed = false;
  for (const SongRow& row : rows) {
    const int index = SongAt(row.path);
    if (index < 0) continue;
    SongRow& song = songs_[index];
    // The key is moved out before the assignment overwrites the song. It is put back only if the
    // name is unchanged and the incoming row brings no key of its own.
    std::optional<QCollatorSortKey> key = std::move(song.sortKey);
    const bool sameName = song.name == row.name;
    song = row;
    if (sameName && !song.sortKey) song.sortKey = std::move(key);
    changed = true;
  }
  // One signal for the whole batch: the view redraws the rows it shows.
  if (changed && !shown_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
  // Rows whose cells changed move to their places in the chosen order.
  if (changed && sortColumn_ >= 0) sort(sortColumn_, sortOrder_);
}

void SongList::SetCell(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount()) return;
  SongRow& song = songs_[shown_[row]];
  switch (column) {
    case kFileName:
      song.name = text;
      // A new name makes the cached collation key stale; the next sort by file name rebuilds it.
      song.sortKey.reset();
      break;
    case kPath:
      song.path = text;
      break;
    case kArtist:
      song.artist = text;
      break;
    case kTrack:
      song.title = text;
      break;
    case kAlbum:
      song.album = text;
      break;
    case kGenre:
      song.genre = text;
      break;
    default:
      // Number columns return here without emitting dataChanged.
      return;
  }
  emit dataChanged(index(row, column), index(row, column));
}

QString SongList::Cell(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  const SongRow& song = songs_[shown_[row]];
  switch (column) {
    case kFileName:
      return song.name;
    case kPath:
      return song.path;
    case kArtist:
      return song.artist;
    case kTrack:
      return song.title;
    case kAlbum:
      return song.album;
    case kTrackNumber:
      return NumberText(song.trackNumber);
    case kLength:
      return LengthText(song.lengthMs);
    case kGenre:
      return song.genre;
    case kYear:
      return NumberText(song.year);
    case kBitrate:
      return NumberText(song.bitrate);
    case kRating:
      return Stars(song.rating);
    case kPlays:
      return song.plays < 0 ? QString() : QString::number(song.plays);
  }
  return {};
}

// Rows outside the list give -1 rather than indexing shown_.
int SongList::SongOf(int row) const { return row >= 0 && row < rowCount() ? shown_[row] : -1; }

int SongList::SongAt(const QString& path) const { return songByPath_.value(path, -1); }

void SongList::RemoveAllRows() {
  beginResetModel();
  songs_.clear();
  songByPath_.clear();
  shown_.clear();
  allOrder_.clear();
  // An empty list shows all songs and is unsorted, as a new one is.
  showsAll_ = true;
  sortColumn_ = -1;
  endResetModel();
}

void SongList::ShowSongs(const std::vector<int>& songs) {
  beginResetModel();
  shown_.clear();
  for (int song : songs)
    if (song >= 0 && song < static_cast<int>(songs_.size())) shown_.push_back(song);
  showsAll_ = false;
  // With no sort column, a later Update leaves the playlist's order alone.
  sortColumn_ = -1;  // the playlist's own order
  endResetModel();
}

void SongList::ShowAll() {
  beginResetModel();
  shown_ = allOrder_;
  showsAll_ = true;
  sortColumn_ = -1;  // the scan's order, until sorted again
  endResetModel();
}

void SongList::SortByName() {
  sort(kFileName, Qt::AscendingOrder);
  // The sorted order is kept as the scan's order only when every song is shown; a sorted playlist
  // leaves allOrder_ unchanged.
  if (showsAll_) allOrder_ = shown_;
}

void SongList::SortByArtist() {
  sort(kArtist, Qt::AscendingOrder);
  if (showsAll_) allOrder_ = shown_;
}

void SongList::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  sortColumn_ = column;
  sortOrder_ = order;
  // Every vector below is indexed by shown row, from 0 to count - 1.
  const qsizetype count = rowCount();
  // Numbers compare by value, text by collation key; both made once.
  const bool numeric = column == kTrackNumber || column == kLength || column == kYear || column == kBitrate ||
                       column == kRating || column == kPlays;
  // A number column's value, or nothing when its cell is empty.
  auto value = [&](const SongRow& song) -> std::optional<qint64> {
    switch (column) {
      case kTrackNumber:
        return song.trackNumber > 0 ? std::optional<qint64>(song.trackNumber) : std::nullopt;
      case kLength:
        return song.lengthMs >= 0 ? std::optional(song.lengthMs) : std::nullopt;
      case kYear:
        return song.year > 0 ? std::optional<qint64>(song.year) : std::nullopt;
      case kBitrate:
        return song.bitrate > 0 ? std::optional<qint64>(song.bitrate) : std::nullopt;
      case kRating:
        return song.rating > 0 ? std::optional<qint64>(song.rating) : std::nullopt;
      case kPlays:
        return song.plays >= 0 ? std::optional<qint64>(song.plays) : std::nullopt;
      default:
        return std::nullopt;
    }
  };
  std::vector<qint64> numbers;
  std::vector<QCollatorSortKey> keys;
  QCollator collator = FileNameCollator();
  // File names keep their keys (the scan makes most of them); other
  // columns' keys are made for this sort.
  std::vector<bool> blank(count);
  // Each row pushes onto exactly one of numbers or keys (file names use the cached key in
  // SongRow), so row i's value is at index i.
  for (qsizetype row = 0; row < count; ++row) {
    SongRow& song = songs_[shown_[row]];
    if (numeric) {
      const std::optional<qint64> number = value(song);
      blank[row] = !number;
      // A blank row's 0 is never compared, because the blank check comes first in the sort.
      numbers.push_back(number.value_or(0));
    } else if (column == kFileName) {
      blank[row] = song.name.isEmpty();
      if (!song.sortKey) song.sortKey = FileNameKey(collator, song.name);
    } else {
      const QString text = Cell(static_cast<int>(row), column);
      blank[row] = text.isEmpty();
      keys.push_back(FileNameKey(collator, text));
    }
  }
  auto compare = [&](qsizetype a, qsizetype b) {
    // Returns -1, 0 or 1, like QCollatorSortKey::compare, so both kinds of column are handled the
    // same way below.
    if (numeric) return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
    if (column == kFileName) return songs_[shown_[a]].sortKey->compare(*songs_[shown_[b]].sortKey);
    return keys[a].compare(keys[b]);
  };
  // Within an artist, and within an album, songs go as the album goes:
  // album, disc, track number, always ascending.
  std::vector<QCollatorSortKey> albumKeys;
  std::vector<std::pair<int, int>> places;
  const bool albumOrder = column == kArtist || column == kAlbum;
  // The disc and track order is prepared only for the Artist and Album columns; for an artist, the
  // album's key comes first.
  if (albumOrder) {
    for (qsizetype row = 0; row < count; ++row) {
      const SongRow& song = songs_[shown_[row]];
      if (column == kArtist) albumKeys.push_back(FileNameKey(collator, song.album));
      places.emplace_back(song.disc, song.trackNumber);
    }
  }
  auto inAlbumOrder = [&](qsizetype a, qsizetype b) {
    if (!albumOrder) return false;
    if (column == kArtist)
      if (const int c = albumKeys[a].compare(albumKeys[b]); c != 0) return c < 0;
    // This ignores order, so within an album songs stay ascending even when the column is sorted
    // descending: disc 1 track 2 comes before disc 1 track 10.
    return places[a] < places[b];
  };
  std::vector<qsizetype> sorted(count);
  // Starts as the current rows 0, 1, 2 and so on; stable_sort leaves rows that tie on every
  // comparison in their current order.
  std::iota(sorted.begin(), sorted.end(), 0);
  std::stable_sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) {
    const bool emptyA = blank[a], emptyB = blank[b];
    // Tested before order is applied, so empty cells go last in both directions.
    if (emptyA != emptyB) return emptyB;  // empty cells last, either way
    const int c = emptyA ? 0 : compare(a, b);
    if (c != 0) return order == Qt::AscendingOrder ? c < 0 : c > 0;
    return inAlbumOrder(a, b);
  });
  Reorder(sorted);
}

void SongList::Reorder(const std::vector<qsizetype>& rows) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRow(rows.size());
  std::vector<int> reordered;
  reordered.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // newRow is the inverse of rows: rows {2, 0, 1} give newRow[2] = 0, newRow[0] = 1 and
    // newRow[1] = 2.
    newRow[rows[i]] = static_cast<int>(i);
    reordered.push_back(shown_[rows[i]]);
  }
  shown_ = std::move(reordered);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  // Each persistent index, such as a view's selection or current row, is moved to its row's new
  // place and keeps its column.
  for (const QModelIndex& index : before) after.append(this->index(newRow[index.row()], index.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int SongList::FindNext(const QRegularExpression& pattern, int after) const {
  // An after of -1, or anything lower, starts the search at row 0.
  for (int row = std::max(after + 1, 0); row < rowCount(); ++row) {
    const SongRow& song = songs_[shown_[row]];
    // Unlike TextMatches, the pattern is a regular expression and the fields are tried in a
    // different order; the first field that matches ends the search for that row.
    for (const QString* text : {&song.name, &song.artist, &song.title, &song.album})
      if (pattern.match(*text).hasMatch()) return row;
  }
  return -1;
}
