/*
 * Recognises TIFF files by their first four bytes and decodes the needed part of one through
 * libtiff into pixels of 0x00RRGGBB. Read wires the stream and a Handle into libtiff's callbacks,
 * opens the file and passes it to a TiffDecoder. Decode reads the tags first, since the choice of
 * path rests on them: layouts that ConvertsItself accepts go through DecodeRows or DecodeTiles
 * into Convert, the rest through DecodeConverted and libtiff's own RGBA conversion. Failures meet
 * in the Handle's message, which the error callback records and Fault throws.
 */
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
#include "platform/failuretext.h"
#include "platform/memorybudget.h"
#include "platform/streams.h"
#include "tiffsamples.h"

namespace {

// No single buffer libtiff makes for a picture of ours needs more.
constexpr tmsize_t kLargestAllocation = tmsize_t(256) << 20;

// Serves both as the client data of the stream callbacks and as the user data of the error
// handler. libtiff keeps a bare pointer to it, so it has to outlive the open TIFF.
struct Handle {
  TStream& Stream;
  std::string Message;  // libtiff's first error
};

// An exception must not unwind through libtiff's C frames, so it becomes -1, the failure value of
// a client read. A short read is passed on as the count it got.
tmsize_t ReadProc(thandle_t h, void* into, tmsize_t size) {
  try {
    return tmsize_t(static_cast<Handle*>(h)->Stream.Read(into, std::size_t(size)));
  } catch (...) {
    return -1;
  }
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
// The offset type is unsigned, so a step backwards arrives as a huge number and turns negative
// again in the cast to int64. A target before the start is refused with -1, and the stream is left
// where it was.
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

// The first message is kept, as later ones tend to be consequences of it; it is cut to 255
// characters. Returning 1 tells libtiff the error is dealt with, so its global handler is not
// called as well.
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
// Frees what TIFFRGBAImageBegin attached to the image, not the structure itself, which is a local
// of DecodeConverted.
struct ImageEnd {
  void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

class TiffDecoder {
 public:
  // Only stores its arguments. Read builds the decoder before it tests the TIFF pointer for null,
  // so nothing here may use that pointer.
  TiffDecoder(const TRect* needed, const ReadContext& context, TIFF* tiff, Handle& handle)
      : FNeeded(needed), FContext(context), FTiff(tiff), FHandle(handle) {}
  void Decode(TBitmap& bitmap, LoadedPicture& picture);

 private:
  [[noreturn]] void Fault() const;
  bool ConvertsItself() const;
  // With one sample a pixel, separate planes and samples stored together are the same layout, so
  // that case takes the simpler path.
  bool Planes() const { return FPlanar == PLANARCONFIG_SEPARATE && FSamples > 1; }
  // Samples `first` on of each plane's row put together as one row of
  // `count` pixels.
  void Interleave(const std::vector<const std::uint8_t*>& planes, std::size_t first, int count,
                  std::uint8_t* out) const;
  void DecodeRows(const TRect& part, TBitmap& bitmap);
  void DecodeTiles(const TRect& part, TBitmap& bitmap);
  void DecodeConverted(const TRect& part, TBitmap& bitmap);
  void Convert(const std::uint8_t* row, std::uint32_t* out, int first, int count) const;
  // Colour channel i of the pixel whose samples start at `at`, as a level.
  template <typename Level>
  void ConvertLevels(const std::uint8_t* row, std::uint32_t* out, int first, int count,
                     Level level) const;
  void ReadPalette(LoadedPicture& picture);

  const TRect* FNeeded;
  const ReadContext& FContext;
  TIFF* FTiff;
  Handle& FHandle;
  std::uint32_t FWidth = 0, FHeight = 0;
  std::uint16_t FBits = 1, FSamples = 1, FPhotometric = 0, FPlanar = 1, FOrientation = 1;
  std::uint16_t FFormat = SAMPLEFORMAT_UINT, FInkSet = INKSET_CMYK;
  int FColours = 1;          // samples of colour a pixel has; the rest are extra
  bool FAssociated = false;  // colours premultiplied by the first extra sample, alpha
  // Filled by ReadPalette as 0x00RRGGBB, indexed by the raw sample.
  std::vector<std::uint32_t> FPalette;
  // A placeholder until Decode has read the sample size and kind; it is replaced only when
  // ConvertsItself holds.
  TiffSamples FSamplesOf{8, TiffSamples::Kind::Unsigned, false};
};

// Relies on the error handler having stored libtiff's reason; without one a general text stands
// in. It throws, so it may be called from the decoder's own code but not from inside a libtiff
// callback.
void TiffDecoder::Fault() const {
  const std::string why = FHandle.Message.empty() ? "unreadable data" : FHandle.Message;
  throw EInvalidGraphic(FailureOf(FaultText::BrokenData, {"TIFF", why}));
}

// The layouts whose samples Convert takes as the file stores them, in
// strips or in tiles, together or in planes: any size and kind of sample,
// any extra samples. Planes of 8- and 16-bit unsigned grey, RGB and
// palettes are libtiff's own.
bool TiffDecoder::ConvertsItself() const {
  // Convert reads FColours samples from each pixel, so a pixel with fewer would make it run into
  // the next one.
  if (FSamples < FColours) return false;
  if (Planes() && FFormat == SAMPLEFORMAT_UINT && (FBits == 8 || FBits == 16) &&
      FPhotometric != PHOTOMETRIC_SEPARATED)
    return false;
  const auto kind = FFormat == SAMPLEFORMAT_IEEEFP ? TiffSamples::Kind::Float
                    : FFormat == SAMPLEFORMAT_INT  ? TiffSamples::Kind::Signed
                                                   : TiffSamples::Kind::Unsigned;
  if (FFormat != SAMPLEFORMAT_UINT && FFormat != SAMPLEFORMAT_INT && FFormat != SAMPLEFORMAT_IEEEFP)
    return false;
  // Float samples pass at 16, 32 and 64 bits; other float sizes are left to libtiff's conversion.
  if (!TiffSamples::Reads(FBits, kind)) return false;
  switch (FPhotometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_RGB: return true;
    // The limit of 16 bits also bounds the palette that ReadPalette builds, at 65536 entries.
    case PHOTOMETRIC_PALETTE: return FFormat == SAMPLEFORMAT_UINT && FBits <= 16;
    // FColours is the sample count less the extra ones, so CMYK with one alpha has 5 - 1 = 4 and
    // is accepted, while other ink sets are not.
    case PHOTOMETRIC_SEPARATED: return FInkSet == INKSET_CMYK && FColours == 4;
    default: return false;
  }
}

void TiffDecoder::ReadPalette(LoadedPicture& picture) {
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  // The three arrays belong to libtiff and hold 2 to the power FBits entries each; they are read
  // here and not freed.
  if (!TIFFGetField(FTiff, TIFFTAG_COLORMAP, &red, &green, &blue)) Fault();
  const std::size_t count = std::size_t(1) << FBits;
  // Some writers put 8-bit levels in the 16-bit colour map.
  bool eightBit = true;
  // One entry of 256 or more in any channel marks the whole map as 16-bit.
  for (std::size_t i = 0; i < count; ++i)
    eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
  // Levels rounded as 16-bit samples are.
  auto level = [eightBit](std::uint16_t v) {
    // 65535 gives (65535 + 128) / 257 = 255, and 0x8080 gives 128.
    return std::uint8_t(eightBit ? v : (v + 128u) / 257u);
  };
  FPalette.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto r = level(red[i]), g = level(green[i]), b = level(blue[i]);
    FPalette[i] = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  }
  // More entries than a bitmap's table holds: true colour.
  if (FBits > 8 || FSamples > 1) return;
  auto table = std::make_unique<ColorTable>();
  for (const std::uint32_t c : FPalette)
    table->Entries.push_back(
        {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(0)});
  picture.ColorTable = std::move(table);
  // The depth is rounded up to one a palette bitmap can have: 3 bits become 4, and 6 become 8.
  // This replaces the 24 that Decode set before the call.
  picture.BitCount = FBits == 1 ? 1 : FBits <= 4 ? 4 : 8;
}

void TiffDecoder::Decode(TBitmap& bitmap, LoadedPicture& picture) {
  // A missing size tag leaves the field at 0, which the range check below turns into a fault.
  TIFFGetField(FTiff, TIFFTAG_IMAGEWIDTH, &FWidth);
  TIFFGetField(FTiff, TIFFTAG_IMAGELENGTH, &FHeight);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_BITSPERSAMPLE, &FBits);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_SAMPLESPERPIXEL, &FSamples);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_PLANARCONFIG, &FPlanar);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_ORIENTATION, &FOrientation);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_SAMPLEFORMAT, &FFormat);
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_INKSET, &FInkSet);
  // This tag has no default in libtiff, so a file without it is taken to store white as 0.
  if (!TIFFGetField(FTiff, TIFFTAG_PHOTOMETRIC, &FPhotometric))
    FPhotometric = PHOTOMETRIC_MINISWHITE;
  // The upper bound of 1048576 a side also keeps the later casts of both sizes to int32 in range.
  if (FWidth == 0 || FHeight == 0 || FWidth > 1u << 20 || FHeight > 1u << 20) {
    FHandle.Message = "the picture's size is out of range";
    Fault();
  }
  std::uint16_t extra = 0, *extraKinds = nullptr;
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
  FColours = FPhotometric == PHOTOMETRIC_RGB         ? 3
             : FPhotometric == PHOTOMETRIC_SEPARATED ? FSamples - extra
                                                     : 1;
  // A file may name more extra samples than it has.
  FAssociated =
      extra > 0 && extraKinds && extraKinds[0] == EXTRASAMPLE_ASSOCALPHA && FSamples > FColours;
  const TiffSamples::Kind kind = FFormat == SAMPLEFORMAT_IEEEFP ? TiffSamples::Kind::Float
                                 : FFormat == SAMPLEFORMAT_INT  ? TiffSamples::Kind::Signed
                                                                : TiffSamples::Kind::Unsigned;
  // Has to follow the reading of FColours and the tags, which ConvertsItself tests. The guard also
  // keeps unsupported sample sizes away from the TiffSamples constructor, which shifts by the bit
  // count.
  if (ConvertsItself()) FSamplesOf = TiffSamples(FBits, kind, TIFFIsBigEndian(FTiff) != 0);

  // Any extra sample makes 32 bits; a model without a bitmap depth of its
  // own, 24; grey of 1, 2 and 4 bits and palettes of up to 8 keep theirs.
  const bool extraSamples = FSamples > FColours;
  if (!ConvertsItself()) {
    picture.BitCount = extra > 0 ? 32 : 24;
  } else if (FPhotometric == PHOTOMETRIC_PALETTE) {
    // Set before ReadPalette, which overwrites it when the picture can keep its colour table and
    // leaves it for more than 8 bits or for extra samples.
    picture.BitCount = extraSamples ? 32 : 24;
    ReadPalette(picture);
  } else if (FPhotometric == PHOTOMETRIC_RGB || FPhotometric == PHOTOMETRIC_SEPARATED) {
    picture.BitCount = extraSamples ? 32 : 24;
  } else if (extraSamples) {
    picture.BitCount = 32;
  } else {
    const bool ownDepth = FFormat == SAMPLEFORMAT_UINT && (FBits == 1 || FBits == 2 || FBits == 4);
    // No bitmap has 2 bits a pixel, so such grey is given 4. Sizes without a depth of their own,
    // such as 3, 12 or 16 bits, and signed or float grey come as 8 bits.
    picture.BitCount = !ownDepth ? 8 : FBits == 2 ? 4 : FBits;
    picture.ColorTable = GreyColorTable(ownDepth ? FBits : 8);
  }

  // Only the part is decoded, from the stored pixels it comes from.
  const int orientation = FOrientation >= 1 && FOrientation <= 8 ? FOrientation : 1;
  UprightPart part(FNeeded, orientation, std::int32_t(FWidth), std::int32_t(FHeight), bitmap,
                   FContext);
  TBitmap& stored = part.StoredPixels();
  // A codec that reports a fault and goes on (fax data with a bad code
  // word) has filled the rows with nonsense.
  FHandle.Message.clear();
  // The three decoders all take the part in stored coordinates and write its top left pixel to row
  // 0, column 0 of the stored bitmap. Turning it upright is left to Finish.
  if (!ConvertsItself())
    DecodeConverted(part.Stored(), stored);
  else if (TIFFIsTiled(FTiff))
    DecodeTiles(part.Stored(), stored);
  else
    DecodeRows(part.Stored(), stored);
  // Tested even when the reads reported success. The message was cleared just before decoding, so
  // complaints made while opening the file or reading its tags don't count here.
  if (!FHandle.Message.empty()) Fault();
  part.Finish(picture);
}

