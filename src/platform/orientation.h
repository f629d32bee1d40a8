// Exif orientation: how a photo's stored pixels are turned to be shown.
#pragma once
#include <cstddef>
#include <cstdint>

// The orientation in an Exif block, 1 to 8; 0 when it holds none. The
// block is a TIFF header and its directory, as PNG's eXIf and WebP's EXIF
// chunks hold it, or the same after "Exif\0\0", as a JPEG's APP1 segment
// (and some writers' chunks) hold it.
int ExifOrientation(const std::uint8_t* exif, std::size_t size);

// Orientations 5 to 8 turn the picture a quarter: width and height change places.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

struct StoredPoint {
  std::int64_t X, Y;
};

// Where pixel (x, y) of the picture as shown lies in the stored one of
// `storedWidth` by `storedHeight`.
StoredPoint StoredPosition(int orientation, std::int64_t storedWidth, std::int64_t storedHeight,
                           std::int64_t x, std::int64_t y);

// Fills `shown` (rows top-down, `shownStride` apart) from `stored` (rows
// top-down, `storedStride` apart) of pixels of `pixelBits` bits: 1 and 4
// packed from the high bits down, as a bitmap holds them, or 8, 24 and 32.
// Packed rows are written in whole bytes, the bits after the last pixel 0.
void Reorient(int orientation, const std::uint8_t* stored, std::uint32_t storedWidth,
              std::uint32_t storedHeight, std::size_t storedStride, int pixelBits,
              std::uint8_t* shown, std::ptrdiff_t shownStride);
