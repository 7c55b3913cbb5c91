// SPDX-License-Identifier: GPL-3.0-or-later
// MP4 audio (AAC, Apple Lossless, protected purchases, audiobooks): the song
// length from the movie header, the sample rate from the audio track's media
// header, the average bit rate from the media data that track uses, and the
// items of the ilst list.
//
// The atom tree is walked by each atom's own size, wherever its atoms lie:
// iTunes puts moov first, ffmpeg puts mdat first, mutagen puts udta first in
// moov, and audiobooks add a chapter track. Only atom headers, the headers
// the figures come from and the items are read; the media data is passed by
// moving the position. Every walk stays inside its parent atom, and every
// step moves on by at least one header, so a damaged tree ends the read with
// a code instead of a walk outside the file or for ever.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_tag.h"
#include "binary_stream.h"
#include "bytes.h"
#include "mp4_atoms.h"
#include "mp4_reader.h"
#include "text.h"

namespace mp4 {

using Field = AudioTagX::Field;
const Item kItems[10] = {
    {"\xA9"
     "alb",
     &AudioTagX::Album, Field::kAlbum},
    {"\xA9"
     "ART",
     &AudioTagX::Artist, Field::kArtist},
    {"\xA9"
     "cmt",
     &AudioTagX::Comments, Field::kComment},
    {"\xA9nam", &AudioTagX::Title, Field::kTitle},
    {"\xA9gen", &AudioTagX::Genre, Field::kGenre},
    {"trkn", &AudioTagX::Track, Field::kTrack, &AudioTagX::TotTracks, Field::kTrackCount},
    {"\xA9"
     "day",
     &AudioTagX::Year, Field::kYear},
    {"aART", &AudioTagX::AlbumArtist, Field::kAlbumArtist},
    {"\xA9wrt", &AudioTagX::Composer, Field::kComposer},
    {"disk", &AudioTagX::Cd, Field::kDisc, &AudioTagX::TotCds, Field::kDiscCount},
};

const Item* FindItem(std::string_view type) {
  for (const Item& item : kItems)
    if (text::EqualsIgnoringCase(type, item.type)) return &item;
  return nullptr;
}

}  // namespace mp4

