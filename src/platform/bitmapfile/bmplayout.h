// Pieces of the bitmap file layout that the reader, the colour tables and
// the writers share.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

inline std::uint16_t LoadLE16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

inline void StoreLE16(std::uint8_t* out, std::uint32_t value) {
  out[0] = std::uint8_t(value);
  out[1] = std::uint8_t(value >> 8);
}

inline void StoreLE32(std::uint8_t* out, std::uint32_t value) {
  out[0] = std::uint8_t(value);
  out[1] = std::uint8_t(value >> 8);
  out[2] = std::uint8_t(value >> 16);
  out[3] = std::uint8_t(value >> 24);
}

// The 14-byte file header: "BM", file size, two reserved words, pixel offset.
inline void StoreFileHeader(std::uint8_t* out, std::uint32_t fileSize, std::uint32_t pixelOffset) {
  out[0] = 'B';
  out[1] = 'M';
  StoreLE32(out + 2, fileSize);
  StoreLE32(out + 6, 0);
  StoreLE32(out + 10, pixelOffset);
}
