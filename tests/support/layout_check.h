// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window's controls are laid out so that a person can read and use
// each: none overlaps another, none is cut (smaller than it asks to be, or
// reaching past its window), whatever the font. Each problem is a sentence
// naming the controls.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

namespace layoutcheck {

// The controls a person reads or uses; containers are left out, group boxes
// are checked against the controls outside them.
inline bool IsControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
         qobject_cast<const QProgressBar*>(widget) || qobject_cast<const QGroupBox*>(widget) ||
         widget->objectName() == "ipodPicture" || widget->objectName() == "picture";
}

inline QString Name(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

inline QStringList Problems(QWidget* window) {
  QApplication::processEvents();
  if (window->layout()) window->layout()->activate();
  QList<QWidget*> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window) || !IsControl(widget)) continue;
    // The parts of a compound control (a list's scroll bars, a combo's
    // popup) are its own business.
    bool inner = false;
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
      if (IsControl(up) && !qobject_cast<QGroupBox*>(up)) inner = true;
    if (!inner) controls.append(widget);
  }
  QStringList problems;
  auto inWindow = [window](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
  for (QWidget* control : controls) {
    const QRect place = inWindow(control);
    if (!window->rect().contains(place))
      problems.append(QStringLiteral("%1 reaches past the window").arg(Name(control)));
    // Texts the layout may cut on purpose (a long title in the details)
    // ask for nothing.
    const QSizePolicy policy = control->sizePolicy();
    const QSize wanted = control->minimumSizeHint().isValid() ? control->minimumSizeHint() : control->sizeHint();
    if (policy.horizontalPolicy() != QSizePolicy::Ignored && control->width() < wanted.width())
      problems.append(
          QStringLiteral("%1 is cut: %2 wide of %3").arg(Name(control)).arg(control->width()).arg(wanted.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored && control->height() < wanted.height())
      problems.append(
          QStringLiteral("%1 is cut: %2 high of %3").arg(Name(control)).arg(control->height()).arg(wanted.height()));
    // A button's or a caption's whole text, as the font draws it.
    if (auto* button = qobject_cast<QAbstractButton*>(control);
        button && !button->text().isEmpty() && button->width() < button->sizeHint().width())
      problems.append(QStringLiteral("%1's text is cut").arg(Name(control)));
    if (auto* label = qobject_cast<QLabel*>(control);
        label && policy.horizontalPolicy() != QSizePolicy::Ignored && !label->wordWrap() && !label->text().isEmpty() &&
        label->width() < label->fontMetrics().horizontalAdvance(label->text()))
      problems.append(QStringLiteral("%1's text is cut").arg(Name(control)));
  }
  for (qsizetype i = 0; i < controls.size(); ++i) {
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i];
      QWidget* b = controls[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (inWindow(a).intersects(inWindow(b)))
        problems.append(QStringLiteral("%1 and %2 overlap").arg(Name(a), Name(b)));
    }
  }
  return problems;
}

// The window with every control's font scaled by factor, as a desktop with
// a larger font setting gives it.
inline void ScaleFonts(QWidget* window, double factor) {
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  // Fonts set on a widget of their own (bold captions, the program's 12
  // points) scale too.
  QHash<QWidget*, QFont> fonts;
  for (QWidget* widget : widgets) fonts.insert(widget, widget->font());
  for (QWidget* widget : widgets) {
    QFont font = fonts[widget];
    font.setPointSizeF(font.pointSizeF() * factor);
    widget->setFont(font);
  }
  // The layouts take the new fonts in, as the event loop has them do.
  QApplication::processEvents();
}

}  // namespace layoutcheck