namespace {

using mp4::kDataHeaderSize;
using mp4::Skip;

using mp4::Box;
using mp4::FindChild;
using mp4::FindPath;
using mp4::MetaChildren;
using mp4::ReadBox;

struct Times {
  uint32_t timescale = 0;  // units per second
  uint64_t duration = 0;   // in timescale units
};

// mvhd and mdhd after their headers: version and flags, then creation and
// modification times, timescale and duration; version 1 has 64-bit times and
// duration.
Times ReadTimes(BinaryStream& stream, const Box& header) {
  stream.SetPosition(header.Body());
  bool version1 = stream.ReadByte() == 1;
  Skip(stream, 3);                  // flags
  Skip(stream, version1 ? 16 : 8);  // creation and modification times
  Times times;
  times.timescale = stream.ReadUInt32();
  if (version1) {
    uint64_t high = stream.ReadUInt32();
    times.duration = high << 32 | stream.ReadUInt32();
  } else {
    times.duration = stream.ReadUInt32();
  }
  return times;
}

// Whole milliseconds; false when there is no length (a timescale or a
// duration of 0) or one too large for the record's numbers.
bool Milliseconds(const Times& times, int64_t& milliseconds) {
  if (times.timescale == 0 || times.duration == 0) return false;
  // Split so that duration × 1000 cannot overflow, even for a 64-bit duration.
  uint64_t seconds = times.duration / times.timescale;
  uint64_t rest = times.duration % times.timescale;
  if (seconds > (uint64_t{std::numeric_limits<int64_t>::max()} - 999) / 1000) return false;
  milliseconds = static_cast<int64_t>(seconds * 1000 + rest * 1000 / times.timescale);
  return true;
}

// The audio track: its media times, sample entry and the bytes of media
// data it uses.
struct AudioTrack {
  Times times;
  std::string codec;        // the sample entry's type: mp4a, alac, drms, ...
  uint32_t sampleRate = 0;  // Apple Lossless gives its own, past 65535 Hz too
  std::optional<uint64_t> mediaBytes;
};

// stsz: one size for every sample, or a table of them.
std::optional<uint64_t> MediaBytes(BinaryStream& stream, const Box& stsz) {
  stream.SetPosition(stsz.Body() + 4);  // version and flags
  const uint64_t size = stream.ReadUInt32();
  const uint64_t count = stream.ReadUInt32();
  if (size != 0) return size * count;
  if (stsz.Body() + 12 + static_cast<int64_t>(count) * 4 > stsz.End()) return std::nullopt;
  uint64_t total = 0;
  // In slices, so that a long audiobook's table is not one large string.
  constexpr uint64_t kSlice = 16384;
  for (uint64_t done = 0; done < count;) {
    const uint64_t take = std::min(kSlice, count - done);
    const std::string table = stream.Read(static_cast<int64_t>(take * 4));
    for (size_t i = 0; i + 4 <= table.size(); i += 4) total += bytes::GetBe32(table, i);
    done += take;
  }
  return total;
}

// The sample entry of an audio track: its type, and the sample rate, 16.16
// fixed point 24 bytes into the entry's body; Apple Lossless repeats the
// rate as a whole number in its own configuration atom.
void ReadSampleEntry(BinaryStream& stream, const Box& stsd, AudioTrack& track) {
  std::optional<Box> entry = ReadBox(stream, stsd.Body() + 8, stsd.End());  // after version, flags, count
  if (!entry) return;
  track.codec = entry->type;
  stream.SetPosition(entry->Body() + 24);
  track.sampleRate = stream.ReadUInt32() >> 16;
  if (text::EqualsIgnoringCase(entry->type, "alac")) {
    constexpr int64_t kAudioEntryBody = 28;
    if (std::optional<Box> config = FindChild(stream, entry->Body() + kAudioEntryBody, entry->End(), "alac")) {
      stream.SetPosition(config->Body() + 4 + 20);  // version and flags, then the fields before the rate
      if (uint32_t rate = stream.ReadUInt32(); rate != 0) track.sampleRate = rate;
    }
  }
}

bool IsSoundTrack(BinaryStream& stream, const Box& mdia) {
  std::optional<Box> hdlr = FindChild(stream, mdia.Body(), mdia.End(), "hdlr");
  if (!hdlr) return false;
  stream.SetPosition(hdlr->Body() + 8);  // version, flags and a reserved field
  return text::EqualsIgnoringCase(stream.Read(4), "soun");
}

// What the movie atom holds that the reader looks at, found in one walk of
// its children: the movie header, the tracks, and the udta and meta atoms
// an item list may lie in.
struct Movie {
  std::optional<Box> mvhd;
  std::vector<Box> traks;
  std::vector<Box> udtas;
  std::vector<Box> metas;
};

Movie ReadMovie(BinaryStream& stream, const Box& moov) {
  Movie movie;
  for (int64_t at = moov.Body(); at < moov.End();) {
    std::optional<Box> box = ReadBox(stream, at, moov.End());
    if (!box) break;
    at = box->End();
    if (text::EqualsIgnoringCase(box->type, "mvhd") && !movie.mvhd) movie.mvhd = box;
    if (text::EqualsIgnoringCase(box->type, "trak")) movie.traks.push_back(*box);
    if (text::EqualsIgnoringCase(box->type, "udta")) movie.udtas.push_back(*box);
    if (text::EqualsIgnoringCase(box->type, "meta")) movie.metas.push_back(*box);
  }
  return movie;
}

// The first sound track, else the first track (a file that names no
// handler); nothing without a track.
std::optional<AudioTrack> ReadAudioTrack(BinaryStream& stream, const Movie& movie) {
  std::optional<Box> chosen;
  bool chosenIsSound = false;
  for (const Box& trak : movie.traks) {
    std::optional<Box> mdia = FindChild(stream, trak.Body(), trak.End(), "mdia");
    if (!mdia) continue;
    const bool sound = IsSoundTrack(stream, *mdia);
    if (!chosen || (sound && !chosenIsSound)) {
      chosen = mdia;
      chosenIsSound = sound;
    }
  }
  if (!chosen) return std::nullopt;
  AudioTrack track;
  if (std::optional<Box> mdhd = FindChild(stream, chosen->Body(), chosen->End(), "mdhd"))
    track.times = ReadTimes(stream, *mdhd);
  if (std::optional<Box> stbl = FindPath(stream, *chosen, {"minf", "stbl"})) {
    if (std::optional<Box> stsd = FindChild(stream, stbl->Body(), stbl->End(), "stsd"))
      ReadSampleEntry(stream, *stsd, track);
    if (std::optional<Box> stsz = FindChild(stream, stbl->Body(), stbl->End(), "stsz"))
      track.mediaBytes = MediaBytes(stream, *stsz);
  }
  return track;
}

// ilst in the meta of one of moov's udta atoms (there may be several: a
// first tag by mutagen adds one before the tracks), else in moov's own meta
// or a track's.
std::optional<Box> FindItemList(BinaryStream& stream, const Movie& movie) {
  auto inMeta = [&stream](const std::optional<Box>& meta) -> std::optional<Box> {
    if (!meta) return std::nullopt;
    return FindChild(stream, MetaChildren(stream, *meta), meta->End(), "ilst");
  };
  for (const Box& udta : movie.udtas)
    if (std::optional<Box> ilst = inMeta(FindChild(stream, udta.Body(), udta.End(), "meta"))) return ilst;
  for (const Box& meta : movie.metas)
    if (std::optional<Box> ilst = inMeta(meta)) return ilst;
  for (const Box& trak : movie.traks)
    if (std::optional<Box> ilst = inMeta(FindPath(stream, trak, {"udta", "meta"}))) return ilst;
  return std::nullopt;
}

// Text of any other class carries no character set; ISO-8859-1 is what such
// bytes usually are.
std::string DecodeText(const std::string& bytes, uint32_t dataClass) {
  if (dataClass == 1) return text::ValidUtf8(bytes);
  if (dataClass == 2) return text::Utf16ToUtf8(bytes, true);
  return text::Latin1ToUtf8(bytes);
}

// A number pair item (trkn, disk): 2 reserved bytes, the number, the count.
void ReadPair(BinaryStream& stream, std::string& number, std::string& count) {
  Skip(stream, 2);
  uint16_t first = stream.ReadUInt16();
  uint16_t second = stream.ReadUInt16();
  if (first == 0) return;
  number = std::to_string(first);
  if (second != 0) count = std::to_string(second);
}

// One item of ilst: its first data atom holds the value.
int ReadItem(AudioTagX& tag, BinaryStream& stream, const Box& item) {
  std::optional<Box> data;
  for (int64_t at = item.Body(); at < item.End() && !data;) {
    std::optional<Box> child = ReadBox(stream, at, item.End());
    if (!child) {
      // A data atom that does not fit its item is damage; other bytes are an
      // atom of another form (free, say) with no children to look at.
      stream.SetPosition(at + 4);
      if (at + 8 <= item.End() && text::EqualsIgnoringCase(stream.Read(4), "data")) return AudioTagX::kBadStructure;
      break;
    }
    if (text::EqualsIgnoringCase(child->type, "data")) data = child;
    at = child->End();
  }
  if (!data) return AudioTagX::kDone;  // an item of another form: freeform names, say
  if (data->size < kDataHeaderSize) return AudioTagX::kBadStructure;
  stream.SetPosition(data->Body());
  const uint32_t dataClass = stream.ReadUInt32();
  Skip(stream, 4);  // locale
  const int64_t payload = data->End() - (data->Body() + 8);

  if (const mp4::Item* known = mp4::FindItem(item.type)) {
    if (known->IsPair()) {
      // A pair holds binary numbers; a track of another class is damage.
      if (dataClass == 0)
        ReadPair(stream, tag.*known->property, tag.*known->count);
      else if (known->property == &AudioTagX::Track)
        return AudioTagX::kBadStructure;
    } else if (known->property == &AudioTagX::Genre && dataClass == 0) {
      tag.Genre.clear();  // a ©gen of class 0 holds no text: no genre
    } else {
      tag.*known->property = AudioTagX::TrimLeadingZeros(DecodeText(stream.Read(payload), dataClass));
    }
  } else if (text::EqualsIgnoringCase(item.type, "gnre")) {
    // The ID3v1 genre number plus one; a ©gen text, where there is one,
    // says more and wins.
    const uint16_t number = stream.ReadUInt16();
    if (tag.Genre.empty() && number > 0) tag.Genre = AudioTagX::GenreByNumber(number - 1);
  }
  return AudioTagX::kDone;
}

}  // namespace

