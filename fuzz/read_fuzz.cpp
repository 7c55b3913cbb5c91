// SPDX-License-Identifier: GPL-3.0-or-later
// Read on any file gives a result code: no crash, no read outside a buffer,
// no allocation beyond the file's length, and a record of valid UTF-8. The
// album art reader on the same file stays within its bound, and the audio's
// span within the file.
#include <cstdint>
#include <cstdlib>

#include "audio_tag.h"
#include "fuzz_file.h"
#include "record_json.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AudioTagX tag;
  const std::string path = fuzzing::WriteInput(data, size);
  int result = tag.Read(path);
  if (result < 0 || result > 14) std::abort();
  for (const std::string* property : {&tag.Album, &tag.Artist, &tag.Title, &tag.Comments, &tag.Genre, &tag.Year,
                                      &tag.Track, &tag.TotTracks, &tag.AlbumArtist, &tag.Composer, &tag.Cd})
    if (text::ValidUtf8(*property) != *property) std::abort();
  RecordToJson("input", tags::FromRecord(tag, result));
  if (auto picture = AudioTagX::ReadPicture(path, 4096); picture && picture->data.size() > 4096) std::abort();
  if (auto span = AudioTagX::AudioSpan(path);
      span && (span->start < 0 || span->start > span->end || span->end > static_cast<int64_t>(size)))
    std::abort();
  return 0;
}
