/*
 * Turns a plug-in's header block into the header part of a bitmap file, checking its promises
 * against the pixel block's size first. The block is parsed into a BitmapFormat, and the new
 * header, masks and colours are written from that, so differing headers leave in one 40-byte form.
 * The pixels are neither read nor copied here.
 */
#include "spipicture.h"

#include <algorithm>
#include <cstring>

#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/bmplayout.h"

namespace {

bool ReadPluginHeader(const std::uint8_t* header, std::size_t headerBytes, BitmapFormat& format) {
  if (!ParseBitmapInfo(header, headerBytes, format).Ok()) return false;
  // Plug-ins make core and Windows headers only.
  return format.HeaderSize == 12 || IsWindowsInfoHeader(format.HeaderSize);
}

}  // namespace

bool MakePictureHeader(const std::uint8_t* header, std::size_t headerBytes, std::size_t pixelBytes,
                       std::vector<std::uint8_t>& headerPart, std::uint32_t& pixelSize,
                       BitmapFormat* format) {
  BitmapFormat f;
  if (!header || !ReadPluginHeader(header, headerBytes, f)) return false;

  // Compressed pixels left unsaid run to the end of the block.
  const std::uint64_t pixels = f.PixelSize() != 0 ? f.PixelSize() : pixelBytes;
  const bool bitFields = f.Compression == kBiBitFields || f.Compression == kBiAlphaBitFields;
  const std::size_t maskBytes = bitFields ? sizeof f.Masks : 0;
  // An 8-bit picture with 256 colours gives 14 + 40 + 0 + 1024 = 1078 bytes, which is also where
  // the pixels start.
  const std::size_t headerSize = kFileHeaderSize + kInfoHeaderSize + maskBytes + 4 * f.PaletteCount;
  // The second bound keeps header and pixels together within a signed 32-bit size.
  if (pixels > pixelBytes || pixels > 0x7FFFFFFFu - headerSize) return false;
  pixelSize = std::uint32_t(pixels);

  headerPart.assign(headerSize, 0);
  std::uint8_t* out = headerPart.data();
  StoreFileHeader(out, std::uint32_t(headerSize + pixelSize), std::uint32_t(headerSize));
  std::uint8_t* info = out + kFileHeaderSize;
  StoreLE32(info, kInfoHeaderSize);
  StoreLE32(info + 4, std::uint32_t(f.Width));
  // The sign carries the row order: 480 rows stored top-down are written as -480.
  StoreLE32(info + 8, std::uint32_t(f.TopDown ? -f.Height : f.Height));
  StoreLE16(info + 12, 1);
  StoreLE16(info + 14, std::uint32_t(f.BitCount));
  // Our reader never looks at an alpha mask.
  StoreLE32(info + 16, bitFields ? kBiBitFields : f.Compression);
  StoreLE32(info + 20, pixelSize);
  StoreLE32(info + 32, std::uint32_t(f.PaletteCount));
  for (std::size_t i = 0; i < maskBytes / 4; ++i)
    StoreLE32(info + kInfoHeaderSize + 4 * i, f.Masks[i]);
  std::uint32_t palette[256];
  ReadBitmapPalette(f, header, palette);
  std::uint8_t* entries = info + kInfoHeaderSize + maskBytes;
  for (std::size_t i = 0; i < f.PaletteCount; ++i) StoreLE32(entries + 4 * i, palette[i]);
  if (format) *format = f;
  return true;
}
