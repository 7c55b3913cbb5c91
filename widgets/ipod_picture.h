// SPDX-License-Identifier: GPL-3.0-or-later
// The iPod picture as a control: the main window, the progress window and
// the about box each show one, drawn with its mask at the control's size.
#pragma once

#include <QWidget>

class IpodPicture : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent* event) override;
};
