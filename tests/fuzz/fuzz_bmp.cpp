// Bitmap files of any content: decoded or refused, never a crash, a hang or
// a read outside the input; colour tables from the same bytes likewise.
#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/bmpdecode.h"
#include "platform/colortable.h"

namespace {
// Pictures of legal but huge size (a few bytes of RLE can ask for two
// gigabytes) only slow the search down; the size checks have their own tests.
bool Huge(const std::uint8_t* d, std::size_t size) {
  if (size < 26) return false;
  const std::uint32_t headerSize = d[14] | (d[15] << 8) | (d[16] << 16) | (std::uint32_t(d[17]) << 24);
  std::int64_t w, h;
  if (headerSize == 12) {
    w = d[18] | (d[19] << 8);
    h = d[20] | (d[21] << 8);
  } else {
    w = std::int32_t(d[18] | (d[19] << 8) | (d[20] << 16) | (std::uint32_t(d[21]) << 24));
    h = std::int32_t(d[22] | (d[23] << 8) | (d[24] << 16) | (std::uint32_t(d[25]) << 24));
  }
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  return w * h > (std::int64_t(1) << 22);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 14) CreateColorTable(data + 14, size - 14);
  CreateColorTable(data, size);
  if (Huge(data, size)) return 0;
  TBitmap bmp;
  if (DecodeBitmapFile(data, size, bmp) && bmp.Empty()) __builtin_trap();
  return 0;
}
