// The info header and colour entries of a bitmap file about to be written,
// and the searches the writer runs over them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/colortable.h"

struct PixelRows;

// The 40-byte info header, as host values.
struct BitmapInfoHeader {
  std::uint32_t Size = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t Planes = 0;
  std::uint16_t BitCount = 0;
  std::uint32_t Compression = 0;
  std::uint32_t SizeImage = 0;
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0;
  std::uint32_t ClrImportant = 0;
};

constexpr int kMaxColorEntries = 256;

// The header and room for 256 colour entries. An entry is kept as the
// 32-bit value blue + green * 256 + red * 65536: its bytes blue, green,
// red, 0 as they lie in the file, and a pixel's value in bitmap memory.
struct BitmapInfoBlock {
  BitmapInfoHeader Header;
  std::uint32_t Masks[3] = {};  // red, green, blue, after the header when it says bit fields
  std::uint32_t Colors[kMaxColorEntries];
};

// Fills `info` for `depth` and returns the number of colour entries placed
// (up to 2^depth, none above 8 bits): the table's, or without a table (or
// with an empty one) the picture's own colours in order of appearance from
// the bottom-left pixel on. 16-bit pixels have `masks`, given in the
// header unless they are 5-5-5. -1 for an empty bitmap or a depth that
// cannot be written.
int BuildBitmapInfo(BitmapInfoBlock& info, const PixelRows& bitmap, int depth,
                    const ColorTable* table, const SixteenBitMasks& masks = {});

// Bytes StoreBitmapInfo writes: the header, the masks if any, the entries.
std::size_t BitmapInfoBytes(const BitmapInfoBlock& info, int count);

// The header, its masks and the first `count` colour entries as they go
// into the file, little-endian.
void StoreBitmapInfo(const BitmapInfoBlock& info, int count, std::uint8_t* out);

// The first element equal to `value` among the first `count`, or nullptr.
const std::uint32_t* FindDWord(const std::uint32_t* array, std::uint32_t value, std::size_t count);
