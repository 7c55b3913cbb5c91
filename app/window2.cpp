#include "window2.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

#include "one_instance.h"
#include "program_font.h"

namespace {
OneInstance<Window2> shared;
}

Window2* Window2::Shared(QMainWindow* parent) {
  return shared.Get([parent] { return new Window2(parent); });
}

Window2* Window2::Existing() { return shared.Existing(); }

Window2::Window2(QMainWindow* parent) : Drawer(Qt::BottomDockWidgetArea, parent) {
  setObjectName("Window2");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* content = new QWidget(this);
  content->setObjectName("content");
  content->setMinimumSize(kContentWidth, kContentHeight);
  // A drawer is as tall as its content; the text area fills it.
  content->setMaximumHeight(kContentHeight);
  setWidget(content);

  EditField1 = new QPlainTextEdit(content);
  EditField1->setObjectName("EditField1");
  UseProgramFont(EditField1);
  QPalette white = EditField1->palette();
  white.setColor(QPalette::Base, Qt::white);
  white.setColor(QPalette::Text, Qt::black);
  EditField1->setPalette(white);
  // The text is the iPod's own file: it can be read and copied from, but
  // typing in it would suggest the iPod changes.
  EditField1->setReadOnly(true);
  EditField1->setGeometry(20, -1, 320, kContentHeight + 1);
}

void Window2::closeEvent(QCloseEvent* event) {
  Drawer::closeEvent(event);
  // Gone for the program at once, even before Qt deletes it.
  if (event->isAccepted() && shared.Existing() == this) shared.Forget();
}
