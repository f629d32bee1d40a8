#include "tiffsource.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "neededpart.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/memorybudget.h"
#include "platform/streams.h"

namespace {

// No single buffer libtiff makes for a picture of ours needs more.
constexpr tmsize_t kLargestAllocation = tmsize_t(256) << 20;

struct Handle {
  TStream& Stream;
  std::string Message;  // libtiff's first error
};

tmsize_t ReadProc(thandle_t h, void* into, tmsize_t size) {
  try {
    return tmsize_t(static_cast<Handle*>(h)->Stream.Read(into, std::size_t(size)));
  } catch (...) {
    return -1;
  }
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  TStream& s = static_cast<Handle*>(h)->Stream;
  try {
    const std::int64_t base = whence == SEEK_CUR ? s.Position() : whence == SEEK_END ? s.Size() : 0;
    const std::int64_t to = base + std::int64_t(offset);
    if (to < 0) return toff_t(-1);
    s.Seek(to);
    return toff_t(to);
  } catch (...) {
    return toff_t(-1);
  }
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return toff_t(static_cast<Handle*>(h)->Stream.Size()); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* h = static_cast<Handle*>(user);
  if (h->Message.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    h->Message = text;
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct ImageEnd {
  void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

class TiffDecoder {
 public:
  TiffDecoder(const TRect* needed, TIFF* tiff, Handle& handle)
      : FNeeded(needed), FTiff(tiff), FHandle(handle) {}
  void Decode(TBitmap& bitmap, LoadedPicture& picture);

 private:
  [[noreturn]] void Fault() const;
  bool ConvertsItself() const;
  void DecodeRows(const TRect& part, TBitmap& bitmap);
  void DecodeTiles(const TRect& part, TBitmap& bitmap);
  void DecodeConverted(const TRect& part, TBitmap& bitmap);
  void Convert(const std::uint8_t* row, std::uint32_t* out, int first, int count) const;

  const TRect* FNeeded;
  TIFF* FTiff;
  Handle& FHandle;
  std::uint32_t FWidth = 0, FHeight = 0;
  std::uint16_t FBits = 1, FSamples = 1, FPhotometric = 0, FPlanar = 1, FOrientation = 1;
  std::uint32_t FPalette[256] = {};
};

void TiffDecoder::Fault() const {
  const std::string why = FHandle.Message.empty() ? "unreadable data" : FHandle.Message;
  throw EInvalidGraphic(
      Unreadable("broken TIFF data: " + why, "TIFF のデータが壊れています: " + why));
}

// The layouts whose samples Convert takes as the file stores them, in
// strips or in tiles.
bool TiffDecoder::ConvertsItself() const {
  if (FPlanar != PLANARCONFIG_CONTIG) return false;
  switch (FPhotometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
      return (FSamples == 1 || FSamples == 2) && (FBits <= 8 || FBits == 16) &&
             (FSamples == 1 || FBits >= 8) && (FBits & (FBits - 1)) == 0;
    case PHOTOMETRIC_PALETTE:
      return FSamples == 1 && (FBits == 1 || FBits == 2 || FBits == 4 || FBits == 8);
    case PHOTOMETRIC_RGB: return (FSamples == 3 || FSamples == 4) && (FBits == 8 || FBits == 16);
    default: return false;
  }
}

void TiffDecoder::Decode(TBitmap& bitmap, LoadedPicture& picture) {
  TIFFGetField(FTiff, TIFFTAG_IMAGEWIDTH, &FWidth);
  TIFFGetField(FTiff, TIFFTAG_IMAGELENGTH, &FHeight);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_BITSPERSAMPLE, &FBits);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_SAMPLESPERPIXEL, &FSamples);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_PLANARCONFIG, &FPlanar);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_ORIENTATION, &FOrientation);
  if (!TIFFGetField(FTiff, TIFFTAG_PHOTOMETRIC, &FPhotometric))
    FPhotometric = PHOTOMETRIC_MINISWHITE;
  if (FWidth == 0 || FHeight == 0 || FWidth > 1u << 20 || FHeight > 1u << 20) {
    FHandle.Message = "the picture's size is out of range";
    Fault();
  }
  if (!ConvertsItself()) {
    // CMYK has four samples and no alpha: only extra samples are alpha.
    std::uint16_t extra = 0, *extraKinds = nullptr;
    TIFFGetFieldDefaulted(FTiff, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    picture.BitCount = extra > 0 ? 32 : 24;
  } else if (FPhotometric == PHOTOMETRIC_PALETTE) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(FTiff, TIFFTAG_COLORMAP, &red, &green, &blue)) Fault();
    const int count = 1 << FBits;
    // Some writers put 8-bit levels in the 16-bit colour map.
    bool eightBit = true;
    for (int i = 0; i < count; ++i)
      eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    // Levels rounded as 16-bit samples are.
    auto level = [eightBit](std::uint16_t v) {
      return std::uint8_t(eightBit ? v : (v + 128u) / 257u);
    };
    auto table = std::make_unique<ColorTable>();
    for (int i = 0; i < count; ++i) {
      const auto r = level(red[i]), g = level(green[i]), b = level(blue[i]);
      FPalette[i] = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
      table->Entries.push_back({r, g, b, 0});
    }
    picture.ColorTable = std::move(table);
    picture.BitCount = FBits == 2 ? 4 : FBits;
  } else if (FPhotometric == PHOTOMETRIC_RGB) {
    picture.BitCount = FSamples == 4 ? 32 : 24;
  } else if (FSamples == 2) {
    picture.BitCount = 32;
  } else {
    picture.BitCount = FBits == 2 ? 4 : FBits == 16 ? 8 : FBits;
    picture.ColorTable = GreyColorTable(FBits == 16 ? 8 : FBits);
  }

  // Only the part is decoded, from the stored pixels it comes from.
  const int orientation = FOrientation >= 1 && FOrientation <= 8 ? FOrientation : 1;
  const TurnedPart part =
      NeededTurnedArea(FNeeded, orientation, std::int32_t(FWidth), std::int32_t(FHeight));
  TBitmap turned;
  TBitmap& stored = orientation == 1 ? bitmap : turned;
  stored.SetSizeForOverwrite(part.Stored.Right - part.Stored.Left,
                             part.Stored.Bottom - part.Stored.Top);
  if (!ConvertsItself())
    DecodeConverted(part.Stored, stored);
  else if (TIFFIsTiled(FTiff))
    DecodeTiles(part.Stored, stored);
  else
    DecodeRows(part.Stored, stored);
  if (orientation != 1) TurnUpright(orientation, turned, bitmap);
  bitmap.Changed();
  picture.Left = part.Shown.Left;
  picture.Top = part.Shown.Top;
}

