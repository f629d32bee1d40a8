/*
 * Turns pixels and a depth into the info header, masks and colour entries of a bitmap, then into
 * bytes. BuildBitmapInfo fills a BitmapInfoBlock and returns its number of entries; the same
 * number has to go to BitmapInfoBytes, which sizes the buffer, and to StoreBitmapInfo, which fills
 * it. Entries come from the given table or, when it has none, from a scan of the pixels. After -1
 * there is nothing to store.
 */
#include "bmpinfo.h"

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/colorset.h"

namespace {

// A first pass without an early exit lets the compiler use vector
// compares; most values looked up are not there at all.
template <typename T>
const T* FindFirst(const T* array, T value, std::size_t count) {
  unsigned found = 0;
  for (std::size_t i = 0; i < count; ++i) found |= unsigned(array[i] == value);
  if (!found) return nullptr;
  // Needs no bound, since the first pass has proved a match; of duplicates the lowest index wins.
  for (std::size_t i = 0;; ++i) {
    if (array[i] == value) return array + i;
  }
}

int TableEntries(BitmapInfoBlock& info, const ColorTable& table, int limit) {
  int count = 0;
  for (const ColorEntry& e : table.Entries) {
    if (count == limit) break;
    info.Colors[count++] =
        std::uint32_t(e.Blue) | std::uint32_t(e.Green) << 8 | std::uint32_t(e.Red) << 16;
  }
  return count;
}

// A picture with more than limit colours keeps those met first, from the bottom row up: at 4 bits,
// the first 16.
int PictureColors(BitmapInfoBlock& info, const PixelRows& bitmap, int limit) {
  ColorSet seen;
  int count = 0;
  for (int y = bitmap.Height - 1; y >= 0; --y) {
    const std::uint32_t* row = bitmap.Row(y);
    std::uint32_t previous = kNoColor;
    for (int x = 0; x < bitmap.Width; ++x) {
      const std::uint32_t color = row[x] & 0xFFFFFF;
      // A run of equal pixels costs one set lookup.
      if (color == previous) continue;
      previous = color;
      if (seen.Insert(color)) {
        info.Colors[count++] = color;
        if (count == limit) return count;  // later colours could not be added
      }
    }
  }
  return count;
}

}  // namespace

int BuildBitmapInfo(BitmapInfoBlock& info, const PixelRows& bitmap, int depth,
                    const ColorTable* table, const SixteenBitMasks& masks) {
  info = BitmapInfoBlock{};
  info.Header.Size = kInfoHeaderSize;
  if (bitmap.Empty() || !IsWritableDepth(depth)) return -1;
  const std::uint64_t imageSize = RowBytes(depth, bitmap.Width) * std::uint64_t(bitmap.Height);
  // The file size is stored in 32 bits, so 14 + 40 + 1024 = 1078 bytes are kept free for headers
  // and entries. The 12 mask bytes fit there too, as 16-bit pixels have no entries.
  if (imageSize > 0xFFFFFFFFu - kFileHeaderSize - kInfoHeaderSize - 4 * kMaxColorEntries) return -1;

  info.Header.Width = bitmap.Width;
  info.Header.Height = bitmap.Height;
  info.Header.Planes = 1;
  info.Header.BitCount = std::uint16_t(depth);
  info.Header.SizeImage = std::uint32_t(imageSize);
  if (depth == 16 && !masks.Plain()) {
    info.Header.Compression = kBiBitFields;
    info.Masks[0] = masks.Red;
    info.Masks[1] = masks.Green;
    info.Masks[2] = masks.Blue;
  }

  int count = 0;
  if (depth <= 8) {
    const int limit = 1 << depth;
    // An empty table gives no colours to write with: the picture's own serve.
    count = table && table->Count() > 0 ? TableEntries(info, *table, limit)
                                        : PictureColors(info, bitmap, limit);
    // 0 stands for a full table: at 4 bits, 16 entries give 0 and 5 give 5.
    info.Header.ClrUsed = count < limit ? std::uint32_t(count) : 0;
  }
  return count;
}

// Must add up to exactly what StoreBitmapInfo writes; count must not be negative.
std::size_t BitmapInfoBytes(const BitmapInfoBlock& info, int count) {
  return kInfoHeaderSize + (info.Header.Compression == kBiBitFields ? 12 : 0) +
         4 * std::size_t(count);
}

void StoreBitmapInfo(const BitmapInfoBlock& info, int count, std::uint8_t* out) {
  const BitmapInfoHeader& h = info.Header;
  StoreLE32(out + 0, h.Size);
  StoreLE32(out + 4, std::uint32_t(h.Width));
  StoreLE32(out + 8, std::uint32_t(h.Height));
  StoreLE16(out + 12, h.Planes);
  StoreLE16(out + 14, h.BitCount);
  StoreLE32(out + 16, h.Compression);
  StoreLE32(out + 20, h.SizeImage);
  StoreLE32(out + 24, std::uint32_t(h.XPelsPerMeter));
  StoreLE32(out + 28, std::uint32_t(h.YPelsPerMeter));
  StoreLE32(out + 32, h.ClrUsed);
  StoreLE32(out + 36, h.ClrImportant);
  out += kInfoHeaderSize;
  if (h.Compression == kBiBitFields) {
    for (std::uint32_t mask : info.Masks) {
      StoreLE32(out, mask);
      out += 4;
    }
  }
  for (int i = 0; i < count; ++i) StoreLE32(out + 4 * std::size_t(i), info.Colors[i]);
}

const std::uint32_t* FindDWord(const std::uint32_t* array, std::uint32_t value, std::size_t count) {
  return FindFirst(array, value, count);
}