// One stored row into 0x00RRGGBB: samples brought to 8-bit levels, CMYK
// taken to RGB as libtiff takes 8-bit CMYK, premultiplied colours divided
// by their alpha, extra samples then dropped.
void TiffDecoder::Convert(const std::uint8_t* row, std::uint32_t* out, int first, int count) const {
  // `first` is the pixel to begin at within the row, while `out` is filled from its own start.
  // Callers that have already cut the row to the part pass 0.
  const TiffSamples& s = FSamplesOf;
  if (FPhotometric == PHOTOMETRIC_PALETTE) {
    for (int x = 0; x < count; ++x) {
      // Multiplying by FSamples steps over the extra samples that follow each index.
      const std::uint64_t index = s.Raw(row, std::size_t(first + x) * FSamples);
      out[x] = index < FPalette.size() ? FPalette[std::size_t(index)] : 0;
    }
  } else if (FAssociated) {
    // Alpha is the sample right after the colours. With 8-bit samples, a stored 50 under alpha 200
    // gives 0.25, which becomes 63.75 and rounds to 64. Alpha 0 gives level 0 without a division,
    // and a colour greater than its alpha is capped at full.
    ConvertLevels(row, out, first, count, [&s, this](const std::uint8_t* r, std::size_t at, int i) {
      const double alpha = s.Unit(s.Raw(r, at + std::size_t(FColours)));
      const double v = alpha > 0 ? std::min(1.0, s.Unit(s.Raw(r, at + std::size_t(i))) / alpha) : 0;
      return unsigned(v * 255 + 0.5);
    });
  } else if (FBits == 8 && FFormat == SAMPLEFORMAT_UINT) {
    // The common layouts, without the general sample's steps.
    ConvertLevels(row, out, first, count,
                  [](const std::uint8_t* r, std::size_t at, int i) { return unsigned(r[at + i]); });
  } else if (FBits == 16 && FFormat != SAMPLEFORMAT_IEEEFP) {
    // Both unsigned and signed 16-bit samples have a level table, so this is one load and one
    // lookup. memcpy reads the two bytes without any demand on the row's alignment.
    ConvertLevels(row, out, first, count, [&s](const std::uint8_t* r, std::size_t at, int i) {
      std::uint16_t v;  // in the machine's order
      std::memcpy(&v, r + 2 * (at + std::size_t(i)), 2);
      return s.Level(v);
    });
  } else {
    // What remains: samples that don't fill whole bytes, wider integers and floating point.
    ConvertLevels(row, out, first, count, [&s](const std::uint8_t* r, std::size_t at, int i) {
      return s.Level(s.Raw(r, at + std::size_t(i)));
    });
  }
}

