// TIFF files as kivotra-batch reads them on Linux: the common layouts
// against ImageMagick's decoding of the same file, whole and in part.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "damagedfiles.h"
#include "magick_readback.h"
#include "partdifference.h"
#include "platform/bitmap.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

// These tests have ImageMagick's convert make TIFFs in the temporary folder, or write one-row
// files through libtiff, then load them with moxSuperImage and compare pixels with a reference
// picture. The reference is ImageMagick's own decoding or a list of colours written by hand, and a
// tolerance in levels says how far the two may differ. Damaged files take another path: they are
// made by changing the bytes of a good file and must fail with a reason. A reference has to be
// read before its file is damaged, and one image object often serves for the whole and then for
// the parts.
class TiffSource : public MagickTest {};

}  // namespace

TEST_F(TiffSource, CommonLayoutsMatchImageMagickWholeAndInPart) {
  struct Case {
    const char* name;
    // Goes into the shell command unquoted, so that it splits into separate arguments; expressions
    // such as 'i/w' carry their own quotes.
    const char* options;
    int bitCount;
    bool table;
    int tolerance;  // 16-bit levels are rounded, ImageMagick's 8-bit output truncates
  };
  // The expected depth follows from the samples: colour without alpha gives 24 bits whatever the
  // stored depth, and alpha or an extra sample gives 32. A single grey or palette sample keeps 1,
  // 4 or 8 bits with a table, while grey of 6, 10 or 32 bits becomes 8 with a table. An extra
  // sample beside grey takes the table away, as grey4-extra.tif shows.
  const Case cases[] = {
      {"rgb.tif", "-depth 8", 24, false, 0},
      {"rgb16-lzw.tif", "-depth 16 -compress LZW", 24, false, 1},
      {"rgba.tif", "-depth 8 -alpha set -channel A -fx 'i/w' +channel", 32, false, 0},
      {"grey.tif", "-colorspace Gray -depth 8", 8, true, 0},
      {"grey4.tif", "-colorspace Gray -depth 4", 4, true, 0},
      {"bilevel-写真.tif", "-colorspace Gray -threshold 50% -depth 1", 1, true, 0},
      {"palette4.tif", "+dither -colors 16 -type Palette", 4, true, 1},
      {"palette8.tif", "+dither -colors 200 -type Palette", 8, true, 1},
      {"jpeg.tif", "-depth 8 -compress JPEG", 24, false, 0},
      {"cmyk.tif", "-depth 8 -colorspace CMYK", 24, false, 1},
      {"planes.tif", "-depth 8 -interlace Plane", 24, false, 0},
      // Tiles: only those the part meets are read.
      {"tiled.tif", "-depth 8 -define tiff:tile-geometry=32x32", 24, false, 0},
      {"tiled-grey.tif", "-colorspace Gray -depth 8 -define tiff:tile-geometry=32x48", 8, true, 0},
      {"tiled-palette4.tif", "+dither -colors 16 -type Palette -define tiff:tile-geometry=16x16", 4,
       true, 1},
      {"tiled-bilevel.tif",
       "-colorspace Gray -threshold 50% -depth 1 -define tiff:tile-geometry=48x16", 1, true, 0},
      {"tiled-rgba16.tif",
       "-depth 16 -alpha set -channel A -fx 'j/h' +channel -define tiff:tile-geometry=64x32", 32,
       false, 1},
      {"tiled-jpeg.tif", "-depth 8 -compress JPEG -define tiff:tile-geometry=32x32", 24, false, 0},
      // Turned as the file says; the part mapped back onto the stored pixels.
      {"turned6-写真.tif", "-depth 8 -orient RightTop", 24, false, 0},
      {"turned3-grey.tif", "-colorspace Gray -depth 8 -orient BottomRight", 8, true, 0},
      {"turned8-tiled-palette.tif",
       "+dither -colors 200 -type Palette -define tiff:tile-geometry=32x32 -orient LeftBottom", 8,
       true, 1},
      {"turned5-jpeg.tif", "-depth 8 -compress JPEG -orient LeftTop", 24, false, 0},
      {"turned2-planes.tif", "-depth 8 -interlace Plane -orient TopRight", 24, false, 0},
      {"turned7-tiled-cmyk.tif",
       "-depth 8 -colorspace CMYK -define tiff:tile-geometry=32x32 -orient RightBottom", 24, false,
       1},
      // Samples libtiff hands over only as they are stored: floating point,
      // sizes without a bitmap depth, 16-bit CMYK, extra samples of any kind.
      {"half-float.tif", "-depth 16 -define quantum:format=floating-point -compress Zip", 24, false,
       1},
      {"float-grey.tif",
       "-colorspace Gray -depth 32 -define quantum:format=floating-point -compress Zip", 8, true,
       1},
      {"double-msb.tif",
       "-depth 64 -define quantum:format=floating-point -endian MSB -compress Zip", 24, false, 1},
      {"rgb2.tif", "-depth 2", 24, false, 0},
      {"rgb4-tiled.tif", "-depth 4 -define tiff:tile-geometry=32x32", 24, false, 0},
      {"rgb12.tif", "-depth 12", 24, false, 1},
      {"rgb32.tif", "-depth 32", 24, false, 1},
      {"grey6.tif", "-colorspace Gray -depth 6", 8, true, 1},
      {"grey10-msb.tif", "-colorspace Gray -depth 10 -endian MSB", 8, true, 1},
      {"cmyk16.tif", "-depth 16 -colorspace CMYK", 24, false, 2},
      // The same in planes, in strips and in tiles.
      {"rgb4-planes.tif", "-depth 4 -interlace Plane -define tiff:rows-per-strip=7", 24, false, 0},
      {"rgb12-planes-tiled.tif", "-depth 12 -interlace Plane -define tiff:tile-geometry=32x16", 24,
       false, 1},
      {"half-planes.tif",
       "-depth 16 -define quantum:format=floating-point -compress Zip "
       "-interlace Plane",
       24, false, 1},
      {"grey4-extra.tif",
       "-colorspace Gray -depth 4 -alpha set -channel A -fx 'i/w' +channel "
       "-define tiff:alpha=unspecified",
       32, false, 0},
      // Colours stored premultiplied, or in planes of their own beside
      // their alpha: the cut-out keeps the colours.
      {"associated.tif",
       "-depth 8 -alpha set -channel A -fx 'i/w' +channel -define tiff:alpha=associated", 32, false,
       1},
      {"associated16-tiled.tif",
       "-depth 16 -alpha set -channel A -fx 'j/h' +channel -define tiff:alpha=associated "
       "-define tiff:tile-geometry=32x32",
       32, false, 1},
      {"planes-alpha.tif", "-depth 8 -alpha set -channel A -fx 'i/w' +channel -interlace Plane", 32,
       false, 0},
  };
  // Left, top, right and bottom. The second starts off every tile edge and, at one bit per pixel,
  // in the middle of a byte: column 13 is bit 5 of byte 1. The third runs past the right and
  // bottom edges, and the fourth starts left of the picture and ends below it.
  const std::vector<TRect> parts = {
      {0, 0, 50, 20}, {13, 17, 140, 91}, {60, 90, 400, 300}, {-20, 33, 41, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    // The fixed seed gives each case the same picture. Its 173 by 109 pixels are no multiple of
    // the tile sizes, so edge tiles are only partly filled: with 32x32 tiles the last column and
    // the last row each hold 13 pixels. At one bit a row ends 5 bits into its last byte.
    const std::string command = "/usr/bin/convert -size 173x109 -seed 5 plasma:fractal " +
                                std::string(c.options) + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MagickPicture whole;
    ASSERT_TRUE(MagickRead(path, whole));
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
    EXPECT_EQ(image.BitCount, c.bitCount);
    EXPECT_EQ(image.GetColorTable() != nullptr, c.table);
    const int difference = LargestDifference(image, whole, TRect(0, 0, whole.Width, whole.Height));
    // The lower bound is checked as well, since a negative result would pass the upper one
    // unnoticed.
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
    // The parts are held to the same tolerance and the same whole reference, so reading a part may
    // not round differently from reading everything.
    const int partDifference = LargestPartDifference(image, path, whole, parts);
    EXPECT_GE(partDifference, 0);
    EXPECT_LE(partDifference, c.tolerance);
  }
}

// Damage is confined to the last tile or strip. Tiles of 32x32 make 6 columns by 4 rows here, and
// the part from (5, 3) to (120, 60) meets just columns 0 to 3 of rows 0 and 1. Strips of 16 rows
// make 7, the last starting at row 96, while the part needs the first four. It must therefore load
// although the whole cannot.
TEST_F(TiffSource, PartBeforeABrokenTileOrStripIsReadTheWholeIsNg) {
  const char* const layouts[] = {"-define tiff:tile-geometry=32x32",
                                 "-define tiff:rows-per-strip=16",
                                 "-colorspace CMYK -define tiff:tile-geometry=32x32"};
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const std::string path = testing::TempDir() + "broken-at-the-end.tif";
    const std::string command = "/usr/bin/convert -size 173x109 -seed 5 plasma:fractal -depth 8 " +
                                std::string(layout) + " -compress Zip '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MagickPicture whole;
    // Read while the file is still intact; after the damage there would be no reference for the
    // part.
    ASSERT_TRUE(MagickRead(path, whole));
    // The last tile's or strip's compressed data made nonsense.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    const bool tiled = TIFFIsTiled(tiff);
    // Tiles and strips are counted and located through different calls and tags, so the layout
    // decides all three lookups.
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const std::uint64_t *offsets = nullptr, *sizes = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets));
    ASSERT_TRUE(
        TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes));
    // The arrays belong to libtiff and go with the handle, so the two numbers are copied out
    // before TIFFClose.
    const std::uint64_t offset = offsets[count - 1], size = sizes[count - 1];
    TIFFClose(tiff);
    {
      // Opening for both input and output keeps the existing contents; output alone would empty
      // the file. The block closes the stream, so the zeros are on disk before the image is
      // loaded.
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(std::streamoff(offset));
      // Exactly as many bytes as were there, so the file's length and its other offsets stay true.
      // Zeros cannot start a zlib stream, whose first byte must name compression method 8.
      const std::string zeros(std::size_t(size), '\0');
      file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    EXPECT_FALSE(image.LoadFile(path));
    // The object whose load has just failed is used again, so a failure must not spoil the next
    // load.
    const int difference = LargestPartDifference(image, path, whole, {{5, 3, 120, 60}});
    EXPECT_GE(difference, 0);
    // The one level is for the CMYK layout, which has the same tolerance in the common layouts;
    // the two RGB ones share the looser bound.
    EXPECT_LE(difference, 1);
  }
}

