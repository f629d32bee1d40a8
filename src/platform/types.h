// Basic value types shared by the whole program.
#pragma once
#include <cstdint>

// A colour as the form library keeps it: red in the low byte, then green, blue.
using TColor = std::uint32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// Bitmap memory holds each pixel as 0x00RRGGBB (bytes blue, green, red, 0).
constexpr std::uint32_t ColorToPixel(TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Left, Top, Right, Bottom; Right and Bottom exclusive.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : Left(l), Top(t), Right(r), Bottom(b) {}
};

// Raster operations, with the values GDI gives them (SRCCOPY, SRCPAINT,
// SRCAND, DSna) under names of our own, so that <windows.h>'s macros never
// meet them. Any other ternary operation is its value cast to this type.
enum class TCopyMode : std::uint32_t {
  cmSrcCopy = 0x00CC0020,
  cmSrcPaint = 0x00EE0086,
  cmSrcAnd = 0x008800C6,
  cmDstAndNotSrc = 0x00220326,
};
