// SPDX-License-Identifier: GPL-3.0-or-later
// Counted text in English without a translation loaded: "%n song(s)" is
// written once, for translators to give each of their plural forms, and
// English reads "1 song" and "2 songs" from it even where no English
// translation is installed (the tests, a locale the program has none for,
// the command line, which loads none). Words that change whole are written
// "[one|many]": "%n song(s) [was|were] not copied".
#pragma once

#include <QString>

// text as tr(source, nullptr, n) returned it.
inline QString EnglishPlural(QString text, qint64 n) {
  text.replace(QLatin1String("(s)"), n == 1 ? QString() : QStringLiteral("s"));
  for (qsizetype open = text.indexOf('['); open >= 0; open = text.indexOf('[', open)) {
    const qsizetype bar = text.indexOf('|', open), close = text.indexOf(']', open);
    if (bar < 0 || close < bar) break;
    const QString word = n == 1 ? text.mid(open + 1, bar - open - 1) : text.mid(bar + 1, close - bar - 1);
    text.replace(open, close - open + 1, word);
    open += word.size();
  }
  return text;
}
