// Reading helpers shared by the block reader and the image-data decoder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "giffault.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/streams.h"

// The LZW code table, laid out so that a string reaches the row eight
// pixels at a time: an entry keeps the last one to eight pixels of its
// string, and its chunk prefix is the entry whose string is all the pixels
// before those (a multiple of eight). 48 KB, so that it stays in the
// first-level cache; made once per stream.
struct GIFCodeTable {
  static constexpr int kSize = 4096;
  std::uint64_t Suffix[kSize];  // those pixels, the first lowest; zero above them
  std::uint32_t Meta[kSize];    // chunk prefix, length - 1 (12 bits each), first pixel
};

// Image data gathered from its sub-blocks: room for sixteen of them.
constexpr std::size_t kGIFDataBufferSize = 16 * 256;

// A file that ends inside a block is not a GIF we can show.
inline void ReadGIFBytes(TStream& stream, void* buffer, std::size_t count,
                         GIFFault fault = GIFFault::EndsInBlock) {
  if (stream.Read(buffer, count) != count) ThrowInvalidGIF(fault);
}

inline std::uint16_t GIFWord(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// count entries of red, green, blue from a Global or Local Color Table.
inline ColorTablePtr MakeGIFColorTable(const std::uint8_t* rgb, int count) {
  auto table = std::make_unique<ColorTable>();
  table->Entries.resize(std::size_t(count));
  for (ColorEntry& e : table->Entries) {
    e.Red = rgb[0];
    e.Green = rgb[1];
    e.Blue = rgb[2];
    rgb += 3;
  }
  return table;
}