// `at` counts samples, not bytes, as samples may be smaller than a byte; each `level` turns it
// into a position itself. Being a template, the loop is built once per sample layout, with no
// indirect call for each sample. A level must lie in 0 to 255, or it would spill into the
// neighbouring channel.
template <typename Level>
void TiffDecoder::ConvertLevels(const std::uint8_t* row, std::uint32_t* out, int first, int count,
                                Level level) const {
  for (int x = 0; x < count; ++x) {
    const std::size_t at = std::size_t(first + x) * FSamples;
    switch (FPhotometric) {
      case PHOTOMETRIC_RGB:
        out[x] = level(row, at, 0) << 16 | level(row, at, 1) << 8 | level(row, at, 2);
        break;
      case PHOTOMETRIC_SEPARATED: {
        // Inks count the other way from light, so each is inverted and scaled by what black
        // leaves. C 0, M 255, Y 255, K 0 gives k = 255 and pure red; with K 127, k is 128 and red
        // falls to 128.
        const unsigned k = 255 - level(row, at, 3);
        out[x] = (k * (255 - level(row, at, 0)) / 255) << 16 |
                 (k * (255 - level(row, at, 1)) / 255) << 8 | k * (255 - level(row, at, 2)) / 255;
        break;
      }
      case PHOTOMETRIC_MINISWHITE: out[x] = (255 - level(row, at, 0)) * 0x010101u; break;
      default: out[x] = level(row, at, 0) * 0x010101u;
    }
  }
}

