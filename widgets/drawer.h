// SPDX-License-Identifier: GPL-3.0-or-later
// Drawer: a panel without a title bar fixed to one edge of a main window.
// Qt has no drawers; this one lives inside the main window, so it behaves the
// same on X11 and Wayland, where a program cannot place windows of its own.
// When it opens the window grows by as much as the drawer takes, so the main
// controls keep their size and place; when it closes the window shrinks
// back. A maximised or full-screen window cannot grow, so the
// drawer takes its room from the window's content then.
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

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  int ContentExtent() const;  // the central widget's size across the edge
  int WindowExtent() const;   // the window's size across the edge
  void GiveBackRoom();

  QMainWindow* const window_;
  const Qt::DockWidgetArea edge_;
  int grownBy_ = 0;  // how much the window grew for the drawer
};
