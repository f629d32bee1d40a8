#include "canvas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bitmap.h"

namespace {

// Intersection of r with the bitmap; false when empty.
bool ClipToBitmap(const TBitmap& bmp, TRect& r) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, bmp.Width());
  r.Bottom = std::min(r.Bottom, bmp.Height());
  return r.Left < r.Right && r.Top < r.Bottom;
}

inline std::uint32_t ApplyRop(TCopyMode rop, std::uint32_t src, std::uint32_t dst) {
  switch (rop) {
    case TCopyMode::cmSrcPaint: return (src | dst) & 0xFFFFFF;
    case TCopyMode::cmSrcAnd: return src & dst & 0xFFFFFF;
    case TCopyMode::cmDstAndNotSrc: return dst & ~src & 0xFFFFFF;
    default: return src & 0xFFFFFF;
  }
}

}  // namespace

// The batch clip's copy: whole spans instead of a test per pixel, with the
// results of the general loop (top byte cleared, black outside the source).
void TCanvas::CopySameSize(const TRect& r, const TBitmap& src, long long dx, long long dy) {
  const long long inLeft = std::clamp<long long>(-dx, r.Left, r.Right);
  const long long inRight = std::clamp<long long>(src.Width() - dx, inLeft, r.Right);
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::uint32_t* d = FBitmap.ScanLine(y);
    const long long sy = y + dy;
    if (sy < 0 || sy >= src.Height() || inLeft == inRight) {
      std::fill(d + r.Left, d + r.Right, 0u);
      continue;
    }
    const std::uint32_t* s = src.ScanLine(int(sy)) + (inLeft + dx);
    std::uint32_t* out = d + inLeft;
    const long long n = inRight - inLeft;
    std::fill(d + r.Left, out, 0u);
    for (long long i = 0; i < n; ++i) out[i] = s[i] & 0xFFFFFF;
    std::fill(out + n, d + r.Right, 0u);
  }
}

void TCanvas::FillRect(const TRect& rect) {
  TRect r = rect;
  if (!ClipToBitmap(FBitmap, r)) return;
  const std::uint32_t p = ColorToPixel(Brush.Color);
  for (int y = r.Top; y < r.Bottom; ++y)
    std::fill(FBitmap.ScanLine(y) + r.Left, FBitmap.ScanLine(y) + r.Right, p);
}

