#include <gtest/gtest.h>

#include <climits>

#include "platform/bitmap.h"

namespace {
void Fill(TBitmap& b, std::uint32_t pixel) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.ScanLine(y)[x] = pixel;
}
void UseDottedXorPen(TCanvas& c) {
  c.Pen.Color = clWhite;
  c.Pen.Mode = TPenMode::pmXor;
  c.Pen.Style = TPenStyle::psDot;
  c.Brush.Style = TBrushStyle::bsClear;
}
}  // namespace

// A frame reaching past the bitmap shows exactly the part a bigger bitmap
// would show there, dots in the same places.
TEST(CanvasFrame, ClippedFrameKeepsTheDotRhythm) {
  const TRect frames[] = {
      {-3, -2, 20, 30}, {2, -5, 6, 3}, {-4, 5, 3, 6}, {5, 1, 6, 40}, {-9, -9, 9, 9}};
  for (const TRect& f : frames) {
    TBitmap small, big;
    small.SetSize(8, 8);
    big.SetSize(60, 60);
    Fill(small, 0x102030);
    Fill(big, 0x102030);
    UseDottedXorPen(small.Canvas());
    UseDottedXorPen(big.Canvas());
    small.Canvas().Rectangle(f);
    big.Canvas().Rectangle(TRect(f.Left + 20, f.Top + 20, f.Right + 20, f.Bottom + 20));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(small.ScanLine(y)[x], big.ScanLine(y + 20)[x + 20])
            << "frame " << f.Left << ',' << f.Top << ',' << f.Right << ',' << f.Bottom << " at "
            << x << ',' << y;
      }
    }
  }
}

TEST(CanvasFrame, HugeFrameDrawsOnlyItsVisiblePart) {
  TBitmap b;
  b.SetSize(4, 4);
  Fill(b, 0);
  UseDottedXorPen(b.Canvas());
  // The top side starts 1000000001 pixels left of the bitmap: column 0 is
  // an odd step (a gap), column 1 a dot. The other sides lie far outside.
  b.Canvas().Rectangle(TRect(-1000000001, 1, INT_MAX, INT_MAX));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool dot = y == 1 && x % 2 == 1;
      EXPECT_EQ(b.ScanLine(y)[x], dot ? 0xFFFFFFu : 0u) << x << ',' << y;
    }
  }
}
