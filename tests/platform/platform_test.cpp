/*
 * These tests check the platform layer's integer parsing, rectangles, cursor guard, bitmaps,
 * canvas drawing and component ownership through results read back directly. Drawing goes through
 * a bitmap's canvas and is judged by the pixels in its scan lines. Each test builds its own
 * objects, so their order doesn't matter. Only Screen is shared, and the cursor test sets it to
 * the default before it starts and expects the default again at its end.
 */
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/component.h"
#include "platform/exceptions.h"
#include "platform/sysutils.h"
#include "talpavcl/clipstep/moxrect.h"
#include "talpavcl/imageview/moxwaitcursor.h"

TEST(StrToInt, AcceptsTheLibrarySyntax) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"639", true, 639},
      {"-49", true, -49},
      {"+7", true, 7},
      {" $10", true, 16},
      {"0x1f", true, 31},
      {"X1F", true, 31},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      // As an input method gives it, and with blanks around it.
      {"12 ", true, 12},
      {"\t 12\t", true, 12},
      {"\xEF\xBC\x91\xEF\xBC\x92", true, 12},                          // １２
      {"\xE3\x80\x80\xEF\xBC\x8D\xEF\xBC\x97\xE3\x80\x80", true, -7},  // 　－７　
      {"\xEF\xBC\x84\xEF\xBD\x86", true, 15},                          // ＄ｆ
      {"1 2", false, 0},
      {"\xE3\x80\x80", false, 0},
      {"\xEF\xBC\x91\xEF\xBC", false, 0},  // cut in the middle of a character
      {"-$10", false, 0},
      {"$-10", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1.5", false, 0},
      {"0x", false, 0},
  };
  for (const Case& c : cases) {
    // v is compared only after a successful parse, so the table promises nothing about what a
    // refused text leaves in it.
    std::int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' は整数ではありません");
  }
}

TEST(MoxRect, WidthHeightAndArithmetic) {
  moxRect r(0, 0, 640, 480);
  EXPECT_EQ(r.Width(), 640);
  r.SetWidth(100);
  EXPECT_EQ(r.Right, 100);
  // Setting the width moves Right and leaves Left alone: 20 + 100 gives 120.
  r.Left = 20;
  r.SetWidth(100);
  EXPECT_EQ(r.Right, 120);
  EXPECT_NE(moxRect(1, 2, 3, 4), moxRect(1, 2, 3, 5));
  EXPECT_EQ(moxRect(1, 2, 3, 4) + moxRect(1, 1, 1, 1), moxRect(2, 3, 4, 5));
  EXPECT_EQ(moxRect(1, 2, 3, 4) - moxRect(1, 1, 1, 1), moxRect(0, 1, 2, 3));
}

TEST(WaitCursor, NestedGuardsRestoreInOrder) {
  Screen->SetCursor(crDefault);
  {
    moxWaitCursor outer;
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    {
      // The inner guard has to put back the hourglass it found, not the default cursor; otherwise
      // the outer wait would lose its cursor early.
      moxWaitCursor inner(7);
      EXPECT_EQ(Screen->Cursor(), 7);
    }
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  try {
    // The guard is destroyed while the exception unwinds the block, so the cursor is already
    // restored when the handler runs.
    moxWaitCursor guard;
    throw Exception("load failed");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(Bitmap, RefusesSizesItCannotHold) {
  TBitmap b;
  EXPECT_THROW(b.SetSize(100000, 100000), EOutOfResources);
  // A refused size must leave the bitmap empty yet usable, as the small size set next shows.
  EXPECT_TRUE(b.Empty());
  b.SetSize(3, 2);
  EXPECT_EQ(b.ScanLine(1)[2], 0u);
}

TEST(Canvas, DottedXorFrameInvertsAndUndoesItself) {
  TBitmap b;
  b.SetSize(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) b.ScanLine(y)[x] = 0x102030;
  TCanvas& c = b.Canvas();
  c.Pen.Color = clWhite;
  c.Pen.Mode = TPenMode::pmXor;
  c.Pen.Style = TPenStyle::psDot;
  c.Brush.Style = TBrushStyle::bsClear;
  c.Rectangle(TRect(1, 1, 5, 4));
  int inverted = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool onEdge =
          (x >= 1 && x <= 4 && y >= 1 && y <= 3) && (x == 1 || x == 4 || y == 1 || y == 3);
      const std::uint32_t p = b.ScanLine(y)[x];
      if (!onEdge)
        EXPECT_EQ(p, 0x102030u) << x << ',' << y;
      else if (p == (0x102030u ^ 0xFFFFFFu))
        ++inverted;
      else
        EXPECT_EQ(p, 0x102030u);
    }
  // Right and bottom are exclusive, so the frame covers columns 1 to 4 and rows 1 to 3: two rows
  // of 4 and two sides of 1 make 10.
  EXPECT_EQ(inverted, 5);  // every other pixel of the 10-pixel outline
  // The second xor restores the picture only if the dots fall on the same pixels again.
  c.Rectangle(TRect(1, 1, 5, 4));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.ScanLine(y)[x], 0x102030u);
}

TEST(Canvas, CopyRectReadsBlackOutsideTheSource) {
  TBitmap src, dst;
  src.SetSize(2, 2);
  src.ScanLine(0)[0] = 1;
  src.ScanLine(0)[1] = 2;
  src.ScanLine(1)[0] = 3;
  src.ScanLine(1)[1] = 4;
  dst.SetSize(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) dst.ScanLine(y)[x] = 0xABCDEF;
  // The source starts one column left of the bitmap and ends one row below it, so column 0 and row
  // 2 must turn black instead of keeping 0xABCDEF.
  dst.Canvas().CopyRect(TRect(0, 0, 3, 3), src.Canvas(), TRect(-1, 0, 2, 3));
  const std::uint32_t want[3][3] = {{0, 1, 2}, {0, 3, 4}, {0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.ScanLine(y)[x], want[y][x]) << x << ',' << y;
}

TEST(Component, OwnerDestroysWhatItOwns) {
  // Static, because a local class cannot use an automatic variable of the function around it.
  static int destroyed = 0;
  struct Probe : TComponent {
    using TComponent::TComponent;
    ~Probe() override { ++destroyed; }
  };
  auto* root = new TComponent(nullptr);
  new Probe(root);
  auto* mid = new Probe(root);
  new Probe(mid);
  // Root takes its two probes along, and mid takes the third.
  delete root;
  EXPECT_EQ(destroyed, 3);
}
