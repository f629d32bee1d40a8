// PNG files as kivotra-batch reads them on Linux: every colour type and
// depth against ImageMagick's decoding of the same file, whole and in part.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "magick_readback.h"
#include "damagedfiles.h"
#include "partdifference.h"
#include "platform/bitmap.h"
#include "platform/memorybudget.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

// What a PNG carries besides its pixels.
struct PngExtras {
  bool interlaced = false;
  bool transparent = false;  // a tRNS chunk
  int orientation = 0;       // an eXIf chunk saying it, before the pixels
};

// An Exif block (a TIFF header and one directory) saying `orientation`.
std::vector<png_byte> ExifBlock(int orientation) {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, png_byte(orientation),
          0,   0,   0, 0,  0, 0};
}

// Sample `k` of pixel (x, y): every value of `mask` comes up.
unsigned Sample(int x, int y, int k, unsigned mask) {
  return (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u ^ unsigned(k) * 977u) * 2246822519u >>
             13 &
         mask;
}

// A PNG of the given type and depth whose samples run through every value.
bool WritePng(const std::string& path, int width, int height, int colorType, int depth,
              const PngExtras& extras = {}) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
               extras.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {png_byte(i * 37 + 11), png_byte(255 - i), png_byte(i * 91 + 5)};
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 1 << depth);
  const unsigned mask = depth == 16 ? 0xFFFF : (1u << depth) - 1;
  if (extras.transparent) {
    // A palette's first entries see-through in steps; of grey and true
    // colour, the first pixel's colour.
    const png_byte alphas[3] = {0, 128, 255};
    png_color_16 colour = {};
    colour.gray = colour.red = png_uint_16(Sample(0, 0, 0, mask));
    colour.green = png_uint_16(Sample(0, 0, 1, mask));
    colour.blue = png_uint_16(Sample(0, 0, 2, mask));
    png_set_tRNS(png, info, alphas, colorType == PNG_COLOR_TYPE_PALETTE ? 3 : 0, &colour);
  }
  std::vector<png_byte> exif = ExifBlock(extras.orientation);
  if (extras.orientation) png_set_eXIf_1(png, info, png_uint_32(exif.size()), exif.data());
  png_write_info(png, info);
  if (depth < 8) png_set_packing(png);
  const int channels = png_get_channels(png, info);
  const int sampleBytes = depth == 16 ? 2 : 1;
  std::vector<png_byte> rows(std::size_t(width * height * channels * sampleBytes));
  std::vector<png_bytep> starts;
  for (int y = 0; y < height; ++y) {
    starts.push_back(&rows[std::size_t(y * width * channels * sampleBytes)]);
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < channels; ++k) {
        const unsigned v = Sample(x, y, k, mask);
        png_bytep s = starts.back() + (x * channels + k) * sampleBytes;
        if (sampleBytes == 2) {
          s[0] = png_byte(v >> 8);
          s[1] = png_byte(v);
        } else {
          s[0] = png_byte(v);
        }
      }
  }
  png_write_image(png, starts.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

class PngSource : public MagickTest {};

}  // namespace

