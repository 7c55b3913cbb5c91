#include "wfinding.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "ipod_picture.h"
#include "one_instance.h"
#include "program_font.h"

namespace {
OneInstance<wfinding> shared;
}

wfinding* wfinding::Shared(QWidget* parent) {
  return shared.Get([parent] { return new wfinding(parent); });
}

wfinding* wfinding::Existing() { return shared.Existing(); }

wfinding::wfinding(QWidget* parent) : QDialog(parent) {
  setObjectName("wfinding");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Finding songs...");
  setFixedSize(378, 136);
  UseProgramFont(this);

  StaticText1 = new QLabel("Songhaul is finding your songs, please wait... ", this);
  StaticText1->setObjectName("StaticText1");
  // Wrapped beside the picture, so the whole text shows whatever the font.
  StaticText1->setWordWrap(true);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  StaticText1->setGeometry(102, 14, 262, 75);

  AppIconCanvas = new IpodPicture(this);
  AppIconCanvas->setObjectName("AppIconCanvas");
  AppIconCanvas->setGeometry(20, 14, 64, 64);

  found = new QLabel(this);
  found->setObjectName("found");
  found->setGeometry(102, 100, 160, 24);
  cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("cancel");
  cancel->setGeometry(272, 100, 92, 24);
  connect(cancel, &QPushButton::clicked, this, &wfinding::reject);
  SetFound(0);
}

void wfinding::SetFound(int songs) {
  found->setText(songs == 1 ? QStringLiteral("1 song found") : QStringLiteral("%1 songs found").arg(songs));
}

// The scan closes the window once it has stopped.
void wfinding::reject() {
  cancel->setEnabled(false);
  emit cancelRequested();
}

void wfinding::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    event->ignore();
    reject();
    return;
  }
  // Closed by the scan: not a rejection, whatever QDialog would make of it.
  QWidget::closeEvent(event);
}
