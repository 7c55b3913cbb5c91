// SPDX-License-Identifier: GPL-3.0-or-later
// The scrobbler log's times: never before the first iPod nor far ahead of
// the clock, whether the iPod gave them or they were worked out, and what
// the summary must count of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plays_log.h"
#include "test_files.h"

namespace {

constexpr int64_t kNow = 1800000000;  // January 2027
constexpr int64_t kDay = 24 * 60 * 60;

library::Track Played(const std::string& title, uint32_t plays, int64_t last, uint32_t lengthMs = 179000) {
  library::Track track;
  track.title = title;
  track.artist = "Band";
  track.lengthMs = lengthMs;
  track.playsSinceSync = plays;
  track.lastPlayedSinceSync = last;
  return track;
}

// The start times of the log's plays, and their titles.
std::vector<int64_t> Starts(const library::PlaysLog& log) {
  std::vector<int64_t> starts;
  for (const std::string& line : testfiles::Lines(log.text)) {
    if (line.starts_with('#')) continue;
    const size_t end = line.rfind('\t');
    starts.push_back(std::stoll(line.substr(line.rfind('\t', end - 1) + 1)));
  }
  return starts;
}

}  // namespace

// A play whose time, given or worked out back from the song's last, lies
// before October 2001 or more than a day ahead is left out and counted as
// damage; songs with plays but no time likewise, by the song.
TEST(PlaysLog, ImpossibleTimesAreLeftOutAndCounted) {
  const struct {
    const char* name;
    library::Track track;
    size_t plays;
    size_t untimely;
    size_t untimed = 0;
  } cases[] = {
      {"in range", Played("a", 3, kNow - kDay), 3, 0},
      {"before 1970, as a Mac time of 1950", Played("b", 1, -631152000), 0, 1},
      {"before the first iPod", Played("c", 2, 1000000000), 0, 2},
      {"earlier plays worked out to before it", Played("d", 10, 1001894400 + 3 * 180 + 10), 4, 6},
      {"years ahead", Played("e", 2, kNow + 365 * kDay), 0, 2},
      {"within a day ahead", Played("f", 1, kNow + kDay - 60), 1, 0},
      {"no time", Played("g", 4, 0), 0, 0, 1},
      // An hour-long song played the most times the iPod can record, last in
      // 2002: its earliest plays would be years before the first iPod.
      {"many long plays", Played("h", library::kMostPlaysOfASong, 1015000000, 3600000), 3640, 6360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library::Library known;
    known.tracks.push_back(c.track);
    const library::PlaysLog log = library::MakePlaysLog(known, "1", false, kNow);
    EXPECT_EQ(log.plays, c.plays);
    EXPECT_EQ(log.untimelyPlays, c.untimely);
    EXPECT_EQ(log.untimedSongs, c.untimed);
    EXPECT_EQ(log.Damaged(), c.untimely + c.untimed > 0);
    for (int64_t start : Starts(log)) {
      EXPECT_GE(start, library::kFirstPlay);
      EXPECT_LE(start, kNow + kDay);
    }
  }
}

// The summary's figures: plays older than two weeks (which Last.fm will not
// take), and the earlier plays of songs played more than once, whose times
// are worked out.
TEST(PlaysLog, CountsOldPlaysAndEstimatedTimes) {
  library::Library known;
  known.tracks = {Played("recent, twice", 2, kNow - kDay), Played("old, three times", 3, kNow - 20 * kDay),
                  Played("old, once", 1, kNow - 15 * kDay), Played("unplayed", 0, 0)};
  const library::PlaysLog log = library::MakePlaysLog(known, "1", false, kNow);
  EXPECT_EQ(log.plays, 6u);
  EXPECT_EQ(log.songs, 3u);
  EXPECT_EQ(log.olderThanTwoWeeks, 4u);
  EXPECT_EQ(log.estimatedPlays, 3u);
  EXPECT_FALSE(log.Damaged());
}
