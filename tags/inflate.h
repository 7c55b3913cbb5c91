// SPDX-License-Identifier: GPL-3.0-or-later
// zlib streams inside song files (compressed ID3v2 frames) and iPod
// databases (iTunesCDB), inflated with a bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The inflated bytes, or nothing when bytes are no whole zlib stream or
// would inflate past limit.
std::optional<std::string> Inflate(std::string_view bytes, size_t limit);
