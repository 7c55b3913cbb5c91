// SPDX-License-Identifier: GPL-3.0-or-later
// The device view over the one song list: a filter typed as plain text, and
// an Artists and an Albums list to browse by, as music players show a
// device. All three are models over SongList, which stays the one place the
// songs are kept; the list's playlist choice comes first (SongList shows
// only the playlist's songs), then the text, then the artist, then the album.
#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>
#include <optional>
#include <vector>

#include "song_list.h"

class QTimer;

// Whether a song's artist, title, album or file name holds text, letter
// case ignored. Plain text: no character has a meaning of its own. Empty
// text matches every song.
bool TextMatches(const SongRow& song, const QString& text);

// What the song list shows of the playlist. Artists and albums are named by
// their keys (BrowseKey): spellings that differ only in case are one.
struct SongFilter {
  QString text;
  std::optional<QString> artist;  // nothing: every artist
  std::optional<QString> album;   // nothing: every album
  bool Accepts(const SongRow& song) const;
};

// What an artist or album is known by in the lists.
QString BrowseKey(const QString& name);

// The songs the filter accepts, in the list's own order; with an album
// chosen, in the album's order (disc, then track number).
class SongFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit SongFilterModel(SongList& songs, QObject* parent = nullptr);

  void SetFilter(const SongFilter& filter);
  const SongFilter& Filter() const { return filter_; }
  // The row of the song list a row shows, or -1.
  int SourceRow(int row) const;

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
  SongList& songs_;
  SongFilter filter_;
};

// One browsing list: "All" first, then each name in the user's language's
// order (the unknown one last), each with the number of songs it shows.
class BrowseList : public QAbstractListModel {
  Q_OBJECT
public:
  struct Entry {
    QString key;
    QString name;
    int songs = 0;
    bool operator==(const Entry&) const = default;
  };
  // unknown: what a song without this name is listed as.
  BrowseList(QString unknown, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Puts these entries (in any order) under "All" with total songs; the
  // model is reset only when what it shows changes.
  void SetEntries(std::vector<Entry> entries, int total);
  // The key a row names; nothing for "All" and rows beyond the list.
  std::optional<QString> KeyAt(int row) const;
  // The row that names key (0, "All", for nothing); -1 when none does.
  int RowOf(const std::optional<QString>& key) const;
  // The name a row shows, without its count.
  QString NameAt(int row) const;

private:
  QString unknown_;
  std::vector<Entry> entries_;
  int total_ = 0;
};

// Keeps the filter model and the two lists in step with the song list, the
// text and the choices. Needs no widget.
class SongBrowser : public QObject {
  Q_OBJECT
public:
  explicit SongBrowser(SongList& songs, QObject* parent = nullptr);

  SongFilterModel& Songs() { return filter_; }
  const SongFilterModel& Songs() const { return filter_; }
  BrowseList& Artists() { return artists_; }
  BrowseList& Albums() { return albums_; }

  // Filters by text at once. An artist or album the text leaves no song of
  // is no longer chosen.
  void SetText(const QString& text);
  // Chooses an artist (nothing: all), which shows every album of it.
  void ChooseArtist(const std::optional<QString>& key);
  void ChooseAlbum(const std::optional<QString>& key);
  const SongFilter& Filter() const { return filter_.Filter(); }
  // Whether the songs shown are fewer than the list's: a text, an artist or
  // an album narrows them.
  bool Narrows() const;
  // How many of the list's songs text matches, whatever artist or album is
  // chosen.
  int CountMatching(const QString& text) const;
  // The songs shown, and all the list's songs (rows that name no song, such
  // as "Found an iPod", left out), as of the last Refresh.
  int ShownSongs() const { return shownSongs_; }
  int AllSongs() const { return allSongs_; }

  // Counts again and drops choices that name nothing any more: called by
  // the setters, and soon after the song list changes.
  void Refresh();

signals:
  // The lists or the choices changed: a view shows the choices again.
  void refreshed();

private:
  SongList& songs_;
  SongFilterModel filter_;
  BrowseList artists_;
  BrowseList albums_;
  QTimer* refreshSoon_;
  int shownSongs_ = 0;
  int allSongs_ = 0;
};
