/*
 * Copies areas of a small numbered bitmap through CopyRect in two modes and compares the results
 * pixel by pixel. The areas and destinations reach past the edges of both bitmaps, so clipping is
 * tested along with plain copying.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/bitmap.h"

namespace {

// Each pixel encodes its position: x = 3, y = 2 gives 0xAB002037. The closing 7 keeps the value
// apart from black even at 0,0, so a shifted or missing pixel shows.
void FillNumbered(TBitmap& bmp, int w, int h) {
  bmp.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bmp.ScanLine(y)[x] = 0xAB000000u | std::uint32_t(y << 12 | x << 4 | 7);
}

}  // namespace

// A same-size source copy goes its own quick way; OR onto black takes the
// general one. Both must leave the same pixels, wherever the areas lie.
TEST(CanvasCopyRect, SameSizeSourceCopyMatchesTheGeneralCopy) {
  TBitmap src;
  FillNumbered(src, 7, 5);
  const TRect areas[] = {
      {0, 0, 7, 5},    {2, 1, 5, 4},  {-3, -2, 4, 3}, {4, 3, 12, 9},
      {-4, -4, 11, 9}, {7, 0, 10, 5}, {0, -6, 7, -1}, {-50, 2, -45, 4},
  };
  const TRect dests[] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {-2, -1, 0, 0}, {6, 4, 0, 0}};
  for (const TRect& a : areas) {
    for (const TRect& at : dests) {
      const int w = a.Right - a.Left, h = a.Bottom - a.Top;
      const TRect dest(at.Left, at.Top, at.Left + w, at.Top + h);
      TBitmap quick, general;
      quick.SetSize(9, 8);
      // Left as SetSize makes it: OR yields the source's own value only over zero bits.
      general.SetSize(9, 8);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
          quick.ScanLine(y)[x] = 0x00FFFFFF;  // every covered pixel is written
      quick.Canvas().CopyMode = TCopyMode::cmSrcCopy;
      quick.Canvas().CopyRect(dest, src.Canvas(), a);
      general.Canvas().CopyMode = TCopyMode::cmSrcPaint;
      general.Canvas().CopyRect(dest, src.Canvas(), a);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
          // Right and Bottom are exclusive. Covered pixels must match the general copy, even where
          // the area lies outside the source; the rest must keep their white.
          const bool covered = x >= dest.Left && x < dest.Right && y >= dest.Top && y < dest.Bottom;
          const std::uint32_t expected = covered ? general.ScanLine(y)[x] : 0x00FFFFFF;
          ASSERT_EQ(quick.ScanLine(y)[x], expected)
              << "area " << a.Left << "," << a.Top << " to " << dest.Left << "," << dest.Top
              << " at " << x << "," << y;
        }
      }
    }
  }
}
