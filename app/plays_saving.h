// SPDX-License-Identifier: GPL-3.0-or-later
// Save Plays for Scrobbling…, without its window: what the iPod's library
// holds of plays since the last sync, and the log written into a file.
#pragma once

#include <QString>
#include <optional>

#include "itunes_db.h"
#include "plays_log.h"

struct PlaysOffer {
  library::PlaysLog log;  // without plays, there is nothing to save
  QString message;        // then, what to tell the user
  bool partial = false;   // the library could not be read whole
};

// The log of the plays (podcasts and audiobooks left out) of the library
// read, or nothing to save and why: the iPod has no library, it could not
// be read, or it holds no plays since the last sync.
PlaysOffer OfferPlaysLog(const std::optional<library::Library>& known);

// Writes the offered log into path, whole or not at all, and says what
// became of it.
QString SavePlaysLog(const PlaysOffer& offer, const QString& path);
