// SPDX-License-Identifier: GPL-3.0-or-later
// Save Plays for Scrobbling…, without its window: what the iPod's library
// holds of plays since the last sync, and the log written into a file.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "itunes_db.h"
#include "plays_log.h"

// The name the save dialog proposes: the one the players that read the log
// (and Rockbox, which writes it) use.
inline constexpr char kPlaysLogName[] = ".scrobbler.log";

struct PlaysOffer {
  library::PlaysLog log;  // without plays, there is nothing to save
  QString message;        // then, what to tell the user
  bool partial = false;   // the library could not be read whole
  // What was left out of the log as damage, and why: Play Counts, and
  // plays without a time or at impossible times; a sentence each.
  QStringList damage;
};

// The log of the plays (podcasts and audiobooks left out) of the library
// read, as of now (Unix time), or nothing to save and why: the iPod has no
// library, it could not be read, its Play Counts is another library's, or
// it holds no plays since the last sync.
PlaysOffer OfferPlaysLog(const std::optional<library::Library>& known, int64_t now);

// Writes the offered log into path, whole or not at all (never over a named
// pipe, a device or a folder), and says what became of it: how many plays,
// how many of them Last.fm will not take, and what was left out.
QString SavePlaysLog(const PlaysOffer& offer, const QString& path);
