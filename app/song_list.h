// The rows of the main window's song list: file name, absolute path (never
// shown), artist and title, and the columns a user may add: album, track
// number, length, genre, year and bit rate. The scan adds rows in batches;
// the list is then sorted once by file name, ignoring letter case, in the
// user's language, and by any column the user clicks after that.
#pragma once

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QList>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <optional>

struct SongRow {
  QString name;  // column 0, "File name"
  QString path;  // column 1, "Path"
  QString artist;  // column 2, "Artist"
  QString title;  // column 3, "Track"
  QString album;
  QString trackNumber;
  QString length;  // m:ss
  QString genre;
  QString year;
  QString bitrate;  // kbit/s
  qint64 lengthMs = -1;  // what the length sorts by; -1 when unknown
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
    kColumnCount = 10
  };
  static constexpr int kFirstExtraColumn = kAlbum;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void AddRow(const QString& name);
  void AddRows(const QList<SongRow>& rows);
  void SetCell(int row, int column, const QString& text);
  QString Cell(int row, int column) const;
  void RemoveAllRows();
  // Ascending by file name; rows that compare equal keep their order.
  void SortByName();
  // By a column: text in the user's language ignoring letter case, numbers
  // by value, empty cells last; rows that compare equal keep their order,
  // and the selection stays with its rows.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Search: the first row after `after` whose file name matches pattern, or
  // -1. The search never wraps to the top.
  int FindNext(const QRegularExpression& pattern, int after) const;

private:
  QList<SongRow> rows_;
};
