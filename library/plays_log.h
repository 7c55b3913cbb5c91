// SPDX-License-Identifier: GPL-3.0-or-later
// The plays the iPod recorded since it last met iTunes, as an Audioscrobbler
// portable log (the .scrobbler.log format, version 1.1, that Rockbox writes
// and desktop uploaders read), so that they can be sent to Last.fm or
// ListenBrainz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "itunes_db.h"

namespace library {

struct PlaysLog {
  std::string text;  // the whole log, its header lines first
  size_t plays = 0;  // its play lines
  size_t songs = 0;  // the songs they are of
  // Songs left out because the iPod's count of their plays is more than it
  // can have recorded (kMostPlaysOfASong, or kMostPlays in all): damage.
  size_t damagedSongs = 0;
  // Songs played since the last sync whose last play has no time: damage,
  // and their plays are left out.
  size_t untimedSongs = 0;
  // Plays left out since their time, given or worked out, lies before the
  // first iPod (kFirstPlay) or more than a day past now: damage.
  size_t untimelyPlays = 0;
  // Of the plays logged: those that began more than two weeks before now
  // (Last.fm ignores them), and those whose time is worked out from the
  // next play's, the iPod keeping only the last play's time of a song.
  size_t olderThanTwoWeeks = 0;
  size_t estimatedPlays = 0;
  // Whether anything was left out as damage.
  bool Damaged() const { return damagedSongs || untimedSongs || untimelyPlays; }
};

// More plays of one song since the last sync than this are damage: 10,000
// plays of a three-minute song are three weeks without a pause.
inline constexpr uint32_t kMostPlaysOfASong = 10000;
// And more plays in all than this.
inline constexpr size_t kMostPlays = 1000000;
// No play is older than the first iPod: 1 October 2001, Unix time.
inline constexpr int64_t kFirstPlay = 1001894400;

// The log of the library's plays since the last sync (Track::playsSinceSync,
// never the all-time counts): the lines #AUDIOSCROBBLER/1.1, #TZ/UNKNOWN
// (the iPod's clock keeps local time), #CLIENT/Songhaul version, then a line
// per play, oldest first, of eight tab-separated fields: artist (else the
// album artist, else <UNTAGGED>), album, title, track number, length in
// whole seconds, L, the play's start as Unix seconds, and an empty
// MusicBrainz id. A song played N times gets N lines: the latest at its
// recorded time, each earlier one its length and a second before the next.
// No two lines share a second. Podcasts and audiobooks are left out unless
// allKinds; songs whose counts are damaged, songs without a time and plays
// before kFirstPlay or more than a day after now (Unix time) are left out
// and counted.
PlaysLog MakePlaysLog(const Library& library, const std::string& version, bool allKinds, int64_t now);

}  // namespace library