// Puts sample s of pixel x at position x * samples + s, the order Convert expects. The output
// starts at pixel 0 whatever `first` is.
void TiffDecoder::Interleave(const std::vector<const std::uint8_t*>& planes, std::size_t first,
                             int count, std::uint8_t* out) const {
  const std::size_t samples = planes.size();
  if (FBits % 8 == 0) {
    // Whole bytes are copied unchanged, so the byte order stays as Raw and Convert expect it.
    const std::size_t bytes = FBits / 8u;
    for (std::size_t x = 0; x < std::size_t(count); ++x)
      for (std::size_t s = 0; s < samples; ++s)
        std::memcpy(out + (x * samples + s) * bytes, planes[s] + (first + x) * bytes, bytes);
    return;
  }
  // The loop below only sets bits and never clears them, so the output has to start at zero or the
  // previous row would show through. With three 1-bit planes, pixel 2 of plane 1 goes to bit 2 * 3
  // + 1 = 7, the lowest bit of byte 0.
  std::memset(out, 0, (std::size_t(count) * samples * FBits + 7) / 8);
  for (std::size_t x = 0; x < std::size_t(count); ++x)
    for (std::size_t s = 0; s < samples; ++s)
      for (std::size_t b = 0, from = (first + x) * FBits, to = (x * samples + s) * FBits; b < FBits;
           ++b, ++from, ++to)
        if (planes[s][from / 8] >> (7 - from % 8) & 1) out[to / 8] |= std::uint8_t(0x80 >> to % 8);
}

