// SPDX-License-Identifier: GPL-3.0-or-later
#include "save_name.h"

#include <QFileInfo>

#include "export_plan.h"

// Joins the trimmed artist and title as "Artist - Title" with the source's last suffix, so " Nina
// ", "Song" and ".../HNRW.m4a" give "Nina - Song.m4a" before SafeNamePart; a blank artist or title
// returns the source's own file name.
QString SaveName(const QString& artist, const QString& title, const QString& source) {
  const QFileInfo file(source);
  if (artist.trimmed().isEmpty() || title.trimmed().isEmpty()) return file.fileName();
  const QString extension = file.suffix();
  return exporting::SafeNamePart(artist.trimmed() + QStringLiteral(" - ") + title.trimmed() +
                                     (extension.isEmpty() ? QString() : QStringLiteral(".") + extension),
                                 true);
}
