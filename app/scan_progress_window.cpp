// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan_progress_window.h"

#include <QCloseEvent>
#include <QGridLayout>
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

// The picture on the left; beside it the message, and under it how many
// songs have been found, with Cancel on the right.
ScanProgressWindow::ScanProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ScanProgressWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Finding songs..."));
  UseProgramFont(this);

  auto* message = new QLabel(tr("Songhaul is finding your songs, please wait... "), this);
  message->setObjectName("message");
  // Wrapped beside the picture, so the whole text shows whatever the font.
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  message->setMinimumWidth(262);

  auto* picture = new IpodPicture(this);
  picture->setObjectName("picture");
  picture->setFixedSize(64, 64);

  found_ = new QLabel(this);
  found_->setObjectName("found");
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("cancel");
  connect(cancel_, &QPushButton::clicked, this, &ScanProgressWindow::reject);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(20, 14, 14, 12);
  grid->setHorizontalSpacing(18);
  grid->addWidget(picture, 0, 0, Qt::AlignTop);
  grid->addWidget(message, 0, 1, 1, 2);
  grid->addWidget(found_, 1, 1);
  grid->addWidget(cancel_, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  SetFound(0);
}

void ScanProgressWindow::SetFound(int songs) {
  found_->setText(songs == 1 ? tr("1 song found") : tr("%1 songs found").arg(songs));
}

// The scan closes the window once it has stopped.
void ScanProgressWindow::reject() {
  cancel_->setEnabled(false);
  emit cancelRequested();
}

void ScanProgressWindow::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    event->ignore();
    reject();
    return;
  }
  // Closed by the scan: not a rejection, whatever QDialog would make of it.
  QWidget::closeEvent(event);  // NOLINT(bugprone-parent-virtual-call): QDialog's would reject it
}
