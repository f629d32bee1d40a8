/*
 * Packs 32-bit pixels into bitmap rows of 1 to 32 bits and sends them to a file or to memory the
 * caller provides. Both ways build a Packing first, which holds the header block, the sizes and
 * the 16-bit tables, and give up if its Count is negative. They then store the header and run
 * PackRow over the rows from the last to the first, since stored rows go bottom-up. One
 * ColorLookup serves all rows of a picture, so its remembered answers carry over.
 */
#include "bmpwriter.h"

#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "bmpinfo.h"
#include "colorlookup.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/safefilewriter.h"

namespace {

// Pixels are read straight from bitmap memory, 0x00RRGGBB, whose low three
// bytes are the blue, green, red of the 24-bit row.
constexpr std::uint32_t kColorMask = 0xFFFFFF;

// Depths 1 and 4 OR their bits into place, so out must be zeroed beforehand, as PackRow does. The
// leftmost pixel takes the highest bits: at 1 bit, x = 10 lands in byte 1, shifted left by 5; at 4
// bits, x = 3 is the low half of byte 1.
void PackIndexed(const std::uint32_t* pixels, int width, int depth, ColorLookup& lookup,
                 std::uint8_t* out) {
  switch (depth) {
    case 1:
      for (int x = 0; x < width; ++x) {
        out[x >> 3] |= std::uint8_t((lookup.Index(pixels[x] & kColorMask) & 1) << (7 - (x & 7)));
      }
      break;
    case 4:
      for (int x = 0; x < width; ++x) {
        out[x >> 1] |=
            std::uint8_t((lookup.Index(pixels[x] & kColorMask) & 0x0F) << ((x & 1) ? 0 : 4));
      }
      break;
    default:
      for (int x = 0; x < width; ++x) out[x] = lookup.Index(pixels[x] & kColorMask);
      break;
  }
}

// Each channel into its field: a field of up to 8 bits keeps the level's
// top bits (a level read from such a field comes back as it was stored),
// a wider one the level scaled up. Bits outside the fields stay clear.
class SixteenBitPacker {
 public:
  // Works out every level of each channel once, so that a pixel costs three table reads.
  explicit SixteenBitPacker(const SixteenBitMasks& masks) {
    const std::uint32_t fields[3] = {masks.Red, masks.Green, masks.Blue};
    for (int c = 0; c < 3; ++c)
      for (unsigned level = 0; level < 256; ++level) FField[c][level] = Field(fields[c], level);
  }
  void Pack(const std::uint32_t* pixels, int width, std::uint8_t* out) const {
    for (int x = 0; x < width; ++x, out += 2) {
      const std::uint32_t p = pixels[x];
      StoreLE16(out, std::uint16_t(FField[0][p >> 16 & 255] | FField[1][p >> 8 & 255] |
                                   FField[2][p & 255]));
    }
  }

 private:
  static std::uint16_t Field(std::uint32_t mask, unsigned level) {
    // LowestSetBit would not end properly on an empty mask, and a field above bit 15 has no place
    // in a 16-bit pixel.
    if ((mask & 0xFFFF) == 0) return 0;
    const int low = LowestSetBit(mask);
    int bits = 0;
    while (low + bits < 16 && (mask >> (low + bits) & 1)) ++bits;
    const unsigned most = (1u << bits) - 1;
    // With mask 0x07E0 (6 bits from bit 5) level 200 becomes 200 >> 2 = 50, stored as 50 << 5 =
    // 0x0640. With 10 bits, level 128 becomes (128 * 1023 + 127) / 255 = 514, and 255 reaches the
    // full 1023.
    const unsigned v = bits <= 8 ? level >> (8 - bits) : (level * most + 127) / 255;
    return std::uint16_t(v << low);
  }
  std::uint16_t FField[3][256];
};

void Pack24(const std::uint32_t* pixels, int width, std::uint8_t* out) {
  // Four pixels into three words.
  int x = 0;
  for (; x + 4 <= width; x += 4, out += 12) {
    // The top bytes must be masked off: what is left in a's would mix with the blue of b, which
    // shares its word.
    const std::uint32_t a = pixels[x] & kColorMask, b = pixels[x + 1] & kColorMask;
    const std::uint32_t c = pixels[x + 2] & kColorMask, d = pixels[x + 3] & kColorMask;
    // The words hold a and b's blue; b's green and red with c's blue and green; c's red and d.
    StoreLE32(out, a | (b << 24));
    StoreLE32(out + 4, (b >> 8) | (c << 16));
    StoreLE32(out + 8, (c >> 16) | (d << 8));
  }
  // The last one to three pixels go bytewise, so nothing is written past the row's pixels.
  for (; x < width; ++x, out += 3) {
    const std::uint32_t p = pixels[x];
    out[0] = std::uint8_t(p);
    out[1] = std::uint8_t(p >> 8);
    out[2] = std::uint8_t(p >> 16);
  }
}

void Pack32(const std::uint32_t* pixels, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, out += 4) StoreLE32(out, pixels[x] & kColorMask);
}