// Rows are read from the start of the strip that holds the part's first:
// the strips above it and the rows below the part are never decoded. Planes
// are read one after the other, each in its own order, the part's rows kept.
void TiffDecoder::DecodeRows(const TRect& part, TBitmap& bitmap) {
  // For separate planes this is the size of one plane's row, not of a whole pixel row.
  const tmsize_t rowBytes = TIFFScanlineSize(FTiff);
  if (rowBytes <= 0) Fault();
  std::uint32_t rowsPerStrip = FHeight;
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // A file in one strip may give a count far above its height; clipped, it makes the start row 0.
  if (rowsPerStrip == 0 || rowsPerStrip > FHeight) rowsPerStrip = FHeight;
  // Rows in a compressed strip can only be decoded in order from its first. With 32 rows a strip
  // and a part starting at row 70, reading starts at 64, and rows 64 to 69 are decoded and
  // dropped.
  const std::int32_t start = std::int32_t(std::uint32_t(part.Top) / rowsPerStrip * rowsPerStrip);
  // A row of wide samples can be larger than any picture the budget allows.
  const TMemoryCharge charge{FContext, std::uint64_t(rowBytes)};
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  if (!Planes()) {
    for (std::int32_t y = start; y < part.Bottom; ++y) {
      if (TIFFReadScanline(FTiff, row.data(), std::uint32_t(y), 0) < 0) Fault();
      if (y >= part.Top)
        Convert(row.data(), bitmap.ScanLine(y - part.Top), part.Left, bitmap.Width());
    }
    return;
  }
  const std::size_t height = std::size_t(part.Bottom - part.Top), bytes = std::size_t(rowBytes);
  // Rounded up to whole bytes with 8 to spare: 100 pixels of three 1-bit samples are 300 bits, so
  // 38 + 8 = 46 bytes.
  const std::size_t togetherBytes = (std::size_t(bitmap.Width()) * FSamples * FBits + 7) / 8 + 8;
  const TMemoryCharge planesCharge{FContext,
                                   std::uint64_t(FSamples) * height * bytes + togetherBytes};
  // Row y of the part in plane s lies at (s * height + y) * bytes; the reading and the joining
  // below both depend on this.
  std::vector<std::uint8_t> kept(FSamples * height * bytes);
  // Planes are the outer loop because changing plane at each row would make libtiff start a strip
  // again every time.
  for (std::uint16_t s = 0; s < FSamples; ++s)
    for (std::int32_t y = start; y < part.Bottom; ++y) {
      // Rows above the part go to the scratch row, since they have no place in `kept`.
      std::uint8_t* into =
          y < part.Top ? row.data() : &kept[(s * height + std::size_t(y - part.Top)) * bytes];
      if (TIFFReadScanline(FTiff, into, std::uint32_t(y), s) < 0) Fault();
    }
  std::vector<std::uint8_t> together(togetherBytes);
  std::vector<const std::uint8_t*> planes(FSamples);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t s = 0; s < FSamples; ++s) planes[s] = &kept[(s * height + y) * bytes];
    // Interleave has already skipped to part.Left, so Convert starts at 0.
    Interleave(planes, std::size_t(part.Left), bitmap.Width(), together.data());
    Convert(together.data(), bitmap.ScanLine(int(y)), 0, bitmap.Width());
  }
}

