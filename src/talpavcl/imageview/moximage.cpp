/*
 * Shows a picture in a control and loads it through a PictureReader. Loaded takes over the depth,
 * masks and colour table of a successful load and asks for a repaint; Paint then works out the
 * zoom and DrawPicture places the result. The setters only store a value and invalidate, so their
 * effect appears at the next paint.
 */
#include "moximage.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "moxwaitcursor.h"

namespace {

// A drawn size, truncated toward zero; absurd zooms are held where the
// placement arithmetic cannot overflow.
int DrawnSize(double pixels, double zoom) {
  constexpr double kLimit = 1 << 30;
  const double v = pixels * zoom;
  // The negated test also catches NaN, which would be undefined to convert to int; it becomes 0.
  if (!(v > -kLimit)) return v != v ? 0 : -int(kLimit);
  if (v > kLimit) return int(kLimit);
  return int(v);
}
}  // namespace

moxImage::moxImage(TComponent* owner)
    : moxImage(owner, std::make_unique<PictureReader>(PictureReader::BitmapOnly)) {}

moxImage::moxImage(TComponent* owner, std::unique_ptr<PictureReader> reader)
    : TImage(owner), FReader(std::move(reader)) {}

moxImage::~moxImage() = default;

void moxImage::Paint() {
  double w = Picture().Width(), h = Picture().Height();
  if (Stretch()) {
    w = Width();
    h = Height();
  }
  if (FAutoZoom != azNone) {
    const double zx = w != 0 ? Width() / w : 0;
    const double zy = h != 0 ? Height() / h : 0;
    // The smaller ratio fits the whole picture: 200 by 100 in a 100 by 100 control gives 0.5 and
    // 1, so 0.5 is used and 100 by 50 is drawn. An empty picture gives 0 and nothing is drawn.
    double z = zx >= zy ? zy : zx;
    if (z != 0) {
      // azLarge never enlarges and azSmall never shrinks; any other mode keeps the fitted zoom.
      if (z > 1 && FAutoZoom == azLarge)
        z = 1;
      else if (z < 1 && FAutoZoom == azSmall)
        z = 1;
    }
    FZoom = z;
  }
  DrawPicture(DrawnSize(w, FZoom), DrawnSize(h, FZoom));
  if (OnPaint) OnPaint(this, Canvas());
}

void moxImage::DrawPicture(int w, int h) {
  if (FColor != clNone) {
    Canvas().Brush.Color = FColor;
    Canvas().Brush.Style = TBrushStyle::bsSolid;
    Canvas().FillRect(TRect(0, 0, Width(), Height()));
  }
  if (FAutoAlign == aaTile) {
    FDrawRect = TRect(0, 0, w, h);
    DrawTiled(w, h);
    return;
  }
  int x = 0, y = 0;
  // The low two bits choose the horizontal place and the next two the vertical: 2 and 8 are right
  // and bottom, 3 and 12 the middle, anything else left or top.
  switch (FAutoAlign & 3) {
    case 2: x = Width() - w; break;
    case 3: x = (Width() - w) / 2; break;
    default: break;
  }
  switch (FAutoAlign & 12) {
    case 8: y = Height() - h; break;
    case 12: y = (Height() - h) / 2; break;
    default: break;
  }
  if (Center()) {
    x = (Width() - w) / 2;
    y = (Height() - h) / 2;
  }
  FDrawRect = TRect(x, y, x + w, y + h);
  if (w != 0 && h != 0) Canvas().StretchDraw(FDrawRect, Picture());
}

void moxImage::DrawTiled(int w, int h) {
  if (w <= 0 || h <= 0) return;
  // The 64-bit counters cannot wrap when a huge tile size is added to them.
  for (long long y = 0; y < Height(); y += h)
    for (long long x = 0; x < Width(); x += w)
      Canvas().StretchDraw(TRect(int(x), int(y), int(x + w), int(y + h)), Picture());
}

void moxImage::SetAutoAlign(moxAutoAlign value) {
  if (value == FAutoAlign) return;
  FAutoAlign = value;
  Invalidate();
}

void moxImage::SetAutoZoom(moxAutoZoom value) {
  if (value == FAutoZoom) return;
  FAutoZoom = value;
  if (value == azNone) {
    FZoom = 1.0;
    SetStretch(false);
  }
  Invalidate();
}

void moxImage::SetZoom(double value) {
  if (value == FZoom) return;
  FZoom = value;
  Invalidate();
}

void moxImage::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Invalidate();
}

std::string moxImage::GetFilter() {
  return std::string("すべてのﾌｧｲﾙ(*.*)|*.*") + "|ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.RGB;*.DIB";
}

bool moxImage::LoadFile(const std::string& fileName, const TRect* needed,
                        const ReadContext& context) {
  std::optional<moxWaitCursor> wait;
  if (WaitCursor) wait.emplace();
  const PictureLoad& load = FReader->Load(fileName, needed, context);
  Loaded(load);
  return load.End == moxLoadEnd::Loaded;
}

void moxImage::Loaded(const PictureLoad& load) {
  if (load.End == moxLoadEnd::Loaded) {
    BitCount = load.Picture.BitCount;
    Masks16 = load.Picture.Masks16;
    AssignColorTable(load.Picture.ColorTable.get());
  }
  // After a failure the bitmap may show part of a picture.
  if (load.End != moxLoadEnd::NotTaken) Invalidate();
}

void moxImage::InsertSource(std::size_t position, moxPictureSource* source) {
  FReader->InsertSource(position, source);
}

void moxImage::SetColorTable(ColorTablePtr table) { FColorTable = std::move(table); }

// Stores a copy, so the image's table does not depend on the lifetime of the one passed in; null
// clears it.
void moxImage::AssignColorTable(const ColorTable* table) {
  SetColorTable(table ? std::make_unique<ColorTable>(*table) : nullptr);
}
