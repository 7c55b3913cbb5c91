// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows use the desktop's font at 12 points, as their layouts
// were made for.
#pragma once

#include <QWidget>

inline void UseProgramFont(QWidget* widget) {
  QFont font = widget->font();
  font.setPointSize(12);
  widget->setFont(font);
}
