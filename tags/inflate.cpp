// SPDX-License-Identifier: GPL-3.0-or-later
#include "inflate.h"

#include <zlib.h>

#include <algorithm>

std::optional<std::string> Inflate(std::string_view bytes, size_t limit) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  // Grown by doubling from a guess, so a small stream costs little.
  std::string out(std::min<size_t>(limit, bytes.size() * 4 + 64), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  int result = Z_OK;
  while (result == Z_OK) {
    // The buffer is full: at limit the loop stops with result still Z_OK, so the stream counts as
    // too large and nothing is returned; otherwise the buffer doubles, capped at limit.
    if (zs.total_out == out.size()) {
      if (out.size() >= limit) break;
      out.resize(std::min(out.size() * 2, limit));
    }
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
    zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
    // The loop ends on Z_STREAM_END, on an error, or on Z_BUF_ERROR when the input runs out before
    // the stream ends.
    result = inflate(&zs, Z_NO_FLUSH);
  }
  // Taken before inflateEnd releases the stream.
  const size_t produced = zs.total_out;
  inflateEnd(&zs);
  if (result != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}
