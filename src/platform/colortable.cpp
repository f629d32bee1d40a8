#include "colortable.h"

#include <algorithm>

#include "bitmap.h"

ColorTablePtr CreateColorTable(const BitmapFormat& format, const std::uint8_t* info) {
  // Depths above 8 index nothing; their entries, if any, are only hints.
  if (format.BitCount > 8) return nullptr;
  auto table = std::make_unique<ColorTable>();
  table->Entries.resize(format.PaletteCount);
  const std::uint8_t* e = info + format.PaletteOffset;
  for (ColorEntry& entry : table->Entries) {
    entry.Blue = e[0];
    entry.Green = e[1];
    entry.Red = e[2];
    e += format.PaletteEntrySize;
  }
  return table;
}

ColorTablePtr CreateColorTable(const void* header, std::size_t size) {
  const auto* info = static_cast<const std::uint8_t*>(header);
  BitmapFormat format;
  return ParseBitmapInfo(info, size, format) ? CreateColorTable(format, info) : nullptr;
}

// The table's colours in a set of twice as many slots as the largest table
// has entries: it stays in the first-level cache, and a probe always ends
// at the colour or at a free slot. Runs of one colour are looked up once.
bool HoldsEveryColor(const ColorTable& table, const PixelRows& pixels) {
  constexpr int kBits = 9;
  constexpr std::uint32_t kSlots = 1u << kBits, kFree = 0xFFFFFFFF;
  std::uint32_t slots[kSlots];
  std::fill(slots, slots + kSlots, kFree);
  auto slot = [](std::uint32_t color) { return (color * 0x9E3779B1u) >> (32 - kBits); };
  for (std::size_t i = 0; i < table.Count() && i < 256; ++i) {
    const ColorEntry& e = table.Entries[i];
    const std::uint32_t color = (std::uint32_t(e.Red) << 16) | (std::uint32_t(e.Green) << 8) | e.Blue;
    std::uint32_t at = slot(color);
    while (slots[at] != kFree && slots[at] != color) at = (at + 1) & (kSlots - 1);
    slots[at] = color;
  }
  std::uint32_t previous = kFree;
  for (int y = 0; y < pixels.Height; ++y) {
    const std::uint32_t* row = pixels.Row(y);
    for (int x = 0; x < pixels.Width; ++x) {
      const std::uint32_t color = row[x] & 0xFFFFFF;
      if (color == previous) continue;
      std::uint32_t at = slot(color);
      while (slots[at] != color) {
        if (slots[at] == kFree) return false;
        at = (at + 1) & (kSlots - 1);
      }
      previous = color;
    }
  }
  return true;
}

bool HasMoreColorsThan(const PixelRows& pixels, std::size_t limit) {
  constexpr int kBits = 9;
  constexpr std::uint32_t kSlots = 1u << kBits, kFree = 0xFFFFFFFF;
  std::uint32_t slots[kSlots];
  std::fill(slots, slots + kSlots, kFree);
  std::size_t seen = 0;
  std::uint32_t previous = kFree;
  for (int y = 0; y < pixels.Height; ++y) {
    const std::uint32_t* row = pixels.Row(y);
    for (int x = 0; x < pixels.Width; ++x) {
      const std::uint32_t color = row[x] & 0xFFFFFF;
      if (color == previous) continue;
      previous = color;
      std::uint32_t at = (color * 0x9E3779B1u) >> (32 - kBits);
      while (slots[at] != kFree && slots[at] != color) at = (at + 1) & (kSlots - 1);
      if (slots[at] == color) continue;
      if (++seen > limit) return true;
      slots[at] = color;
    }
  }
  return false;
}
