// SPDX-License-Identifier: GPL-3.0-or-later
// Writing MP4 (AAC) metadata into the existing ilst list, found along the
// atom path the reader follows.
//
// Everything from the first ilst item up to the media data is rebuilt: the
// new items, the atoms that followed ilst (free atoms dropped), and one free
// atom that ends where mdat begins. When that fits, it is written in place
// and the media data stays where it is. Otherwise the file is written anew
// beside the old one, with room to spare, and renamed over it; the chunk
// offsets then move with the media data. Either way the containers around
// ilst (meta, udta, moov) get the sizes of their new contents.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "audio_tag.h"
#include "binary_stream.h"
#include "bytes.h"
#include "file_replace.h"
#include "mp4_atoms.h"
#include "text.h"

namespace {

using mp4::AtomHeader;
using mp4::kAtomHeaderSize;
using mp4::kPathLength;
using mp4::ReadAtomHeader;
using mp4::UsableSize;

constexpr int64_t kLargestFile = 0xFFFFFFFF;
// Room left beyond the estimate when the file has to grow, so that the next
// write is likely to fit in place.
constexpr int64_t kExtraRoom = 500;
constexpr uint16_t kLargestPairNumber = 0xFFFF;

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
std::string FreeformName(BinaryStream& stream, const AtomHeader& item) {
  std::string mean, name;
  int64_t position = item.start + kAtomHeaderSize;
  while (item.End() - position >= kAtomHeaderSize) {
    AtomHeader child = ReadAtomHeader(stream, position);
    if (!UsableSize(child.size) || child.End() > item.End() || child.size < kAtomHeaderSize + 4) break;
    mp4::Skip(stream, 4);  // version and flags
    const auto length = static_cast<int64_t>(child.size) - kAtomHeaderSize - 4;
    if (text::EqualsIgnoringCase(child.type, "mean"))
      mean = stream.Read(length);
    else if (text::EqualsIgnoringCase(child.type, "name"))
      name = stream.Read(length);
    position = child.End();
  }
  return mean == mp4::kFreeformMean ? name : std::string();
}

bool IsFree(const std::string& type) { return text::EqualsIgnoringCase(type, "free"); }
bool IsMediaData(const std::string& type) { return text::EqualsIgnoringCase(type, "mdat"); }

int64_t FindOnPath(BinaryStream& stream, size_t step) {
  AtomHeader atoms[kPathLength];
  if (!mp4::WalkPath(stream, step, atoms)) return -2;
  stream.SetPosition(atoms[step].start + kAtomHeaderSize);
  return atoms[step].size;
}

// What lies between the first ilst item and the media data, and the
// containers around it.
struct Layout {
  AtomHeader moov, udta, meta, ilst;
  uint32_t sampleRate = 0;
  int64_t itemsStart = 0;  // the first ilst item
  int64_t mdatStart = 0;
  // The atoms that followed ilst, less free atoms, by the container that
  // held them: meta, udta, moov, and the top level before mdat.
  static constexpr int kLevels = 4;
  std::string kept[kLevels];
};

// Follows the atoms from the first ilst item to mdat and checks that each
// stays inside the container it begins in; false when they cannot be
// followed, mdat does not come, or it lies inside moov.
bool ReadLayout(BinaryStream& stream, Layout& layout) {
  AtomHeader atoms[kPathLength];
  if (!mp4::WalkPath(stream, mp4::kIlstStep, atoms)) return false;
  layout.moov = atoms[mp4::kMoovStep];
  layout.udta = atoms[mp4::kUdtaStep];
  layout.meta = atoms[mp4::kMetaStep];
  layout.ilst = atoms[mp4::kIlstStep];
  layout.sampleRate = mp4::ReadMediaTimescale(stream, atoms[mp4::kMdhdStep]);
  layout.itemsStart = layout.ilst.start + kAtomHeaderSize;

  // Innermost first: ilst, meta, udta, moov.
  const int64_t ends[] = {layout.ilst.End(), layout.meta.End(), layout.udta.End(), layout.moov.End()};
  for (int i = 1; i < 4; ++i)
    if (ends[i] < ends[i - 1]) return false;

  int64_t position = layout.itemsStart;
  while (true) {
    if (position + kAtomHeaderSize > stream.Length()) return false;
    AtomHeader atom = ReadAtomHeader(stream, position);
    if (!UsableSize(atom.size)) return false;
    int container = 0;  // index into ends; 4 is the top level
    while (container < 4 && position >= ends[container]) ++container;
    if (IsMediaData(atom.type)) {
      if (container != 4) return false;
      layout.mdatStart = position;
      return true;
    }
    if (container < 4 && atom.End() > ends[container]) return false;
    if (atom.End() > stream.Length()) return false;
    if (container > 0 && !IsFree(atom.type)) {
      stream.SetPosition(position);
      layout.kept[container - 1] += stream.Read(atom.size);
    }
    position = atom.End();
  }
}

// Adds by to every chunk offset at or past from, in the stco and co64 atoms
// of the tracks among bytes[begin, end); false when a table does not fit its
// atom or an offset would not fit its field.
bool ShiftChunkOffsets(std::string& bytes, int64_t begin, int64_t end, uint64_t from, uint64_t by) {
  int64_t position = begin;
  while (position + kAtomHeaderSize <= end) {
    uint32_t size = GetBe32(bytes, position);
    std::string type = bytes.substr(static_cast<size_t>(position + 4), 4);
    if (!UsableSize(size) || position + size > end) return false;
    auto is = [&type](std::string_view name) { return text::EqualsIgnoringCase(type, name); };
    if (is("trak") || is("mdia") || is("minf") || is("stbl")) {
      if (!ShiftChunkOffsets(bytes, position + kAtomHeaderSize, position + size, from, by)) return false;
    } else if (is("stco") || is("co64")) {
      int64_t width = is("stco") ? 4 : 8;
      // version and flags, then the entry count
      if (size < 16) return false;
      int64_t count = GetBe32(bytes, position + 12);
      if (16 + count * width > size) return false;
      for (int64_t i = 0; i < count; ++i) {
        int64_t at = position + 16 + i * width;
        uint64_t offset = width == 4 ? GetBe32(bytes, at) : uint64_t{GetBe32(bytes, at)} << 32 | GetBe32(bytes, at + 4);
        if (offset < from) continue;
        offset += by;
        if (width == 4) {
          if (offset > 0xFFFFFFFF) return false;
          PutBe32(bytes, at, static_cast<uint32_t>(offset));
        } else {
          PutBe32(bytes, at, static_cast<uint32_t>(offset >> 32));
          PutBe32(bytes, at + 4, static_cast<uint32_t>(offset));
        }
      }
    }
    position += size;
  }
  return true;
}

// The rebuilt item: its children as they were, except that the first data
// atom becomes data and any further one goes. A damaged rest of the item is
// dropped; an item without a data atom gets one.
std::string RebuildItem(BinaryStream& stream, const AtomHeader& item, const std::string& data) {
  std::string children;
  bool dataWritten = false;
  int64_t position = item.start + kAtomHeaderSize;
  while (item.End() - position >= kAtomHeaderSize) {
    AtomHeader child = ReadAtomHeader(stream, position);
    if (!UsableSize(child.size) || child.End() > item.End()) break;
    if (text::EqualsIgnoringCase(child.type, "data")) {
      if (!dataWritten) children += data;
      dataWritten = true;
    } else {
      stream.SetPosition(position);
      children += stream.Read(child.size);
    }
    position = child.End();
  }
  if (!dataWritten) children += data;
  return NewAtom(item.type, children);
}

}  // namespace