TEST_F(TiffSource, DamagedFilesAreNgWithAReason) {
  const std::string source = testing::TempDir() + "damaged-source.tif";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 300x200 -seed 5 plasma:fractal -depth 8 "
                         "-compress LZW '" +
                         source + "'")
                            .c_str()),
            0);
  const Bytes good = ReadAll(source);
  // Makes the halving and the fixed indexes below valid, and stops the test if the source could
  // not be read.
  ASSERT_GT(good.size(), 1000u);
  const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  // Eight bytes are the whole header of a classic TIFF: byte order, the number 42 and the offset
  // of the first directory, with no directory after it.
  const Bytes headerOnly(good.begin(), good.begin() + 8);
  Bytes badOffset = good;  // the first directory far past the end
  // Bytes 4 to 7 hold that offset. In little-endian order it becomes at least 0x7F7F7F, about 8.3
  // million, and more in big-endian order, while the picture is 180,000 bytes before compression.
  badOffset[4] = badOffset[5] = badOffset[6] = 0x7F;
  struct Case {
    const char* name;
    const Bytes& bytes;
  };
  const Case cases[] = {
      {"truncated.tif", truncated}, {"header-only.tif", headerOnly}, {"bad-offset.tif", badOffset}};
  // The part starts at row 150 of 200, beyond the middle, so it too needs data from the later half
  // of the file.
  for (const Case& c : cases) ExpectNgWithAReason(c.name, c.bytes, moxRect(0, 150, 100, 200));
}

