#include "song_list.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

QCollator FileNameCollator() {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

QCollatorSortKey FileNameKey(const QCollator& collator, const QString& name) {
  // Folding the case first keeps the order case-blind where the collator
  // cannot ignore case itself (Qt without ICU, or the C locale).
  return collator.sortKey(name.toCaseFolded());
}

int SongList::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SongList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant SongList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return Cell(index.row(), index.column());
}

QVariant SongList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kFileName: return QStringLiteral("File name");
    case kPath: return QStringLiteral("Path");
    case kArtist: return QStringLiteral("Artist");
    case kTrack: return QStringLiteral("Track");
    case kAlbum: return QStringLiteral("Album");
    case kTrackNumber: return QStringLiteral("Track number");
    case kLength: return QStringLiteral("Length");
    case kGenre: return QStringLiteral("Genre");
    case kYear: return QStringLiteral("Year");
    case kBitrate: return QStringLiteral("Bit rate");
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
  int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.append(rows);
  endInsertRows();
}

void SongList::SetCell(int row, int column, const QString& text) {
  if (row < 0 || row >= rows_.size()) return;
  SongRow& song = rows_[row];
  switch (column) {
    case kFileName:
      song.name = text;
      song.sortKey.reset();
      break;
    case kPath: song.path = text; break;
    case kArtist: song.artist = text; break;
    case kTrack: song.title = text; break;
    case kAlbum: song.album = text; break;
    case kTrackNumber: song.trackNumber = text; break;
    case kLength: song.length = text; break;
    case kGenre: song.genre = text; break;
    case kYear: song.year = text; break;
    case kBitrate: song.bitrate = text; break;
    default: return;
  }
  emit dataChanged(index(row, column), index(row, column));
}

QString SongList::Cell(int row, int column) const {
  if (row < 0 || row >= rows_.size()) return {};
  const SongRow& song = rows_[row];
  switch (column) {
    case kFileName: return song.name;
    case kPath: return song.path;
    case kArtist: return song.artist;
    case kTrack: return song.title;
    case kAlbum: return song.album;
    case kTrackNumber: return song.trackNumber;
    case kLength: return song.length;
    case kGenre: return song.genre;
    case kYear: return song.year;
    case kBitrate: return song.bitrate;
  }
  return {};
}

void SongList::RemoveAllRows() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void SongList::SortByName() { sort(kFileName, Qt::AscendingOrder); }

void SongList::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  const qsizetype count = rows_.size();
  // Numbers compare by value, text by collation key; both made once.
  const bool numeric = column == kTrackNumber || column == kLength || column == kYear || column == kBitrate;
  std::vector<double> numbers;
  std::vector<QCollatorSortKey> keys;
  QCollator collator = FileNameCollator();
  // File names keep their keys (the scan makes most of them); other
  // columns' keys are made for this sort.
  std::vector<bool> blank(count);
  for (qsizetype row = 0; row < count; ++row) {
    SongRow& song = rows_[row];
    blank[row] = column == kLength ? song.lengthMs < 0 : Cell(static_cast<int>(row), column).isEmpty();
    if (numeric)
      numbers.push_back(column == kLength ? static_cast<double>(song.lengthMs) : Cell(static_cast<int>(row), column).toDouble());
    else if (column == kFileName && !song.sortKey)
      song.sortKey = FileNameKey(collator, song.name);
    else if (column != kFileName)
      keys.push_back(FileNameKey(collator, Cell(static_cast<int>(row), column)));
  }
  auto compare = [&](qsizetype a, qsizetype b) {
    if (numeric) return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
    if (column == kFileName) return rows_[a].sortKey->compare(*rows_[b].sortKey);
    return keys[a].compare(keys[b]);
  };
  std::vector<qsizetype> sorted(count);
  std::iota(sorted.begin(), sorted.end(), 0);
  std::stable_sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) {
    const bool emptyA = blank[a], emptyB = blank[b];
    if (emptyA != emptyB) return emptyB;  // empty cells last, either way
    if (emptyA) return false;
    const int c = compare(a, b);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRow(count);
  QList<SongRow> reordered;
  reordered.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    newRow[sorted[i]] = static_cast<int>(i);
    reordered.append(std::move(rows_[sorted[i]]));
  }
  rows_ = std::move(reordered);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) after.append(this->index(newRow[index.row()], index.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int SongList::FindNext(const QRegularExpression& pattern, int after) const {
  for (int row = std::max(after + 1, 0); row < rowCount(); ++row)
    if (pattern.match(rows_[row].name).hasMatch()) return row;
  return -1;
}
