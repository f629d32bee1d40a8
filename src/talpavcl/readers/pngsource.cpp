#include "pngsource.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "neededpart.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/memorybudget.h"
#include "platform/orientation.h"
#include "platform/streams.h"

namespace {

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The most a chunk kept may take, inflated: an eXIf block is a few KB.
constexpr png_alloc_size_t kLargestChunk = 1 << 20;

// libpng reports through longjmp: everything made after the jump point is a
// member, so that a jump back leaves nothing unreleased.
class PngDecoder {
 public:
  PngDecoder(TStream& stream, const ReadContext& context) : FStream(stream), FContext(context) {
    FPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, ErrorExit, Warning);
    if (FPng) FInfo = png_create_info_struct(FPng);
    if (!FInfo) {
      png_destroy_read_struct(&FPng, nullptr, nullptr);
      throw EOutOfResources(NoMemoryFailure());
    }
    png_set_read_fn(FPng, this, Read);
  }
  ~PngDecoder() { png_destroy_read_struct(&FPng, &FInfo, nullptr); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  void Decode(const TRect* needed, TBitmap& bitmap, LoadedPicture& picture);

 private:
  static void ErrorExit(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
    if (self->FMessage.empty()) self->FMessage = message;
    png_longjmp(png, 1);
  }
  static void Warning(png_structp, png_const_charp) {}
  static void Read(png_structp png, png_bytep into, png_size_t count) {
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    std::size_t got = 0;
    try {
      got = self->FStream.Read(into, count);
    } catch (...) {
      self->FReadFailed = true;
    }
    if (self->FReadFailed) png_error(png, "cannot be read");
    if (got != count) png_error(png, "the file ends early");
  }
  [[noreturn]] void Fault() const;
  void Convert(const png_byte* row, std::uint32_t* out, int first, int count) const;
  int Orientation() const;

  TStream& FStream;
  png_structp FPng = nullptr;
  png_infop FInfo = nullptr;
  std::string FMessage;
  bool FReadFailed = false;
  int FColorType = 0, FDepth = 0;
  std::uint32_t FPalette[256] = {};
  const ReadContext& FContext;
  std::optional<TMemoryCharge> FCharge;
  // A member: the library's jump out of a fault passes over the locals.
  std::optional<UprightPart> FUpright;
  std::vector<png_byte> FRows;
  std::vector<png_bytep> FRowStarts;
};

void PngDecoder::Fault() const {
  if (FReadFailed) throw EInvalidGraphic(FailureOf(FaultText::CannotRead));
  throw EInvalidGraphic(FailureOf(FaultText::BrokenData, {"PNG", FMessage}));
}

// One row of samples (packed pixels one to a byte) into 0x00RRGGBB; 16-bit
// samples rounded to the nearest 8-bit level, alpha dropped.
void PngDecoder::Convert(const png_byte* row, std::uint32_t* out, int first, int count) const {
  const int channels = FColorType == PNG_COLOR_TYPE_PALETTE || FColorType == PNG_COLOR_TYPE_GRAY ? 1
                       : FColorType == PNG_COLOR_TYPE_GRAY_ALPHA                                 ? 2
                       : FColorType == PNG_COLOR_TYPE_RGB                                        ? 3
                                                          : 4;
  const int sampleBytes = FDepth == 16 ? 2 : 1;
  const png_byte* p = row + std::size_t(first) * std::size_t(channels * sampleBytes);
  auto sample = [&](int i) -> unsigned {
    if (sampleBytes == 1) return p[i];
    return ((unsigned(p[2 * i]) << 8 | p[2 * i + 1]) + 128u) / 257u;
  };
  const unsigned levels = FDepth < 8 ? (1u << FDepth) - 1 : 255u;
  for (int x = 0; x < count; ++x, p += channels * sampleBytes) {
    switch (FColorType) {
      case PNG_COLOR_TYPE_PALETTE: out[x] = FPalette[p[0]]; break;
      case PNG_COLOR_TYPE_GRAY:
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const unsigned g = FDepth < 8 ? p[0] * 255u / levels : sample(0);
        out[x] = g * 0x010101u;
        break;
      }
      default: out[x] = sample(0) << 16 | sample(1) << 8 | sample(2);
    }
  }
}

// An eXIf chunk counts only before the pixels, where the format puts it:
// rows read before a later one was seen cannot be turned.
int PngDecoder::Orientation() const {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  if (!png_get_eXIf_1(FPng, FInfo, &size, &exif)) return 1;
  const int orientation = ExifOrientation(exif, size);
  return orientation ? orientation : 1;
}

