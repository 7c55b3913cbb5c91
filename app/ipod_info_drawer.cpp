// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_info_drawer.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

#include "one_instance.h"
#include "program_font.h"

namespace {
OneInstance<IpodInfoDrawer> shared;
}

IpodInfoDrawer* IpodInfoDrawer::Shared(QMainWindow* parent) {
  return shared.Get([parent] { return new IpodInfoDrawer(parent); });
}

IpodInfoDrawer* IpodInfoDrawer::Existing() { return shared.Existing(); }

IpodInfoDrawer::IpodInfoDrawer(QMainWindow* parent) : Drawer(Qt::BottomDockWidgetArea, parent) {
  setObjectName("IpodInfoDrawer");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* content = new QWidget(this);
  content->setObjectName("content");
  content->setMinimumSize(kContentWidth, kContentHeight);
  // A drawer is as tall as its content; the text area fills it.
  content->setMaximumHeight(kContentHeight);
  setWidget(content);

  sysInfoText = new QPlainTextEdit(content);
  sysInfoText->setObjectName("sysInfoText");
  UseProgramFont(sysInfoText);
  QPalette white = sysInfoText->palette();
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::Text, Qt::black);
  sysInfoText->setPalette(white);
  // The text is the iPod's own file: it can be read and copied from, but
  // typing in it would suggest the iPod changes.
  sysInfoText->setReadOnly(true);
  sysInfoText->setGeometry(20, -1, 320, kContentHeight + 1);
}

void IpodInfoDrawer::closeEvent(QCloseEvent* event) {
  Drawer::closeEvent(event);
  // Gone for the program at once, even before Qt deletes it.
  if (event->isAccepted() && shared.Existing() == this) shared.Forget();
}
