#include "spipicture.h"

#include <algorithm>
#include <cstring>

#include "platform/bmplayout.h"

namespace {

constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

bool IsWindowsInfoHeader(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The fields that survive into the 40-byte header, and where the masks and
// colour entries are in the plug-in's block.
struct Source {
  std::int32_t width = 0, height = 0;
  std::uint16_t planes = 0, bitCount = 0;
  std::uint32_t compression = 0, imageSize = 0, xPerMeter = 0, yPerMeter = 0;
  std::uint32_t usedColors = 0, importantColors = 0;
  std::size_t maskOffset = 0, maskBytes = 0;
  std::size_t entriesOffset = 0, entrySize = 4;
};

bool ReadSource(const std::uint8_t* h, std::size_t bytes, Source& s) {
  if (bytes < 4) return false;
  const std::uint32_t size = LoadLE32(h);
  if (size == 12) {
    if (bytes < 12) return false;
    s.width = LoadLE16(h + 4);
    s.height = LoadLE16(h + 6);
    s.planes = LoadLE16(h + 8);
    s.bitCount = LoadLE16(h + 10);
    s.entriesOffset = 12;
    s.entrySize = 3;
    return true;
  }
  if (!IsWindowsInfoHeader(size) || bytes < size) return false;
  s.width = std::int32_t(LoadLE32(h + 4));
  s.height = std::int32_t(LoadLE32(h + 8));
  s.planes = LoadLE16(h + 12);
  s.bitCount = LoadLE16(h + 14);
  s.compression = LoadLE32(h + 16);
  s.imageSize = LoadLE32(h + 20);
  s.xPerMeter = LoadLE32(h + 24);
  s.yPerMeter = LoadLE32(h + 28);
  s.usedColors = LoadLE32(h + 32);
  s.importantColors = LoadLE32(h + 36);
  // The masks follow a 40-byte header and are part of every longer one.
  s.maskOffset = 40;
  s.maskBytes = s.compression == kBitFields ? 12 : s.compression == kAlphaBitFields ? 16 : 0;
  if (size > 40 && size < 40 + s.maskBytes) return false;
  s.entriesOffset = size == 40 ? 40 + s.maskBytes : size;
  return true;
}

// Entries past what the depth can index are never looked at, and no table
// is longer than 256; a used-colours count beyond that means the full table.
std::size_t ColorCount(const Source& s) {
  const std::size_t full = s.bitCount <= 8 && s.bitCount > 0 ? std::size_t(1) << s.bitCount : 0;
  std::size_t count = s.usedColors > 256 ? 0 : s.usedColors;
  if (count == 0 || (full && count > full)) count = full;
  return count;
}

}  // namespace

bool MakePictureHeader(const std::uint8_t* header, std::size_t headerBytes, std::size_t pixelBytes,
                       std::vector<std::uint8_t>& headerPart, std::uint32_t& pixelSize) {
  Source s;
  if (!header || !ReadSource(header, headerBytes, s)) return false;
  if (s.width <= 0 || s.height == 0) return false;

  const std::size_t colors = ColorCount(s);
  if (s.maskOffset + s.maskBytes > headerBytes) return false;
  if (s.entriesOffset > headerBytes || colors * s.entrySize > headerBytes - s.entriesOffset)
    return false;

  // A plug-in may leave the size of uncompressed pixels 0; compressed ones
  // then run to the end of the block.
  std::uint64_t pixels = s.imageSize;
  if (pixels == 0) {
    if (s.compression == kRle8 || s.compression == kRle4) {
      pixels = pixelBytes;
    } else {
      const std::uint64_t rows = s.height < 0 ? -std::int64_t(s.height) : s.height;
      const std::uint64_t stride = (std::uint64_t(s.width) * s.bitCount + 31) / 32 * 4;
      if (stride > pixelBytes / rows) return false;  // also keeps the product in range
      pixels = stride * rows;
    }
  }
  const std::size_t headerSize = kFileHeaderSize + kInfoHeaderSize + s.maskBytes + 4 * colors;
  if (pixels > pixelBytes || pixels > 0x7FFFFFFFu - headerSize) return false;
  pixelSize = std::uint32_t(pixels);

  headerPart.assign(headerSize, 0);
  std::uint8_t* out = headerPart.data();
  StoreFileHeader(out, std::uint32_t(headerSize + pixelSize), std::uint32_t(headerSize));
  std::uint8_t* info = out + kFileHeaderSize;
  StoreLE32(info, kInfoHeaderSize);
  StoreLE32(info + 4, std::uint32_t(s.width));
  StoreLE32(info + 8, std::uint32_t(s.height));
  StoreLE16(info + 12, s.planes);
  StoreLE16(info + 14, s.bitCount);
  StoreLE32(info + 16, s.compression);
  StoreLE32(info + 20, pixelSize);
  StoreLE32(info + 24, s.xPerMeter);
  StoreLE32(info + 28, s.yPerMeter);
  StoreLE32(info + 32, std::uint32_t(colors));
  StoreLE32(info + 36, std::min<std::uint32_t>(s.importantColors, std::uint32_t(colors)));
  std::memcpy(info + kInfoHeaderSize, header + s.maskOffset, s.maskBytes);
  std::uint8_t* entries = info + kInfoHeaderSize + s.maskBytes;
  for (std::size_t i = 0; i < colors; ++i) {
    const std::uint8_t* e = header + s.entriesOffset + i * s.entrySize;
    entries[4 * i] = e[0];
    entries[4 * i + 1] = e[1];
    entries[4 * i + 2] = e[2];
  }
  return true;
}

std::size_t ReadPictureParts(const std::uint8_t* headerPart, std::size_t headerSize,
                             const std::uint8_t* pixels, std::size_t pixelSize,
                             std::size_t position, void* buffer, std::size_t count) {
  std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  if (position < headerSize) {
    done = std::min(count, headerSize - position);
    std::memcpy(out, headerPart + position, done);
    position += done;
  }
  if (done < count && position - headerSize < pixelSize) {
    const std::size_t n = std::min(count - done, pixelSize - (position - headerSize));
    std::memcpy(out + done, pixels + (position - headerSize), n);
    done += n;
  }
  return done;
}
