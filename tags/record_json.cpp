// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_json.h"

#include <cstdio>
#include <utility>

#include "text.h"

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  // Each byte is taken from text::ValidUtf8's output, so the escapes below only ever see valid
  // UTF-8.
  for (char c : text::ValidUtf8(bytes)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace {

// Zero and negatives give "", so a number the file lacks prints as "" and not "0".
std::string NumberText(int64_t number) { return number > 0 ? std::to_string(number) : std::string(); }

// m:ss
std::string Time(int64_t seconds) {
  // For 125 seconds, rest is 5, giving "2:05". Minutes are not capped at 59, so 3725 gives
  // "62:05".
  const int64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace

std::string RecordToJson(const std::string& file, const tags::SongTags& song) {
  const tags::Tag& tag = song.tag;
  const tags::AudioProperties& audio = song.audio;
  // The array's order is the key order of the output. The lengths test >= 0 because -1 marks an
  // unknown length, so a length of 0 still prints "0:00".
  const std::pair<const char*, std::string> properties[] = {
      {"Version", tag.version},
      {"Album", tag.album},
      {"Artist", tag.artist},
      {"Bitrate", NumberText(audio.bitrate)},
      {"Comments", tag.comment},
      {"Genre", tag.genre},
      {"Length", audio.lengthSeconds >= 0 ? Time(audio.lengthSeconds) : std::string()},
      {"LengthSecs", audio.lengthSeconds >= 0 ? std::to_string(audio.lengthSeconds) : std::string()},
      {"Size", audio.size > 0 ? std::to_string(audio.size) : std::string()},
      {"SizeMB", audio.size > 0 ? text::TwoDecimalsPattern(audio.size, 1000000) : std::string()},
      {"Title", tag.title},
      {"TotTracks", NumberText(tag.trackCount)},
      {"Track", NumberText(tag.track)},
      {"Year", NumberText(tag.year)},
      {"SampleRate", NumberText(audio.sampleRate)},
      {"LengthMs", audio.lengthMs >= 0 ? std::to_string(audio.lengthMs) : std::string()},
      {"FileType", audio.format},
      {"Cd", NumberText(tag.disc)},
      {"TotCds", NumberText(tag.discCount)},
  };
  // "result" is written as a bare JSON number, while every property below is a quoted string,
  // numbers included.
  std::string out = "{\"file\": " + JsonString(file) + ", \"result\": " + std::to_string(song.result);
  for (const auto& [name, value] : properties) out += ", \"" + std::string(name) + "\": " + JsonString(value);
  return out + "}";
}
