// Drawing on a TBitmap's memory, with the results GDI would give.
#pragma once
#include <cstdint>
#include <string>

#include "types.h"

class TBitmap;

enum class TPenStyle { psSolid, psDot };
enum class TPenMode { pmCopy, pmXor };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TFont {
  TColor Color = clBlack;
  int Height = -12;                      // negative: character height in pixels, as GDI takes it
  std::string Name = "ＭＳ Ｐゴシック";  // UTF-8
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& owner) : FBitmap(owner) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TCopyMode CopyMode = TCopyMode::cmSrcCopy;

  TBitmap& Bitmap() { return FBitmap; }

  // Fills with Brush.Color (solid), clipped to the bitmap.
  void FillRect(const TRect& r);
  // Outline with Pen, inside filled with Brush unless it is clear.
  void Rectangle(const TRect& r);
  // Draws src scaled into dest (nearest pixel), clipped.
  void StretchDraw(const TRect& dest, const TBitmap& src);
  // Copies src at 1:1 with its top-left at (x, y), using CopyMode.
  void Draw(int x, int y, const TBitmap& src);
  // Copies srcRect of src onto dest with CopyMode; the two may differ in
  // size (then scaled). Source pixels outside src read as black.
  void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect);
  // One line of text with Font, on an opaque box of Brush.Color unless the
  // brush is clear. Text is UTF-8.
  void TextAt(int x, int y, const std::string& text);

 private:
  void CopySameSize(const TRect& clippedDest, const TBitmap& src, long long dx, long long dy);

  TBitmap& FBitmap;
};
