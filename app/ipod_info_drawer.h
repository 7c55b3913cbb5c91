// SPDX-License-Identifier: GPL-3.0-or-later
// IpodInfoDrawer: the iPod information drawer along the bottom edge of the
// main window: which iPod it is (model and generation), its disk's
// capacity and free space, how many songs and playlists its library holds,
// and its SysInfo text below for those who want it. One shared instance,
// created on first reference; closing it destroys it.
#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QString>

#include "drawer.h"

class QLabel;
class QMainWindow;
class QPlainTextEdit;

class IpodInfoDrawer : public Drawer {
  Q_OBJECT
public:
  // The shared instance, created hidden on first reference.
  static IpodInfoDrawer* Shared(QMainWindow* parent);
  // The shared instance if there is one, else nullptr.
  static IpodInfoDrawer* Existing();

  // Shows what is known of the iPod at root, whose SysInfo is sysInfo. The
  // numbers of songs and playlists follow once its library is read.
  void ShowIpod(const QString& root, const QByteArray& sysInfo);

  // The songs and playlists of a library, for the drawer; nothing when
  // the iPod has no library.
  struct Counts {
    bool known = false;
    qsizetype songs = 0;
    qsizetype playlists = 0;  // the user's, without the iPod's own list of every song
  };
  static Counts CountLibrary(const QString& root);

signals:
  // The library's numbers are shown.
  void countsShown();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  explicit IpodInfoDrawer(QMainWindow* parent);
  void ShowCounts(const Counts& counts);

  QLabel* model_;
  QLabel* capacity_;
  QLabel* free_;
  QLabel* songs_;
  QLabel* playlists_;
  QPlainTextEdit* sysInfoText_;
  QFutureWatcher<Counts> counting_;
};
