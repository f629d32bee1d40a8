#include "moxgvstream.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/bmplayout.h"

moxGVStream::moxGVStream(const std::uint8_t* data, std::size_t blockSize)
    : BitCount(blockSize >= kInfoHeaderSize ? LoadLE16(data + 14) : 0) {
  const std::uint64_t available = kFileHeaderSize + std::uint64_t(blockSize);
  std::uint64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize, fileSize = available;
  // The block is framed as its header lays it out; the reader judges the
  // values. A header too short to lay out is served as it came.
  BitmapFormat f;
  if (ReadBitmapLayout(data, blockSize, f).Ok()) {
    pixelOffset = kFileHeaderSize + f.PackedPixelOffset();
    // Uncompressed rows may leave their size unsaid; compressed ones may not.
    std::uint64_t imageSize = f.ImageSize;
    if (imageSize == 0 && (f.Compression == kBiRgb || f.Compression == kBiBitFields) &&
        f.Width > 0) {
      // A stride clamped past 4 GB keeps the product from wrapping round.
      const std::uint64_t stride =
          std::min<std::uint64_t>(RowBytes(f.BitCount, f.Width), 1ull << 32);
      imageSize = stride * std::uint64_t(std::abs(std::int64_t(f.Height)));
    }
    fileSize = pixelOffset + imageSize;
    FComplete = imageSize > 0 && fileSize <= available && fileSize <= UINT32_MAX;
  }
  std::vector<std::uint8_t> fileHeader(kFileHeaderSize);
  StoreFileHeader(fileHeader.data(), std::uint32_t(std::min<std::uint64_t>(fileSize, UINT32_MAX)),
                  std::uint32_t(pixelOffset));
  SetParts(std::move(fileHeader), data,
           std::size_t(std::min(fileSize, available)) - kFileHeaderSize);
}
