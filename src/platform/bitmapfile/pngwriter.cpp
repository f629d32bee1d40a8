/*
 * Lays the bitmap out as grey, palette or RGB samples and encodes it through libpng into a
 * TSafeFileWriter. Write settles the layout, the palette and the row buffer before it opens the
 * file, so a bitmap that cannot be laid out never gets that far. Encode then packs and writes one
 * row at a time, and libpng hands its bytes to WriteData. An error inside libpng comes back as a
 * jump into Encode, which returns false; Commit is reached only after a complete encode.
 */
#include "pngwriter.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "bmpinfo.h"
#include "colorlookup.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpformat.h"

namespace {

struct PngLayout {
  int Bits = 8;  // a sample's bits
  int ColorType = PNG_COLOR_TYPE_RGB;
  int Count = 0;  // palette entries
  BitmapInfoBlock Info;
};

// The entries are 0, 255 / (2^bits - 1), ... 255: the value is the index.
bool IsGreyRamp(const BitmapInfoBlock& info, int count, int bits) {
  const int levels = 1 << bits;
  if (count != levels) return false;
  for (int i = 0; i < levels; ++i) {
    // At 2 bits the steps are 0, 85, 170 and 255; at 4 bits they are multiples of 17.
    const std::uint32_t v = std::uint32_t(i * 255 / (levels - 1));
    if (info.Colors[i] != (v | v << 8 | v << 16)) return false;
  }
  return true;
}

bool Lay(PngLayout& layout, const PixelRows& bitmap, int depth, const ColorTable* table) {
  int bits = PngWrittenDepth(depth);
  // The layout's defaults already describe 8-bit RGB without a palette, so only the limits are
  // checked here.
  if (bits == 24) {
    // The bitmap's own limits hold for the PNG too.
    return BuildBitmapInfo(layout.Info, bitmap, 24, nullptr) >= 0;
  }
  layout.Count = BuildBitmapInfo(layout.Info, bitmap, WrittenDepth(depth), table);
  if (layout.Count < 1) return false;
  // A 2-bit source's own colours may be more than four: the bitmap's 4 bits.
  if (layout.Count > (1 << bits)) bits = WrittenDepth(depth);
  layout.Bits = bits;
  layout.ColorType =
      IsGreyRamp(layout.Info, layout.Count, bits) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
  return true;
}

void PackRow(const PngLayout& layout, const std::uint32_t* pixels, int width, ColorLookup& lookup,
             std::uint8_t* out, std::size_t rowBytes) {
  if (layout.ColorType == PNG_COLOR_TYPE_RGB) {
    for (int x = 0; x < width; ++x, out += 3) {
      out[0] = std::uint8_t(pixels[x] >> 16);
      out[1] = std::uint8_t(pixels[x] >> 8);
      out[2] = std::uint8_t(pixels[x]);
    }
    return;
  }
  // The indices are ORed in below, so bits left from the previous row have to go first.
  std::memset(out, 0, rowBytes);
  const int bits = layout.Bits, perByte = 8 / bits;
  for (int x = 0; x < width; ++x) {
    const unsigned index = lookup.Index(pixels[x] & 0xFFFFFF);
    // The leftmost pixel takes the highest bits, as PNG demands: at 2 bits, x = 1 is shifted by 8
    // - 2 * 2 = 4.
    out[x / perByte] |= std::uint8_t(index << (8 - bits * (x % perByte + 1)));
  }
}

struct Output {
  TSafeFileWriter& File;
  // Set when the file refused the data, so Write can tell the file's own reason from an error in
  // libpng.
  bool Failed = false;
};

void WriteData(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  if (!out->File.Write(data, size)) {
    out->Failed = true;
    // Does not return: it ends in ErrorExit's jump.
    png_error(png, "write failed");
  }
}
// Has to exist although empty: given null, libpng would use its own flush, which takes the io
// pointer for a FILE.
void Flush(png_structp) {}
// libpng requires that an error handler never returns; the jump lands at the setjmp in Encode.
void ErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warning(png_structp, png_const_charp) {}

// Everything a jump back would skip is made before the jump point, so the
// jump leaves nothing unreleased.
bool Encode(png_structp png, png_infop info, const PngLayout& layout, const PixelRows& bitmap,
            ColorLookup& lookup, std::vector<std::uint8_t>& row, const png_color* palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(bitmap.Width), png_uint_32(bitmap.Height), layout.Bits,
               layout.ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A grey ramp has a Count too, but its samples are the grey values themselves and PNG forbids a
  // palette there.
  if (layout.ColorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, layout.Count);
  // The same choices on every build, so the same cut-out gives the same bytes.
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 layout.ColorType == PNG_COLOR_TYPE_RGB ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.Height; ++y) {
    PackRow(layout, bitmap.Row(y), bitmap.Width, lookup, row.data(), row.size());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

Failure Write(const std::string& fileName, const PixelRows& bitmap, int depth,
              const ColorTable* table, bool isNew, const FileTime* modified) {
  PngLayout layout;
  if (!Lay(layout, bitmap, depth, table)) return WriteFailure("");
  png_color palette[kMaxColorEntries] = {};
  for (int i = 0; i < layout.Count; ++i) {
    const std::uint32_t c = layout.Info.Colors[i];
    palette[i] = {png_byte(c >> 16), png_byte(c >> 8), png_byte(c)};
  }
  ColorLookup lookup(layout.Info.Colors, layout.Count);
  const int channels = layout.ColorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  // Rounded up to whole bytes: five pixels at 2 bits are 10 bits, which take 2 bytes.
  std::vector<std::uint8_t> row(
      (std::size_t(bitmap.Width) * std::size_t(channels * layout.Bits) + 7) / 8);

  TSafeFileWriter file(fileName, isNew);
  if (!file.IsOpen()) return file.Reason();
  if (modified) file.SetModificationTime(*modified);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, Warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Catches a failure of either create call; the destroy call accepts a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return NoMemoryFailure();
  }
  Output out{file};
  png_set_write_fn(png, &out, WriteData, Flush);
  const bool encoded = Encode(png, info, layout, bitmap, lookup, row, palette);
  // Encode releases nothing itself, so this serves both its normal return and the jump.
  png_destroy_write_struct(&png, &info);
  if (!encoded) return out.Failed ? file.Reason() : WriteFailure("");
  return file.Commit() ? Failure{} : file.Reason();
}

}  // namespace

int PngWrittenDepth(int bitCount) {
  switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8: return bitCount;
    default: return 24;
  }
}

Failure WritePngFile(const std::string& fileName, const PixelRows& bitmap, int depth,
                     const ColorTable* table, bool isNew, const FileTime* modified) {
  if (bitmap.Empty()) return WriteFailure("");
  try {
    return Write(fileName, bitmap, depth, table, isNew, modified);
  } catch (const std::bad_alloc&) {
    return NoMemoryFailure();
  } catch (const std::exception&) {
    return WriteFailure("");
  }
}