// Only indexed rows are cleared here. The other depths overwrite their pixel bytes and leave the
// padding alone, so the caller must have zeroed it.
void PackRow(const std::uint32_t* pixels, int width, int depth, const SixteenBitPacker& sixteen,
             ColorLookup& lookup, std::uint8_t* out, std::size_t rowBytes) {
  switch (depth) {
    case 16: sixteen.Pack(pixels, width, out); break;
    case 24: Pack24(pixels, width, out); break;
    case 32: Pack32(pixels, width, out); break;
    default:
      std::memset(out, 0, rowBytes);
      PackIndexed(pixels, width, depth, lookup, out);
      break;
  }
}

// The info header, masks and colour entries of `bitmap` at `depth`, and the
// packer of its rows: what a file and a DIB in memory share.
struct Packing {
  // Has to be declared before Count: members are initialised in this order, and Count's
  // initialiser fills Info.
  BitmapInfoBlock Info;
  int Count;
  std::size_t InfoSize = 0, RowBytes = 0;
  SixteenBitPacker Sixteen;

  Packing(const PixelRows& bitmap, int depth, const ColorTable* table, const SixteenBitMasks& masks)
      : Count(BuildBitmapInfo(Info, bitmap, depth, table, masks)), Sixteen(masks) {
    if (Count < 0) return;
    InfoSize = BitmapInfoBytes(Info, Count);
    RowBytes = std::size_t(::RowBytes(depth, bitmap.Width));
  }
};

Failure WritePacked(const std::string& fileName, const PixelRows& bitmap, int depth,
                    const ColorTable* table, const SixteenBitMasks& masks, bool isNew,
                    const FileTime* modified) {
  const Packing packing(bitmap, depth, table, masks);
  if (packing.Count < 0) return WriteFailure("");
  const BitmapInfoBlock& info = packing.Info;
  const std::uint32_t offset = std::uint32_t(kFileHeaderSize + packing.InfoSize);
  std::vector<std::uint8_t> header(offset);
  // A 2 by 2 picture at 24 bits has its pixels at 54 and two rows of 8 bytes, 70 in all.
  // BuildBitmapInfo has made sure that the sum fits 32 bits.
  StoreFileHeader(header.data(), offset + info.Header.SizeImage, offset);
  StoreBitmapInfo(info, packing.Count, header.data() + kFileHeaderSize);

  // Zeroed once and reused for each row; the padding stays 0 because no packer writes to it.
  std::vector<std::uint8_t> row(packing.RowBytes);
  // Points into packing's colours, which must live as long as it does. Above 8 bits there are no
  // entries and it is never asked.
  ColorLookup lookup(info.Colors, packing.Count);
  TSafeFileWriter file(fileName, isNew);
  if (modified) file.SetModificationTime(*modified);
  if (!file.Write(header.data(), header.size())) return file.Reason();
  for (int y = bitmap.Height - 1; y >= 0; --y) {
    PackRow(bitmap.Row(y), bitmap.Width, depth, packing.Sixteen, lookup, row.data(), row.size());
    if (!file.Write(row.data(), row.size())) return file.Reason();
  }
  return file.Commit() ? Failure{} : file.Reason();
}

}  // namespace

Failure WriteBitmapFile(const std::string& fileName, const PixelRows& bitmap, int depth,
                        const ColorTable* table, const SixteenBitMasks& masks, bool isNew,
                        const FileTime* modified) {
  if (bitmap.Empty()) return WriteFailure("");
  try {
    return WritePacked(fileName, bitmap, WrittenDepth(depth), table, masks, isNew, modified);
  } catch (const std::bad_alloc&) {
    // Has to come before the std::exception handler, which would catch it as well.
    return NoMemoryFailure();
  } catch (const std::exception&) {
    return WriteFailure("");
  }
}

// Unlike WriteBitmapFile this catches nothing, so exceptions reach the caller.
bool PackBitmap(const PixelRows& bitmap, int depth, const ColorTable* table,
                const SixteenBitMasks& masks, const DibMemory& memory) {
  if (bitmap.Empty()) return false;
  depth = WrittenDepth(depth);
  const Packing packing(bitmap, depth, table, masks);
  if (packing.Count < 0) return false;
  std::uint8_t* header = nullptr;
  std::uint8_t* pixels = nullptr;
  // Both pointers start out null, so a callback that answers true without setting them is still
  // refused.
  if (!memory(packing.InfoSize, packing.RowBytes * std::size_t(bitmap.Height), header, pixels) ||
      !header || !pixels)
    return false;
  // Comes before the store at offset 32, which replaces the ClrUsed written here: 256 entries at 8
  // bits read 0 until then.
  StoreBitmapInfo(packing.Info, packing.Count, header);
  // A DIB in memory says how many entries follow: hosts size the header by it.
  StoreLE32(header + 32, std::uint32_t(packing.Count));
  ColorLookup lookup(packing.Info.Colors, packing.Count);
  // The rows' padding is the memory's as given: cleared, as a file's is.
  const std::size_t used = (std::size_t(bitmap.Width) * std::size_t(depth) + 7) / 8;
  for (int y = bitmap.Height - 1; y >= 0; --y, pixels += packing.RowBytes) {
    // Five pixels at 24 bits use 15 bytes of a 16-byte row, so one byte is cleared.
    std::memset(pixels + used, 0, packing.RowBytes - used);
    PackRow(bitmap.Row(y), bitmap.Width, depth, packing.Sixteen, lookup, pixels, packing.RowBytes);
  }
  return true;
}