void PngDecoder::Decode(const TRect* needed, TBitmap& bitmap, LoadedPicture& picture) {
  if (setjmp(png_jmpbuf(FPng))) Fault();
  // Sizes the format allows but no picture of ours needs are refused before
  // any row buffer is made for them.
  png_set_user_limits(FPng, 1u << 20, 1u << 20);
  // What a cut-out never shows is passed over unread: texts, colour
  // profiles, suggested palettes, chunks of no known kind (each of which
  // libpng would keep, inflated, to its own limit of 8 MB). A chunk kept
  // (the eXIf orientation) is bounded too.
  static const png_byte kUnused[] = {'t',  'E',  'X', 't', '\0', 'z',  'T', 'X', 't',
                                     '\0', 'i',  'T', 'X', 't',  '\0', 'i', 'C', 'C',
                                     'P',  '\0', 's', 'P', 'L',  'T',  '\0'};
  png_set_keep_unknown_chunks(FPng, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(FPng, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof kUnused / 5));
  png_set_chunk_malloc_max(FPng, kLargestChunk);
  png_set_chunk_cache_max(FPng, 64);
  png_read_info(FPng, FInfo);
  const auto width = std::int32_t(png_get_image_width(FPng, FInfo));
  const auto height = std::int32_t(png_get_image_height(FPng, FInfo));
  FColorType = png_get_color_type(FPng, FInfo);
  FDepth = png_get_bit_depth(FPng, FInfo);
  // A transparent colour makes alpha, as the Windows codec gives it: true
  // colour and 16-bit grey come as 32 bits. Grey of 8 bits and fewer comes
  // as a palette of greys with an alpha each, so at its depth as without.
  const bool transparentColour =
      (FColorType == PNG_COLOR_TYPE_RGB || (FColorType == PNG_COLOR_TYPE_GRAY && FDepth == 16)) &&
      png_get_valid(FPng, FInfo, PNG_INFO_tRNS);
  if (FColorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colors = nullptr;
    int count = 0;
    if (!png_get_PLTE(FPng, FInfo, &colors, &count)) png_error(FPng, "no palette");
    auto table = std::make_unique<ColorTable>();
    for (int i = 0; i < count && i < (1 << FDepth); ++i) {
      FPalette[i] = std::uint32_t(colors[i].red) << 16 | colors[i].green << 8 | colors[i].blue;
      table->Entries.push_back({colors[i].red, colors[i].green, colors[i].blue, 0});
    }
    picture.ColorTable = std::move(table);
    picture.BitCount = FDepth == 2 ? 4 : FDepth;
  } else if (FColorType == PNG_COLOR_TYPE_GRAY && !transparentColour) {
    picture.BitCount = FDepth == 2 ? 4 : FDepth == 16 ? 8 : FDepth;
    picture.ColorTable = GreyColorTable(FDepth == 16 ? 8 : FDepth);
  } else {
    picture.BitCount = (FColorType & PNG_COLOR_MASK_ALPHA) || transparentColour ? 32 : 24;
  }
  if (FDepth < 8) png_set_packing(FPng);
  const int passes = png_set_interlace_handling(FPng);
  png_read_update_info(FPng, FInfo);
  const std::size_t rowBytes = png_get_rowbytes(FPng, FInfo);

  UprightPart& upright = FUpright.emplace(needed, Orientation(), width, height, bitmap, FContext);
  const TRect& part = upright.Stored();
  TBitmap& stored = upright.StoredPixels();
  // libpng keeps two rows of its own, the row and the one before it.
  const std::uint64_t ownRows = 2 * (std::uint64_t(rowBytes) + 1);
  if (passes > 1) {
    // Each pass fills every row: the whole picture is read first.
    const std::uint64_t bytes = std::uint64_t(rowBytes) * std::uint64_t(height);
    FCharge.emplace(FContext, bytes + ownRows);
    FRows.resize(std::size_t(bytes));
    for (std::int32_t y = 0; y < height; ++y)
      FRowStarts.push_back(&FRows[std::size_t(y) * rowBytes]);
    png_read_image(FPng, FRowStarts.data());
    for (std::int32_t y = part.Top; y < part.Bottom; ++y)
      Convert(FRowStarts[std::size_t(y)], stored.ScanLine(y - part.Top), part.Left, stored.Width());
  } else {
    FCharge.emplace(FContext, rowBytes + ownRows);
    FRows.resize(rowBytes);
    for (std::int32_t y = 0; y < part.Bottom; ++y) {
      png_read_row(FPng, FRows.data(), nullptr);
      if (y >= part.Top)
        Convert(FRows.data(), stored.ScanLine(y - part.Top), part.Left, stored.Width());
    }
  }
  upright.Finish(picture);
}

}  // namespace

bool PngFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= sizeof kSignature &&
         std::memcmp(file.Head, kSignature, sizeof kSignature) == 0;
}

ReadResult PngFileSource::Read(const PictureFile& file, const TRect* needed,
                               const ReadContext& context, TBitmap& bitmap,
                               LoadedPicture& picture) {
  file.Stream.Seek(0);
  PngDecoder decoder(file.Stream, context);
  decoder.Decode(needed, bitmap, picture);
  return ReadResult::Loaded();
}
