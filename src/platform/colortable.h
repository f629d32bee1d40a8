// Colour tables in the logical-palette layout: version, count, then
// red, green, blue, flags per entry. Owned through ColorTablePtr.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

struct ColorEntry {
  std::uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
};

struct ColorTable {
  std::uint16_t Version = 0x300;
  std::vector<ColorEntry> Entries;  // the entry count is Entries.size(), at most 65535
  std::size_t Count() const { return Entries.size(); }
};

using ColorTablePtr = std::unique_ptr<ColorTable>;

// From a bitmap info header (40 bytes and longer: 52, 56, 64, 108, 124) or a
// core header (12) followed by its colour entries. `size` is the number of
// bytes readable from `header`: a table that would run past it, or more
// than 256 entries, gives none, as do depths above 8 and other headers.
ColorTablePtr CreateColorTable(const void* header, std::size_t size);

// Whether every pixel of the bitmap has its colour among the table's entries.
bool HoldsEveryColor(const ColorTable& table, const TBitmap& bitmap);
