// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawer.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>

namespace {
bool CannotGrow(const QMainWindow* window) {
  return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}
}  // namespace

Drawer::Drawer(Qt::DockWidgetArea edge, QMainWindow* window) : QDockWidget(window), window_(window), edge_(edge) {
  // A drawer cannot be torn off, moved or closed by a button of its own.
  setTitleBarWidget(new QWidget(this));
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(edge);
  hide();
}

int Drawer::ContentExtent() const {
  const QWidget* content = window_->centralWidget();
  return edge_ == Qt::BottomDockWidgetArea ? content->height() : content->width();
}

int Drawer::WindowExtent() const { return edge_ == Qt::BottomDockWidgetArea ? window_->height() : window_->width(); }

void Drawer::Open() {
  if (isVisible()) return;
  const int content = ContentExtent();
  const int window = WindowExtent();
  window_->addDockWidget(edge_, this);
  show();
  if (CannotGrow(window_)) return;
  // Laid out at once, to see how much room the drawer took from the
  // content; a window at its smallest has already grown by the rest.
  window_->layout()->activate();
  const int taken = std::max(0, content - ContentExtent());
  // Never past the screen: as far as it lets the window grow, and moved
  // back onto it where the window would end below or beyond it.
  const QRect screen = window_->screen()->availableGeometry();
  const QRect frame = window_->frameGeometry();
  const QSize frameExtra = frame.size() - window_->size();
  if (edge_ == Qt::BottomDockWidgetArea) {
    const int height = std::min(window_->height() + taken, screen.height() - frameExtra.height());
    window_->resize(window_->width(), std::max(height, window_->minimumHeight()));
  } else {
    const int width = std::min(window_->width() + taken, screen.width() - frameExtra.width());
    window_->resize(std::max(width, window_->minimumWidth()), window_->height());
  }
  const QRect grown = window_->frameGeometry();
  const int dx = std::min(0, screen.right() - grown.right());
  const int dy = std::min(0, screen.bottom() - grown.bottom());
  if (dx || dy) window_->move(std::max(screen.left(), grown.left() + dx), std::max(screen.top(), grown.top() + dy));
  grownBy_ = std::max(0, WindowExtent() - window);
}

void Drawer::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (event->isAccepted()) GiveBackRoom();
}

void Drawer::GiveBackRoom() {
  if (!isVisible() && grownBy_ == 0) return;
  window_->removeDockWidget(this);
  // Laid out without the drawer at once, so the window may shrink again.
  window_->layout()->activate();

  if (grownBy_ && !CannotGrow(window_)) {
    if (edge_ == Qt::BottomDockWidgetArea)
      window_->resize(window_->width(), window_->height() - grownBy_);
    else
      window_->resize(window_->width() - grownBy_, window_->height());
  }
  grownBy_ = 0;
}