// One stored row into 0x00RRGGBB: packed pixels taken apart, 16-bit samples
// rounded to the nearest 8-bit level, alpha dropped.
void TiffDecoder::Convert(const std::uint8_t* row, std::uint32_t* out, int first, int count) const {
  const auto* wide = reinterpret_cast<const std::uint16_t*>(row);
  auto sample = [&](std::size_t i) -> unsigned {
    return FBits == 16 ? (wide[i] + 128u) / 257u : row[i];
  };
  const unsigned levels = (1u << (FBits < 8 ? FBits : 8)) - 1;
  for (int x = 0; x < count; ++x) {
    const std::size_t at = std::size_t(first + x);
    if (FBits < 8) {
      const std::size_t bit = at * FBits;
      const unsigned v = row[bit / 8] >> (8 - FBits - bit % 8) & levels;
      if (FPhotometric == PHOTOMETRIC_PALETTE) {
        out[x] = FPalette[v];
      } else {
        const unsigned g =
            (FPhotometric == PHOTOMETRIC_MINISWHITE ? levels - v : v) * 255u / levels;
        out[x] = g * 0x010101u;
      }
      continue;
    }
    const std::size_t s = at * FSamples;
    if (FPhotometric == PHOTOMETRIC_PALETTE) {
      out[x] = FPalette[row[s]];
    } else if (FPhotometric == PHOTOMETRIC_RGB) {
      out[x] = sample(s) << 16 | sample(s + 1) << 8 | sample(s + 2);
    } else {
      const unsigned g = FPhotometric == PHOTOMETRIC_MINISWHITE ? 255u - sample(s) : sample(s);
      out[x] = g * 0x010101u;
    }
  }
}

// Rows are read from the start of the strip that holds the part's first:
// the strips above it and the rows below the part are never decoded.
void TiffDecoder::DecodeRows(const TRect& part, TBitmap& bitmap) {
  const tmsize_t rowBytes = TIFFScanlineSize(FTiff);
  if (rowBytes <= 0) Fault();
  std::uint32_t rowsPerStrip = FHeight;
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowsPerStrip == 0 || rowsPerStrip > FHeight) rowsPerStrip = FHeight;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  for (std::int32_t y = std::int32_t(std::uint32_t(part.Top) / rowsPerStrip * rowsPerStrip);
       y < part.Bottom; ++y) {
    if (TIFFReadScanline(FTiff, row.data(), std::uint32_t(y), 0) < 0) Fault();
    if (y >= part.Top)
      Convert(row.data(), bitmap.ScanLine(y - part.Top), part.Left, bitmap.Width());
  }
}

