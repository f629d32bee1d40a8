// Bitmap files of any content: decoded or refused, never a crash, a hang or
// a read outside the input; colour tables from the same bytes likewise.
#include <cstddef>
#include <cstdint>

#include "fuzz_budget.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/colortable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 14) CreateColorTable(data + 14, size - 14);
  CreateColorTable(data, size);
  TBitmap bmp;
  if (DecodeBitmapFile(data, size, bmp, FuzzContext()).Ok() && bmp.Empty()) __builtin_trap();
  return 0;
}
