#include "orientation.h"

#include <cstring>

#include "platform/win32/scoped.h"

namespace {

struct Position {
  std::int64_t x, y;
};

// Where pixel (x, y) of the picture as shown lies in the stored one.
Position Stored(int orientation, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
  }
}

}  // namespace

int ReadOrientation(IWICBitmapFrameDecode* frame) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(reader.put()))) return 1;
  PROPVARIANT value;
  PropVariantInit(&value);
  int orientation = 1;
  if (SUCCEEDED(reader->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) &&
      value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8)
    orientation = value.uiVal;
  PropVariantClear(&value);
  return orientation;
}

void Reorient(int orientation, const std::uint8_t* stored, std::uint32_t storedWidth,
              std::uint32_t storedHeight, std::size_t storedStride, int pixelBytes,
              std::uint8_t* shown, std::ptrdiff_t shownStride) {
  const std::int64_t w = storedWidth, h = storedHeight;
  const std::int64_t shownWidth = SwapsSides(orientation) ? h : w;
  const std::int64_t shownHeight = SwapsSides(orientation) ? w : h;
  auto offset = [&](Position p) {
    return p.y * std::int64_t(storedStride) + p.x * pixelBytes;
  };
  for (std::int64_t y = 0; y < shownHeight; ++y) {
    // Along a shown row the stored position moves by one fixed step.
    const std::int64_t first = offset(Stored(orientation, w, h, 0, y));
    const std::int64_t step =
        shownWidth > 1 ? offset(Stored(orientation, w, h, 1, y)) - first : 0;
    const std::uint8_t* s = stored + first;
    std::uint8_t* d = shown + y * shownStride;
    for (std::int64_t x = 0; x < shownWidth; ++x, s += step, d += pixelBytes)
      std::memcpy(d, s, std::size_t(pixelBytes));
  }
}
