// A reader of the Linux build given files of any content, read whole and
// for a part chosen by the input's last bytes: decoded or refused, never a
// crash, a hang, a read outside the input or memory beyond the budget.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_budget.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "talpavcl/readers/picturesource.h"

template <class Source>
int FuzzReader(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::string name = "fuzz";
  const TRect part(data[size - 4] * 8, data[size - 3] * 8, data[size - 4] * 8 + data[size - 2] + 1,
                   data[size - 3] * 8 + data[size - 1] + 1);
  for (const TRect* needed : {static_cast<const TRect*>(nullptr), &part}) {
    TMemoryStream stream(data, size);
    const PictureFile file{name, stream, data, size < 2048 ? size : 2048};
    Source source;
    if (!source.Accepts(file)) return 0;
    TBitmap bitmap;
    LoadedPicture picture;
    // A reader answers; it never throws.
    const ReadResult read = source.Load(file, needed, FuzzContext(), bitmap, picture);
    if (read.End == ReadEnd::Loaded && bitmap.Empty()) __builtin_trap();
  }
  return 0;
}