int Mp4Reader::Read(BinaryStream& stream) {
  const int64_t fileEnd = stream.Length();

  // The top level: moov, and mdat wherever it lies. A file cut short by a
  // copy that did not finish ends in an atom that claims more bytes than
  // remain: a media data atom keeps its own size, and a movie atom is read
  // as far as it goes, as other readers do.
  std::optional<Box> moov;
  std::optional<uint64_t> mdatSize;
  for (int64_t at = 0; at + 8 <= fileEnd;) {
    std::optional<Box> box = ReadBox(stream, at, fileEnd, true);
    if (!box) {
      stream.SetPosition(at);
      uint64_t size = stream.ReadUInt32();
      const std::string type = stream.Read(4);
      const int64_t headerSize = size == 1 ? 16 : 8;
      if (size == 1) {
        uint64_t high = stream.ReadUInt32();
        size = high << 32 | stream.ReadUInt32();
      }
      if (size >= 8 && text::EqualsIgnoringCase(type, "mdat") && !mdatSize) mdatSize = size;
      if (size >= 8 && text::EqualsIgnoringCase(type, "moov") && !moov) moov = Box{at, headerSize, fileEnd - at, type};
      break;
    }
    if (text::EqualsIgnoringCase(box->type, "moov") && !moov) moov = box;
    if (text::EqualsIgnoringCase(box->type, "mdat") && !mdatSize) mdatSize = box->size;
    at = box->End();
  }
  if (!moov) return AudioTagX::kBadStructure;

  record_.FileType = "AAC";
  const Movie parts = ReadMovie(stream, *moov);
  Times movie;
  if (parts.mvhd) movie = ReadTimes(stream, *parts.mvhd);
  const size_t tracks = parts.traks.size();
  std::optional<AudioTrack> track = ReadAudioTrack(stream, parts);
  if (track) {
    if (text::EqualsIgnoringCase(track->codec, "alac")) record_.FileType = "ALAC";
    if (text::EqualsIgnoringCase(track->codec, "drms")) record_.Version = "protected";
    record_.SampleRate = std::to_string(track->times.timescale);
    if (record_.FileType == "ALAC" && track->sampleRate != 0) record_.SampleRate = std::to_string(track->sampleRate);
  }

  // The length players show is the movie's; the audio track's stands in
  // where the movie header gives none.
  Times length = movie;
  int64_t milliseconds = 0;
  if (!Milliseconds(length, milliseconds) && track) length = track->times;
  if (Milliseconds(length, milliseconds)) {
    record_.LengthMs = std::to_string(milliseconds);
    record_.LengthSecs = std::to_string(milliseconds / 1000);
    record_.Length = AudioTagX::SecondsToTime(milliseconds / 1000);
  } else {
    // Emptied, not left alone: record_.LengthMs may still hold the previous song's.
    record_.LengthMs.clear();
    record_.LengthSecs.clear();
    record_.Length.clear();
  }
  record_.Size = text::WholePattern(static_cast<uint64_t>(fileEnd), 1);
  record_.SizeMB = text::TwoDecimalsPattern(static_cast<uint64_t>(fileEnd), 1000000);

  // An item whose own size fits but whose data is broken costs only itself
  // (as in TagLib and mutagen): the walk goes on, and its code is given at
  // the end. One that does not fit its list ends the walk.
  int itemsResult = AudioTagX::kDone;
  if (std::optional<Box> ilst = FindItemList(stream, parts)) {
    for (int64_t at = ilst->Body(); at < ilst->End();) {
      std::optional<Box> item = ReadBox(stream, at, ilst->End());
      if (!item) {
        itemsResult = AudioTagX::kBadStructure;
        break;
      }
      if (int result = ReadItem(record_, stream, *item); result != AudioTagX::kDone && itemsResult == AudioTagX::kDone)
        itemsResult = result;
      at = item->End();
    }
  }

  // The mean bit rate: over the whole media data atom where one track uses
  // it, else over the audio track's own samples. A file without media data
  // has no audio to speak of.
  if (!mdatSize) return AudioTagX::kBadStructure;
  const uint64_t bytes = tracks > 1 && track && track->mediaBytes ? *track->mediaBytes : *mdatSize;
  if (Milliseconds(length, milliseconds)) {
    double kbits = static_cast<double>(bytes) * 8 / static_cast<double>(length.duration) * length.timescale / 1000;
    record_.Bitrate = std::to_string(std::llround(kbits));
  }
  return itemsResult;
}