// Only the tiles the part meets are read, of every plane.
void TiffDecoder::DecodeTiles(const TRect& part, TBitmap& bitmap) {
  std::uint32_t tileWidth = 0, tileHeight = 0;
  TIFFGetField(FTiff, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(FTiff, TIFFTAG_TILELENGTH, &tileHeight);
  const tmsize_t tileBytes = TIFFTileSize(FTiff), rowBytes = TIFFTileRowSize(FTiff);
  // Missing tile tags leave zeros, which must be caught here before the divisions below.
  if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0 || rowBytes <= 0) Fault();
  const std::size_t planeCount = Planes() ? FSamples : 1;
  const std::size_t togetherBytes =
      Planes() ? (std::size_t(tileWidth) * FSamples * FBits + 7) / 8 + 8 : 0;
  const TMemoryCharge charge{FContext, std::uint64_t(tileBytes) * planeCount + togetherBytes};
  // Holds one tile of each plane, one after the other, and is used again for each tile position.
  std::vector<std::uint8_t> tiles(static_cast<std::size_t>(tileBytes) * planeCount);
  std::vector<std::uint8_t> together(togetherBytes);
  std::vector<const std::uint8_t*> planes(planeCount);
  const auto left = std::int64_t(part.Left), top = std::int64_t(part.Top);
  // Both loops start at the edge of the tile that holds the part's corner: for top 300 and tiles
  // of 256 rows, at 256. The 64-bit counters keep the step past the last tile from overflowing.
  for (std::int64_t ty = top / tileHeight * tileHeight; ty < part.Bottom; ty += tileHeight)
    for (std::int64_t tx = left / tileWidth * tileWidth; tx < part.Right; tx += tileWidth) {
      for (std::size_t s = 0; s < planeCount; ++s)
        if (TIFFReadTile(FTiff, &tiles[s * std::size_t(tileBytes)], std::uint32_t(tx),
                         std::uint32_t(ty), 0, std::uint16_t(s)) < 0)
          Fault();
      // The overlap of tile and part, in picture coordinates. For columns 300 to 600 and tiles 256
      // wide, the tile at 256 gives 300 to 512, written from column 0, and the one at 512 gives
      // 512 to 600, written from column 212. Stopping at the part's edge also leaves out the
      // padding of tiles that reach past the picture.
      const std::int64_t x0 = std::max(tx, left);
      const std::int64_t x1 = std::min<std::int64_t>(tx + tileWidth, part.Right);
      const std::int64_t y1 = std::min<std::int64_t>(ty + tileHeight, part.Bottom);
      for (std::int64_t y = std::max(ty, top); y < y1; ++y) {
        const std::size_t at = std::size_t(y - ty) * std::size_t(rowBytes);
        std::uint32_t* out = bitmap.ScanLine(int(y - top)) + (x0 - left);
        if (!Planes()) {
          Convert(&tiles[at], out, int(x0 - tx), int(x1 - x0));
          continue;
        }
        for (std::size_t s = 0; s < planeCount; ++s)
          planes[s] = &tiles[s * std::size_t(tileBytes) + at];
        Interleave(planes, std::size_t(x0 - tx), int(x1 - x0), together.data());
        Convert(together.data(), out, 0, int(x1 - x0));
      }
    }
}