namespace {

// A TIFF of one row written through libtiff, for samples ImageMagick
// neither writes nor reads for what they mean.
struct OneRow {
  const char* name;
  int width;
  // `samples` counts colour and extra samples together: a palette index with one extra is 2, and
  // RGB with alpha is 4.
  std::uint16_t bits, samples, photometric, format;
  std::vector<std::uint16_t> extras;    // the kinds of the extra samples
  Bytes row;                            // as libtiff takes it: this machine's byte order
  bool colourMap;                       // 2^bits entries: red i % 256, green i / 256, levels of 257
  std::vector<std::uint32_t> expected;  // 0x00RRGGBB
  int bitCount;
  bool planes = false;  // `row` holds each plane's row after the other
};

// The ASSERTs return from this function only, not from the test, which then goes on to load
// whatever was written.
void WriteOneRow(const std::string& path, const OneRow& c) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  // TIFFSetField takes variable arguments and cannot convert them, so the casts supply the 32-bit
  // values libtiff expects for these two tags.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(c.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(1));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, c.format);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, c.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // The bits and samples per pixel must be set by now: libtiff checks the number of extras against
  // the samples, and takes the length of the colour map from the bits.
  if (!c.extras.empty())
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(c.extras.size()), c.extras.data());
  std::vector<std::uint16_t> red, green, blue;
  if (c.colourMap) {
    for (std::uint32_t i = 0; i < (1u << c.bits); ++i) {
      // Multiplying by 257 repeats a byte in both halves of a 16-bit level, 0x34 becoming 0x3434.
      // Entry 0x1234 thus has red 0x34 and green 0x12, which is the 0x341200 expected of
      // palette16.tif.
      red.push_back(std::uint16_t(i % 256 * 257));
      green.push_back(std::uint16_t(i / 256 % 256 * 257));
      blue.push_back(0);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  // A copy, because TIFFWriteScanline takes a buffer it may change, and the case is const.
  Bytes row = c.row;
  // Interleaved samples go out as one scanline. In planes each sample has its own:
  // cmyk16-planes.tif has 24 bytes in 4 planes, so 6 bytes for three 16-bit values each.
  const std::size_t planes = c.planes ? c.samples : 1, planeBytes = row.size() / planes;
  for (std::size_t s = 0; s < planes; ++s)
    ASSERT_EQ(TIFFWriteScanline(tiff, &row[s * planeBytes], 0, std::uint16_t(s)), 1);
  TIFFClose(tiff);
}

// T is named by the caller, so the listed numbers are stored at that width in this machine's byte
// order; four 16-bit values give 8 bytes.
template <typename T>
Bytes Samples(std::initializer_list<T> values) {
  Bytes bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

}  // namespace

// Needs no ImageMagick, so it does without the fixture. The expected colours can be worked out by
// hand: the bits of grey3.tif, 0x0F 0xD0, split into 0, 3, 7 and 5, and 3 * 255 / 7 gives 109. In
// associated.tif, red 100 under alpha 128 is 100 * 255 / 128, or 199, which is 0xC7.
TEST(TiffSamples, EachKindOfSampleIsReadForWhatItMeans) {
  // Times a level from 0 to 255 it puts that level in red, green and blue alike: 127 gives
  // 0x7F7F7F.
  const std::uint32_t grey = 0x010101;
  // clang-format off
  const OneRow cases[] = {
      // Signed: from the least value, black, to the greatest, white.
      {"signed8.tif", 4, 8, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT, {},
       Samples<std::int8_t>({-128, -1, 0, 127}), false,
       {0, 127 * grey, 128 * grey, 255 * grey}, 8},
      {"signed16.tif", 4, 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT, {},
       Samples<std::int16_t>({-32768, -1, 0, 32767}), false,
       {0, 127 * grey, 128 * grey, 255 * grey}, 8},
      // Half floats from 0 to 1; beyond that range they are clipped to it.
      {"half.tif", 5, 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP, {},
       Samples<std::uint16_t>({0x3C00, 0x3800, 0xBC00, 0x4000, 0x1800}), false,
       {255 * grey, 128 * grey, 0, 255 * grey, 0}, 8},
      {"rgb24bits.tif", 2, 24, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, {},
       {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}, false,
       {0xFF8000, 0x00FF00}, 24},
      {"grey3.tif", 4, 3, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, {},
       {0x0F, 0xD0}, false,
       {0, 109 * grey, 255 * grey, 182 * grey}, 8},
      // A colour map of more entries than a bitmap's table: true colour.
      {"palette16.tif", 3, 16, 1, PHOTOMETRIC_PALETTE, SAMPLEFORMAT_UINT, {},
       Samples<std::uint16_t>({0, 0x1234, 0xFFFF}), true,
       {0, 0x341200, 0xFFFF00}, 24},
      {"palette8-extra.tif", 2, 8, 2, PHOTOMETRIC_PALETTE, SAMPLEFORMAT_UINT,
       {EXTRASAMPLE_UNSPECIFIED},
       {7, 0, 200, 99}, true,
       {0x070000, 0xC80000}, 32},
      // Premultiplied colours divided by their alpha.
      {"associated.tif", 4, 8, 4, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, {EXTRASAMPLE_ASSOCALPHA},
       {100, 50, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255, 64, 32, 16, 64}, false,
       {0xC76400, 0, 0xFFFFFF, 0xFF8040}, 32},
      // 16-bit CMYK in planes: cyan, magenta, yellow, black.
      {"cmyk16-planes.tif", 3, 16, 4, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT, {},
       Samples<std::uint16_t>({0, 65535, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 32896}), false,
       {0xFFFF00, 0x00FFFF, 0x7F7F7F}, 24, true},
  };
  // clang-format on
  for (const OneRow& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    WriteOneRow(path, c);
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
    EXPECT_EQ(image.BitCount, c.bitCount);
    MagickPicture expected;
    expected.Width = c.width;
    expected.Height = 1;
    expected.Pixels = c.expected;
    // No tolerance, so rounding is fixed too: a half float of 0.5 is 127.5 and must come out as
    // 128, and signed 16-bit -1 and 0 must fall on 127 and 128.
    EXPECT_EQ(LargestDifference(image, expected, TRect(0, 0, c.width, 1)), 0);
  }
}

// Fax data whose decoder reports a bad code word and goes on: the rows are
// nonsense, and the file is NG as a broken JPEG is.
TEST_F(TiffSource, FaxWithABadCodeWordIsNg) {
  const std::string path = testing::TempDir() + "fax.tif";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 200x100 -seed 5 plasma:fractal -colorspace Gray "
                         "-threshold 50% -depth 1 -compress Group4 '" +
                         path + "'")
                            .c_str()),
            0);
  Bytes fax = ReadAll(path);
  // Each of the ten bytes surely changes, as the mask is not zero. The directory is left alone, so
  // the file still opens and the fault shows up only in decoding.
  for (std::size_t i = 60; i < 70; ++i) fax[i] ^= 0x5A;  // inside the strip, written first
  ExpectNgWithAReason("bad-code-word.tif", fax, moxRect(0, 0, 199, 99));
  // ExpectNgWithAReason has left the damaged bytes under this name, so it must run first; the file
  // is loaded again to look at the wording of the reason.
  const std::string bad = testing::TempDir() + "bad-code-word.tif";
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  EXPECT_FALSE(image.LoadFile(bad));
  // The reason must carry the decoder's own message, not merely say that loading failed.
  EXPECT_NE(image.LoadFailure().English.find("Bad code word"), std::string::npos)
      << image.LoadFailure().English;
}
