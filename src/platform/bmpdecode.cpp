/*
 * Decodes bitmap files into 32-bit pixels of the form 0x00RRGGBB, from memory, a stream or a named
 * file. ParseLayout runs first and checks the header, and the steps after it lean on those checks.
 * The palette is then read, the output sized, and the pixels go either through DecodeRle or row by
 * row through RowDecoder. The stream version holds one uncompressed row at a time, while
 * compressed data is read whole.
 */
#include "bmpdecode.h"

#include <algorithm>
#include <vector>

#include "bitmap.h"
#include "bmplayout.h"
#include "exceptions.h"
#include "streams.h"

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;


// The mask must not be 0, or the loop would find no bit to stop at; both callers deal with 0
// first.
int LowestSetBit(std::uint32_t mask) {
  int low = 0;
  while (!((mask >> low) & 1)) ++low;
  return low;
}

// A field mask must be one run of set bits (or none at all).
bool IsContiguous(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint64_t run = std::uint64_t(mask) >> LowestSetBit(mask);
  // Adding 1 to a solid run clears all its bits: 0x07E0 gives 0x3F & 0x40 = 0. A gap leaves some
  // over: 0x0500 gives 5 & 6 = 4 and is refused.
  return (run & (run + 1)) == 0;
}

// One colour channel of a bit-field pixel, reduced to at most 8 significant
// bits and scaled to 0..255 through a table.
struct Channel {
  int shift = 0;
  std::uint32_t mask = 0;  // after the shift
  std::uint8_t scale[256] = {};

  explicit Channel(std::uint32_t fieldMask) {
    if (fieldMask == 0) return;  // a missing channel reads 0
    const int low = LowestSetBit(fieldMask);
    int bits = 0;
    while (bits < 32 - low && ((fieldMask >> (low + bits)) & 1)) ++bits;
    // Wider fields keep their top 8 bits: exact for 8, within a level beyond.
    shift = low + std::max(0, bits - 8);
    mask = (1u << std::min(bits, 8)) - 1;
    // Rounds to the nearest level, so the highest field value gives 255: with 5 bits, 16 becomes
    // (4080 + 15) / 31 = 132 and 31 becomes 255.
    for (std::uint32_t v = 0; v <= mask; ++v) scale[v] = std::uint8_t((v * 255 + mask / 2) / mask);
  }
  std::uint32_t operator()(std::uint32_t pixel) const { return scale[(pixel >> shift) & mask]; }
};

// What decoding needs from the header. After a successful ParseLayout the height is positive and
// `topDown` holds what its sign said; after a failed one the fields may be half filled.
struct Layout {
  std::int32_t width = 0, height = 0;
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[3] = {};  // red, green, blue
  std::size_t paletteOffset = 0, paletteEntrySize = 4, paletteCount = 0;
  std::size_t dataOffset = 0;
};

