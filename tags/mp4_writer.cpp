// SPDX-License-Identifier: GPL-3.0-or-later
// Writing MP4 (AAC) metadata: the ilst item list under moov/udta/meta, found
// in the atom tree the reader walks, in whatever layout the file has (mdat
// before or after moov, edit lists, sample groups, 64-bit sizes), and made
// where it is missing.
//
// The items are rebuilt and the rest of the file keeps its bytes. When the
// new list fits in the old one and the free atoms right after it, it is
// written in place and nothing moves. Otherwise moov grows: into a free atom
// right after it, or in a new file written beside the old one and renamed
// over it, with every parent's size and, when media data lies after moov,
// every chunk offset (stco, co64) moved by as much.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_tag.h"
#include "binary_stream.h"
#include "bytes.h"
#include "file_replace.h"
#include "mp4_atoms.h"
#include "mp4_writer.h"
#include "text.h"

namespace {

using mp4::Box;
using mp4::kAtomHeaderSize;

// Room left in a list that had to grow, so that the next write is likely to
// fit in place.
constexpr int64_t kExtraRoom = 1024;
constexpr uint16_t kLargestPairNumber = 0xFFFF;
// A moov atom larger than this is not read into memory to be rewritten.
constexpr int64_t kLargestMoov = 64 << 20;

constexpr size_t kManagedCount = sizeof(mp4::kItems) / sizeof(mp4::kItems[0]);

int ManagedIndex(std::string_view type) {
  const mp4::Item* item = mp4::FindItem(type);
  return item ? static_cast<int>(item - mp4::kItems) : -1;
}

using bytes::Be16;
using bytes::Be32;
using bytes::GetBe32;
using bytes::PutBe32;

std::string NewAtom(std::string_view type, std::string_view body) {
  return Be32(static_cast<uint32_t>(kAtomHeaderSize + body.size())) + std::string(type) + std::string(body);
}

std::string NewFree(int64_t size) {
  return NewAtom("free", std::string(static_cast<size_t>(size - kAtomHeaderSize), '\0'));
}

// Class 1: UTF-8 text, less one trailing terminator.
std::string NewTextData(const std::string& value) {
  std::string utf8 = text::ValidUtf8(AudioTagX::TrimLeadingZeros(value));
  return NewAtom("data", Be32(1) + Be32(0) + utf8);
}

// Class 0: the number as 32 bits (its high half is the reserved field
// before it) and the count; trkn has 2 reserved bytes more, as iTunes
// writes it.
std::string NewPairData(const mp4::Item& item, const std::string& number, const std::string& count) {
  const auto first = static_cast<uint16_t>(text::LeadingNumber(number));
  const auto second = static_cast<uint16_t>(text::LeadingNumber(count));
  std::string payload = Be32(first) + Be16(second);
  if (item.property == &AudioTagX::Track) payload += Be16(0);
  return NewAtom("data", Be32(0) + Be32(0) + payload);
}

// The freeform items the record writes: the rating and the play count.
struct Freeform {
  std::string_view name;
  std::string value;  // empty: not written
};

std::string NewFreeform(const Freeform& freeform) {
  return NewAtom("----", NewAtom("mean", Be32(0) + std::string(mp4::kFreeformMean)) +
                             NewAtom("name", Be32(0) + std::string(freeform.name)) +
                             NewAtom("data", Be32(1) + Be32(0) + freeform.value));
}

// The name of a freeform item of iTunes' mean, or nothing.
std::string FreeformName(BinaryStream& stream, const Box& item) {
  std::string mean, name;
  for (int64_t position = item.Body(); position < item.End();) {
    std::optional<Box> child = mp4::ReadBox(stream, position, item.End());
    if (!child || child->size < child->headerSize + 4) break;
    stream.SetPosition(child->Body() + 4);  // version and flags
    const int64_t length = child->End() - child->Body() - 4;
    if (text::EqualsIgnoringCase(child->type, "mean"))
      mean = stream.Read(length);
    else if (text::EqualsIgnoringCase(child->type, "name"))
      name = stream.Read(length);
    position = child->End();
  }
  return mean == mp4::kFreeformMean ? name : std::string();
}

bool IsFree(const std::string& type) {
  return text::EqualsIgnoringCase(type, "free") || text::EqualsIgnoringCase(type, "skip");
}

// The rebuilt item: its children as they were, except that the first data
// atom becomes data and any further one goes. A damaged rest of the item is
// dropped; an item without a data atom gets one.
std::string RebuildItem(BinaryStream& stream, const Box& item, const std::string& data) {
  std::string children;
  bool dataWritten = false;
  for (int64_t position = item.Body(); position < item.End();) {
    std::optional<Box> child = mp4::ReadBox(stream, position, item.End());
    if (!child) break;
    if (text::EqualsIgnoringCase(child->type, "data")) {
      if (!dataWritten) children += data;
      dataWritten = true;
    } else {
      stream.SetPosition(position);
      children += stream.Read(child->size);
    }
    position = child->End();
  }
  if (!dataWritten) children += data;
  return NewAtom(item.type, children);
}

// Adds by to the size of the atom at start of bytes (32- or 64-bit); false
// when it would not fit its field.
bool Grow(std::string& bytes, const Box& atom, int64_t by) {
  const auto at = static_cast<size_t>(atom.start);
  if (atom.headerSize == 16) {
    const uint64_t size =
        (uint64_t{GetBe32(bytes, at + 8)} << 32 | GetBe32(bytes, at + 12)) + static_cast<uint64_t>(by);
    PutBe32(bytes, at + 8, static_cast<uint32_t>(size >> 32));
    PutBe32(bytes, at + 12, static_cast<uint32_t>(size));
    return true;
  }
  const uint64_t size = uint64_t{GetBe32(bytes, at)} + static_cast<uint64_t>(by);
  if (size > 0xFFFFFFFF) return false;
  PutBe32(bytes, at, static_cast<uint32_t>(size));
  return true;
}

// Adds by to every chunk offset at or past from, in the stco and co64 atoms
// of every track of moov (held in bytes, from offset 0); false when a table
// does not fit its atom or an offset would not fit its field.
bool ShiftChunkOffsets(std::string& bytes, uint64_t from, int64_t by) {
  BinaryStream moov(BinaryStream::InMemory{}, bytes);
  std::optional<Box> top = mp4::ReadBox(moov, 0, static_cast<int64_t>(bytes.size()));
  if (!top) return false;
  for (int64_t at = top->Body(); at < top->End();) {
    std::optional<Box> trak = mp4::ReadBox(moov, at, top->End());
    if (!trak) return false;
    at = trak->End();
    if (!text::EqualsIgnoringCase(trak->type, "trak")) continue;
    std::optional<Box> stbl = mp4::FindPath(moov, *trak, {"mdia", "minf", "stbl"});
    if (!stbl) continue;
    for (int64_t position = stbl->Body(); position < stbl->End();) {
      std::optional<Box> table = mp4::ReadBox(moov, position, stbl->End());
      if (!table) return false;
      position = table->End();
      const bool co64 = text::EqualsIgnoringCase(table->type, "co64");
      if (!co64 && !text::EqualsIgnoringCase(table->type, "stco")) continue;
      const int64_t width = co64 ? 8 : 4;
      const auto entries = table->Body() + 8;  // version, flags, count
      if (entries > table->End()) return false;
      const int64_t count = GetBe32(bytes, static_cast<size_t>(table->Body() + 4));
      if (entries + count * width > table->End()) return false;
      for (int64_t i = 0; i < count; ++i) {
        const auto entry = static_cast<size_t>(entries + i * width);
        uint64_t offset =
            co64 ? uint64_t{GetBe32(bytes, entry)} << 32 | GetBe32(bytes, entry + 4) : uint64_t{GetBe32(bytes, entry)};
        if (offset < from) continue;
        offset += static_cast<uint64_t>(by);
        if (co64) {
          PutBe32(bytes, entry, static_cast<uint32_t>(offset >> 32));
          PutBe32(bytes, entry + 4, static_cast<uint32_t>(offset));
        } else {
          if (offset > 0xFFFFFFFF) return false;
          PutBe32(bytes, entry, static_cast<uint32_t>(offset));
        }
      }
    }
  }
  return true;
}

// The first child of the given type between from and end; broken is set
// when a child before it cannot be followed, which a write must not paper
// over with a second atom of that type.
std::optional<Box> Child(BinaryStream& tree, int64_t from, int64_t end, std::string_view type, bool& broken) {
  for (int64_t at = from; at < end;) {
    std::optional<Box> box = mp4::ReadBox(tree, at, end);
    if (!box) {
      broken = true;
      return std::nullopt;
    }
    if (text::EqualsIgnoringCase(box->type, type)) return box;
    at = box->End();
  }
  return std::nullopt;
}

// iTunes' metadata handler, which a new meta atom needs for other software
// to look at its ilst.
std::string NewMetadataHandler() { return NewAtom("hdlr", std::string(8, '\0') + "mdirappl" + std::string(9, '\0')); }

// Where the new list goes in moov (held in memory): the bytes [begin, end)
// that it replaces, and the containers around them whose sizes change with
// it, innermost first.
struct Splice {
  int64_t begin = 0;
  int64_t end = 0;
  std::vector<Box> parents;
  // What comes before the list in a meta atom made for it.
  std::string before;
};

}  // namespace

