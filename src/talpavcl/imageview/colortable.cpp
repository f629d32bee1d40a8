/*
 * Reads the colour entries that follow a bitmap header in memory into a ColorTable, and gives null
 * for a header it cannot use or a depth above 8 bits.
 */
#include "colortable.h"

#include "platform/bmplayout.h"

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
  // A count of 0 stands for the full table: 4 bits give 1 << 4 = 16 entries.
  if (count == 0) count = 1u << bitCount;
  // The product is taken in 64 bits, and headerSize is known not to exceed size, so neither side
  // can wrap.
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