int64_t AudioTagX::FindMp4Mdhd(BinaryStream& stream) { return FindOnPath(stream, mp4::kMdhdStep); }

int64_t AudioTagX::FindMp4Udta(BinaryStream& stream) { return FindOnPath(stream, mp4::kUdtaStep); }

int64_t AudioTagX::FindMp4Ilst(BinaryStream& stream) { return FindOnPath(stream, mp4::kIlstStep); }

int64_t AudioTagX::FindMp4Free(BinaryStream& stream) {
  if (FindMp4Ilst(stream) < 0) return -2;
  int64_t position = stream.Position();
  while (position + kAtomHeaderSize <= stream.Length()) {
    AtomHeader atom = ReadAtomHeader(stream, position);
    if (IsFree(atom.type)) return atom.size;
    if (IsMediaData(atom.type) || !UsableSize(atom.size)) return -2;
    position = atom.End();
  }
  return -2;
}

int64_t AudioTagX::Mp4FreeSpace(BinaryStream& stream) {
  int64_t freeSize = FindMp4Free(stream);
  mp4::Skip(stream, -kAtomHeaderSize);
  int64_t estimate = 0;
  for (const std::string* field : {&Album, &Artist, &Comments, &Genre, &Title, &Year, &AlbumArtist, &Composer})
    if (!field->empty()) estimate += text::CharacterCount(*field) + 24;
  if (!Track.empty() || !TotTracks.empty()) estimate += 32;
  if (!Cd.empty()) estimate += 32;
  for (const Freeform& freeform :
       {Freeform{mp4::kRatingName, RatingText()}, Freeform{mp4::kPlayCountName, PlayCountText()}})
    if (!freeform.value.empty()) estimate += static_cast<int64_t>(NewFreeform(freeform).size());
  // The bytes of the items already there are not counted as room.
  return (freeSize >= 0 ? freeSize - kAtomHeaderSize : 0) - estimate;
}

