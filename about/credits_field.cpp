// SPDX-License-Identifier: GPL-3.0-or-later
#include "credits_field.h"

#include <QTextCursor>

void CreditsField::SelectAll() {
  QTextCursor cursor = textCursor();
  cursor.setPosition(0);
  // The anchor stays at 0 while the position moves to the end, selecting every character.
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}
