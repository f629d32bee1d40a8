/*
 * Decodes a PNG through libpng into 32-bit pixels, keeping only the needed part. Accepts looks at
 * the first bytes; Load rewinds the stream and runs one PngDecoder, whose Decode reads the header,
 * sets the conversions, then reads rows and hands them to Convert. libpng's errors jump back to
 * the start of Decode, where Fault turns them into EInvalidGraphic, so Load either returns true or
 * throws.
 */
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
#include "platform/memorybudget.h"
#include "platform/streams.h"

namespace {

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng reports through longjmp: everything made after the jump point is a
// member, so that a jump back leaves nothing unreleased.
class PngDecoder {
 public:
  explicit PngDecoder(TStream& stream) : stream_(stream) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, ErrorExit, Warning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      // A constructor that throws runs no destructor, so whatever libpng did make is released
      // here.
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw EOutOfResources(NoMemoryFailure());
    }
    png_set_read_fn(png_, this, Read);
  }
  ~PngDecoder() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  void Decode(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture);

 private:
  static void ErrorExit(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
    // Copied before the jump, because Fault builds its text from it afterwards.
    if (self->message_.empty()) self->message_ = message;
    png_longjmp(png, 1);
  }
  static void Warning(png_structp, png_const_charp) {}
  static void Read(png_structp png, png_bytep into, png_size_t count) {
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    std::size_t got = 0;
    // A C++ exception must not pass through libpng's C frames. It is only noted here, and
    // png_error is called once the handler has been left, since jumping out of a catch block is
    // undefined.
    try {
      got = self->stream_.Read(into, count);
    } catch (...) {
      self->readFailed_ = true;
    }
    if (self->readFailed_) png_error(png, "cannot be read");
    if (got != count) png_error(png, "the file ends early");
  }
  [[noreturn]] void Fault() const;
  void Convert(const png_byte* row, std::uint32_t* out, int first, int count) const;

  TStream& stream_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string message_;
  bool readFailed_ = false;
  int colorType_ = 0, depth_ = 0;
  // Zeroed, so a pixel whose index lies beyond the file's palette comes out black.
  std::uint32_t palette_[256] = {};
  std::optional<TMemoryCharge> charge_;
  std::vector<png_byte> rows_;
  std::vector<png_bytep> rowStarts_;
};

void PngDecoder::Fault() const {
  if (readFailed_) throw EInvalidGraphic(Unreadable("cannot be read", "読み込めません"));
  throw EInvalidGraphic(
      Unreadable("broken PNG data: " + message_, "PNG のデータが壊れています: " + message_));
}

// One row of samples (packed pixels one to a byte) into 0x00RRGGBB; 16-bit
// samples rounded to the nearest 8-bit level, alpha dropped.
void PngDecoder::Convert(const png_byte* row, std::uint32_t* out, int first, int count) const {
  const int channels = colorType_ == PNG_COLOR_TYPE_PALETTE || colorType_ == PNG_COLOR_TYPE_GRAY ? 1
                       : colorType_ == PNG_COLOR_TYPE_GRAY_ALPHA                                 ? 2
                       : colorType_ == PNG_COLOR_TYPE_RGB                                        ? 3
                                                          : 4;
  const int sampleBytes = depth_ == 16 ? 2 : 1;
  // `first` is a column: column 10 of a 16-bit RGB row starts at byte 10 * 3 * 2 = 60.
  const png_byte* p = row + std::size_t(first) * std::size_t(channels * sampleBytes);
  auto sample = [&](int i) -> unsigned {
    if (sampleBytes == 1) return p[i];
    // PNG stores the high byte first. 65535 / 257 is exactly 255, and adding 128 rounds: 385 gives
    // 513 / 257 = 1, 386 gives 514 / 257 = 2.
    return ((unsigned(p[2 * i]) << 8 | p[2 * i + 1]) + 128u) / 257u;
  };
  const unsigned levels = depth_ < 8 ? (1u << depth_) - 1 : 255u;
  for (int x = 0; x < count; ++x, p += channels * sampleBytes) {
    switch (colorType_) {
      case PNG_COLOR_TYPE_PALETTE: out[x] = palette_[p[0]]; break;
      case PNG_COLOR_TYPE_GRAY:
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        // Unpacking leaves small samples unscaled. At depth 2 there are 3 levels above black, so
        // sample 2 becomes 2 * 255 / 3 = 170, or 0xAAAAAA.
        const unsigned g = depth_ < 8 ? p[0] * 255u / levels : sample(0);
        out[x] = g * 0x010101u;
        break;
      }
      default: out[x] = sample(0) << 16 | sample(1) << 8 | sample(2);
    }
  }
}

