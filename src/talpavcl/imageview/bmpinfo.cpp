/*
 * Works out the info header and colour table for storing a picture at a given depth, and lays both
 * out as little-endian bytes. BuildBitmapInfo comes first; the count it returns, not the header's
 * ClrUsed, tells StoreBitmapInfo how many colours to write. Up to 8 bits the colours come from the
 * caller's table or, without a filled one, from the picture's own pixels. The searches at the end
 * share one linear scan that gives null when the value is absent.
 */
#include "bmpinfo.h"

#include <cstring>

#include "platform/bitmap.h"
#include "platform/bitmapfile.h"

namespace {

constexpr std::uint32_t kNoColor = 0xFFFFFFFF;  // above every 24-bit colour

template <typename T>
const T* FindFirst(const T* array, T value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (array[i] == value) return array + i;
  }
  return nullptr;
}

int TableEntries(BitmapInfoBlock& info, const ColorTable& table, int limit) {
  int count = 0;
  for (const ColorEntry& e : table.Entries) {
    if (count == limit) break;
    // Blue goes lowest, so a little-endian store yields blue, green, red, zero. Red 0x12, green
    // 0x34, blue 0x56 becomes 0x123456.
    info.Colors[count++] = std::uint32_t(e.Blue) | std::uint32_t(e.Green) << 8 | std::uint32_t(e.Red) << 16;
  }
  return count;
}

// Open addressing over twice the largest entry count, so a probe always
// ends at the colour or at a free slot.
class ColorSet {
 public:
  // Filling with 0xFF bytes makes each key equal kNoColor, the mark of a free slot; the two must
  // change together.
  ColorSet() { std::memset(keys_, 0xFF, sizeof keys_); }
  // True when the colour was not in the set before.
  bool Insert(std::uint32_t color) {
    // The product's top 9 bits pick the first slot, and the mask wraps a probe from slot 511 to 0.
    for (std::uint32_t slot = (color * 0x9E3779B1u) >> (32 - kBits);; slot = (slot + 1) & (kSlots - 1)) {
      if (keys_[slot] == color) return false;
      if (keys_[slot] == kNoColor) {
        keys_[slot] = color;
        return true;
      }
    }
  }

 private:
  static constexpr int kBits = 9;
  static constexpr std::uint32_t kSlots = 1u << kBits;
  std::uint32_t keys_[kSlots];
};

int PictureColors(BitmapInfoBlock& info, const TBitmap& bitmap, int limit) {
  ColorSet seen;
  int count = 0;
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    const std::uint32_t* row = bitmap.ScanLine(y);
    std::uint32_t previous = kNoColor;
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Clearing the top byte keeps a pixel from ever equalling kNoColor.
      const std::uint32_t color = row[x] & 0xFFFFFF;
      // A run of one colour costs a single lookup in the set.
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

bool IsWritableDepth(int depth) {
  switch (depth) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

std::uint64_t RowBytes(int depth, std::int64_t width) {
  // Bits round up to whole bytes, then to a multiple of 4: 24 bits by 3 pixels is 9 bytes, stored
  // as 12.
  return ((std::uint64_t(depth) * std::uint64_t(width) + 7) / 8 + 3) & ~std::uint64_t(3);
}

// Returns the number of colours placed in info, 0 above 8 bits, or -1 when the bitmap is empty,
// the depth unsupported or the image too large.
int BuildBitmapInfo(BitmapInfoBlock& info, const TBitmap& bitmap, int depth, const ColorTable* table) {
  info = BitmapInfoBlock{};
  info.Header.Size = kInfoHeaderSize;
  if (bitmap.Empty() || !IsWritableDepth(depth)) return -1;
  const std::uint64_t imageSize = RowBytes(depth, bitmap.Width()) * std::uint64_t(bitmap.Height());
  // Leaves room for both headers and a full colour table, so the file's total size still fits 32
  // bits.
  if (imageSize > 0xFFFFFFFFu - kFileHeaderSize - kInfoHeaderSize - 4 * kMaxColorEntries) return -1;

  info.Header.Width = bitmap.Width();
  info.Header.Height = bitmap.Height();
  info.Header.Planes = 1;
  info.Header.BitCount = std::uint16_t(depth);
  info.Header.SizeImage = std::uint32_t(imageSize);

  int count = 0;
  if (depth <= 8) {
    const int limit = 1 << depth;
    // An empty table gives no colours to write with: the picture's own serve.
    count = table && table->Count() > 0 ? TableEntries(info, *table, limit) : PictureColors(info, bitmap, limit);
    // Zero stands for a full table: at 4 bits, 10 colours store 10 but 16 store 0.
    info.Header.ClrUsed = count < limit ? std::uint32_t(count) : 0;
  }
  return count;
}

// `out` must have room for the info header and 4 bytes per colour.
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
  for (int i = 0; i < count; ++i) StoreLE32(out + kInfoHeaderSize + 4 * std::size_t(i), info.Colors[i]);
}

const std::uint32_t* FindDWord(const std::uint32_t* array, std::uint32_t value, std::size_t count) {
  return FindFirst(array, value, count);
}

const std::uint16_t* FindWord(const std::uint16_t* array, std::uint16_t value, std::size_t count) {
  return FindFirst(array, value, count);
}

const std::uint8_t* FindByte(const std::uint8_t* array, std::uint8_t value, std::size_t count) {
  return FindFirst(array, value, count);
}
