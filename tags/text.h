// SPDX-License-Identifier: GPL-3.0-or-later
// Character sets and number patterns shared by the readers and writers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

std::string Latin1ToUtf8(std::string_view bytes);
// Code units as read, little- or big-endian; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// Keeps valid UTF-8 as it is and replaces every invalid byte with U+FFFD.
std::string ValidUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t codePoint);
// The code points of UTF-8 text; a byte that is not UTF-8 counts as U+FFFD.
std::u32string CodePoints(std::string_view utf8);
// Characters, not bytes: what the writers' size estimates count.
int64_t CharacterCount(std::string_view utf8);
// ISO-8859-1 bytes of the text, or false when a character is beyond U+00FF.
bool Utf8ToLatin1(std::string_view utf8, std::string& latin1);
// UTF-16 code units, big-endian, without a byte-order mark.
std::string Utf8ToUtf16BigEndian(std::string_view utf8);

// The leading number of a text: optional sign, digits, and a fractional part
// that is dropped; 0 when the text does not begin with one.
int64_t LeadingNumber(std::string_view text);

// The pattern "#" for numerator / denominator (denominator > 0): rounded to a
// whole number, halves away from zero.
std::string WholePattern(uint64_t numerator, uint64_t denominator);
// The pattern "#.##" for numerator / denominator: at most two decimals, no
// trailing zeros, no decimal point for a whole number, "0." below 1.
std::string TwoDecimalsPattern(uint64_t numerator, uint64_t denominator);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A year as a tag holds it: four digits, alone or starting a date.
inline bool IsYear(std::string_view text) {
  return text.size() >= 4 && std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace text
