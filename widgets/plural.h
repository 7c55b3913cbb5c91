// SPDX-License-Identifier: GPL-3.0-or-later
// Counted text in English without a translation loaded: "%n song(s)" is
// written once, for translators to give each of their plural forms, and
// English reads "1 song" and "2 songs" from it even where no English
// translation is installed (the tests, a locale the program has none for).
#pragma once

#include <QString>

// text as tr(source, nullptr, n) returned it.
inline QString EnglishPlural(QString text, qint64 n) {
  return text.replace(QLatin1String("(s)"), n == 1 ? QString() : QStringLiteral("s"));
}
