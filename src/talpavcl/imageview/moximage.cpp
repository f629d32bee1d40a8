#include "moximage.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "moxwaitcursor.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "talpavcl/readers/bitmapsource.h"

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

moxImage::moxImage(TComponent* owner)
    : TImage(owner), FBitmapReader(new BitmapFileSource), FSources{FBitmapReader.get()} {}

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
  return LoadThrough(fileName, FSources) == moxLoadEnd::Loaded;
}

moxLoadEnd moxImage::LoadThrough(const std::string& fileName,
                                 const std::vector<moxPictureSource*>& sources) {
  std::optional<moxWaitCursor> wait;
  if (WaitCursor) wait.emplace();
  FLoadFailure = {};
  FLoadedKey.reset();
  FLastLoadUnanswered = false;
  if (fileName.empty()) {
    FLoadFailure = Unreadable("no file name", "ファイル名がありません");
    return moxLoadEnd::Failed;
  }
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    std::uint8_t head[kPictureHeadSize];
    const PictureFile file{fileName, stream, head, stream.Read(head, sizeof head),
                           NeededPart ? &*NeededPart : nullptr};
    for (moxPictureSource* source : sources) {
      if (!source->Accepts(file)) continue;
      LoadedPicture picture;
      if (!source->Load(file, Picture(), picture)) {
        FLastLoadUnanswered = FLastLoadUnanswered || source->Unanswered();
        continue;
      }
      BitCount = picture.BitCount;
      Masks16 = picture.Masks16;
      SetColorTable(std::move(picture.ColorTable));
      FTableMayLackColors = picture.TableMayLackColors;
      FMayExceed256Colors = picture.MayExceed256Colors;
      FPictureLeft = picture.Left;
      FPictureTop = picture.Top;
      FLastLoadUnanswered = false;
      FLoadedKey = stream.Key();
      Invalidate();
      return moxLoadEnd::Loaded;
    }
    FLoadFailure = file.HeadSize == 0 ? EmptyFileFailure() : NoReaderFailure();
    return moxLoadEnd::NotTaken;
  } catch (const EFailure& e) {
    FLoadFailure = e.Reason();
  } catch (const EFOpenError& e) {
    switch (e.Why) {
      case EFOpenError::Missing:
        FLoadFailure = Unreadable("no such file", "ファイルがありません");
        break;
      case EFOpenError::NotRegular:
        FLoadFailure = Unreadable("not a regular file", "通常のファイルではありません");
        break;
      case EFOpenError::Other: FLoadFailure = Unreadable("cannot be opened", "開けません"); break;
    }
  } catch (const std::bad_alloc&) {
    FLoadFailure = NoMemoryFailure();
  } catch (const std::exception&) {
    FLoadFailure = Unreadable("cannot be read", "読み込めません");
  }
  // The bitmap may show part of a picture.
  Invalidate();
  return moxLoadEnd::Failed;
}

// Judged on the whole picture, so that every cut-out of one file gets one
// depth.
moxPictureFormat moxImage::PictureFormat() const {
  moxPictureFormat format;
  format.BitCount = BitCount;
  format.Masks16 = Masks16;
  if (FMayExceed256Colors && HasMoreColorsThan(Picture(), 256)) {
    format.BitCount = 24;
    return format;
  }
  if (FColorTable) format.Table = std::make_unique<ColorTable>(*FColorTable);
  format.TableMayLackColors = FTableMayLackColors;
  return format;
}

// The colour check of a table that may lack colours runs here, once, on
// what is written: a small cut-out of a large picture costs little.
Failure moxImage::SaveBitmap(const std::string& fileName, const PixelRows& pixels,
                             const moxPictureFormat& format) const {
  std::optional<moxWaitCursor> wait;
  if (WaitCursor) wait.emplace();
  const ColorTable* table = format.Table.get();
  if (table && format.TableMayLackColors && !HoldsEveryColor(*table, pixels)) table = nullptr;
  return WriteBitmapFile(fileName, pixels, format.BitCount, table, format.Masks16);
}

void moxImage::InsertSource(std::size_t position, moxPictureSource* source) {
  FSources.insert(FSources.begin() + std::ptrdiff_t(std::min(position, FSources.size())), source);
}

void moxImage::SetColorTable(ColorTablePtr table) {
  FColorTable = std::move(table);
  FTableMayLackColors = false;
}

void moxImage::AssignColorTable(const ColorTable* table) {
  SetColorTable(table ? std::make_unique<ColorTable>(*table) : nullptr);
}