// Only the tiles the part meets are read.
void TiffDecoder::DecodeTiles(const TRect& part, TBitmap& bitmap) {
  std::uint32_t tileWidth = 0, tileHeight = 0;
  TIFFGetField(FTiff, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(FTiff, TIFFTAG_TILELENGTH, &tileHeight);
  const tmsize_t tileBytes = TIFFTileSize(FTiff), rowBytes = TIFFTileRowSize(FTiff);
  if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 || rowBytes <= 0) Fault();
  const TMemoryCharge charge{std::uint64_t(tileBytes)};
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
  const auto left = std::int64_t(part.Left), top = std::int64_t(part.Top);
  for (std::int64_t ty = top / tileHeight * tileHeight; ty < part.Bottom; ty += tileHeight)
    for (std::int64_t tx = left / tileWidth * tileWidth; tx < part.Right; tx += tileWidth) {
      if (TIFFReadTile(FTiff, tile.data(), std::uint32_t(tx), std::uint32_t(ty), 0, 0) < 0) Fault();
      const std::int64_t x0 = std::max(tx, left);
      const std::int64_t x1 = std::min<std::int64_t>(tx + tileWidth, part.Right);
      const std::int64_t y1 = std::min<std::int64_t>(ty + tileHeight, part.Bottom);
      for (std::int64_t y = std::max(ty, top); y < y1; ++y)
        Convert(&tile[std::size_t(y - ty) * std::size_t(rowBytes)],
                bitmap.ScanLine(int(y - top)) + (x0 - left), int(x0 - tx), int(x1 - x0));
    }
}

// Colour models of their own (YCbCr, CMYK, Lab...), separate planes: libtiff's
// own conversion, of only the strips or tiles the part meets, in the order
// they are stored.
void TiffDecoder::DecodeConverted(const TRect& part, TBitmap& bitmap) {
  char message[1024] = {};
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(FTiff, message) || !TIFFRGBAImageBegin(&image, FTiff, 1, message)) {
    if (FHandle.Message.empty()) FHandle.Message = message;
    Fault();
  }
  const std::unique_ptr<TIFFRGBAImage, ImageEnd> end(&image);
  // Asked for in its own orientation, libtiff turns nothing.
  image.req_orientation = image.orientation;
  // Whole strips or tiles, where subsampled colours line up.
  std::uint32_t stepX = FWidth, stepY = FHeight;
  if (TIFFIsTiled(FTiff)) {
    TIFFGetField(FTiff, TIFFTAG_TILEWIDTH, &stepX);
    TIFFGetField(FTiff, TIFFTAG_TILELENGTH, &stepY);
  } else {
    TIFFGetFieldDefaulted(FTiff, TIFFTAG_ROWSPERSTRIP, &stepY);
  }
  stepX = stepX == 0 || stepX > FWidth ? FWidth : stepX;
  stepY = stepY == 0 || stepY > FHeight ? FHeight : stepY;
  const std::uint32_t left = std::uint32_t(part.Left) / stepX * stepX;
  const std::uint32_t top = std::uint32_t(part.Top) / stepY * stepY;
  const auto right = std::uint32_t(
      std::min<std::uint64_t>((std::uint64_t(part.Right) + stepX - 1) / stepX * stepX, FWidth));
  const auto bottom = std::uint32_t(
      std::min<std::uint64_t>((std::uint64_t(part.Bottom) + stepY - 1) / stepY * stepY, FHeight));
  image.col_offset = int(left);
  image.row_offset = int(top);
  const std::uint32_t width = right - left, height = bottom - top;
  const TMemoryCharge charge{std::uint64_t(width) * height * 4};
  std::vector<std::uint32_t> raster(std::size_t(width) * height);
  if (!TIFFRGBAImageGet(&image, raster.data(), width, height)) Fault();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* from =
        &raster[std::size_t(std::uint32_t(part.Top) + std::uint32_t(y) - top) * width +
                (std::uint32_t(part.Left) - left)];
    std::uint32_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      to[x] = TIFFGetR(from[x]) << 16 | TIFFGetG(from[x]) << 8 | TIFFGetB(from[x]);
  }
}

}  // namespace

bool TiffFileSource::Accepts(const PictureFile& file) {
  if (file.HeadSize < 4) return false;
  const std::uint8_t* h = file.Head;
  return (h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
         (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43));
}

ReadResult TiffFileSource::Read(const PictureFile& file, const TRect* needed, const ReadContext&,
                                TBitmap& bitmap, LoadedPicture& picture) {
  file.Stream.Seek(0);
  Handle handle{file.Stream, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw EOutOfResources(NoMemoryFailure());
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &handle);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &handle);
  // "m": no mapping, every read through the stream.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", &handle, ReadProc,
                                                           WriteProc, SeekProc, CloseProc, SizeProc,
                                                           MapProc, UnmapProc, options.get()));
  TiffDecoder decoder(needed, tiff.get(), handle);
  if (!tiff) {
    if (handle.Message.empty()) handle.Message = "no picture";
    throw EInvalidGraphic(Unreadable("broken TIFF data: " + handle.Message,
                                     "TIFF のデータが壊れています: " + handle.Message));
  }
  decoder.Decode(bitmap, picture);
  return ReadResult::Loaded();
}
