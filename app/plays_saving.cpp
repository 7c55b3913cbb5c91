// SPDX-License-Identifier: GPL-3.0-or-later
#include "plays_saving.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include "plural.h"
#include "songhaul_config.h"

namespace {

// count: the n of a text with %n, which also picks its plural form.
QString Tr(const char* text, qint64 count = -1) {
  return EnglishPlural(QCoreApplication::translate("PlaysSaving", text, nullptr, static_cast<int>(count)), count);
}

// What the log leaves out of songs whose counts are damaged, as a sentence
// to follow another; empty when it leaves out none.
QString DamagedSongsNote(size_t songs) {
  if (songs == 0) return {};
  return QStringLiteral(" ") +
         Tr(QT_TRANSLATE_N_NOOP("PlaysSaving",
                                "The plays of %n song(s) were left out: the iPod's counts of them are damaged."),
            static_cast<qint64>(songs));
}

}  // namespace

PlaysOffer OfferPlaysLog(const std::optional<library::Library>& known) {
  PlaysOffer offer;
  if (!known) {
    offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "This iPod has no library of its own, so it keeps no plays."));
  } else if (!known->error.empty() && known->tracks.empty()) {
    offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The iPod's library could not be read: %1."))
                        .arg(QString::fromStdString(known->error));
  } else {
    offer.log = library::MakePlaysLog(*known, config::kAppVersion, false);
    offer.partial = !known->error.empty();
    if (offer.log.plays == 0)
      offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The iPod has recorded no plays since its last sync.")) +
                      DamagedSongsNote(offer.log.damagedSongs);
  }
  return offer;
}

QString SavePlaysLog(const PlaysOffer& offer, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(offer.log.text.data(), static_cast<qint64>(offer.log.text.size())) < 0 || !file.commit())
    return Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The plays could not be saved in %1: %2."))
        .arg(name, file.errorString());
  QString message =
      Tr(QT_TRANSLATE_NOOP("PlaysSaving", "Saved %1 of %2 for scrobbling in %3."))
          .arg(Tr(QT_TRANSLATE_N_NOOP("PlaysSaving", "%n play(s)"), static_cast<qint64>(offer.log.plays)),
               Tr(QT_TRANSLATE_N_NOOP("PlaysSaving", "%n song(s)"), static_cast<qint64>(offer.log.songs)), name);
  message += DamagedSongsNote(offer.log.damagedSongs);
  if (offer.partial)
    message += QStringLiteral(" ") + Tr(QT_TRANSLATE_NOOP("PlaysSaving",
                                                          "The iPod's library could not be read whole: plays of the "
                                                          "songs after the damage are missing."));
  return message;
}
