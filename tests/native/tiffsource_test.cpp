// TIFF files as kivotra-batch reads them on Linux: the common layouts
// against ImageMagick's decoding of the same file, whole and in part.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "magick_readback.h"
#include "damagedfiles.h"
#include "partdifference.h"
#include "platform/bitmap.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

class TiffSource : public MagickTest {};

}  // namespace

// Each row has ImageMagick write a file, then compares our reading of it with ImageMagick's own
// reading of that same file. Loss from JPEG compression is therefore in both pictures, and even
// those rows can ask for a difference of 0.
TEST_F(TiffSource, CommonLayoutsMatchImageMagickWholeAndInPart) {
  struct Case {
    const char* name;
    // Goes into the shell command as it stands, so an expression such as 'i/w' brings its own
    // quotes.
    const char* options;
    // The depth after loading, not the one in the file: 16-bit channels arrive as 24 or 32, and
    // CMYK as 24.
    int bitCount;
    // True in the rows of 1, 4 and 8 bits, grey ones included; false for 24 and 32.
    bool table;
    int tolerance;  // 16-bit levels are rounded, ImageMagick's 8-bit output truncates
  };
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
  };
  // The last two reach over the picture's edges, one to the right and bottom, one to the left and
  // bottom. In pictures turned by a quarter, 109 wide, the second passes the right edge too. With
  // 32x32 tiles on an unturned picture, the first meets 2 of the 6 x 4 = 24 tiles.
  const std::vector<TRect> parts = {
      {0, 0, 50, 20}, {13, 17, 140, 91}, {60, 90, 400, 300}, {-20, 33, 41, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    // The fixed seed gives the same picture on each run. Its size is no multiple of the tile
    // sizes, so edge tiles are only partly used: 173 = 5 x 32 + 13.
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
    // A size mismatch is reported as -1, which the upper bound alone would let pass. For the
    // quarter turns this also checks that width and height were swapped.
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
    const int partDifference = LargestPartDifference(image, path, whole, parts);
    EXPECT_GE(partDifference, 0);
    EXPECT_LE(partDifference, c.tolerance);
  }
}

// Damages only the last tile or strip. Loading the whole must then fail, while a part that ends
// before the damage must still match the picture.
TEST_F(TiffSource, PartBeforeABrokenTileOrStripIsReadTheWholeIsNg) {
  const char* const layouts[] = {"-define tiff:tile-geometry=32x32",
                                 "-define tiff:rows-per-strip=16",
                                 "-colorspace CMYK -define tiff:tile-geometry=32x32"};
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const std::string path = testing::TempDir() + "broken-at-the-end.tif";
    // Zip matters here: zeroed data is no valid zlib stream, whereas zeros in an uncompressed file
    // would simply be read as pixels.
    const std::string command = "/usr/bin/convert -size 173x109 -seed 5 plasma:fractal -depth 8 " +
                                std::string(layout) + " -compress Zip '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MagickPicture whole;
    // The reference has to be read now, while the file is still whole.
    ASSERT_TRUE(MagickRead(path, whole));
    // The last tile's or strip's compressed data made nonsense.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    // libtiff fills these with pointers to arrays that belong to the open handle.
    const std::uint64_t *offsets = nullptr, *sizes = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets));
    ASSERT_TRUE(
        TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes));
    // Copied out before TIFFClose, which frees the arrays.
    const std::uint64_t offset = offsets[count - 1], size = sizes[count - 1];
    TIFFClose(tiff);
    {
      // Opening for both input and output keeps the existing contents; output alone would empty
      // the file. The block closes the stream, so the zeros are on disk before LoadFile reads.
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(std::streamoff(offset));
      const std::string zeros(std::size_t(size), '\0');
      file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    EXPECT_FALSE(image.LoadFile(path));
    // The part ends at row 60, and the last strip of 16 rows starts at row 96, as does the last
    // row of 32x32 tiles. One level of difference is allowed because the CMYK layout is converted,
    // as in the rows above.
    const int difference = LargestPartDifference(image, path, whole, {{5, 3, 120, 60}});
    EXPECT_GE(difference, 0);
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
  // Makes sure that the cuts below really remove something and that the header bytes exist.
  ASSERT_GT(good.size(), 1000u);
  const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  // Eight bytes are just the TIFF header, whose offset then points to a directory that is not
  // there.
  const Bytes headerOnly(good.begin(), good.begin() + 8);
  Bytes badOffset = good;  // the first directory far past the end
  // Bytes 4 to 7 hold the directory's offset. With three of them 0x7F it is at least 0x7F7F7F =
  // 8355711 in either byte order, while the raw pixels take only 300 x 200 x 3 = 180000 bytes.
  badOffset[4] = badOffset[5] = badOffset[6] = 0x7F;
  struct Case {
    const char* name;
    // A reference, so the byte vectors above must outlive the table.
    const Bytes& bytes;
  };
  const Case cases[] = {
      {"truncated.tif", truncated}, {"header-only.tif", headerOnly}, {"bad-offset.tif", badOffset}};
  for (const Case& c : cases) ExpectNgWithAReason(c.name, c.bytes, moxRect(0, 150, 100, 200));
}
