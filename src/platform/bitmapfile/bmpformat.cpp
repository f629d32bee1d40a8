#include "bmpformat.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/failuretext.h"

namespace {

// A field mask must be one run of set bits (or none at all).
bool IsContiguous(std::uint32_t mask) {
  // A mask of 0 has no lowest bit to shift down to. Otherwise a single run becomes one less than a
  // power of two: 0x07E0 gives 0x3F, and 0x3F & 0x40 is 0, while a mask of 5 leaves 5 & 6 = 4 and
  // is refused.
  if (mask == 0) return true;
  const std::uint64_t run = std::uint64_t(mask) >> LowestSetBit(mask);
  return (run & (run + 1)) == 0;
}

// Every depth written, and 2 bits, which is read and written at 4.
bool IsSourceDepth(int bitCount) { return bitCount == 2 || IsWritableDepth(bitCount); }

}  // namespace

bool IsWindowsInfoHeader(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

std::uint64_t BitmapFormat::Stride() const { return RowBytes(BitCount, Width); }

std::uint64_t BitmapFormat::PixelSize() const {
  // A size stated in the header wins. Without one, run-length data gives 0, as its length does not
  // follow from the dimensions.
  if (ImageSize != 0) return ImageSize;
  return RunLength() ? 0 : Stride() * std::uint64_t(Height);
}

namespace {

// `at` is where the info header starts in what the reason counts bytes of:
// 14 in a file, 0 in a DIB.
Failure Truncated(std::uint64_t at, std::uint64_t size, std::uint64_t needed) {
  return EndsEarly(FaultText::Bitmap, at + size, at + needed);
}

Failure UnknownHeaderSize(std::uint32_t size) {
  return FailureOf(FaultText::BitmapHeaderSize, {size});
}

Failure UnknownCompression(std::uint32_t compression) {
  return FailureOf(FaultText::BitmapCompression, {compression});
}

Failure UnknownDepth(int depth) { return FailureOf(FaultText::BitmapDepth, {depth}); }

Failure DepthAgainstCompression(int depth, std::uint32_t compression) {
  return FailureOf(FaultText::BitmapDepthCompression, {depth, compression});
}

// Fills `f` from the header without judging the values, so depth, size and compression may still
// be nonsense afterwards. The reset first means that fields a short header lacks keep their
// defaults.
Failure ReadLayout(const std::uint8_t* h, std::size_t size, BitmapFormat& f, std::uint64_t at) {
  f = BitmapFormat{};
  if (!h || size < 4) return Truncated(at, h ? size : 0, 4);
  f.HeaderSize = LoadLE32(h);
  // The 12-byte header has unsigned 16-bit dimensions, so its height cannot be negative and its
  // rows run bottom-up. Its colour entries are 3 bytes each.
  if (f.HeaderSize == 12) {
    if (size < 12) return Truncated(at, size, 12);
    f.Width = LoadLE16(h + 4);
    f.Height = LoadLE16(h + 6);
    f.BitCount = LoadLE16(h + 10);
    f.PaletteEntrySize = 3;
  } else {
    // Info headers of Windows and OS/2 share the layout of their first
    // fields; a shorter OS/2 header simply ends early.
    if (!IsWindowsInfoHeader(f.HeaderSize) && (f.HeaderSize < 16 || f.HeaderSize > 64))
      return UnknownHeaderSize(f.HeaderSize);
    if (f.HeaderSize > size) return Truncated(at, size, f.HeaderSize);
    f.Width = std::int32_t(LoadLE32(h + 4));
    f.Height = std::int32_t(LoadLE32(h + 8));
    f.BitCount = LoadLE16(h + 14);
    // A field is read only if the header reaches its last byte: compression occupies bytes 16 to
    // 19 and so needs a header of 20.
    if (f.HeaderSize >= 20) f.Compression = LoadLE32(h + 16);
    if (f.HeaderSize >= 24) f.ImageSize = LoadLE32(h + 20);
    if (f.HeaderSize >= 36) f.UsedColors = LoadLE32(h + 32);
  }
  f.PaletteOffset = f.HeaderSize;
  // A 40-byte header is followed by the masks; longer ones hold them. For
  // OS/2 headers these compressions mean Huffman and 24-bit RLE.
  if (f.HeaderSize == 40 && (f.Compression == kBiBitFields || f.Compression == kBiAlphaBitFields))
    f.PaletteOffset += f.Compression == kBiBitFields ? 12 : 16;
  // Every entry the header counts lies before the pixels, even past 256;
  // only the first that the depth can index are read.
  f.ColorEntries = f.UsedColors != 0                    ? f.UsedColors
                   : f.BitCount >= 1 && f.BitCount <= 8 ? std::uint32_t(1) << f.BitCount
                                                        : 0;
  // With 8 bits and 300 stated colours, ColorEntries stays 300 but PaletteCount is 256. With 16
  // stated, only 16 are read.
  if (f.BitCount >= 1 && f.BitCount <= 8)
    f.PaletteCount = std::min<std::size_t>(f.ColorEntries, std::size_t(1) << f.BitCount);
  return {};
}

Failure ParseInfo(const std::uint8_t* h, std::size_t size, BitmapFormat& f, std::uint64_t at) {
  if (Failure layout = ReadLayout(h, size, f, at); !layout.Ok()) return layout;
  const int planes = LoadLE16(h + (f.HeaderSize == 12 ? 8 : 12));
  if (planes != 1) return FailureOf(FaultText::BitmapPlanes, {planes});
  if (f.Width <= 0 || f.Height == 0)
    return FailureOf(FaultText::BitmapNoPixels, {f.Width, f.Height});
  f.TopDown = f.Height < 0;
  const std::int64_t height = f.TopDown ? -std::int64_t(f.Height) : f.Height;
  if (height > INT32_MAX || std::uint64_t(f.Width) * std::uint64_t(height) > kMaxBitmapPixels)
    return FailureOf(FaultText::BitmapTooLarge, {f.Width, height});
  f.Height = std::int32_t(height);

  const int bpp = f.BitCount;
  switch (f.Compression) {
    case kBiRgb:
      if (!IsSourceDepth(bpp)) return UnknownDepth(bpp);
      if (bpp == 16) {
        f.Masks[0] = 0x7C00;
        f.Masks[1] = 0x03E0;
        f.Masks[2] = 0x001F;
      } else if (bpp == 32) {
        f.Masks[0] = 0xFF0000;
        f.Masks[1] = 0x00FF00;
        f.Masks[2] = 0x0000FF;
      }
      break;
    case kBiRle24:
      if (IsWindowsInfoHeader(f.HeaderSize)) return UnknownCompression(f.Compression);
      [[fallthrough]];
    case kBiRle8:
    case kBiRle4:
      if (bpp != (f.Compression == kBiRle8 ? 8 : f.Compression == kBiRle4 ? 4 : 24))
        return DepthAgainstCompression(bpp, f.Compression);
      // Compressed rows always run bottom-up.
      if (f.TopDown) return FailureOf(FaultText::BitmapRunLengthTopDown);
      break;
    case kBiBitFields:
    case kBiAlphaBitFields: {
      if (!IsWindowsInfoHeader(f.HeaderSize)) return UnknownCompression(f.Compression);
      if (bpp != 16 && bpp != 32) return DepthAgainstCompression(bpp, f.Compression);
      if (f.PaletteOffset > size) return Truncated(at, size, f.PaletteOffset);
      for (int i = 0; i < 3; ++i) {
        f.Masks[i] = LoadLE32(h + 40 + 4 * i);
        if (!IsContiguous(f.Masks[i])) return FailureOf(FaultText::BitmapMask, {f.Masks[i]});
      }
      break;
    }
    default: return UnknownCompression(f.Compression);
  }

  const std::uint64_t entries = f.PaletteOffset + f.PaletteCount * f.PaletteEntrySize;
  if (entries > size) return Truncated(at, size, entries);
  return {};
}

}  // namespace

Failure ReadBitmapLayout(const std::uint8_t* h, std::size_t size, BitmapFormat& f) {
  return ReadLayout(h, size, f, 0);
}

Failure ParseBitmapInfo(const std::uint8_t* h, std::size_t size, BitmapFormat& f) {
  return ParseInfo(h, size, f, 0);
}

Failure ParseBitmapFile(const std::uint8_t* head, std::size_t size, std::uint64_t fileSize,
                        BitmapFormat& f) {
  if (!head || fileSize == 0) return EmptyFileFailure();
  if (size < 2 || head[0] != 'B' || head[1] != 'M') return FailureOf(FaultText::NotBitmap);
  if (size < kFileHeaderSize + 4) return Truncated(0, size, kFileHeaderSize + 4);
  if (fileSize < size) return Truncated(0, fileSize, size);
  if (Failure info = ParseInfo(head + kFileHeaderSize, size - kFileHeaderSize, f, kFileHeaderSize);
      !info.Ok())
    return info;
  f.DataOffset = LoadLE32(head + 10);
  // Pixels read from the headers' own bytes (an offset of 0, say) are no picture.
  if (f.DataOffset < kFileHeaderSize + f.PaletteOffset)
    return FailureOf(FaultText::BitmapPixelsInHeader, {f.DataOffset});
  if (f.DataOffset > fileSize) return Truncated(0, fileSize, f.DataOffset);
  if (f.RunLength()) {
    // No encoder needs more than a few bytes a pixel, whatever follows in
    // the file: a huge file behind a small picture is not read whole.
    const std::uint64_t most =
        4 * std::uint64_t(f.Width) * std::uint64_t(f.Height) + 8 * std::uint64_t(f.Height) + 65536;
    f.DataSize = std::min(fileSize - f.DataOffset, most);
  } else {
    // The last row may come without its padding.
    f.DataSize =
        f.Stride() * std::uint64_t(f.Height - 1) + (std::uint64_t(f.Width) * f.BitCount + 7) / 8;
    if (f.DataSize > fileSize - f.DataOffset)
      return Truncated(0, fileSize, f.DataOffset + f.DataSize);
  }
  return {};
}

// `info` is the info header, not the start of the file, and must have passed the parser. Entries
// beyond PaletteCount stay black, so any index a pixel can hold has a defined colour. A fourth
// byte in an entry is ignored.
void ReadBitmapPalette(const BitmapFormat& f, const std::uint8_t* info,
                       std::uint32_t palette[256]) {
  std::fill(palette, palette + 256, 0u);
  for (std::size_t i = 0; i < f.PaletteCount; ++i) {
    const std::uint8_t* e = info + f.PaletteOffset + i * f.PaletteEntrySize;
    palette[i] = std::uint32_t(e[0]) | (std::uint32_t(e[1]) << 8) | (std::uint32_t(e[2]) << 16);
  }
}

SixteenBitMasks SixteenBitMasksOf(const BitmapFormat& f) {
  SixteenBitMasks masks;
  if (f.BitCount == 16) masks = {f.Masks[0], f.Masks[1], f.Masks[2]};
  return masks;
}

// Depths other than 0 and 2 pass through unchanged, even unsupported ones; IsWritableDepth is the
// test for those.
int WrittenDepth(int bitCount) {
  switch (bitCount) {
    case 0: return 32;
    case 2: return 4;
    default: return bitCount;
  }
}

bool IsWritableDepth(int depth) {
  switch (depth) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

// Rounds bits up to bytes, then bytes up to a multiple of 4: 33 pixels of 1 bit need 5 bytes and
// take 8. The width must not be negative, as it is converted to unsigned.
std::uint64_t RowBytes(int depth, std::int64_t width) {
  return ((std::uint64_t(depth) * std::uint64_t(width) + 7) / 8 + 3) & ~std::uint64_t(3);
}
