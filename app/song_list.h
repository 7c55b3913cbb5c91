// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the main window's song list: file name, absolute path (never
// shown), artist and title, and the columns a user may add: album, track
// number, length, genre, year, bit rate, rating and plays.
//
// The list holds every song the scan found, each once, and shows them all
// (in the scan's order, or sorted by a clicked column) or the songs of one
// playlist, in its order with its repeats. A song's row is updated in place
// when its tags have been read, wherever it is shown. The scan's rows are
// sorted once by file name, ignoring letter case, in the user's language.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QCollatorSortKey>
#include <QList>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <vector>

struct SongRow {
  QString name;    // column 0, "File name"
  QString path;    // column 1, "Path"
  QString artist;  // column 2, "Artist"
  QString title;   // column 3, "Track"
  QString album;
  QString genre;
  // Numbers, each 0 when unknown (-1 for the length and plays, where 0 is
  // a value); the list shows them as text and sorts them by value.
  int trackNumber = 0;
  int year = 0;
  int bitrate = 0;       // kbit/s
  qint64 lengthMs = -1;  // shown as m:ss
  int rating = 0;        // stars, 0 to 5
  int plays = -1;
  int disc = 0;
  // Collation key of name; the scan makes it off the user-interface thread,
  // and the sort makes it for rows that have none.
  std::optional<QCollatorSortKey> sortKey;
};
Q_DECLARE_METATYPE(SongRow)

// The collation the list is sorted by, and a name's key in it.
class QCollator;
QCollator FileNameCollator();
QCollatorSortKey FileNameKey(const QCollator& collator, const QString& name);

class SongList : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column {
    kFileName = 0,
    kPath = 1,
    kArtist = 2,
    kTrack = 3,
    // Hidden until the user asks for them.
    kAlbum = 4,
    kTrackNumber = 5,
    kLength = 6,
    kGenre = 7,
    kYear = 8,
    kBitrate = 9,
    kRating = 10,
    kPlays = 11,
    kColumnCount = 12
  };
  static constexpr int kFirstExtraColumn = kAlbum;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // New songs, shown at the end.
  void AddRow(const QString& name);
  void AddRows(const QList<SongRow>& rows);
  // Replaces what is known of songs already listed (each row names its
  // song by its path), wherever they are shown; their sort keys stay.
  void Update(const QList<SongRow>& rows);
  // Sets a text column's cell (file name, path, artist, title, album or
  // genre); other columns are left as they are.
  void SetCell(int row, int column, const QString& text);
  QString Cell(int row, int column) const;
  // The song a row shows (its index in the order they were added).
  int SongOf(int row) const;
  // What is known of the song a row shows; row must be a row of the list.
  const SongRow& Row(int row) const { return songs_[shown_[row]]; }
  // The song of the file at path, or -1.
  int SongAt(const QString& path) const;
  void RemoveAllRows();

  // Shows these songs, in this order (a playlist: repeats kept), or every
  // song in the order the scan left them.
  void ShowSongs(const std::vector<int>& songs);
  void ShowAll();
  bool ShowsAll() const { return showsAll_; }

  // Ascending by file name; rows that compare equal keep their order. The
  // order becomes the one ShowAll returns to.
  void SortByName();
  // By artist, then album, disc and track number, as a music player lists
  // a device; the order becomes the one ShowAll returns to.
  void SortByArtist();
  // By a column: text in the user's language ignoring letter case, numbers
  // by value, empty cells last; rows that compare equal keep their order,
  // and the selection stays with its rows. Songs of one artist or album
  // come in album order: by album (for an artist), disc and track number.
  // The order is kept: rows updated later move to their places, until
  // other songs are shown.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // The column the rows are kept sorted by, or -1 (a playlist's order).
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }
  // Search: the first row after `after` whose file name, artist, title or
  // album matches pattern, or -1. The search never wraps to the top.
  int FindNext(const QRegularExpression& pattern, int after) const;

  // The rating as the Rating column shows it: filled and empty stars.
  static QString Stars(int rating);

private:
  // Puts the rows in the order `rows` gives (the old rows, in their new
  // order), the selection staying with its rows.
  void Reorder(const std::vector<qsizetype>& rows);

  std::vector<SongRow> songs_;
  QHash<QString, int> songByPath_;
  std::vector<int> shown_;     // songs, by row
  std::vector<int> allOrder_;  // the scan's order, for ShowAll
  bool showsAll_ = true;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
