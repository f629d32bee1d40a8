// EXIF orientation: how a photo's stored pixels are turned to be shown.
#pragma once
#include <wincodec.h>

#include <cstddef>
#include <cstdint>

// The orientation of a JPEG frame through the codecs' metadata, 1 to 8;
// 0 when they do not tell (some systems' codecs read no JPEG metadata).
int ReadOrientation(IWICBitmapFrameDecode* frame);

// The orientation from the Exif block of a JPEG stream read from its start,
// 1 to 8; 0 when there is none. The stream's position is left anywhere.
int ReadExifOrientation(IStream* stream);

// Orientations 5 to 8 turn the picture a quarter: width and height change places.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Fills `shown` (rows top-down, `shownStride` apart) from `stored` (rows
// top-down, `storedStride` apart) of whole pixels of `pixelBytes` bytes.
void Reorient(int orientation, const std::uint8_t* stored, std::uint32_t storedWidth,
              std::uint32_t storedHeight, std::size_t storedStride, int pixelBytes,
              std::uint8_t* shown, std::ptrdiff_t shownStride);