std::string AudioTagX::Mp4Items(BinaryStream& stream, uint32_t end) {
  auto newData = [&](const mp4::Item& item) {
    return item.IsPair() ? NewPairData(item, this->*item.property, this->*item.count)
                         : NewTextData(this->*item.property);
  };
  Freeform freeforms[] = {{mp4::kRatingName, Writes(Field::kRating) ? RatingText() : ""},
                          {mp4::kPlayCountName, Writes(Field::kPlayCount) ? PlayCountText() : ""}};
  bool metFreeform[std::size(freeforms)] = {};

  std::string items;
  bool met[kManagedCount] = {};
  int64_t position = stream.Position();
  while (position < end) {
    AtomHeader atom = ReadAtomHeader(stream, position);
    if (!UsableSize(atom.size)) break;  // WriteMp4 refuses such files before this
    int managed = ManagedIndex(atom.type);
    size_t freeform = std::size(freeforms);
    if (atom.type == "----") {
      const std::string name = FreeformName(stream, atom);
      for (size_t i = 0; i < std::size(freeforms); ++i)
        if (name == freeforms[i].name && !freeforms[i].value.empty()) freeform = i;
    }
    if (managed >= 0 && mp4::kItems[managed].IsWritten(*this)) {
      // Rebuilt when its field holds a value, dropped when it is cleared;
      // a repeated one goes.
      const mp4::Item& item = mp4::kItems[managed];
      if (!met[managed] && !(this->*item.property).empty()) items += RebuildItem(stream, atom, newData(item));
      met[managed] = true;
    } else if (freeform < std::size(freeforms)) {
      // The rating or play count, in place of the one there was.
      if (!metFreeform[freeform]) items += NewFreeform(freeforms[freeform]);
      metFreeform[freeform] = true;
    } else if (!IsFree(atom.type)) {
      stream.SetPosition(position);
      items += stream.Read(atom.size);
    }
    position = atom.End();
  }
  for (size_t i = 0; i < kManagedCount; ++i) {
    const mp4::Item& item = mp4::kItems[i];
    if (!met[i] && item.IsWritten(*this) && !(this->*item.property).empty()) items += NewAtom(item.type, newData(item));
  }
  for (size_t i = 0; i < std::size(freeforms); ++i)
    if (!metFreeform[i] && !freeforms[i].value.empty()) items += NewFreeform(freeforms[i]);
  stream.SetPosition(position);
  return items;
}

