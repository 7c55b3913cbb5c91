// SPDX-License-Identifier: GPL-3.0-or-later
#include "plays_saving.h"

#include <QFileInfo>
#include <QSaveFile>

#include "songhaul_config.h"

namespace {

QString Counted(size_t count, const char* one, const char* many) {
  return QString("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// What the log leaves out of songs whose counts are damaged, as a sentence
// to follow another; empty when it leaves out none.
QString DamagedSongsNote(size_t songs) {
  if (songs == 0) return {};
  return QString(" The plays of %1 were left out: the iPod's counts of them are damaged.")
      .arg(Counted(songs, "song", "songs"));
}

}  // namespace

PlaysOffer OfferPlaysLog(const std::optional<library::Library>& known) {
  PlaysOffer offer;
  if (!known) {
    offer.message = "This iPod has no library of its own, so it keeps no plays.";
  } else if (!known->error.empty() && known->tracks.empty()) {
    offer.message = QString("The iPod's library could not be read: %1.").arg(QString::fromStdString(known->error));
  } else {
    offer.log = library::MakePlaysLog(*known, config::kAppVersion, false);
    offer.partial = !known->error.empty();
    if (offer.log.plays == 0)
      offer.message = "The iPod has recorded no plays since its last sync." + DamagedSongsNote(offer.log.damagedSongs);
  }
  return offer;
}

QString SavePlaysLog(const PlaysOffer& offer, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(offer.log.text.data(), static_cast<qint64>(offer.log.text.size())) < 0 || !file.commit())
    return QString("The plays could not be saved in %1: %2.").arg(name, file.errorString());
  QString message =
      QString("Saved %1 of %2 for scrobbling in %3.")
          .arg(Counted(offer.log.plays, "play", "plays"), Counted(offer.log.songs, "song", "songs"), name);
  message += DamagedSongsNote(offer.log.damagedSongs);
  if (offer.partial)
    message += " The iPod's library could not be read whole: plays of the songs after the damage are missing.";
  return message;
}
