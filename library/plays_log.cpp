// SPDX-License-Identifier: GPL-3.0-or-later
#include "plays_log.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace library {
namespace {

// A field of the log holds no tab or line break: they become spaces.
std::string Field(std::string_view text) {
  std::string field(text);
  for (char& c : field)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return field;
}

// The title, or for a track without one the name of its file.
std::string TitleOf(const Track& track) {
  if (!track.title.empty()) return track.title;
  std::string_view name = track.location;
  name.remove_prefix(std::min(name.size(), name.find_last_of(":/") + 1));
  return std::string(name.substr(0, name.rfind('.')));
}

struct Play {
  int64_t start;
  const Track* track;
  bool estimated;  // an earlier play of a song, its time worked out
};

}  // namespace

PlaysLog MakePlaysLog(const Library& library, const std::string& version, bool allKinds, int64_t now) {
  PlaysLog log;
  std::vector<Play> plays;
  const int64_t latest = now + 24 * 60 * 60;
  for (const Track& track : library.tracks) {
    if (track.playsSinceSync == 0) continue;
    if (!allKinds && (track.kind == Kind::kPodcast || track.kind == Kind::kAudiobook)) continue;
    if (track.lastPlayedSinceSync == 0) {
      ++log.untimedSongs;
      continue;
    }
    if (track.playsSinceSync > kMostPlaysOfASong || plays.size() + track.playsSinceSync > kMostPlays) {
      ++log.damagedSongs;
      continue;
    }
    const int64_t spacing = track.lengthMs / 1000 + 1;
    for (uint32_t i = 0; i < track.playsSinceSync; ++i) {
      const int64_t start = track.lastPlayedSinceSync - int64_t{i} * spacing;
      if (start > latest)
        ++log.untimelyPlays;
      else
        plays.push_back({start, &track, i > 0});
    }
  }
  // Two songs the iPod gave the same second: the one met later in the
  // library moves a second earlier, and on until its second is free. Taken
  // latest first, a play at or after the last second given finds every
  // second from its own down to that one taken, so it takes the one before.
  std::stable_sort(plays.begin(), plays.end(), [](const Play& a, const Play& b) { return a.start > b.start; });
  for (size_t i = 1; i < plays.size(); ++i) plays[i].start = std::min(plays[i].start, plays[i - 1].start - 1);
  // Moved only ever earlier: once one play is before the first iPod, every
  // one after it is too.
  const auto untimely =
      std::find_if(plays.begin(), plays.end(), [](const Play& play) { return play.start < kFirstPlay; });
  log.untimelyPlays += static_cast<size_t>(plays.end() - untimely);
  plays.erase(untimely, plays.end());
  std::reverse(plays.begin(), plays.end());

  std::unordered_set<const Track*> songs;
  for (const Play& play : plays) {
    songs.insert(play.track);
    if (play.start < now - 14 * 24 * 60 * 60) ++log.olderThanTwoWeeks;
    if (play.estimated) ++log.estimatedPlays;
  }
  log.songs = songs.size();

  log.text = "#AUDIOSCROBBLER/1.1\n#TZ/UNKNOWN\n#CLIENT/Songhaul " + version + "\n";
  for (const Play& play : plays) {
    const Track& track = *play.track;
    const std::string& artist = !track.artist.empty() ? track.artist : track.albumArtist;
    log.text += Field(artist.empty() ? "<UNTAGGED>" : artist) + '\t' + Field(track.album) + '\t' +
                Field(TitleOf(track)) + '\t' + (track.trackNumber ? std::to_string(track.trackNumber) : "") + '\t' +
                std::to_string(track.lengthMs / 1000) + "\tL\t" + std::to_string(play.start) + "\t\n";
  }
  log.plays = plays.size();
  return log;
}

}  // namespace library