bool IsWindowsInfoHeader(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Reads and checks everything about the file that decoding relies on, so
// that decoding itself cannot fail or read outside the data. `size` bytes
// are at `data`; the whole file is `fileSize` bytes, so headers and colour
// entries must lie in the first and pixels may lie beyond.
bool ParseLayout(const std::uint8_t* data, std::size_t size, std::size_t fileSize, Layout& L) {
  // 18 bytes cover the file header and the size field of the info header, both read just below.
  if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t offBits = LoadLE32(data + 10);
  const std::uint32_t headerSize = LoadLE32(data + 14);
  const std::uint8_t* h = data + kFileHeaderSize;
  std::uint32_t usedColors = 0;
  int planes = 0;
  if (headerSize == 12) {
    if (size < kFileHeaderSize + 12) return false;
    L.width = LoadLE16(h + 4);
    L.height = LoadLE16(h + 6);
    planes = LoadLE16(h + 8);
    L.bitCount = LoadLE16(h + 10);
    L.paletteEntrySize = 3;
  } else {
    // Info headers of Windows and OS/2 share the layout of their first
    // fields; a shorter OS/2 header simply ends early.
    if (!IsWindowsInfoHeader(headerSize) && (headerSize < 16 || headerSize > 64)) return false;
    if (headerSize > size - kFileHeaderSize) return false;
    L.width = std::int32_t(LoadLE32(h + 4));
    L.height = std::int32_t(LoadLE32(h + 8));
    planes = LoadLE16(h + 12);
    L.bitCount = LoadLE16(h + 14);
    // Fields past the end of a short header keep their defaults: uncompressed, and no colour
    // count.
    if (headerSize >= 20) L.compression = LoadLE32(h + 16);
    if (headerSize >= 36) usedColors = LoadLE32(h + 32);
  }
  L.paletteOffset = kFileHeaderSize + headerSize;

  if (planes != 1 || L.width <= 0 || L.height == 0) return false;
  L.topDown = L.height < 0;
  // Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart.
  const std::int64_t height = L.topDown ? -std::int64_t(L.height) : L.height;
  if (std::uint64_t(L.width) * std::uint64_t(height) > kMaxBitmapPixels) return false;
  L.height = std::int32_t(height);

  const int bpp = L.bitCount;
  switch (L.compression) {
    case kRgb:
      if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
      if (bpp == 16) {
        L.masks[0] = 0x7C00; L.masks[1] = 0x03E0; L.masks[2] = 0x001F;
      } else if (bpp == 32) {
        L.masks[0] = 0xFF0000; L.masks[1] = 0x00FF00; L.masks[2] = 0x0000FF;
      }
      break;
    case kRle8:
    case kRle4:
      // Compressed rows always run bottom-up.
      if (bpp != (L.compression == kRle8 ? 8 : 4) || L.topDown) return false;
      break;
    case kBitFields:
    case kAlphaBitFields: {
      // For OS/2 headers these numbers mean Huffman and 24-bit RLE.
      if (!IsWindowsInfoHeader(headerSize) || (bpp != 16 && bpp != 32)) return false;
      const std::size_t maskOffset = kFileHeaderSize + 40;
      if (headerSize == 40) {
        // Behind a 40-byte header the masks stand between header and colour entries, so the
        // entries move from 54 to 66 or 70. Longer headers hold the masks inside, at the same
        // offset 40. The size check below also covers reading the masks.
        L.paletteOffset += L.compression == kBitFields ? 12 : 16;
        if (L.paletteOffset > size) return false;
      }
      for (int i = 0; i < 3; ++i) {
        L.masks[i] = LoadLE32(data + maskOffset + 4 * i);
        if (!IsContiguous(L.masks[i])) return false;
      }
      break;
    }
    default:
      return false;
  }

  if (bpp <= 8) {
    const std::size_t entries = std::size_t(1) << bpp;
    // No table holds more than 256 entries; entries past what the depth can
    // index are never looked at.
    if (usedColors > 256) return false;
    // A count of 0 means the full table, 2^bpp entries. A count above that is cut, so 20 entries
    // at 4 bits are read as 16.
    L.paletteCount = usedColors == 0 ? entries : std::min<std::size_t>(usedColors, entries);
    // The subtraction cannot wrap, as the offset was checked against `size` above.
    if (L.paletteCount * L.paletteEntrySize > size - L.paletteOffset) return false;
  }

  L.dataOffset = offBits;
  if (L.dataOffset > fileSize) return false;
  // Compressed data has no size to check in advance; DecodeRle watches the end of the data itself.
  if (L.compression == kRgb || L.compression == kBitFields || L.compression == kAlphaBitFields) {
    const std::uint64_t rowBits = std::uint64_t(L.width) * std::uint64_t(bpp);
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // The last row may come without its padding.
    const std::uint64_t needed = stride * std::uint64_t(L.height - 1) + (rowBits + 7) / 8;
    if (needed > fileSize - L.dataOffset) return false;
  }
  return true;
}

// The leftmost pixel sits in the highest bits. Ten 1-bit pixels take one whole byte and the top
// two bits of the next, which is read just when pixels remain. `palette` needs an entry for every
// value of `Bits` bits.
template <int Bits>
void PackedRow(const std::uint8_t* s, std::uint32_t* d, int width, const std::uint32_t* palette) {
  constexpr int perByte = 8 / Bits;
  constexpr unsigned mask = (1u << Bits) - 1;
  int x = 0;
  for (; x + perByte <= width; x += perByte) {
    const unsigned v = *s++;
    for (int k = 0; k < perByte; ++k) d[x + k] = palette[(v >> (8 - Bits * (k + 1))) & mask];
  }
  if (x < width) {
    const unsigned v = *s;
    for (int k = 0; x + k < width; ++k) d[x + k] = palette[(v >> (8 - Bits * (k + 1))) & mask];
  }
}

std::size_t RowStride(const Layout& L) {
  return (std::size_t(L.width) * std::size_t(L.bitCount) + 31) / 32 * 4;
}

// Bytes of the last row that must be there: its padding may be missing.
std::size_t LastRowBytes(const Layout& L) {
  return (std::size_t(L.width) * std::size_t(L.bitCount) + 7) / 8;
}

// Uncompressed rows, file order, one at a time.
class RowDecoder {
 public:
  // Keeps a reference to the layout and the palette pointer, so both must outlive the decoder. The
  // channel tables are built here once and serve all rows.
  RowDecoder(const Layout& L, const std::uint32_t* palette)
      : L_(L), palette_(palette), red_(L.masks[0]), green_(L.masks[1]), blue_(L.masks[2]),
        plain32_(L.bitCount == 32 && L.masks[0] == 0xFF0000 && L.masks[1] == 0xFF00 &&
                 L.masks[2] == 0xFF) {}

  void Decode(int row, const std::uint8_t* s, TBitmap& out) const;

 private:
  const Layout& L_;
  const std::uint32_t* palette_;
  const Channel red_, green_, blue_;
  const bool plain32_;
};

void RowDecoder::Decode(int row, const std::uint8_t* s, TBitmap& out) const {
  const int w = L_.width;
  std::uint32_t* d = out.ScanLine(L_.topDown ? row : L_.height - 1 - row);
  switch (L_.bitCount) {
    case 1: PackedRow<1>(s, d, w, palette_); break;
    case 2: PackedRow<2>(s, d, w, palette_); break;
    case 4: PackedRow<4>(s, d, w, palette_); break;
    case 8:
      for (int x = 0; x < w; ++x) d[x] = palette_[s[x]];
      break;
    case 16:
      for (int x = 0; x < w; ++x, s += 2) {
        const std::uint32_t v = LoadLE16(s);
        d[x] = (red_(v) << 16) | (green_(v) << 8) | blue_(v);
      }
      break;
    case 24:
      for (int x = 0; x < w; ++x, s += 3)
        d[x] = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[2]) << 16);
      break;
    case 32:
      // A shortcut for the usual masks; the channel tables would give the same values, since 8-bit
      // fields scale to themselves.
      if (plain32_) {
        for (int x = 0; x < w; ++x, s += 4) d[x] = LoadLE32(s) & 0xFFFFFF;
      } else {
        for (int x = 0; x < w; ++x, s += 4) {
          const std::uint32_t v = LoadLE32(s);
          d[x] = (red_(v) << 16) | (green_(v) << 8) | blue_(v);
        }
      }
      break;
  }
}

