/*
 * Writes a bitmap out as an uncompressed 32-bit file. Both headers are built in one zeroed block,
 * then the rows follow from the bottom up through a one-row buffer. The writer's Commit comes
 * last, so a return before it gives up the new file.
 */
#include "bitmapfile.h"

#include <vector>

#include "bitmap.h"
#include "safefilewriter.h"

void StoreFileHeader(std::uint8_t* out, std::uint32_t fileSize, std::uint32_t pixelOffset) {
  out[0] = 'B';
  out[1] = 'M';
  StoreLE32(out + 2, fileSize);
  StoreLE32(out + 6, 0);
  StoreLE32(out + 10, pixelOffset);
}

bool SaveBitmapToFile(const TBitmap& bitmap, const std::string& fileName) {
  if (bitmap.Empty()) return false;
  const std::uint32_t width = std::uint32_t(bitmap.Width());
  const std::uint32_t height = std::uint32_t(bitmap.Height());
  // Below 2^31 bytes: the bitmap's pixel count is bounded.
  const std::uint32_t imageSize = width * height * 4;
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

  // Zeroed because fields not stored below, such as the compression at info + 16, must read 0.
  std::uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
  StoreFileHeader(header, offset + imageSize, offset);
  std::uint8_t* info = header + kFileHeaderSize;
  StoreLE32(info + 0, kInfoHeaderSize);
  StoreLE32(info + 4, width);
  // A positive height declares rows stored bottom-up, which is why the loop below starts at the
  // last row.
  StoreLE32(info + 8, height);
  StoreLE16(info + 12, 1);
  StoreLE16(info + 14, 32);
  StoreLE32(info + 20, imageSize);

  TSafeFileWriter file(fileName);
  if (!file.IsOpen() || !file.Write(header, sizeof header)) return false;
  try {
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int y = int(height) - 1; y >= 0; --y) {
      const std::uint32_t* pixels = bitmap.ScanLine(y);
      std::uint8_t* out = row.data();
      // The unused byte is cleared: some readers take it for alpha.
      for (std::uint32_t x = 0; x < width; ++x, out += 4) StoreLE32(out, pixels[x] & 0xFFFFFF);
      if (!file.Write(row.data(), row.size())) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return file.Commit();
}
