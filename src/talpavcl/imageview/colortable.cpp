#include "colortable.h"

namespace {
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
bool IsInfoHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}
}  // namespace

ColorTablePtr CreateColorTable(const void* header, std::size_t size) {
  const auto* h = static_cast<const std::uint8_t*>(header);
  if (!h || size < 4) return nullptr;
  const std::uint32_t headerSize = U32(h);
  if (headerSize > size) return nullptr;
  std::uint32_t bitCount = 0, count = 0;
  std::size_t entrySize = 0;
  if (headerSize == 12) {
    bitCount = U16(h + 10);
    entrySize = 3;
  } else if (IsInfoHeaderSize(headerSize)) {
    bitCount = U16(h + 14);
    count = U32(h + 32);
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
