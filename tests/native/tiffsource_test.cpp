// TIFF files as kivotra-batch reads them on Linux: the common layouts
// against ImageMagick's decoding of the same file, whole and in part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "magick_readback.h"
#include "partdifference.h"
#include "platform/bitmap.h"
#include "talpavcl/imageview/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

using Bytes = std::vector<unsigned char>;

class TiffSource : public testing::Test {
 protected:
  void SetUp() override {
    if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick is not installed";
  }
};

}  // namespace

TEST_F(TiffSource, CommonLayoutsMatchImageMagickWholeAndInPart) {
  struct Case {
    const char* name;
    const char* options;
    int bitCount;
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
      {"tiled.tif", "-depth 8 -define tiff:tile-geometry=32x32", 24, false, 0},
      {"jpeg.tif", "-depth 8 -compress JPEG", 24, false, 0},
      {"cmyk.tif", "-depth 8 -colorspace CMYK", 24, false, 1},
  };
  const TRect parts[] = {{0, 0, 50, 20}, {13, 17, 140, 91}, {150, 90, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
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
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
    for (const TRect& part : parts) {
      image.NeededPart = part;
      ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
      const TRect inside(part.Left, part.Top, std::min(part.Right, whole.Width),
                         std::min(part.Bottom, whole.Height));
      const int partDifference = LargestDifference(image, whole, inside);
      EXPECT_GE(partDifference, 0) << part.Left << "," << part.Top;
      EXPECT_LE(partDifference, c.tolerance) << part.Left << "," << part.Top;
    }
  }
}

TEST_F(TiffSource, DamagedFilesAreNgWithAReason) {
  const std::string source = testing::TempDir() + "damaged-source.tif";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 300x200 -seed 5 plasma:fractal -depth 8 "
                         "-compress LZW '" +
                         source + "'")
                            .c_str()),
            0);
  std::ifstream in(source, std::ios::binary);
  const Bytes good((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(good.size(), 1000u);
  const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  const Bytes headerOnly(good.begin(), good.begin() + 8);
  Bytes badOffset = good;  // the first directory far past the end
  badOffset[4] = badOffset[5] = badOffset[6] = 0x7F;
  struct Case {
    const char* name;
    const Bytes& bytes;
  };
  const Case cases[] = {
      {"truncated.tif", truncated}, {"header-only.tif", headerOnly}, {"bad-offset.tif", badOffset}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    const ClipResult result =
        ClipOneFile(image, path, moxRect(0, 150, 100, 200), testing::TempDir());
    EXPECT_NE(result.Outcome, ClipOutcome::OK);
    EXPECT_FALSE(result.Reason.English.empty());
  }
}