// Colour models of their own (YCbCr, CMYK, Lab...), separate planes: libtiff's
// own conversion, of only the strips or tiles the part meets, in the order
// they are stored.
void TiffDecoder::DecodeConverted(const TRect& part, TBitmap& bitmap) {
  // libtiff expects a message buffer of 1024 characters.
  char message[1024] = {};
  // libtiff premultiplies unassociated alpha and passes associated alpha
  // through: told that it is associated, it leaves the colours as stored.
  std::uint16_t extra = 0, *extraKinds = nullptr;
  // FAssociated was settled in Decode before this change, so colours relabelled here are still not
  // divided by their alpha at the end.
  TIFFGetFieldDefaulted(FTiff, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
  if (extra > 0 && extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
    std::vector<std::uint16_t> kinds(extraKinds, extraKinds + extra);
    kinds[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(FTiff, TIFFTAG_EXTRASAMPLES, extra, kinds.data());
  }
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(FTiff, message) || !TIFFRGBAImageBegin(&image, FTiff, 1, message)) {
    // These two calls explain a refusal through the buffer, not always through the error handler,
    // so the text is carried over for Fault.
    if (FHandle.Message.empty()) FHandle.Message = message;
    Fault();
  }
  // Made only after Begin has succeeded, so an image that was never begun is not ended.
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
  // A step of 0 would divide by zero below; one larger than the picture means a single strip or
  // tile covers it.
  stepX = stepX == 0 || stepX > FWidth ? FWidth : stepX;
  stepY = stepY == 0 || stepY > FHeight ? FHeight : stepY;
  // The part is widened outwards to whole steps and then cut to the picture. With tiles 256 wide
  // in a picture 700 wide, columns 300 to 600 become 256 to 700, because 768 is past the edge.
  const std::uint32_t left = std::uint32_t(part.Left) / stepX * stepX;
  const std::uint32_t top = std::uint32_t(part.Top) / stepY * stepY;
  const auto right = std::uint32_t(
      std::min<std::uint64_t>((std::uint64_t(part.Right) + stepX - 1) / stepX * stepX, FWidth));
  const auto bottom = std::uint32_t(
      std::min<std::uint64_t>((std::uint64_t(part.Bottom) + stepY - 1) / stepY * stepY, FHeight));
  image.col_offset = int(left);
  image.row_offset = int(top);
  const std::uint32_t width = right - left, height = bottom - top;
  const TMemoryCharge charge{FContext, std::uint64_t(width) * height * 4};
  std::vector<std::uint32_t> raster(std::size_t(width) * height);
  if (!TIFFRGBAImageGet(&image, raster.data(), width, height)) Fault();
  for (int y = 0; y < bitmap.Height(); ++y) {
    // The raster starts at `left` and `top`, not at the part: with part.Top 300 and top 256,
    // bitmap row 0 comes from raster row 44.
    const std::uint32_t* from =
        &raster[std::size_t(std::uint32_t(part.Top) + std::uint32_t(y) - top) * width +
                (std::uint32_t(part.Left) - left)];
    std::uint32_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t p = from[x], a = TIFFGetA(p);
      // Undoes the premultiplying with rounding: 50 under alpha 200 gives (12750 + 100) / 200 =
      // 64, the same as Convert. Alpha 0 gives black, and the cap at 255 keeps a colour greater
      // than its alpha out of the next channel.
      auto colour = [&](std::uint32_t v) {
        return !FAssociated ? v : a == 0 ? 0 : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
      };
      to[x] = colour(TIFFGetR(p)) << 16 | colour(TIFFGetG(p)) << 8 | colour(TIFFGetB(p));
    }
  }
}

}  // namespace

// The first two bytes name the byte order, in which the next two hold 42 for classic TIFF or 43
// for BigTIFF.
bool TiffFileSource::Accepts(const PictureFile& file) {
  if (file.HeadSize < 4) return false;
  const std::uint8_t* h = file.Head;
  return (h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
         (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43));
}

ReadResult TiffFileSource::Read(const PictureFile& file, const TRect* needed,
                                const ReadContext& context, TBitmap& bitmap,
                                LoadedPicture& picture) {
  file.Stream.Seek(0);
  // Declared before the TIFF pointer and so destroyed after it: closing the file still goes
  // through the handle.
  Handle handle{file.Stream, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw EOutOfResources(NoMemoryFailure());
  // A damaged tag can ask for an enormous buffer; above this size libtiff refuses the request and
  // reports an error.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestAllocation);
  // Handlers set in the open options belong to this file alone, so other users of libtiff in the
  // process keep theirs.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &handle);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &handle);
  // "m": no mapping, every read through the stream.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "rm", &handle, ReadProc,
                                                           WriteProc, SeekProc, CloseProc, SizeProc,
                                                           MapProc, UnmapProc, options.get()));
  TiffDecoder decoder(needed, context, tiff.get(), handle);
  // A failed open has normally left its reason in the handle through OnError.
  if (!tiff) {
    if (handle.Message.empty()) handle.Message = "no picture";
    throw EInvalidGraphic(FailureOf(FaultText::BrokenData, {"TIFF", handle.Message}));
  }
  decoder.Decode(bitmap, picture);
  return ReadResult::Loaded();
}
