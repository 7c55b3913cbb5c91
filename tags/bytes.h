// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers inside byte strings, as the formats lay them out: big-endian (ID3v2,
// MP4, MPEG, AIFF) and little-endian (RIFF). A read past the end of the bytes
// gives 0, so that a cut-short header reads as no header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bytes {

inline uint8_t At(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }

inline uint16_t GetBe16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(At(b, at) << 8 | At(b, at + 1));
}

inline uint32_t GetBe32(std::string_view b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t{At(b, at)} << 24 | uint32_t{At(b, at + 1)} << 16 | uint32_t{At(b, at + 2)} << 8 | At(b, at + 3);
}

inline uint16_t GetLe16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(At(b, at) | At(b, at + 1) << 8);
}

inline uint32_t GetLe32(std::string_view b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t{At(b, at)} | uint32_t{At(b, at + 1)} << 8 | uint32_t{At(b, at + 2)} << 16 |
         uint32_t{At(b, at + 3)} << 24;
}

inline uint64_t GetLe64(std::string_view b, size_t at) {
  if (at + 8 > b.size()) return 0;
  return uint64_t{GetLe32(b, at + 4)} << 32 | GetLe32(b, at);
}

inline std::string Be16(uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }

inline std::string Be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

inline void PutBe32(std::string& b, size_t at, uint32_t value) { b.replace(at, 4, Be32(value)); }

// Undoes ID3v2 unsynchronisation: every 0xFF 0x00 pair was written for a
// lone 0xFF.
inline std::string Resynchronise(std::string_view b) {
  std::string out;
  out.reserve(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    out += b[i];
    if (At(b, i) == 0xFF && i + 1 < b.size() && b[i + 1] == '\0') ++i;
  }
  return out;
}

}  // namespace bytes
