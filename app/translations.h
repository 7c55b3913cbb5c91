// SPDX-License-Identifier: GPL-3.0-or-later
// The program's text in the user's language: its own translations (built
// from translations/*.ts into the program) and Qt's, for the standard
// dialogs' buttons.
#pragma once

#include <QLocale>

// Loads the translations for locale, replacing any loaded before; false
// when the program has none for it (it then speaks English).
bool LoadTranslations(const QLocale& locale);
