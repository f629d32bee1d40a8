#include "moximage.h"

#include <exception>
#include <vector>

#include "bmpwriter.h"
#include "moxwaitcursor.h"
#include "platform/bmpdecode.h"
#include "platform/bmplayout.h"
#include "platform/streams.h"

namespace {



// A drawn size, truncated toward zero; absurd zooms are held where the
// placement arithmetic cannot overflow.
int DrawnSize(double pixels, double zoom) {
  constexpr double kLimit = 1 << 30;
  const double v = pixels * zoom;
  if (!(v > -kLimit)) return v != v ? 0 : -int(kLimit);
  if (v > kLimit) return int(kLimit);
  return int(v);
}
}  // namespace

moxImage::moxImage(TComponent* owner) : TImage(owner) {}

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
    double z = zx >= zy ? zy : zx;
    if (z != 0) {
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

bool moxImage::LoadFile(const std::string& fileName) {
  moxWaitCursor wait;
  if (fileName.empty()) return false;
  try {
    return LoadBitmapFile(fileName);
  } catch (const std::exception&) {
    return false;
  }
}

bool moxImage::SaveFile(const std::string& fileName) {
  return SaveBitmapFile(fileName, Picture(), BitCount, GetColorTable());
}

// The file is read once: its headers give the depth and colour table, and
// the same bytes are decoded. Nothing changes unless the whole load works.
bool moxImage::LoadBitmapFile(const std::string& fileName) {
  std::vector<std::uint8_t> data;
  if (!ReadWholeFile(fileName, data)) return false;
  if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') {
    if (!LoadPictureFile(fileName, Picture())) return false;
    BitCount = 0;
    SetColorTable(nullptr);
    Invalidate();
    return true;
  }

  if (data.size() < kFileHeaderSize + 4) return false;
  const std::uint8_t* header = data.data() + kFileHeaderSize;
  const std::size_t available = data.size() - kFileHeaderSize;
  const std::uint32_t headerSize = LoadLE32(header);
  int bitCount = 0;
  ColorTablePtr table;
  if (headerSize == 12 || IsInfoHeaderSize(headerSize)) {
    if (headerSize > available) return false;
    bitCount = headerSize == 12 ? LoadLE16(header + 10) : LoadLE16(header + 14);
    if (bitCount >= 1 && bitCount <= 8) {
      // Refuses more than 256 used colours and a table running past the file.
      table = CreateColorTable(header, available);
      if (!table) return false;
    }
  }
  if (!DecodeBitmapFile(data.data(), data.size(), Picture())) return false;
  BitCount = bitCount;
  SetColorTable(std::move(table));
  Invalidate();
  return true;
}

void moxImage::SetColorTable(ColorTablePtr table) { FColorTable = std::move(table); }

void moxImage::AssignColorTable(const ColorTable* table) {
  FColorTable = table ? std::make_unique<ColorTable>(*table) : nullptr;
}
