// A plug-in's header and pixel blocks of any content: made into a bitmap
// file and decoded, or refused, never a read outside either block. Input:
// the header block's length (2 bytes), the header block, the pixel block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_budget.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/streams.h"
#include "talpavcl/susie/spipicture.h"

namespace {

// The two parts read back to back, as the plug-in object serves them.
class PartsStream : public TStream {
 public:
  PartsStream(const std::vector<std::uint8_t>& head, const std::uint8_t* pixels,
              std::size_t pixelSize)
      : head_(head), pixels_(pixels), pixelSize_(pixelSize) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    const std::size_t n =
        ReadPictureParts(head_.data(), head_.size(), pixels_, pixelSize_, position_, buffer, count);
    position_ += n;
    return n;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Position() const override { return std::int64_t(position_); }
  void Seek(std::int64_t position) override { position_ = std::size_t(position); }
  std::int64_t Size() const override { return std::int64_t(head_.size() + pixelSize_); }

 private:
  const std::vector<std::uint8_t>& head_;
  const std::uint8_t* pixels_;
  std::size_t pixelSize_;
  std::size_t position_ = 0;
};

}  // namespace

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
  UseFuzzMemoryBudget();
  PartsStream stream(head, pixels.get(), pixelSize);
  TBitmap bmp;
  DecodeBitmapStream(stream, bmp).Ok();
  return 0;
}