void PngDecoder::Decode(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) {
  // Must come before any libpng call below that can fail, and this frame must still be active when
  // one does. After a jump the condition is nonzero and Fault throws.
  if (setjmp(png_jmpbuf(png_))) Fault();
  // Sizes the format allows but no picture of ours needs are refused before
  // any row buffer is made for them.
  png_set_user_limits(png_, 1u << 20, 1u << 20);
  png_read_info(png_, info_);
  const auto width = std::int32_t(png_get_image_width(png_, info_));
  const auto height = std::int32_t(png_get_image_height(png_, info_));
  colorType_ = png_get_color_type(png_, info_);
  depth_ = png_get_bit_depth(png_, info_);
  if (colorType_ == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colors = nullptr;
    int count = 0;
    if (!png_get_PLTE(png_, info_, &colors, &count)) png_error(png_, "no palette");
    auto table = std::make_unique<ColorTable>();
    for (int i = 0; i < count && i < (1 << depth_); ++i) {
      palette_[i] = std::uint32_t(colors[i].red) << 16 | colors[i].green << 8 | colors[i].blue;
      table->Entries.push_back({colors[i].red, colors[i].green, colors[i].blue, 0});
    }
    picture.ColorTable = std::move(table);
    picture.BitCount = depth_ == 2 ? 4 : depth_;
  } else if (colorType_ == PNG_COLOR_TYPE_GRAY) {
    // Depth 2 is reported as 4, as for palettes; 16-bit grey as 8, because Convert reduces its
    // samples to that.
    picture.BitCount = depth_ == 2 ? 4 : depth_ == 16 ? 8 : depth_;
    picture.ColorTable = GreyColorTable(depth_ == 16 ? 8 : depth_);
  } else {
    // Grey with alpha has the alpha bit too and so counts as 32.
    picture.BitCount = colorType_ & PNG_COLOR_MASK_ALPHA ? 32 : 24;
  }
  // Conversions have to be set before png_read_update_info, so that the row size counts their
  // result: ten 4-bit pixels then take 10 bytes, not 5.
  if (depth_ < 8) png_set_packing(png_);
  const int passes = png_set_interlace_handling(png_);
  png_read_update_info(png_, info_);
  const std::size_t rowBytes = png_get_rowbytes(png_, info_);

  const TRect part = NeededArea(file, width, height);
  bitmap.SetSizeForOverwrite(part.Right - part.Left, part.Bottom - part.Top);
  if (passes > 1) {
    // Each pass fills every row: the whole picture is read first.
    const std::uint64_t bytes = std::uint64_t(rowBytes) * std::uint64_t(height);
    // Charged before the rows are allocated; as a member the charge lasts as long as they do. The
    // row pointers made next point into rows_, which must not be resized after that.
    charge_.emplace(bytes);
    rows_.resize(std::size_t(bytes));
    for (std::int32_t y = 0; y < height; ++y)
      rowStarts_.push_back(&rows_[std::size_t(y) * rowBytes]);
    png_read_image(png_, rowStarts_.data());
    for (std::int32_t y = part.Top; y < part.Bottom; ++y)
      Convert(rowStarts_[std::size_t(y)], bitmap.ScanLine(y - part.Top), part.Left, bitmap.Width());
  } else {
    rows_.resize(rowBytes);
    // Rows above the part still have to be decoded, as the compressed data can only be read in
    // order. Rows below it are not read, so a file cut short there still loads.
    for (std::int32_t y = 0; y < part.Bottom; ++y) {
      png_read_row(png_, rows_.data(), nullptr);
      if (y >= part.Top)
        Convert(rows_.data(), bitmap.ScanLine(y - part.Top), part.Left, bitmap.Width());
    }
  }
  bitmap.Changed();
  picture.Left = part.Left;
  picture.Top = part.Top;
}

}  // namespace

bool PngFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= sizeof kSignature &&
         std::memcmp(file.Head, kSignature, sizeof kSignature) == 0;
}

bool PngFileSource::Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) {
  // libpng checks the signature itself, so it must start at the first byte wherever the stream was
  // left.
  file.Stream.Seek(0);
  PngDecoder decoder(file.Stream);
  decoder.Decode(file, bitmap, picture);
  return true;
}
