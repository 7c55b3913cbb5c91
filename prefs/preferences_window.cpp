// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

#include "preference_file.h"
#include "program_font.h"

// "List options" holding the checkbox, "Ok" under it on the right.
PreferencesWindow::PreferencesWindow(std::atomic<bool>& showDetails, std::function<void()> applyColumnLayout,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), showDetails_(showDetails), applyColumnLayout_(std::move(applyColumnLayout)) {
  setObjectName("PreferencesWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Preferences"));
  UseProgramFont(this);

  auto* listOptions = new QGroupBox(tr("List options"), this);
  listOptions->setObjectName("listOptions");
  detailsBox_ = new QCheckBox(tr("Details (Artist + Track)"), listOptions);
  detailsBox_->setObjectName("detailsBox");
  auto* options = new QVBoxLayout(listOptions);
  options->addWidget(detailsBox_);
  // As wide as it was made, wider where the text needs it.
  options->addItem(new QSpacerItem(300, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));

  auto* okButton = new QPushButton(tr("Ok"), this);
  okButton->setObjectName("okButton");
  okButton->setDefault(true);
  okButton->setMinimumWidth(std::max(80, okButton->sizeHint().width()));
  connect(okButton, &QPushButton::clicked, this, &PreferencesWindow::Confirm);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 14, 14, 9);
  column->addWidget(listOptions);
  column->addLayout(buttons);
  // Never resized into something that cuts it.
  column->setSizeConstraint(QLayout::SetFixedSize);

  ShowCurrentSetting();
}

void PreferencesWindow::ShowCurrentSetting() { detailsBox_->setChecked(showDetails_.load()); }

// The list changes at once; the preference file gets the flag at quit.
void PreferencesWindow::Confirm() {
  PreferenceFile::SetBoolean("cbDetail", detailsBox_->isChecked());
  showDetails_ = detailsBox_->isChecked();
  applyColumnLayout_();
  hide();
}