void DecodeRows(const std::uint8_t* data, const Layout& L, const std::uint32_t* palette, TBitmap& out) {
  const RowDecoder decoder(L, palette);
  const std::size_t stride = RowStride(L);
  for (int row = 0; row < L.height; ++row)
    decoder.Decode(row, data + L.dataOffset + std::size_t(row) * stride, out);
}

// Pixels the stream never reaches keep colour index 0, so the picture
// stays expressible in its own colour table.
void DecodeRle(const std::uint8_t* p, const std::uint8_t* const end, const Layout& L,
               const std::uint32_t* palette, TBitmap& out) {
  const bool rle4 = L.compression == kRle4;
  const std::int64_t w = L.width, h = L.height;
  std::fill(out.Bits(), out.Bits() + std::size_t(w) * std::size_t(h), palette[0]);
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](std::uint32_t* row, std::int64_t at, unsigned index) {
    // Pixels beyond the right edge are dropped, not wrapped into the next row.
    if (at < w) row[at] = palette[index];
  };
  // Each step takes a pair of bytes. The row test also ends the loop after a jump past the top of
  // the picture.
  while (end - p >= 2 && y < h) {
    const unsigned count = p[0], code = p[1];
    p += 2;
    std::uint32_t* row = out.ScanLine(int(h - 1 - y));
    if (count > 0) {
      // Clips the run but not the position: with w = 10, x = 8 and a count of 5, two pixels are
      // drawn and x becomes 13. What follows on that row is dropped until an end-of-row code
      // resets x.
      const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(0, w - x));
      if (rle4) {
        for (std::int64_t k = 0; k < n; ++k) put(row, x + k, (k & 1) ? (code & 15) : (code >> 4));
      } else if (n > 0) {
        std::fill(row + x, row + x + n, palette[code]);
      }
      x += count;
    } else if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      break;
    } else if (code == 2) {
      // A jump: two more bytes move the position right and up, and the skipped pixels keep the
      // fill colour.
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      // Literal pixels: `code` is 3 or more and counts pixels, not bytes. Five 4-bit pixels take 3
      // bytes.
      const std::size_t bytes = rle4 ? (code + 1) / 2 : code;
      const std::size_t available = std::min<std::size_t>(bytes, std::size_t(end - p));
      // When the data ends early, the pixels that are there are still drawn before the loop is
      // left.
      const unsigned pixels = rle4 ? unsigned(std::min<std::size_t>(code, available * 2)) : unsigned(available);
      for (unsigned k = 0; k < pixels; ++k) {
        const unsigned index = rle4 ? ((k & 1) ? (p[k / 2] & 15) : (p[k / 2] >> 4)) : p[k];
        put(row, x + k, index);
      }
      x += code;
      if (available < bytes) break;
      // Literal data is padded to an even length, so 3 bytes move on by 4. The padding of the last
      // one may be missing, hence the step back to `end`.
      p += bytes + (bytes & 1);
      if (p > end) p = end;
    }
  }
}

