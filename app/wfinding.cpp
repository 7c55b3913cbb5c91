#include "wfinding.h"

#include <QLabel>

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
  setFixedSize(378, 103);
  UseProgramFont(this);

  StaticText1 = new QLabel("Songhaul is finding your songs, please wait... ", this);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setGeometry(102, 36, 292, 20);

  AppIconCanvas = new IpodPicture(this);
  AppIconCanvas->setObjectName("AppIconCanvas");
  AppIconCanvas->setGeometry(20, 14, 64, 64);
}
