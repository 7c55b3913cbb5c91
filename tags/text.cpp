// SPDX-License-Identifier: GPL-3.0-or-later
#include "text.h"

#include <limits>

namespace text {

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its size. For example, U+00E9 gives
// 0xC0|0x03 = 0xC3 and then 0x80|0x29 = 0xA9. U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Each Latin-1 byte is the code point of the same value. Bytes 0x00 to 0x7F stay as one byte, and
// bytes 0x80 to 0xFF become two bytes.
std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) AppendUtf8(out, b);
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  // Joins the two bytes at i and i+1 into one 16-bit code unit, in the byte order the caller
  // gives.
  auto unit = [&](size_t i) -> char32_t {
    auto first = static_cast<unsigned char>(bytes[i]);
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  // Stepping by 2 while i+1 is in range drops a trailing odd byte without a word.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = unit(i);
    // A high surrogate is combined with the next unit only when that unit is a low surrogate. For
    // example, D83C DFB5 gives 0x10000 + (0x3C << 10) + 0x3B5 = U+1F3B5.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Any surrogate left unpaired here, high or low, becomes U+FFFD.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::u32string CodePoints(std::string_view utf8) {
  // After ValidUtf8, every lead byte starts a complete, well-formed sequence. That is why the
  // coarse length test below never overruns and never meets a stray continuation byte.
  const std::string valid = ValidUtf8(utf8);
  std::u32string points;
  points.reserve(valid.size());
  for (size_t i = 0; i < valid.size();) {
    auto lead = static_cast<unsigned char>(valid[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    points += point;
    i += length;
  }
  return points;
}

// Counts code points, not bytes. Each invalid byte counts as one U+FFFD, and a combining mark
// counts on its own.
int64_t CharacterCount(std::string_view utf8) { return static_cast<int64_t>(CodePoints(utf8).size()); }

bool Utf8ToLatin1(std::string_view utf8, std::string& latin1) {
  // On false, latin1 holds only the characters before the first one above U+00FF.
  latin1.clear();
  for (char32_t point : CodePoints(utf8)) {
    if (point > 0xFF) return false;
    latin1 += static_cast<char>(point);
  }
  return true;
}

std::string Utf8ToUtf16BigEndian(std::string_view utf8) {
  std::string bytes;
  auto unit = [&bytes](char32_t u) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  };
  for (char32_t point : CodePoints(utf8)) {
    if (point >= 0x10000) {
      // Splits the code point into a surrogate pair. For example, U+1F3B5 minus 0x10000 is 0xF3B5.
      // 0xF3B5 >> 10 = 0x3C gives D83C, and 0xF3B5 & 0x3FF = 0x3B5 gives DFB5.
      unit(0xD800 + ((point - 0x10000) >> 10));
      unit(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      unit(point);
    }
  }
  return bytes;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // Length 0 marks a byte that cannot lead a sequence: a continuation byte 0x80 to 0xBF, or a
    // byte 0xF8 or above.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the input is invalid as a whole.
    bool valid = length > 0 && i + length <= bytes.size();
    for (size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest is read only when valid is still true, so length is 1 to 4 there. For example, C0
    // AF decodes to 0x2F, which is below 0x80, so it is rejected as overlong.
    if (valid && (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) valid = false;
    if (valid) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      AppendUtf8(out, 0xFFFD);
      // Only one byte is skipped. For C0 AF, this yields one U+FFFD for C0, then another for the
      // lone AF on the next pass.
      i += 1;
    }
  }
  return out;
}

int64_t LeadingNumber(std::string_view t) {
  size_t i = 0;
  bool negative = false;
  // Only one sign is taken. A text of just "+" or "-" gives 0.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int64_t value = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    // Stops before value * 10 + 9 could pass the int64 maximum. Any further digits are ignored,
    // and so is anything after the first non-digit: "-12.5" gives -12.
    if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) break;  // large enough
    value = value * 10 + (t[i] - '0');
  }
  return negative ? -value : value;
}

std::string WholePattern(uint64_t numerator, uint64_t denominator) {
  // Adding half the denominator before the division rounds halves up. For example, 5/2 gives
  // (10+2)/4 = 3, and 7/3 gives 17/6 = 2.
  return std::to_string((2 * numerator + denominator) / (2 * denominator));
}

std::string TwoDecimalsPattern(uint64_t numerator, uint64_t denominator) {
  // Computes 100·n/d rounded the same way. For example, 21/20 gives 4220/40 = 105, which becomes
  // "1", then ".0", then "5", giving "1.05". 1/2 gives 50, which becomes "0.5".
  uint64_t hundredths = (200 * numerator + denominator) / (2 * denominator);
  std::string out = std::to_string(hundredths / 100);
  uint64_t decimals = hundredths % 100;
  if (decimals != 0) {
    out += '.';
    out += static_cast<char>('0' + decimals / 10);
    // The second decimal is written only when it is non-zero, so 1.50 prints as "1.5".
    if (decimals % 10 != 0) out += static_cast<char>('0' + decimals % 10);
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only ASCII A to Z. All other bytes, including UTF-8 bytes, must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace text