namespace {

// The new bytes from the top of the file to mdat: head, everything before
// the first item with the containers' new sizes; region, the items, the
// atoms kept after them and a closing free atom, ending where mdat will
// begin, growth bytes later than now.
struct Rewrite {
  std::string head;
  std::string region;
  int64_t growth = 0;
};

// Plans where the new items go. available is the free atom's room less
// the estimated items (Mp4FreeSpace), freeFound whether there is a
// free atom at all.
Rewrite PlanRewrite(BinaryStream& stream, const Layout& layout, const std::string& items, int64_t available,
                    bool freeFound) {
  Rewrite plan;
  // What goes between the first item and mdat, less the closing free atom,
  // which needs at least its header.
  int64_t keptSize = static_cast<int64_t>(items.size());
  for (const std::string& kept : layout.kept) keptSize += static_cast<int64_t>(kept.size());
  const int64_t room = layout.mdatStart - layout.itemsStart;
  if (available < 1 || keptSize + kAtomHeaderSize > room) {
    // The room the estimate asks for, a new free atom's header when there
    // was none, and 500 bytes more; or more, when the real items are longer
    // than estimated.
    int64_t estimated = 0;
    if (available < 1) estimated = -available + kExtraRoom + (freeFound ? 0 : kAtomHeaderSize);
    plan.growth = std::max(estimated, keptSize + kAtomHeaderSize - room + kExtraRoom);
  }

  // The closing free atom goes after the last atom kept, inside every
  // container still open there: so it ends where mdat begins.
  int freeLevel = 0;
  for (int level = 0; level < Layout::kLevels; ++level)
    if (!layout.kept[level].empty()) freeLevel = level;
  const int64_t newMdatStart = layout.mdatStart + plan.growth;
  plan.region = items;
  int64_t containerEnds[Layout::kLevels - 1] = {};  // meta, udta, moov
  for (int level = 0; level < Layout::kLevels; ++level) {
    plan.region += layout.kept[level];
    if (level == freeLevel) {
      const int64_t freeSize = newMdatStart - layout.itemsStart - keptSize;
      plan.region += NewAtom("free", std::string(static_cast<size_t>(freeSize - kAtomHeaderSize), '\0'));
    }
    if (level < Layout::kLevels - 1)
      containerEnds[level] = layout.itemsStart + static_cast<int64_t>(plan.region.size());
  }

  stream.SetPosition(0);
  plan.head = stream.Read(layout.itemsStart);
  PutBe32(plan.head, layout.ilst.start, static_cast<uint32_t>(kAtomHeaderSize + items.size()));
  PutBe32(plan.head, layout.meta.start, static_cast<uint32_t>(containerEnds[0] - layout.meta.start));
  PutBe32(plan.head, layout.udta.start, static_cast<uint32_t>(containerEnds[1] - layout.udta.start));
  PutBe32(plan.head, layout.moov.start, static_cast<uint32_t>(containerEnds[2] - layout.moov.start));
  return plan;
}

// The items fit: one write from the first size that changed to mdat.
int WriteInPlace(const std::string& path, const Layout& layout, const Rewrite& plan) {
  const int64_t from =
      GetBe32(plan.head, layout.moov.start) != layout.moov.size ? layout.moov.start : layout.udta.start;
  BinaryStream out(path, BinaryStream::Mode::ReadWrite);
  if (!out.IsOpen()) return AudioTagX::kWriteFailed;
  out.SetPosition(from);
  out.Write(std::string_view(plan.head).substr(static_cast<size_t>(from)));
  out.Write(plan.region);
  return out.Sync() ? AudioTagX::kDone : AudioTagX::kWriteFailed;
}

// The file grows: a new file with the media data moved, and the chunk
// offsets that point into it moved too, renamed over the old one.
int WriteReplacement(const std::string& path, BinaryStream& stream, const Layout& layout, Rewrite& plan) {
  if (!ShiftChunkOffsets(plan.head, layout.moov.start + kAtomHeaderSize, layout.udta.start,
                         static_cast<uint64_t>(layout.mdatStart), static_cast<uint64_t>(plan.growth)))
    return AudioTagX::kBadStructure;
  // A file the user may not change is not replaced either.
  if (!BinaryStream(path, BinaryStream::Mode::ReadWrite).IsOpen()) return AudioTagX::kWriteFailed;
  ReplacementFile replacement(path);
  if (!replacement.IsOpen()) return replacement.Refusal();
  BinaryStream& out = replacement.Stream();
  out.Write(plan.head);
  out.Write(plan.region);
  stream.SetPosition(layout.mdatStart);
  if (!CopyBytes(stream, out, stream.Length() - layout.mdatStart)) return AudioTagX::kWriteFailed;
  return replacement.Commit() ? AudioTagX::kDone : replacement.Refusal();
}

}  // namespace

int AudioTagX::WriteMp4(const std::string& path) {
  // Read only until every check has passed: a refused file is not touched.
  BinaryStream stream(path);
  if (stream.TooLarge()) return kFileTooLarge;
  if (!stream.IsOpen()) return kBadStructure;
  Layout layout;
  if (!ReadLayout(stream, layout)) return kBadStructure;
  for (const mp4::Item& item : mp4::kItems) {
    if (!item.IsPair() || (this->*item.property).empty()) continue;
    const int64_t number = text::LeadingNumber(this->*item.property);
    const int64_t count = text::LeadingNumber(this->*item.count);
    if (number < 0 || number > kLargestPairNumber || count < 0 || count > kLargestPairNumber) return kTagNotWritable;
  }

  const int64_t available = Mp4FreeSpace(stream);
  const bool freeFound = FindMp4Free(stream) >= 0;
  stream.SetPosition(layout.itemsStart);
  const std::string items = Mp4Items(stream, static_cast<uint32_t>(layout.ilst.End()));
  Rewrite plan = PlanRewrite(stream, layout, items, available, freeFound);
  if (int64_t{stream.Length()} + plan.growth > kLargestFile) return kTagNotWritable;
  SampleRate = std::to_string(layout.sampleRate);
  return plan.growth == 0 ? WriteInPlace(path, layout, plan) : WriteReplacement(path, stream, layout, plan);
}