TEST_F(PngSource, EveryColourTypeAtTheWindowsProgramsDepth) {
  struct Case {
    const char* name;
    int colorType, depth;
    PngExtras extras;
    int bitCount;
    std::size_t tableSize;  // 0: none
  };
  const PngExtras interlaced{true, false, 0}, transparent{false, true, 0};
  const Case cases[] = {
      {"palette1.png", PNG_COLOR_TYPE_PALETTE, 1, {}, 1, 2},
      {"palette2.png", PNG_COLOR_TYPE_PALETTE, 2, {}, 4, 4},
      {"palette4.png", PNG_COLOR_TYPE_PALETTE, 4, {}, 4, 16},
      {"palette8.png", PNG_COLOR_TYPE_PALETTE, 8, {}, 8, 256},
      {"grey1.png", PNG_COLOR_TYPE_GRAY, 1, {}, 1, 2},
      {"grey2.png", PNG_COLOR_TYPE_GRAY, 2, {}, 4, 4},
      {"grey4.png", PNG_COLOR_TYPE_GRAY, 4, {}, 4, 16},
      {"grey8.png", PNG_COLOR_TYPE_GRAY, 8, {}, 8, 256},
      {"grey16.png", PNG_COLOR_TYPE_GRAY, 16, {}, 8, 256},
      {"rgb8.png", PNG_COLOR_TYPE_RGB, 8, {}, 24, 0},
      {"rgb16.png", PNG_COLOR_TYPE_RGB, 16, {}, 24, 0},
      {"rgba8.png", PNG_COLOR_TYPE_RGBA, 8, {}, 32, 0},
      {"rgba16.png", PNG_COLOR_TYPE_RGBA, 16, {}, 32, 0},
      {"greyalpha.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, 32, 0},
      {"interlaced-写真.png", PNG_COLOR_TYPE_RGB, 8, interlaced, 24, 0},
      {"interlaced-palette2.png", PNG_COLOR_TYPE_PALETTE, 2, interlaced, 4, 4},
      // A transparent colour: as the Windows codec gives it, a palette keeps
      // its entries and grey up to 8 bits its depth (a palette of greys
      // there); the rest has alpha.
      {"palette4-trns.png", PNG_COLOR_TYPE_PALETTE, 4, transparent, 4, 16},
      {"grey2-trns.png", PNG_COLOR_TYPE_GRAY, 2, transparent, 4, 4},
      {"grey8-trns-ü.png", PNG_COLOR_TYPE_GRAY, 8, transparent, 8, 256},
      {"grey16-trns.png", PNG_COLOR_TYPE_GRAY, 16, transparent, 32, 0},
      {"rgb8-trns.png", PNG_COLOR_TYPE_RGB, 8, transparent, 32, 0},
      {"rgb16-trns.png", PNG_COLOR_TYPE_RGB, 16, transparent, 32, 0},
      {"interlaced-rgb8-trns.png", PNG_COLOR_TYPE_RGB, 8, {true, true, 0}, 32, 0},
  };
  const std::vector<TRect> parts = {{0, 0, 50, 20}, {13, 17, 140, 91}, {150, 90, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    ASSERT_TRUE(WritePng(path, 173, 109, c.colorType, c.depth, c.extras));
    MagickPicture whole;
    ASSERT_TRUE(MagickRead(path, whole));
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
    // 16-bit samples are rounded to the nearest 8-bit level, as the Windows
    // program does; ImageMagick's 8-bit output truncates.
    const int tolerance = c.depth == 16 ? 1 : 0;
    EXPECT_LE(LargestDifference(image, whole, TRect(0, 0, whole.Width, whole.Height)), tolerance);
    EXPECT_EQ(image.BitCount, c.bitCount);
    EXPECT_EQ(image.GetColorTable() ? image.GetColorTable()->Count() : 0, c.tableSize);
    const int difference = LargestPartDifference(image, path, whole, parts);
    EXPECT_TRUE(difference >= 0 && difference <= tolerance) << difference;
  }
}

TEST_F(PngSource, ExifOrientationBeforeThePixelsTurnsTheNeededPart) {
  const std::vector<TRect> parts = {
      {0, 0, 50, 20}, {13, 17, 140, 91}, {60, 90, 400, 300}, {-20, -10, 41, 300}};
  struct Kind {
    const char* name;
    int colorType, depth;
    bool interlaced;
  };
  const Kind kinds[] = {{"rgb-写真", PNG_COLOR_TYPE_RGB, 8, false},
                        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
                        {"interlaced", PNG_COLOR_TYPE_GRAY, 8, true}};
  for (const Kind& kind : kinds) {
    const std::string upright = testing::TempDir() + kind.name + ".png";
    ASSERT_TRUE(WritePng(upright, 173, 109, kind.colorType, kind.depth, {kind.interlaced}));
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(kind.name) + " orientation " + std::to_string(orientation));
      const std::string path =
          testing::TempDir() + kind.name + "-" + std::to_string(orientation) + ".png";
      ASSERT_TRUE(WritePng(path, 173, 109, kind.colorType, kind.depth,
                           {kind.interlaced, false, orientation}));
      // ImageMagick does not read eXIf: the upright file turned by hand.
      MagickPicture whole;
      ASSERT_TRUE(MagickRead(upright, whole, MagickTurn(orientation)));
      moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
      ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
      EXPECT_EQ(LargestDifference(image, whole, TRect(0, 0, whole.Width, whole.Height)), 0);
      EXPECT_EQ(LargestPartDifference(image, path, whole, parts), 0);
    }
  }
}

TEST_F(PngSource, DamagedFilesAreNgWithAReason) {
  const std::string source = testing::TempDir() + "damaged-source.png";
  ASSERT_EQ(std::system(
                ("/usr/bin/convert -size 300x200 -seed 5 plasma:fractal '" + source + "'").c_str()),
            0);
  const Bytes good = ReadAll(source);
  const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  // The header claims a million by a million (its CRC made to fit would
  // not matter: libpng checks the limit first).
  Bytes bomb = good;
  bomb[16] = bomb[20] = 0;
  bomb[17] = bomb[21] = 0x0F;
  bomb[18] = bomb[22] = 0x42;
  bomb[19] = bomb[23] = 0x40;
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x40;
  struct Case {
    const char* name;
    const Bytes& bytes;
  };
  const Case cases[] = {{"truncated.png", truncated}, {"bomb.png", bomb}, {"flipped.png", flipped}};
  for (const Case& c : cases) ExpectNgWithAReason(c.name, c.bytes, moxRect(0, 150, 100, 200));
}