std::string Mp4Writer::Items(BinaryStream& stream, uint32_t end) {
  auto newData = [&](const mp4::Item& item) {
    return item.IsPair() ? NewPairData(item, record_.*item.property, record_.*item.count)
                         : NewTextData(record_.*item.property);
  };
  Freeform freeforms[] = {
      {mp4::kRatingName, record_.Writes(AudioTagX::Field::kRating) ? record_.RatingText() : ""},
      {mp4::kPlayCountName, record_.Writes(AudioTagX::Field::kPlayCount) ? record_.PlayCountText() : ""}};
  bool metFreeform[std::size(freeforms)] = {};
  // The front cover, a data atom of class 13 (JPEG) or 14 (PNG).
  const bool writesCover = record_.Writes(AudioTagX::Field::kCover) && !record_.Cover.data.empty();
  bool metCover = false;
  const std::string cover =
      writesCover ? NewAtom("covr", NewAtom("data", Be32(record_.Cover.mimeType == "image/png" ? 14 : 13) + Be32(0) +
                                                        record_.Cover.data))
                  : std::string();

  std::string items;
  bool met[kManagedCount] = {};
  int64_t position = stream.Position();
  while (position < end) {
    std::optional<Box> box = mp4::ReadBox(stream, position, end);
    if (!box) break;  // Write refuses such files before this
    const Box& atom = *box;
    int managed = ManagedIndex(atom.type);
    size_t freeform = std::size(freeforms);
    if (atom.type == "----") {
      const std::string name = FreeformName(stream, atom);
      for (size_t i = 0; i < std::size(freeforms); ++i)
        if (name == freeforms[i].name && !freeforms[i].value.empty()) freeform = i;
    }
    if (managed >= 0 && mp4::kItems[managed].IsWritten(record_)) {
      // Rebuilt when its field holds a value, dropped when it is cleared;
      // a repeated one goes.
      const mp4::Item& item = mp4::kItems[managed];
      if (!met[managed] && !(record_.*item.property).empty()) items += RebuildItem(stream, atom, newData(item));
      met[managed] = true;
    } else if (freeform < std::size(freeforms) && !record_.keepsFmpsValues) {
      // The rating or play count, in place of the one there was.
      if (!metFreeform[freeform]) items += NewFreeform(freeforms[freeform]);
      metFreeform[freeform] = true;
    } else if (writesCover && atom.type == "covr") {
      if (!metCover) items += cover;
      metCover = true;
    } else if (!IsFree(atom.type)) {
      // A kept FMPS value stands for the new one.
      if (freeform < std::size(freeforms)) metFreeform[freeform] = true;
      stream.SetPosition(position);
      items += stream.Read(atom.size);
    }
    position = atom.End();
  }
  for (size_t i = 0; i < kManagedCount; ++i) {
    const mp4::Item& item = mp4::kItems[i];
    if (!met[i] && item.IsWritten(record_) && !(record_.*item.property).empty())
      items += NewAtom(item.type, newData(item));
  }
  for (size_t i = 0; i < std::size(freeforms); ++i)
    if (!metFreeform[i] && !freeforms[i].value.empty()) items += NewFreeform(freeforms[i]);
  if (writesCover && !metCover) items += cover;
  stream.SetPosition(position);
  return items;
}

