// The PNG writer, read back through libpng's own reader.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmpwriter_support.h"
#include "platform/bitmapfile/pngwriter.h"

namespace {

// The defaults match none of the expected cases, so a file that could not be read fails the
// comparisons.
struct PngRead {
  int Bits = 0, ColorType = -1;
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB
};

// Takes depth and colour type from the raw header bytes, because the simplified libpng reader
// converts the picture to RGB and would hide them. They follow the 8-byte signature, 8 bytes of
// chunk length and type, and 4 bytes each of width and height, hence 24 and 25.
PngRead ReadPng(const std::string& fileName) {
  PngRead read;
  const std::vector<std::uint8_t> bytes = ReadBytes(fileName);
  // 33 bytes are the signature and the complete header chunk, 8 + 25.
  if (bytes.size() < 33) return read;
  read.Bits = bytes[24];
  read.ColorType = bytes[25];
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return read;
  // Palette and grey files are expanded to RGB as well, so one pixel comparison serves every case.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return read;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    read.Pixels.push_back(std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 |
                          rgb[i + 2]);
  return read;
}

// Levels are spread evenly from 0 to 255: with 4 bits the step is 17, so level 1 is 0x111111. bits
// must be at least 1, or the division is by zero.
std::vector<std::uint32_t> GreyRamp(int bits) {
  std::vector<std::uint32_t> ramp;
  const int levels = 1 << bits;
  for (int i = 0; i < levels; ++i) {
    const std::uint32_t v = std::uint32_t(i * 255 / (levels - 1));
    ramp.push_back(v << 16 | v << 8 | v);
  }
  return ramp;
}

// The depth and the table's colours decide the PNG's type: up to 8 bits an even grey ramp becomes
// greyscale and other tables a palette, while 0, 16, 24 and 32 bits give 8-bit RGB. Cases share
// one file name, so each write must replace the file before it.
TEST(PngWriter, KeepsTheBitmapsDepthAndColours) {
  struct Case {
    const char* what;
    int depth;
    std::vector<std::uint32_t> table;  // empty: none
    int bits, colorType;
  };
  const Case cases[] = {
      {"two colours", 1, DistinctColors(2, 1), 1, PNG_COLOR_TYPE_PALETTE},
      {"black and white", 1, GreyRamp(1), 1, PNG_COLOR_TYPE_GRAY},
      {"four colours", 2, DistinctColors(4, 2), 2, PNG_COLOR_TYPE_PALETTE},
      {"sixteen colours", 4, DistinctColors(16, 3), 4, PNG_COLOR_TYPE_PALETTE},
      {"sixteen greys", 4, GreyRamp(4), 4, PNG_COLOR_TYPE_GRAY},
      {"a palette", 8, DistinctColors(256, 4), 8, PNG_COLOR_TYPE_PALETTE},
      {"fewer entries", 8, DistinctColors(40, 5), 8, PNG_COLOR_TYPE_PALETTE},
      {"greys", 8, GreyRamp(8), 8, PNG_COLOR_TYPE_GRAY},
      {"16 bits", 16, {}, 8, PNG_COLOR_TYPE_RGB},
      {"true colour", 24, {}, 8, PNG_COLOR_TYPE_RGB},
      {"alpha dropped", 32, {}, 8, PNG_COLOR_TYPE_RGB},
      {"the bitmap's own format", 0, {}, 8, PNG_COLOR_TYPE_RGB},
  };
  ScratchFolder folder;
  const std::string name = folder.File("cut.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Odd widths end rows inside a byte; the top byte is left set as a
    // careless loader might leave it, and must not become alpha.
    const int width = 13, height = 5;
    const std::vector<std::uint32_t> colors =
        c.table.empty() ? DistinctColors(std::size_t(width) * height, 9) : c.table;
    std::vector<std::uint32_t> pixels, expected;
    for (int i = 0; i < width * height; ++i) {
      // A step of 7 shares no factor with the table sizes, so the 65 pixels reach every entry of
      // the tables of up to 40 colours and jump about in the larger ones.
      expected.push_back(colors[std::size_t(i * 7) % colors.size()]);
      pixels.push_back(0xFF000000u | expected.back());
    }
    auto bitmap = MakeBitmap(width, height, pixels);
    ColorTablePtr table = c.table.empty() ? nullptr : MakeTable(c.table);
    ASSERT_TRUE(WritePngFile(name, *bitmap, c.depth, table.get()).Ok());
    const PngRead read = ReadPng(name);
    EXPECT_EQ(read.Bits, c.bits);
    EXPECT_EQ(read.ColorType, c.colorType);
    EXPECT_EQ(read.Pixels, expected);
    // The depth announced without writing must agree with the file: 24 for the RGB cases,
    // otherwise the bitmap's own.
    EXPECT_EQ(PngWrittenDepth(c.depth), c.colorType == PNG_COLOR_TYPE_RGB ? 24 : c.bits);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"cut.png"});  // no temporary file left
}

// The bitmap writer would map a colour outside the table to its nearest
// entry; so does the PNG.
TEST(PngWriter, AColourOutsideTheTableTakesTheNearestEntry) {
  // 0xF01010 lies 15² + 16² + 16² = 737 from red and 58112 from black; 0x1010E0 lies 1473 from
  // blue.
  const std::vector<std::uint32_t> entries = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  auto bitmap = MakeBitmap(2, 1, {0xF01010, 0x1010E0});
  ScratchFolder folder;
  ASSERT_TRUE(WritePngFile(folder.File("near.png"), *bitmap, 2, MakeTable(entries).get()).Ok());
  EXPECT_EQ(ReadPng(folder.File("near.png")).Pixels,
            (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
}

TEST(PngWriter, AFolderThatIsNotThereFailsWithTheSystemsReason) {
  auto bitmap = MakeBitmap(1, 1, {0});
  ScratchFolder folder;
  // The scratch folder is new and has no subfolder "none", so the file cannot be created there.
  const Failure failed = WritePngFile(folder.File("none/x.png"), *bitmap, 24, nullptr);
  EXPECT_EQ(failed.Kind, FailureKind::Unwritable);
  EXPECT_NE(failed.English.find("cannot be written"), std::string::npos) << failed.English;
}

}  // namespace
