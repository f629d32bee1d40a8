// GV's "DIB" replies of any content, taken as the bridge takes them: the
// stream never serves a byte outside the block, and the reader decodes or
// refuses what it serves, never crashing or hanging.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmplayout.h"
#include "platform/bitmapfile/colortable.h"
#include "talpavcl/gv/moxgvstream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kInfoHeaderSize || LoadLE32(data) != kInfoHeaderSize) return 0;
  CreateColorTable(data, size);
  moxGVStream stream(data, size);
  if (!stream.Complete()) {
    std::uint8_t buffer[97];
    std::size_t served = 0;
    while (std::size_t n = stream.Read(buffer, sizeof buffer)) served += n;
    if (served > kFileHeaderSize + size) __builtin_trap();
    return 0;
  }
  // A few bytes of RLE can ask for gigabytes; the size checks have their own tests.
  const std::int64_t w = std::int32_t(LoadLE32(data + 4)), h = std::int32_t(LoadLE32(data + 8));
  if (std::llabs(w) * std::llabs(h) > (std::int64_t(1) << 22)) return 0;
  TBitmap bitmap;
  DecodeBitmapStream(stream, bitmap).Ok();
  return 0;
}
