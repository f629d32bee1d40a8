// The layout of a bitmap's pixels as its header tells it, parsed once for
// everything that needs it: the decoder, the colour table, the depth a
// picture reports, and the depths pictures are written at.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bmplayout.h"
#include "platform/failure.h"

// Bytes from the start of a file that hold the largest headers with 256
// colour entries.
constexpr std::size_t kBitmapHeadSize = kFileHeaderSize + 124 + 16 + 4 * 256;

enum : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
  kBiRle24 = 4,  // under an OS/2 header; BI_JPEG under a Windows one
  kBiAlphaBitFields = 6
};

struct BitmapFormat {
  std::uint32_t HeaderSize = 0;  // 12 (core), 16 to 64 (OS/2 2.x), 40, 52, 56, 108, 124
  std::int32_t Width = 0;        // above 0
  std::int32_t Height = 0;       // above 0; see TopDown
  bool TopDown = false;
  int BitCount = 0;  // bits per stored pixel: 1, 2, 4, 8, 16, 24 or 32
  std::uint32_t Compression = kBiRgb;
  std::uint32_t ImageSize = 0;   // as the header says; 0 when it leaves it unsaid
  std::uint32_t UsedColors = 0;  // as the header says
  std::uint32_t Masks[3] = {};   // red, green, blue of 16- and 32-bit pixels
  // Colour entries, from the start of the info header.
  std::size_t PaletteOffset = 0;
  std::size_t PaletteEntrySize = 4;
  std::uint64_t ColorEntries = 0;  // the entries the header counts, all before the pixels
  std::size_t PaletteCount = 0;    // those read: no more than the depth can index
  // Pixel data, from the start of the file (ParseBitmapFile only).
  std::uint64_t DataOffset = 0;
  std::uint64_t DataSize =
      0;  // what decoding reads: the rows, or the rest of the file when compressed

  // Bytes from the start of a packed DIB's header to its pixels.
  std::uint64_t PackedPixelOffset() const {
    return PaletteOffset + PaletteEntrySize * ColorEntries;
  }
  bool RunLength() const {
    return Compression == kBiRle8 || Compression == kBiRle4 || Compression == kBiRle24;
  }
  // Bytes from one stored row to the next.
  std::uint64_t Stride() const;
  // Bytes of the pixels: the header's own count, else all the rows; 0 for
  // compressed pixels left unsaid, which have no size but their own.
  std::uint64_t PixelSize() const;
};

// The sizes of Windows info headers; other sizes from 16 to 64 are OS/2's.
bool IsWindowsInfoHeader(std::uint32_t size);

// Each of these names what is wrong in the failure it answers; Ok when the
// header is sound.

// An info or core header followed by its colour entries, `size` bytes in
// all (a DIB as plug-ins and GV hand it over, or a file past its first 14
// bytes). A failure for anything the decoder could not read safely: unknown
// header sizes and compressions, depth 0, bad masks, colour entries beyond
// `size`, pictures larger than a bitmap may be. A header that counts more
// colours than its depth indexes is read with the first of them.
Failure ParseBitmapInfo(const std::uint8_t* info, std::size_t size, BitmapFormat& format);

// The fields of an info or core header and where its colour entries and
// pixels start, the values unchecked: enough to frame a DIB that may yet be
// refused. A failure only for an unknown header size or a header longer
// than `size`. Height is as stored, negative for rows top-down.
Failure ReadBitmapLayout(const std::uint8_t* info, std::size_t size, BitmapFormat& format);

// A bitmap file of `fileSize` bytes whose first `size` bytes are at `head`
// (kBitmapHeadSize are always enough for headers and colour entries).
// Adds the checks on where the pixels lie.
Failure ParseBitmapFile(const std::uint8_t* head, std::size_t size, std::uint64_t fileSize,
                        BitmapFormat& format);

// The colour entries as 0x00RRGGBB; the rest of the 256 black.
void ReadBitmapPalette(const BitmapFormat& format, const std::uint8_t* info,
                       std::uint32_t palette[256]);

// The red, green and blue fields of 16-bit pixels; 5-5-5 unless a source
// says otherwise.
struct SixteenBitMasks {
  std::uint32_t Red = 0x7C00, Green = 0x03E0, Blue = 0x001F;
  bool Plain() const { return Red == 0x7C00 && Green == 0x03E0 && Blue == 0x001F; }
};

// A 16-bit file's own masks, so that its cut-out keeps every level.
SixteenBitMasks SixteenBitMasksOf(const BitmapFormat& format);

// The depths, in one place. A picture read from a bitmap reports the
// file's own bit count. It is written at that depth, except 2 bits (no
// writer packing: written at 4, every pixel kept) and 0, no depth known
// (written at 32).
int WrittenDepth(int bitCount);
bool IsWritableDepth(int depth);  // 1, 4, 8, 16, 24 and 32

// The lowest bit set of a colour field's mask; the mask is not 0.
inline int LowestSetBit(std::uint32_t mask) {
  int low = 0;
  while (!((mask >> low) & 1)) ++low;
  return low;
}

// Bytes of one stored row: the packed pixels rounded up to whole 32-bit words.
std::uint64_t RowBytes(int depth, std::int64_t width);
