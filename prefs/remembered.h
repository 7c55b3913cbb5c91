// SPDX-License-Identifier: GPL-3.0-or-later
// What the program remembers of how the user left it: the main window's
// size and place, the song list's added columns, the last folders chosen,
// the export's choices. It lives in a second file beside the preference
// file ("Songhaul.remembered", an INI file), so that the preference file
// keeps only its own keys. Nothing here reports an error: a file that cannot
// be read or written leaves the defaults.
#pragma once

#include <QString>

namespace Remembered {

QString Get(const QString& key, const QString& defaultValue = QString());
void Set(const QString& key, const QString& value);

}  // namespace Remembered
