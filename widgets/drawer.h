// SPDX-License-Identifier: GPL-3.0-or-later
// Drawer: a panel without a title bar on one edge of a main window, beside
// its content. Qt has no drawers; this one is a dock inside the main window,
// so it behaves the same on X11 and Wayland, where a program cannot place
// windows of its own. The main window's layout makes room for it: the
// content gives up what it can spare, and where it cannot, the window grows
// to its new minimum size by itself.
#pragma once

#include <QDockWidget>

class QMainWindow;

class Drawer : public QDockWidget {
  Q_OBJECT
public:
  // edge: Qt::RightDockWidgetArea or Qt::BottomDockWidgetArea.
  Drawer(Qt::DockWidgetArea edge, QMainWindow* window);

  // Slides the drawer out on its edge; nothing when it is already out.
  void Open();
  // Whether it is out, until it is closed.
  bool IsOpen() const { return open_; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QMainWindow* const window_;
  const Qt::DockWidgetArea edge_;
  bool open_ = false;
};