int Mp4Writer::Write(const std::string& path) {
  // Read only until every check has passed: a refused file is not touched.
  BinaryStream stream(path);
  if (stream.TooLarge()) return AudioTagX::kFileTooLarge;
  if (!stream.IsOpen()) return AudioTagX::kBadStructure;
  for (const mp4::Item& item : mp4::kItems) {
    if (!item.IsPair() || !item.IsWritten(record_) || (record_.*item.property).empty()) continue;
    const int64_t number = text::LeadingNumber(record_.*item.property);
    const int64_t count = text::LeadingNumber(record_.*item.count);
    if (number < 0 || number > kLargestPairNumber || count < 0 || count > kLargestPairNumber)
      return AudioTagX::kTagNotWritable;
  }

  // The top level, to moov and the atom after it.
  const int64_t length = stream.Length();
  std::optional<Box> moovAtom, next;
  for (int64_t at = 0; at < length;) {
    std::optional<Box> box = mp4::ReadBox(stream, at, length, true);
    if (!box) break;
    if (moovAtom) {
      next = box;
      break;
    }
    if (text::EqualsIgnoringCase(box->type, "moov")) moovAtom = box;
    at = box->End();
  }
  if (!moovAtom || moovAtom->size > kLargestMoov) return AudioTagX::kBadStructure;
  stream.SetPosition(moovAtom->start);
  std::string moov = stream.Read(moovAtom->size);
  BinaryStream tree(BinaryStream::InMemory{}, moov);
  Box top = *moovAtom;
  top.start = 0;

  if (std::optional<Box> mdhd = mp4::FindPath(tree, top, {"trak", "mdia", "mdhd"})) {
    tree.SetPosition(mdhd->Body());
    const bool version1 = tree.ReadByte() == 1;
    mp4::Skip(tree, 3 + (version1 ? 16 : 8));
    record_.SampleRate = std::to_string(tree.ReadUInt32());
  }

  // moov/udta/meta/ilst, as far as the file has them; what is missing is
  // made at the end of its parent.
  Splice splice;
  splice.parents.push_back(top);
  bool broken = false;
  std::optional<Box> udta = Child(tree, top.Body(), top.End(), "udta", broken);
  std::optional<Box> meta = udta ? Child(tree, udta->Body(), udta->End(), "meta", broken) : std::nullopt;
  std::optional<Box> ilst =
      meta ? Child(tree, mp4::MetaChildren(tree, *meta), meta->End(), "ilst", broken) : std::nullopt;
  if (broken) return AudioTagX::kBadStructure;
  std::string items;
  if (ilst) {
    // Every item must be followed to be kept.
    for (int64_t at = ilst->Body(); at < ilst->End();) {
      std::optional<Box> item = mp4::ReadBox(tree, at, ilst->End());
      if (!item) return AudioTagX::kBadStructure;
      at = item->End();
    }
    tree.SetPosition(ilst->Body());
    items = Items(tree, static_cast<uint32_t>(ilst->End()));
    splice.begin = ilst->start;
    splice.end = ilst->End();
    // The free atoms right after it are room for it to grow into.
    for (std::optional<Box> free; (free = mp4::ReadBox(tree, splice.end, meta->End())) && IsFree(free->type);)
      splice.end = free->End();
    splice.parents.push_back(*udta);
    splice.parents.push_back(*meta);
  } else {
    items = Items(tree, 0);
    const Box& parent = meta ? *meta : udta ? *udta : top;
    splice.begin = splice.end = parent.End();
    if (meta) {
      splice.parents.push_back(*udta);
      splice.parents.push_back(*meta);
    } else if (udta) {
      splice.parents.push_back(*udta);
    }
    if (!meta) {
      splice.before = NewMetadataHandler();
      // version and flags
      splice.before = std::string(4, '\0') + splice.before;
    }
  }
  std::string list = NewAtom("ilst", items);
  const int64_t room = splice.end - splice.begin;
  const auto listSize = static_cast<int64_t>(list.size());

  // In place: the list and a free atom fill the old list and its room.
  if (ilst && (listSize == room || listSize + kAtomHeaderSize <= room)) {
    if (listSize < room) list += NewFree(room - listSize);
    BinaryStream out(path, BinaryStream::Mode::ReadWrite);
    if (!out.IsOpen()) return AudioTagX::kWriteFailed;
    out.SetPosition(moovAtom->start + splice.begin);
    out.Write(list);
    return out.Sync() ? AudioTagX::kDone : AudioTagX::kWriteFailed;
  }

  // A free atom later in udta or moov gives way to the list: the
  // containers between them grow, moov keeps its size.
  if (ilst) {
    const int64_t needed = listSize - room;
    auto fits = [needed](const Box& free) {
      return IsFree(free.type) && free.headerSize == kAtomHeaderSize &&
             (free.size == needed || free.size >= needed + kAtomHeaderSize);
    };
    struct Level {
      const Box& parent;
      int64_t from;
      size_t grown;  // how many of splice.parents, innermost last, grow
    } levels[] = {{*udta, meta->End(), 1}, {top, udta->End(), 2}};
    for (const Level& level : levels) {
      std::optional<Box> free;
      for (int64_t at = level.from; at < level.parent.End(); at = free->End()) {
        free = mp4::ReadBox(tree, at, level.parent.End());
        if (!free || fits(*free)) break;
      }
      if (!free || !fits(*free)) continue;
      std::string grown = moov;
      grown.replace(static_cast<size_t>(free->start), static_cast<size_t>(free->size),
                    free->size > needed ? NewFree(free->size - needed) : "");
      grown.replace(static_cast<size_t>(splice.begin), static_cast<size_t>(room), list);
      for (size_t i = splice.parents.size() - level.grown; i < splice.parents.size(); ++i)
        if (!Grow(grown, splice.parents[i], needed)) return AudioTagX::kTagNotWritable;
      BinaryStream out(path, BinaryStream::Mode::ReadWrite);
      if (!out.IsOpen()) return AudioTagX::kWriteFailed;
      out.SetPosition(moovAtom->start);
      out.Write(grown);
      return out.Sync() ? AudioTagX::kDone : AudioTagX::kWriteFailed;
    }
  }

  // moov grows: the list with room to spare, wrapped in what was missing.
  std::string region = list + NewFree(kExtraRoom);
  if (!meta) region = NewAtom("meta", splice.before + region);
  if (!udta) region = NewAtom("udta", region);
  const int64_t growth = static_cast<int64_t>(region.size()) - room;
  moov.replace(static_cast<size_t>(splice.begin), static_cast<size_t>(room), region);
  for (const Box& parent : splice.parents)
    if (!Grow(moov, parent, growth)) return AudioTagX::kTagNotWritable;

  // Into a free atom right after moov, when it is large enough: nothing
  // else moves.
  if (next && IsFree(next->type) && next->headerSize == kAtomHeaderSize &&
      (next->size == growth || next->size >= growth + kAtomHeaderSize)) {
    if (next->size > growth) moov += NewFree(next->size - growth);
    BinaryStream out(path, BinaryStream::Mode::ReadWrite);
    if (!out.IsOpen()) return AudioTagX::kWriteFailed;
    out.SetPosition(moovAtom->start);
    out.Write(moov);
    return out.Sync() ? AudioTagX::kDone : AudioTagX::kWriteFailed;
  }

  // A new file: the media data after moov moves, and the chunk offsets
  // that point into it with it.
  if (!ShiftChunkOffsets(moov, static_cast<uint64_t>(moovAtom->End()), growth)) return AudioTagX::kBadStructure;
  if (length + growth > 0xFFFFFFFF) return AudioTagX::kTagNotWritable;
  // A file the user may not change is not replaced either.
  if (!BinaryStream(path, BinaryStream::Mode::ReadWrite).IsOpen()) return AudioTagX::kWriteFailed;
  ReplacementFile replacement(path);
  if (!replacement.IsOpen()) return replacement.Refusal();
  BinaryStream& out = replacement.Stream();
  stream.SetPosition(0);
  if (!CopyBytes(stream, out, moovAtom->start)) return AudioTagX::kWriteFailed;
  out.Write(moov);
  stream.SetPosition(moovAtom->End());
  if (!CopyBytes(stream, out, length - moovAtom->End())) return AudioTagX::kWriteFailed;
  return replacement.Commit() ? AudioTagX::kDone : replacement.Refusal();
}
