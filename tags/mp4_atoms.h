// SPDX-License-Identifier: GPL-3.0-or-later
// What the MP4 reader and writer share: the atom tree (atoms with 32- or
// 64-bit sizes, found by type or by a path of types) and the items of the
// record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "audio_tag.h"
#include "binary_stream.h"
#include "text.h"

namespace mp4 {

// The ilst items that hold the record's fields, in the order the writer
// appends missing ones: text items, and the number pairs trkn and disk (the
// track or disc number and the count after it). The reader also takes
// gnre, which the writer leaves as it is.
struct Item {
  std::string_view type;
  std::string AudioTagX::*property;
  AudioTagX::Field field;
  // A number pair's count; null for a text item.
  std::string AudioTagX::*count = nullptr;
  AudioTagX::Field countField = AudioTagX::Field::kTrackCount;
  bool IsPair() const { return count != nullptr; }
  // Whether the write under way changes the item.
  bool IsWritten(const AudioTagX& tag) const { return tag.Writes(field) || (IsPair() && tag.Writes(countField)); }
};
extern const Item kItems[10];

// Freeform items (----) of iTunes' mean, named for the rating and the play
// count that the writer writes, as other players read them.
inline constexpr std::string_view kFreeformMean = "com.apple.iTunes";
inline constexpr std::string_view kRatingName = "FMPS_Rating";
inline constexpr std::string_view kPlayCountName = "FMPS_Playcount";
// The item of that type (letter case aside), or nullptr.
const Item* FindItem(std::string_view type);

constexpr int64_t kAtomHeaderSize = 8;
// size, type, class and locale
constexpr int64_t kDataHeaderSize = 16;

inline void Skip(BinaryStream& stream, int64_t count) { stream.SetPosition(int64_t{stream.Position()} + count); }

// An atom of the tree, with 64-bit sizes, and at the top level the size 0 of
// a last atom that runs to the end of the file.
struct Box {
  int64_t start = 0;
  int64_t headerSize = 8;
  int64_t size = 0;
  std::string type;
  int64_t Body() const { return start + headerSize; }
  int64_t End() const { return start + size; }
};

// The atom at position inside a parent that ends at end; nothing when its
// header or its size does not fit there.
inline std::optional<Box> ReadBox(BinaryStream& stream, int64_t position, int64_t end, bool topLevel = false) {
  if (position + 8 > end) return std::nullopt;
  stream.SetPosition(position);
  Box box;
  box.start = position;
  uint64_t size = stream.ReadUInt32();
  box.type = stream.Read(4);
  if (size == 1) {
    if (position + 16 > end) return std::nullopt;
    uint64_t high = stream.ReadUInt32();
    size = high << 32 | stream.ReadUInt32();
    box.headerSize = 16;
  } else if (size == 0 && topLevel) {
    size = static_cast<uint64_t>(end - position);
  }
  if (size < static_cast<uint64_t>(box.headerSize) || size > static_cast<uint64_t>(end - position)) return std::nullopt;
  box.size = static_cast<int64_t>(size);
  return box;
}

// The first child of the given type between from and end.
inline std::optional<Box> FindChild(BinaryStream& stream, int64_t from, int64_t end, std::string_view type) {
  for (int64_t at = from; at < end;) {
    std::optional<Box> box = ReadBox(stream, at, end);
    if (!box) return std::nullopt;
    if (text::EqualsIgnoringCase(box->type, type)) return box;
    at = box->End();
  }
  return std::nullopt;
}

// A child found by a path of types, one level for each.
inline std::optional<Box> FindPath(BinaryStream& stream, const Box& parent,
                                   std::initializer_list<std::string_view> path) {
  std::optional<Box> box = parent;
  for (std::string_view type : path) {
    box = FindChild(stream, box->Body(), box->End(), type);
    if (!box) return std::nullopt;
  }
  return box;
}

// meta is a full atom (version and flags before its children) in the MP4
// standard, and a plain one in QuickTime files and from some taggers: its
// children begin where the header of one (hdlr, ilst, ...) is found.
inline int64_t MetaChildren(BinaryStream& stream, const Box& meta) {
  stream.SetPosition(meta.Body() + 4);
  const std::string type = stream.Read(4);
  for (const char* child : {"hdlr", "ilst", "keys", "free", "mhdr"})
    if (text::EqualsIgnoringCase(type, child)) return meta.Body();
  return meta.Body() + 4;
}

}  // namespace mp4
