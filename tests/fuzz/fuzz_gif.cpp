// Any bytes through the GIF decoder: it either draws or raises, and never
// reads or writes outside what it owns.
#include <cstddef>
#include <cstdint>

#include "talpavcl/gif/moxgif.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  moxGIF gif(nullptr);
  gif.UseDelay = false;
  TBitmap bitmap;
  // A screen of gigabytes would only measure the allocator: draw those onto
  // a small bitmap of their own, which the decoder keeps and clips to.
  if (size >= 10) {
    const std::uint64_t w = data[6] | (data[7] << 8), h = data[8] | (data[9] << 8);
    if (w * h > (std::uint64_t(1) << 20)) {
      gif.KeepSize = true;
      bitmap.SetSize(97, 61);
    }
  }
  TMemoryStream stream(data, size);
  try {
    gif.LoadFromStream(stream, bitmap);
  } catch (const Exception&) {
    // not a valid GIF
  }
  return 0;
}
