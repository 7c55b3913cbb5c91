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
  // Wrapped beside the picture, so the whole text shows whatever the font.
  StaticText1->setWordWrap(true);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  StaticText1->setGeometry(102, 14, 262, 75);

  AppIconCanvas = new IpodPicture(this);
  AppIconCanvas->setObjectName("AppIconCanvas");
  AppIconCanvas->setGeometry(20, 14, 64, 64);
}
