#include "moxgvstream.h"

#include <algorithm>
#include <cstring>

#include "platform/bmpformat.h"
#include "platform/bmplayout.h"

namespace {

std::uint32_t Field32(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  return offset + 4 <= size ? LoadLE32(data + offset) : 0;
}

}  // namespace

moxGVStream::moxGVStream(const std::uint8_t* data, std::size_t blockSize)
    : BitCount(blockSize >= kInfoHeaderSize ? LoadLE16(data + 14) : 0) {
  const std::int64_t width = std::int32_t(Field32(data, blockSize, 4));
  const std::int64_t height = std::int32_t(Field32(data, blockSize, 8));
  const std::uint32_t compression = Field32(data, blockSize, 16);
  std::uint64_t imageSize = Field32(data, blockSize, 20);
  std::uint64_t colors = Field32(data, blockSize, 32);
  if (colors == 0 && (BitCount == 1 || BitCount == 4 || BitCount == 8))
    colors = std::uint64_t(1) << BitCount;
  if (colors > 256) colors = 0;
  const std::uint64_t maskBytes = compression == kBiBitFields ? 12 : 0;
  const std::uint64_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + maskBytes + 4 * colors;

  // Uncompressed rows may leave their size unsaid; compressed ones may not.
  if (imageSize == 0 && (compression == kBiRgb || compression == kBiBitFields) && width > 0) {
    imageSize =
        RowBytes(std::uint16_t(BitCount), width) * std::uint64_t(height < 0 ? -height : height);
  }
  const std::uint64_t fileSize = pixelOffset + imageSize;
  const std::uint64_t available = kFileHeaderSize + std::uint64_t(blockSize);
  FComplete = blockSize >= kInfoHeaderSize && imageSize > 0 && fileSize <= available &&
              fileSize <= UINT32_MAX;
  SetPointer(data, std::size_t(std::min(fileSize, available)));
  StoreFileHeader(FileHeader, std::uint32_t(std::min<std::uint64_t>(fileSize, UINT32_MAX)),
                  std::uint32_t(pixelOffset));
}

std::size_t moxGVStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t position = std::size_t(Position()), copied = 0;
  if (position < kFileHeaderSize && count > 0) {
    copied = std::min(count, kFileHeaderSize - position);
    std::memcpy(out, FileHeader + position, copied);
    position += copied;
    count -= copied;
  }
  const std::size_t size = std::size_t(Size());
  if (count > 0 && position < size) {
    const std::size_t n = std::min(count, size - position);
    std::memcpy(out + copied, Memory() + (position - kFileHeaderSize), n);
    position += n;
    copied += n;
  }
  SetPosition(position);
  return copied;
}
