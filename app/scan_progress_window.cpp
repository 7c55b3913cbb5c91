// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan_progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "ipod_picture.h"
#include "one_instance.h"
#include "program_font.h"

namespace {
OneInstance<ScanProgressWindow> shared;
}

ScanProgressWindow* ScanProgressWindow::Shared(QWidget* parent) {
  return shared.Get([parent] { return new ScanProgressWindow(parent); });
}

ScanProgressWindow* ScanProgressWindow::Existing() { return shared.Existing(); }

ScanProgressWindow::ScanProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ScanProgressWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Finding songs...");
  setFixedSize(378, 136);
  UseProgramFont(this);

  message = new QLabel("Songhaul is finding your songs, please wait... ", this);
  message->setObjectName("message");
  // Wrapped beside the picture, so the whole text shows whatever the font.
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  message->setGeometry(102, 14, 262, 75);

  picture = new IpodPicture(this);
  picture->setObjectName("picture");
  picture->setGeometry(20, 14, 64, 64);

  found = new QLabel(this);
  found->setObjectName("found");
  found->setGeometry(102, 100, 160, 24);
  cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("cancel");
  cancel->setGeometry(272, 100, 92, 24);
  connect(cancel, &QPushButton::clicked, this, &ScanProgressWindow::reject);
  SetFound(0);
}

void ScanProgressWindow::SetFound(int songs) {
  found->setText(songs == 1 ? QStringLiteral("1 song found") : QStringLiteral("%1 songs found").arg(songs));
}

// The scan closes the window once it has stopped.
void ScanProgressWindow::reject() {
  cancel->setEnabled(false);
  emit cancelRequested();
}

void ScanProgressWindow::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    event->ignore();
    reject();
    return;
  }
  // Closed by the scan: not a rejection, whatever QDialog would make of it.
  QWidget::closeEvent(event);
}
