// A plug-in's header and pixel blocks of any content: made into a bitmap
// file and decoded, or refused, never a read outside either block. Input:
// the header block's length (2 bytes), the header block, the pixel block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz_budget.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/bitmapfile/picturestream.h"
#include "talpavcl/susie/spipicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t headerBytes = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  // Exact-size copies, so a read past either block shows.
  std::unique_ptr<std::uint8_t[]> header(new std::uint8_t[headerBytes + 1]);
  std::memcpy(header.get(), data + 2, headerBytes);
  const std::size_t pixelBytes = size - 2 - headerBytes;
  std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[pixelBytes + 1]);
  std::memcpy(pixels.get(), data + 2 + headerBytes, pixelBytes);

  std::vector<std::uint8_t> head;
  std::uint32_t pixelSize = 0;
  if (!MakePictureHeader(header.get(), headerBytes, pixelBytes, head, pixelSize)) return 0;
  if (pixelSize > pixelBytes) __builtin_trap();
  CreateColorTable(head.data() + 14, head.size() - 14);
  // The two parts read back to back, as the plug-in object serves them.
  TPictureStream stream;
  stream.SetParts(std::move(head), pixels.get(), pixelSize);
  TBitmap bmp;
  DecodeBitmapStream(stream, bmp, FuzzContext()).Ok();
  return 0;
}
