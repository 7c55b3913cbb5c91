// SPDX-License-Identifier: GPL-3.0-or-later
// CreditsField: a text field that answers the Select All menu command.
#pragma once

#include <QTextEdit>

class CreditsField : public QTextEdit {
  Q_OBJECT

public:
  using QTextEdit::QTextEdit;

  // The Edit menu's Select All: selects the whole text.
  void SelectAll();
};
