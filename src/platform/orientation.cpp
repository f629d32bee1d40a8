/*
 * Reads the orientation from an Exif block and copies a picture's pixels into the order in which
 * it is shown. The geometry is all in StoredPosition, which maps a shown pixel back to its stored
 * one. Reorient asks it for the start of each run and for the step between neighbours, then lets
 * CopyRun or CopyPackedRun walk the stored pixels by that step.
 */
#include "orientation.h"

#include <algorithm>
#include <cstring>

namespace {

// The step is signed: mirrored and turned pictures are read backwards or from row to row, while
// the output moves forward.
template <int N>
void CopyRun(const std::uint8_t* s, std::ptrdiff_t step, std::uint8_t* d, std::int64_t count) {
  for (; count > 0; --count, s += step, d += N)
    for (int i = 0; i < N; ++i) d[i] = s[i];
}

// Packed pixels from stored (x, y) on, moving by (dx, dy), gathered into
// whole bytes.
template <int Bits>
void CopyPackedRun(const std::uint8_t* stored, std::size_t stride, StoredPoint p, StoredPoint step,
                   std::uint8_t* d, std::int64_t count) {
  constexpr int kPerByte = 8 / Bits;
  constexpr unsigned kMask = (1u << Bits) - 1;
  unsigned gathered = 0;
  int filled = 0;
  for (; count > 0; --count, p.X += step.X, p.Y += step.Y) {
    const std::uint8_t byte = stored[std::size_t(p.Y) * stride + std::size_t(p.X * Bits / 8)];
    // The leftmost pixel sits in the high bits. At 4 bits, x = 3 is in byte 1 with shift 8 - 4 - 4
    // = 0, the low half.
    gathered = gathered << Bits | (byte >> (8 - Bits - p.X * Bits % 8) & kMask);
    if (++filled == kPerByte) {
      *d++ = std::uint8_t(gathered);
      gathered = 0;
      filled = 0;
    }
  }
  // Moves a partly filled last byte up to the high bits: 3 pixels of 1 bit shift by 5.
  if (filled) *d = std::uint8_t(gathered << Bits * (kPerByte - filled));
}

}  // namespace

int ExifOrientation(const std::uint8_t* exif, std::size_t size) {
  const std::uint8_t* tiff = exif;
  if (size >= 6 && std::memcmp(exif, "Exif\0\0", 6) == 0) {
    tiff += 6;
    size -= 6;
  }
  if (size < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  auto u16 = [&](std::size_t at) {
    return little ? unsigned(tiff[at] | tiff[at + 1] << 8) : unsigned(tiff[at] << 8 | tiff[at + 1]);
  };
  auto u32 = [&](std::size_t at) {
    return little ? std::uint32_t(u16(at) | u16(at + 2) << 16)
                  : std::uint32_t(u16(at) << 16 | u16(at + 2));
  };
  const std::uint32_t ifd = u32(4);
  // The entry count takes two bytes at ifd; size is at least 8 here, so the subtraction cannot
  // wrap.
  if (ifd > size - 2) return 0;
  const unsigned entries = u16(ifd);
  // The count comes from the data, so each 12-byte entry must also end within the block before it
  // is read.
  for (unsigned i = 0; i < entries && ifd + 2 + 12 * (std::size_t(i) + 1) <= size; ++i) {
    const std::size_t at = ifd + 2 + 12 * std::size_t(i);
    if (u16(at) != 274) continue;
    // A 16-bit value (type 3) fills the first two of the four value bytes in either byte order.
    const unsigned value = u16(at + 8);
    return u16(at + 2) == 3 && value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

// For orientation 6 and a stored picture of 4 by 3, shown (0, 0) comes from stored (0, 2) and
// shown (2, 0) from (0, 0): the left column read upwards. Values outside 2 to 8 leave the position
// as it is.
StoredPoint StoredPosition(int orientation, std::int64_t w, std::int64_t h, std::int64_t x,
                           std::int64_t y) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
  }
}

void Reorient(int orientation, const std::uint8_t* stored, std::uint32_t storedWidth,
              std::uint32_t storedHeight, std::size_t storedStride, int pixelBits,
              std::uint8_t* shown, std::ptrdiff_t shownStride) {
  const std::int64_t w = storedWidth, h = storedHeight;
  const std::int64_t shownWidth = SwapsSides(orientation) ? h : w;
  const std::int64_t shownHeight = SwapsSides(orientation) ? w : h;
  const StoredPoint origin = StoredPosition(orientation, w, h, 0, 0);
  // In a picture one pixel wide this lies outside it, which does no harm: only the difference is
  // used.
  const StoredPoint next = StoredPosition(orientation, w, h, 1, 0);
  // Along a shown row the stored position moves by one fixed step.
  const StoredPoint step = {next.X - origin.X, next.Y - origin.Y};
  // This is 0 for packed depths, so those cases below work from the pixel position p instead of s
  // and byteStep.
  const int pixelBytes = pixelBits / 8;
  const std::ptrdiff_t byteStep =
      std::ptrdiff_t(step.Y * std::int64_t(storedStride) + step.X * pixelBytes);
  // Square tiles, so that a quarter turn reads its columns from the cache;
  // a whole number of bytes wide at every depth.
  constexpr std::int64_t kTile = 64;
  for (std::int64_t ty = 0; ty < shownHeight; ty += kTile)
    for (std::int64_t tx = 0; tx < shownWidth; tx += kTile) {
      const std::int64_t count = std::min(kTile, shownWidth - tx);
      for (std::int64_t y = ty; y < std::min(ty + kTile, shownHeight); ++y) {
        const StoredPoint p = StoredPosition(orientation, w, h, tx, y);
        const std::uint8_t* s = stored + p.Y * std::int64_t(storedStride) + p.X * pixelBytes;
        // tx is a multiple of 64, so the division is exact even at 1 bit, where a tile is 8 bytes
        // wide. Only a row's last tile can end within a byte, so no tile overwrites its neighbour.
        std::uint8_t* d = shown + y * shownStride + tx * pixelBits / 8;
        switch (pixelBits) {
          case 1: CopyPackedRun<1>(stored, storedStride, p, step, d, count); break;
          case 4: CopyPackedRun<4>(stored, storedStride, p, step, d, count); break;
          case 8: CopyRun<1>(s, byteStep, d, count); break;
          case 24: CopyRun<3>(s, byteStep, d, count); break;
          case 32: CopyRun<4>(s, byteStep, d, count); break;
        }
      }
    }
}
