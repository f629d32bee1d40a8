#include "colortable.h"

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

bool HoldsEveryColor(const ColorTable& table, const TBitmap& bitmap) {
  // One bit for each of the 2^24 colours.
  std::vector<std::uint64_t> inTable(std::size_t(1) << 18);
  for (const ColorEntry& e : table.Entries) {
    const std::uint32_t p = (std::uint32_t(e.Red) << 16) | (std::uint32_t(e.Green) << 8) | e.Blue;
    inTable[p >> 6] |= std::uint64_t(1) << (p & 63);
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t p = row[x] & 0xFFFFFF;
      if (!(inTable[p >> 6] >> (p & 63) & 1)) return false;
    }
  }
  return true;
}
