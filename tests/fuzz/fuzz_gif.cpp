// Any bytes through the GIF decoder: it either draws or raises, and never
// reads or writes outside what it owns.
#include <cstddef>
#include <cstdint>

#include "fuzz_budget.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "talpavcl/gif/moxgif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  moxGIF gif(nullptr);
  gif.UseDelay = false;
  TBitmap bitmap;
  TMemoryStream stream(data, size);
  try {
    gif.LoadFromStream(stream, bitmap, FuzzContext());
  } catch (const Exception&) {
    // not a valid GIF
  }
  return 0;
}