bool IsRle(const Layout& L) { return L.compression == kRle8 || L.compression == kRle4; }

// Indexes past the file's entries show black.
void ReadPalette(const std::uint8_t* data, const Layout& L, std::uint32_t (&palette)[256]) {
  for (std::size_t i = 0; i < L.paletteCount; ++i) {
    const std::uint8_t* e = data + L.paletteOffset + i * L.paletteEntrySize;
    // Entries lie as blue, green, red, with a fourth byte ignored where the entry size is 4. Above
    // 8 bits paletteCount is 0 and nothing is read.
    palette[i] = std::uint32_t(e[0]) | (std::uint32_t(e[1]) << 8) | (std::uint32_t(e[2]) << 16);
  }
}

// Turns an Exception from sizing into false, so that the decoders report it like a bad file.
bool SizeFor(const Layout& L, TBitmap& out) {
  try {
    out.SetSize(L.width, L.height);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// The whole file is in memory, so the same size bounds both headers and pixels.
bool DecodeBitmapFile(const std::uint8_t* data, std::size_t size, TBitmap& out) {
  Layout L;
  if (!data || !ParseLayout(data, size, size, L)) return false;
  std::uint32_t palette[256] = {};
  ReadPalette(data, L, palette);
  if (!SizeFor(L, out)) return false;
  if (IsRle(L))
    DecodeRle(data + L.dataOffset, data + size, L, palette, out);
  else
    DecodeRows(data, L, palette, out);
  out.Changed();
  return true;
}

bool DecodeBitmapStream(TStream& stream, TBitmap& out) {
  // Counted from the current position: the bitmap may start inside the stream and is taken to
  // reach to its end.
  const std::int64_t left = stream.Size() - stream.Position();
  if (left < std::int64_t(kFileHeaderSize) || left > std::int64_t(SIZE_MAX / 2)) return false;
  const std::size_t fileSize = std::size_t(left);

  // Headers and colour entries come whole; pixels are read as they are decoded.
  std::vector<std::uint8_t> head(kFileHeaderSize);
  if (stream.Read(head.data(), head.size()) != head.size()) return false;
  const std::size_t offBits = LoadLE32(head.data() + 10);
  // Checked before the offset sizes a buffer, so a wrong header cannot ask for more than the
  // stream holds.
  if (offBits < kFileHeaderSize || offBits > fileSize) return false;
  head.resize(offBits);
  const std::size_t rest = offBits - kFileHeaderSize;
  if (stream.Read(head.data() + kFileHeaderSize, rest) != rest) return false;

  Layout L;
  // `head` ends where the pixels begin, so colour entries that reach into the pixels are refused
  // here.
  if (!ParseLayout(head.data(), head.size(), fileSize, L)) return false;
  std::uint32_t palette[256] = {};
  ReadPalette(head.data(), L, palette);
  if (!SizeFor(L, out)) return false;

  std::vector<std::uint8_t> pixels;
  if (IsRle(L)) {
    pixels.resize(fileSize - offBits);
    // Shrinks to what was really read, and DecodeRle then stops at that end.
    pixels.resize(stream.Read(pixels.data(), pixels.size()));
    DecodeRle(pixels.data(), pixels.data() + pixels.size(), L, palette, out);
  } else {
    const RowDecoder decoder(L, palette);
    const std::size_t stride = RowStride(L);
    pixels.resize(stride);
    for (int row = 0; row < L.height; ++row) {
      const std::size_t wanted = row + 1 < L.height ? stride : LastRowBytes(L);
      // A short read gives up midway: `out` already has its new size and the rows decoded so far,
      // and Changed is not called.
      if (stream.Read(pixels.data(), wanted) != wanted) return false;
      decoder.Decode(row, pixels.data(), out);
    }
  }
  out.Changed();
  return true;
}

// False both when the file cannot be read and when its contents are not a bitmap this decoder
// takes.
bool LoadPictureFile(const std::string& fileName, TBitmap& out) {
  std::vector<std::uint8_t> data;
  return ReadWholeFile(fileName, data) && DecodeBitmapFile(data.data(), data.size(), out);
}
