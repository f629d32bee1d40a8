#include "orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

template <int N>
void CopyRun(const std::uint8_t* s, std::ptrdiff_t step, std::uint8_t* d, std::int64_t count) {
  for (; count > 0; --count, s += step, d += N)
    for (int i = 0; i < N; ++i) d[i] = s[i];
}

}  // namespace

int ReadOrientation(IWICBitmapFrameDecode* frame) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(reader.put()))) return 0;
  PROPVARIANT value;
  PropVariantInit(&value);
  int orientation = 0;
  if (SUCCEEDED(reader->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) &&
      value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8)
    orientation = value.uiVal;
  PropVariantClear(&value);
  return orientation;
}

int ReadExifOrientation(IStream* stream) {
  auto read = [stream](void* into, ULONG size) {
    ULONG got = 0;
    return SUCCEEDED(stream->Read(into, size, &got)) && got == size;
  };
  LARGE_INTEGER start = {};
  std::uint8_t mark[4];
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) || !read(mark, 2) || mark[0] != 0xFF ||
      mark[1] != 0xD8)
    return 0;
  // The Exif block comes among the first segments, before the picture data.
  for (int segment = 0; segment < 32; ++segment) {
    if (!read(mark, 4) || mark[0] != 0xFF || mark[1] == 0xDA || mark[1] == 0xD9) return 0;
    const ULONG length = ULONG(mark[2] << 8 | mark[3]);
    if (length < 2) return 0;
    if (mark[1] != 0xE1) {
      LARGE_INTEGER skip;
      skip.QuadPart = length - 2;
      if (FAILED(stream->Seek(skip, STREAM_SEEK_CUR, nullptr))) return 0;
      continue;
    }
    std::vector<std::uint8_t> block(length - 2);
    if (!read(block.data(), ULONG(block.size()))) return 0;
    if (block.size() < 14 || std::memcmp(block.data(), "Exif\0\0", 6) != 0) continue;
    const std::uint8_t* tiff = block.data() + 6;
    const std::size_t size = block.size() - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
    auto u16 = [&](std::size_t at) {
      return little ? unsigned(tiff[at] | tiff[at + 1] << 8)
                    : unsigned(tiff[at] << 8 | tiff[at + 1]);
    };
    auto u32 = [&](std::size_t at) {
      return little ? std::uint32_t(u16(at) | u16(at + 2) << 16)
                    : std::uint32_t(u16(at) << 16 | u16(at + 2));
    };
    const std::uint32_t ifd = u32(4);
    if (ifd > size - 2) return 0;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= size; ++i) {
      const std::size_t at = ifd + 2 + 12 * i;
      if (u16(at) != 274) continue;
      const unsigned value = u16(at + 8);
      return u16(at + 2) == 3 && value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
  }
  return 0;
}

void Reorient(int orientation, const std::uint8_t* stored, std::uint32_t storedWidth,
              std::uint32_t storedHeight, std::size_t storedStride, int pixelBytes,
              std::uint8_t* shown, std::ptrdiff_t shownStride) {
  const std::int64_t w = storedWidth, h = storedHeight;
  const std::int64_t shownWidth = SwapsSides(orientation) ? h : w;
  const std::int64_t shownHeight = SwapsSides(orientation) ? w : h;
  auto offset = [&](std::int64_t x, std::int64_t y) {
    const Position p = Stored(orientation, w, h, x, y);
    return p.y * std::int64_t(storedStride) + p.x * pixelBytes;
  };
  // Along a shown row the stored position moves by one fixed step.
  const std::ptrdiff_t step = std::ptrdiff_t(offset(1, 0) - offset(0, 0));
  // Square tiles, so that a quarter turn reads its columns from the cache.
  constexpr std::int64_t kTile = 64;
  for (std::int64_t ty = 0; ty < shownHeight; ty += kTile)
    for (std::int64_t tx = 0; tx < shownWidth; tx += kTile) {
      const std::int64_t count = std::min(kTile, shownWidth - tx);
      for (std::int64_t y = ty; y < std::min(ty + kTile, shownHeight); ++y) {
        const std::uint8_t* s = stored + offset(tx, y);
        std::uint8_t* d = shown + y * shownStride + tx * pixelBytes;
        switch (pixelBytes) {
          case 1: CopyRun<1>(s, step, d, count); break;
          case 3: CopyRun<3>(s, step, d, count); break;
          case 4: CopyRun<4>(s, step, d, count); break;
        }
      }
    }
}