void TCanvas::Rectangle(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  if (Brush.Style == TBrushStyle::bsSolid)
    FillRect(TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
  const std::uint32_t pen = ColorToPixel(Pen.Color);
  const bool dotted = Pen.Style == TPenStyle::psDot;
  const bool xorMode = Pen.Mode == TPenMode::pmXor;
  const long long width = FBitmap.Width(), height = FBitmap.Height();
  // The outline is walked once, clockwise from the top-left corner, so a
  // dotted pen keeps its rhythm around the corners and no pixel is hit twice
  // (which would undo an XOR). Only the part of each side that lies on the
  // bitmap is visited; a frame far larger than the bitmap costs no more.
  auto side = [&](long long x, long long y, int dx, int dy, long long count, long long firstStep) {
    long long lo = 0, hi = count;  // steps along the side, half-open
    auto keepInside = [&](long long start, int d, long long size) {
      if (d == 0) {
        if (start < 0 || start >= size) hi = lo;
      } else if (d > 0) {
        lo = std::max(lo, -start);
        hi = std::min(hi, size - start);
      } else {
        lo = std::max(lo, start - size + 1);
        hi = std::min(hi, start + 1);
      }
    };
    keepInside(x, dx, width);
    keepInside(y, dy, height);
    for (long long i = lo; i < hi; ++i) {
      if (dotted && (firstStep + i) % 2 != 0) continue;
      std::uint32_t& d = FBitmap.ScanLine(int(y + i * dy))[x + i * dx];
      d = xorMode ? ((d ^ pen) & 0xFFFFFF) : pen;
    }
  };
  const long long x0 = r.Left, y0 = r.Top, x1 = r.Right - 1LL, y1 = r.Bottom - 1LL;
  const long long top = x1 - x0 + 1, right = y1 - y0;
  const long long bottom = y1 > y0 ? x1 - x0 : 0;
  const long long left = x1 > x0 ? std::max(0LL, y1 - y0 - 1) : 0;
  side(x0, y0, 1, 0, top, 0);
  side(x1, y0 + 1, 0, 1, right, top);
  side(x1 - 1, y1, -1, 0, bottom, top + right);
  side(x0, y1 - 1, 0, -1, left, top + right + bottom);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& src) {
  const long dw = long(dest.Right) - dest.Left, dh = long(dest.Bottom) - dest.Top;
  if (dw <= 0 || dh <= 0 || src.Empty()) return;
  TRect r = dest;
  if (!ClipToBitmap(FBitmap, r)) return;
  // Every row takes the same columns: each is worked out once.
  std::vector<int> columns(std::size_t(r.Right - r.Left));
  for (int x = r.Left; x < r.Right; ++x)
    columns[std::size_t(x - r.Left)] = int((long long)(x - dest.Left) * src.Width() / dw);
  for (int y = r.Top; y < r.Bottom; ++y) {
    const long sy = (long long)(y - dest.Top) * src.Height() / dh;
    const std::uint32_t* s = src.ScanLine(int(sy));
    std::uint32_t* d = FBitmap.ScanLine(y) + r.Left;
    for (std::size_t i = 0; i < columns.size(); ++i) d[i] = s[columns[i]];
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
  TCanvas& srcCanvas = const_cast<TBitmap&>(src).Canvas();
  CopyRect(TRect(x, y, x + src.Width(), y + src.Height()), srcCanvas,
           TRect(0, 0, src.Width(), src.Height()));
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& srcCanvas, const TRect& srcRect) {
  const TBitmap& src = srcCanvas.Bitmap();
  const long long dw = (long long)dest.Right - dest.Left, dh = (long long)dest.Bottom - dest.Top;
  const long long sw = (long long)srcRect.Right - srcRect.Left,
                  sh = (long long)srcRect.Bottom - srcRect.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  TRect r = dest;
  if (!ClipToBitmap(FBitmap, r)) return;
  const bool same = dw == sw && dh == sh;
  if (same && CopyMode == TCopyMode::cmSrcCopy && &src != &FBitmap) {
    CopySameSize(r, src, (long long)srcRect.Left - dest.Left, (long long)srcRect.Top - dest.Top);
    return;
  }
  for (int y = r.Top; y < r.Bottom; ++y) {
    const long long sy = srcRect.Top + (same ? y - dest.Top : (y - dest.Top) * sh / dh);
    const bool rowInside = sy >= 0 && sy < src.Height();
    std::uint32_t* d = FBitmap.ScanLine(y);
    for (int x = r.Left; x < r.Right; ++x) {
      const long long sx = srcRect.Left + (same ? x - dest.Left : (x - dest.Left) * sw / dw);
      const std::uint32_t s =
          rowInside && sx >= 0 && sx < src.Width() ? src.ScanLine(int(sy))[sx] : 0;
      d[x] = ApplyRop(CopyMode, s, d[x]);
    }
  }
}

#ifdef _WIN32
#include <windows.h>

#include "filename.h"

void TCanvas::TextAt(int x, int y, const std::string& text) {
  HDC dc = FBitmap.DC();
  if (!dc || text.empty()) return;
  // A face name has at most 31 characters.
  const std::wstring face = Utf8ToWide(Font.Name).substr(0, LF_FACESIZE - 1);
  HFONT font = CreateFontW(Font.Height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           NONANTIALIASED_QUALITY, 0, face.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, Font.Color);
  SetBkColor(dc, Brush.Color);
  SetBkMode(dc, Brush.Style == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
  const std::wstring wide = Utf8ToWide(text);
  TextOutW(dc, x, y, wide.data(), int(wide.size()));
  GdiFlush();
  SelectObject(dc, old);
  DeleteObject(font);
}
#else
// Without a font engine only the character boxes are drawn: each byte a box
// half as wide as the font is high, on the brush colour unless it is clear.
void TCanvas::TextAt(int x, int y, const std::string& text) {
  if (Brush.Style == TBrushStyle::bsClear) return;
  const int h = Font.Height < 0 ? -Font.Height : Font.Height;
  const int w = (h + 1) / 2;
  FillRect(TRect(x, y, x + w * int(text.size()), y + h));
}
#endif
