// JPEG files of any content, read whole and for a part chosen by the input's
// last bytes: decoded or refused, never a crash, a hang, a read outside the
// input or memory beyond the budget.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_budget.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "talpavcl/imageview/jpegsource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UseFuzzMemoryBudget();
  if (size < 4) return 0;
  const std::string name = "fuzz.jpg";
  const TRect part(data[size - 4] * 8, data[size - 3] * 8, data[size - 4] * 8 + data[size - 2] + 1,
                   data[size - 3] * 8 + data[size - 1] + 1);
  for (const TRect* needed : {static_cast<const TRect*>(nullptr), &part}) {
    TMemoryStream stream(data, size);
    const PictureFile file{name, stream, data, size < 2048 ? size : 2048, needed};
    JpegFileSource source;
    if (!source.Accepts(file)) return 0;
    TBitmap bitmap;
    LoadedPicture picture;
    try {
      if (source.Load(file, bitmap, picture) && bitmap.Empty()) __builtin_trap();
    } catch (const EFailure&) {
    }
  }
  return 0;
}
