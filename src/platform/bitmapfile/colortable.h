// Colour tables in the logical-palette layout: version, count, then
// red, green, blue, flags per entry. Owned through ColorTablePtr.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bmpformat.h"

struct PixelRows;

struct ColorEntry {
  std::uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
};

struct ColorTable {
  std::uint16_t Version = 0x300;
  std::vector<ColorEntry> Entries;  // the entry count is Entries.size(), at most 65535
  std::size_t Count() const { return Entries.size(); }
};

using ColorTablePtr = std::unique_ptr<ColorTable>;

// The colour entries of a parsed header (`info` is where the header starts);
// none above 8 bits.
ColorTablePtr CreateColorTable(const BitmapFormat& format, const std::uint8_t* info);

// The same from an info or core header followed by its colour entries,
// `size` bytes readable: none for a header the bitmap reader refuses.
ColorTablePtr CreateColorTable(const void* header, std::size_t size);

// Whether every pixel of the bitmap has its colour among the table's entries.
bool HoldsEveryColor(const ColorTable& table, const PixelRows& pixels);

// Whether the pixels show more than `limit` distinct colours (at most 256).
bool HasMoreColorsThan(const PixelRows& pixels, std::size_t limit);
