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
  // The count is narrowed to int, the type translate takes for its plural number; the default of
  // -1 stands for a text without a count.
  return EnglishPlural(QCoreApplication::translate("PlaysSaving", text, nullptr, static_cast<int>(count)), count);
}

// A text of a count whose sentence agrees with it ("1 play was", "2 plays
// were"): a source text for each, the count put in for %1.
QString Tr(size_t count, const char* one, const char* many) {
  // Only a count of exactly 1 takes the singular source: 0 takes the plural ("0 plays were"). The
  // count goes in for %1 as qulonglong, so a size_t is not narrowed.
  return Tr(count == 1 ? one : many).arg(static_cast<qulonglong>(count));
}
// A clause of the library's, as a sentence.
QString Sentence(const std::string& clause) {
  QString text = QString::fromStdString(clause);
  // Guards the first character: an empty clause has none, and comes out as the bare ".".
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text + '.';
}

// What the log leaves out as damage, a sentence each.
QStringList Damage(const library::Library& known, const library::PlaysLog& log) {
  QStringList damage;
  // The library's own notes on its Play Counts come first, before the log's counts, each clause
  // made a sentence.
  for (const std::string& note : library::PlayCountsNotes(known)) damage.append(Sentence(note));
  // Each of the three checks adds its sentence only when its count is nonzero, so a clean log
  // leaves the list empty.
  if (log.damagedSongs)
    damage.append(Tr(
        log.damagedSongs,
        QT_TRANSLATE_NOOP("PlaysSaving", "The plays of %1 song were left out: the iPod's counts of them are damaged."),
        QT_TRANSLATE_NOOP("PlaysSaving",
                          "The plays of %1 songs were left out: the iPod's counts of them are damaged.")));
  if (log.untimedSongs)
    damage.append(Tr(
        log.untimedSongs,
        QT_TRANSLATE_NOOP("PlaysSaving", "The plays of %1 song were left out: the iPod recorded no time for them."),
        QT_TRANSLATE_NOOP("PlaysSaving", "The plays of %1 songs were left out: the iPod recorded no time for them.")));
  if (log.untimelyPlays)
    damage.append(
        Tr(log.untimelyPlays,
           QT_TRANSLATE_NOOP("PlaysSaving",
                             "%1 play was left out: its time lies before October 2001 or more than a day ahead of this "
                             "computer's clock."),
           QT_TRANSLATE_NOOP("PlaysSaving",
                             "%1 plays were left out: their times lie before October 2001 or more than a day ahead of "
                             "this computer's clock.")));
  return damage;
}

}  // namespace

PlaysOffer OfferPlaysLog(const std::optional<library::Library>& known, int64_t now) {
  PlaysOffer offer;
  // Without a library the offer keeps an empty log with no plays, and only the message is set.
  if (!known) {
    offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "This iPod has no library of its own, so it keeps no plays."));
  } else if (!known->error.empty() && known->tracks.empty()) {
    offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The iPod's library could not be read: %1."))
                        .arg(QString::fromStdString(known->error));
  } else {
    offer.log = library::MakePlaysLog(*known, config::kAppVersion, false, now);
    // Marks that songs after the damage may be missing; SavePlaysLog adds a sentence for it last.
    offer.partial = !known->error.empty();
    offer.damage = Damage(*known, offer.log);
    // With no plays the message says why, adding the damage if there is any; with plays the
    // message stays empty, which leaves the save to be offered.
    if (offer.log.plays == 0 && offer.damage.isEmpty())
      offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The iPod has recorded no plays since its last sync."));
    else if (offer.log.plays == 0)
      offer.message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "No plays could be saved.")) + ' ' + offer.damage.join(' ');
  }
  return offer;
}

QString SavePlaysLog(const PlaysOffer& offer, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // Refuses an existing path that is not a regular file before QSaveFile opens it.
  if (const QFileInfo target(path); target.exists() && !target.isFile())
    return Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The plays could not be saved in %1: it is not a file.")).arg(name);
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces path only on commit, so a failed open, write
  // or commit leaves any file already there as it was; errorString gives the reason.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(offer.log.text.data(), static_cast<qint64>(offer.log.text.size())) < 0 || !file.commit())
    return Tr(QT_TRANSLATE_NOOP("PlaysSaving", "The plays could not be saved in %1: %2."))
        .arg(name, file.errorString());
  // For example, 3 plays of 1 song saved as .scrobbler.log read "Saved 3 plays of 1 song for
  // scrobbling in .scrobbler.log."
  QString message = Tr(QT_TRANSLATE_NOOP("PlaysSaving", "Saved %1 of %2 for scrobbling in %3."))
                        .arg(Tr(offer.log.plays, QT_TRANSLATE_NOOP("PlaysSaving", "%1 play"),
                                QT_TRANSLATE_NOOP("PlaysSaving", "%1 plays")),
                             Tr(offer.log.songs, QT_TRANSLATE_NOOP("PlaysSaving", "%1 song"),
                                QT_TRANSLATE_NOOP("PlaysSaving", "%1 songs")),
                             name);
  // Both source texts are the same here, so the count only fills %1.
  if (offer.log.olderThanTwoWeeks)
    message +=
        ' ' +
        Tr(offer.log.olderThanTwoWeeks,
           QT_TRANSLATE_NOOP("PlaysSaving",
                             "%1 of them began more than 14 days ago: Last.fm ignores plays older than two weeks; "
                             "ListenBrainz accepts them."),
           QT_TRANSLATE_NOOP("PlaysSaving",
                             "%1 of them began more than 14 days ago: Last.fm ignores plays older than two weeks; "
                             "ListenBrainz accepts them."));
  if (offer.log.estimatedPlays)
    message +=
        ' ' +
        Tr(offer.log.estimatedPlays,
           QT_TRANSLATE_NOOP("PlaysSaving",
                             "The time of %1 repeat play is estimated, since the iPod keeps only the time of a song's "
                             "last play."),
           QT_TRANSLATE_NOOP("PlaysSaving",
                             "The times of %1 repeat plays are estimated, since the iPod keeps only the time of a "
                             "song's last play."));
  // The damage sentences follow those on age and estimated times; the partial-read sentence comes
  // after them all.
  for (const QString& sentence : offer.damage) message += ' ' + sentence;
  if (offer.partial)
    message +=
        ' ' + Tr(QT_TRANSLATE_NOOP(
                  "PlaysSaving",
                  "The iPod's library could not be read whole: plays of the songs after the damage are missing."));
  return message;
}