// covr holds one data atom per picture, of class 13 (JPEG) or 14 (PNG); the
// first that fits is the cover, as players take it.
std::optional<tags::Picture> Mp4Reader::ReadPicture(BinaryStream& stream, size_t maxBytes) {
  const int64_t fileEnd = stream.Length();
  for (int64_t at = 0; at + 8 <= fileEnd;) {
    std::optional<Box> box = ReadBox(stream, at, fileEnd, true);
    if (!box) return std::nullopt;
    at = box->End();
    if (!text::EqualsIgnoringCase(box->type, "moov")) continue;
    std::optional<Box> ilst = FindItemList(stream, ReadMovie(stream, *box));
    if (!ilst) return std::nullopt;
    std::optional<Box> covr = FindChild(stream, ilst->Body(), ilst->End(), "covr");
    if (!covr) return std::nullopt;
    for (int64_t item = covr->Body(); item < covr->End();) {
      std::optional<Box> data = ReadBox(stream, item, covr->End());
      if (!data) return std::nullopt;
      item = data->End();
      if (data->type != "data" || data->size < kDataHeaderSize) continue;
      const int64_t length = data->size - kDataHeaderSize;
      if (static_cast<uint64_t>(length) > maxBytes) continue;
      stream.SetPosition(data->start + 8);
      const uint32_t dataClass = stream.ReadUInt32() & 0xFFFFFF;
      stream.SetPosition(data->start + kDataHeaderSize);
      std::string image = stream.Read(length);
      if (static_cast<int64_t>(image.size()) != length) return std::nullopt;
      if (dataClass == 13 || image.substr(0, 3) == "\xFF\xD8\xFF") return tags::Picture{"image/jpeg", std::move(image)};
      if (dataClass == 14 || image.substr(0, 4) == "\x89PNG") return tags::Picture{"image/png", std::move(image)};
    }
    return std::nullopt;
  }
  return std::nullopt;
}
