// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawer.h"

#include <QCloseEvent>
#include <QMainWindow>

Drawer::Drawer(Qt::DockWidgetArea edge, QMainWindow* window) : QDockWidget(window), window_(window), edge_(edge) {
  // A drawer cannot be torn off, moved or closed by a button of its own.
  auto* noTitle = new QWidget(this);
  // Of no height at all, so that the dock's size is its content's.
  noTitle->setFixedHeight(0);
  setTitleBarWidget(noTitle);
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(edge);
  hide();
}

void Drawer::Open() {
  if (open_) return;
  window_->addDockWidget(edge_, this);
  show();
  open_ = true;
}

void Drawer::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (!event->isAccepted() || !open_) return;
  window_->removeDockWidget(this);
  open_ = false;
}
