#include "colortable.h"

#include "bitmap.h"
#include "bmplayout.h"

ColorTablePtr CreateColorTable(const void* header, std::size_t size) {
  const auto* h = static_cast<const std::uint8_t*>(header);
  if (!h || size < 4) return nullptr;
  const std::uint32_t headerSize = LoadLE32(h);
  if (headerSize > size) return nullptr;
  std::uint32_t bitCount = 0, count = 0;
  std::size_t entrySize = 0;
  if (headerSize == 12) {
    bitCount = LoadLE16(h + 10);
    entrySize = 3;
  } else if (IsInfoHeaderSize(headerSize)) {
    bitCount = LoadLE16(h + 14);
    count = LoadLE32(h + 32);
    entrySize = 4;
  } else {
    return nullptr;
  }
  // Depth 0 records no depth, so there is nothing to index either.
  if (bitCount == 0 || bitCount > 8) return nullptr;
  if (count == 0) count = 1u << bitCount;
  if (count > 256 || std::uint64_t(count) * entrySize > size - headerSize) return nullptr;

  auto table = std::make_unique<ColorTable>();
  table->Entries.resize(count);
  const std::uint8_t* e = h + headerSize;
  for (ColorEntry& entry : table->Entries) {
    entry.Blue = e[0];
    entry.Green = e[1];
    entry.Red = e[2];
    e += entrySize;
  }
  return table;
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
