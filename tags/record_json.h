// SPDX-License-Identifier: GPL-3.0-or-later
// The typed record as one line of JSON, as the inspector prints it: the
// nineteen properties keep the names and the texts they had (a number the
// file does not give is "").
#pragma once

#include <string>
#include <string_view>

#include "song_tags.h"

// A JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view bytes);

// {"file": ..., "result": ..., "Version": ..., ... "TotCds": ...}
std::string RecordToJson(const std::string& file, const tags::SongTags& song);
