// SPDX-License-Identifier: GPL-3.0-or-later
// BrowserPanes: the Artists list and the Albums list side by side, above
// the songs, as a music player's browser shows a device. Choosing a row
// chooses it in the SongBrowser; the lists show the browser's choices.
#pragma once

#include <QWidget>

class QListView;
class SongBrowser;

class BrowserPanes : public QWidget {
  Q_OBJECT
public:
  BrowserPanes(SongBrowser& browser, QWidget* parent = nullptr);

  QListView* ArtistList() const { return artists_; }
  QListView* AlbumList() const { return albums_; }

private:
  void ShowChoices();

  SongBrowser& browser_;
  QListView* artists_;
  QListView* albums_;
};
