// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "preference_file.h"
#include "program_font.h"

PreferencesWindow::PreferencesWindow(std::atomic<bool>& showDetails, std::function<void()> applyColumnLayout,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), showDetails_(showDetails), applyColumnLayout_(std::move(applyColumnLayout)) {
  setObjectName("PreferencesWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Preferences"));
  setFixedSize(348, 102);
  UseProgramFont(this);

  listOptions = new QGroupBox(tr("List options"), this);
  listOptions->setObjectName("listOptions");
  listOptions->setGeometry(10, 14, 324, 53);

  detailsBox = new QCheckBox(tr("Details (Artist + Track)"), this);
  detailsBox->setObjectName("detailsBox");
  detailsBox->setGeometry(20, 38, 227, 20);

  okButton = new QPushButton(tr("Ok"), this);
  okButton->setObjectName("okButton");
  okButton->setGeometry(254, 73, 80, 20);
  connect(okButton, &QPushButton::clicked, this, &PreferencesWindow::Confirm);

  ShowCurrentSetting();
}

void PreferencesWindow::ShowCurrentSetting() { detailsBox->setChecked(showDetails_.load()); }

// The list changes at once; the preference file gets the flag at quit.
void PreferencesWindow::Confirm() {
  PreferenceFile::SetBoolean("cbDetail", detailsBox->isChecked());
  showDetails_ = detailsBox->isChecked();
  applyColumnLayout_();
  hide();
}
