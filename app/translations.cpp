// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace {
// Holds the translators the last call installed, so the next call can take them out of the
// application again.
std::vector<std::unique_ptr<QTranslator>> loaded;
}

bool LoadTranslations(const QLocale& locale) {
  // Earlier translators leave the application before the vector frees them, so only this call's
  // ones stay installed.
  for (const auto& translator : loaded) QCoreApplication::removeTranslator(translator.get());
  loaded.clear();
  auto own = std::make_unique<QTranslator>();
  // ":/i18n/songhaul_de.qm" for German, whichever country.
  const bool found = own->load(locale, QStringLiteral("songhaul"), QStringLiteral("_"), QStringLiteral(":/i18n"));
  if (found) {
    QCoreApplication::installTranslator(own.get());
    loaded.push_back(std::move(own));
  }
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    loaded.push_back(std::move(qt));
  }
  // Qt's own translation is loaded either way, but the result reports only the program's: qtbase
  // alone still returns false.
  return found;
}
