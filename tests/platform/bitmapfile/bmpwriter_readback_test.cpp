// Files the writer makes, decoded by ImageMagick.
#include <gtest/gtest.h>

#include <random>

#include "bmpwriter_support.h"
#include "magick_readback.h"
#include "platform/bitmapfile/bmpwriter.h"

namespace {

// One write to check. When colorsInTable is set, the picture's colours themselves become the
// table, so tableSize must equal pictureColors there. pictureColors must be at least 1, since
// pixels are picked modulo the number of colours.
struct Written {
  int depth;
  int tableSize;       // -1: no table, the picture's colours are collected
  int pictureColors;   // distinct colours in the picture
  bool colorsInTable;  // false: the picture's colours are other than the table's
};

std::string Describe(const Written& w) {
  return "depth " + std::to_string(w.depth) + ", table " + std::to_string(w.tableSize) +
         ", colours " + std::to_string(w.pictureColors) +
         (w.colorsInTable ? "" : ", not in the table");
}

TEST(MagickReadback, DecodesToThePixelsWritten) {
  if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) is not at hand";
  const Written cases[] = {
      {1, 2, 2, true},      {1, -1, 2, true},     {1, -1, 5, true},     {4, 16, 16, true},
      {4, 10, 10, true},    {4, -1, 16, true},    {4, 16, 40, false},   {8, 256, 256, true},
      {8, 37, 37, true},    {8, -1, 200, true},   {8, -1, 600, true},   {8, 256, 500, false},
      {16, -1, 5000, true}, {24, -1, 5000, true}, {32, -1, 5000, true}, {0, -1, 5000, true},
  };
  const int width = 37, height = 23;  // odd sizes: every depth pads its rows
  ScratchFolder folder;
  const std::string name = folder.File("readback.bmp");
  // The standard fixes the sequence of std::mt19937, so a fixed seed gives the same pictures on
  // each run and a failure can be repeated.
  std::mt19937 random(17);
  for (const Written& w : cases) {
    SCOPED_TRACE(Describe(w));
    const std::vector<std::uint32_t> colors =
        DistinctColors(std::size_t(w.pictureColors), random());
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    // Colours are drawn with repeats from a pool of pictureColors. The picture has 37 * 23 = 851
    // pixels, so a pool of 5000 is only partly used.
    for (std::uint32_t& p : pixels) p = colors[random() % colors.size()];
    std::vector<std::uint32_t> entries;
    if (w.tableSize > 0) {
      entries = w.colorsInTable ? colors : DistinctColors(std::size_t(w.tableSize), random());
    }
    ColorTablePtr table = w.tableSize > 0 ? MakeTable(entries) : nullptr;
    auto bitmap = MakeBitmap(width, height, pixels);
    ASSERT_TRUE(WriteBitmapFile(name, *bitmap, w.depth, table.get()).Ok());

    const BmpFile file(name);
    const bool indexed = w.depth >= 1 && w.depth <= 8;
    // With no table the writer chooses the entries, so they are taken from the file. They fill the
    // space between the 54 header bytes and the pixels: an offset of 62 means 2 entries, 1078
    // means 256.
    if (indexed && !table) {
      const std::size_t count = (file.PixelOffset() - 54) / 4;
      for (std::size_t i = 0; i < count; ++i) entries.push_back(file.Entry(int(i)));
    }
    MagickPicture decoded;
    ASSERT_TRUE(MagickRead(name, decoded));
    ASSERT_EQ(decoded.Width, width);
    ASSERT_EQ(decoded.Height, height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      std::uint32_t expected = pixels[i];
      std::uint32_t got = decoded.Pixels[i];
      // A colour that is in the table has distance 0 to its entry and comes back unchanged; others
      // become their nearest entry.
      if (indexed) expected = entries[std::size_t(ExpectedEntry(expected, entries))];
      // Five bits a channel are stored, and the low three depend on how the decoder widens them.
      // Both sides drop those: 0x0F is stored as 1, may return as 0x08, and either masks to 0x08.
      if (w.depth == 16) {
        expected &= 0xF8F8F8;
        got &= 0xF8F8F8;
      }
      ASSERT_EQ(got, expected) << "pixel " << i % width << ',' << i / width << std::hex << " was "
                               << pixels[i];
    }

    const std::string description = MagickDescribe(name);
    if (indexed) {
      // A stored count of 0 stands for the full 2^depth entries, so 0 at 4 bits means 16.
      const std::size_t announced =
          file.ColorsUsed() ? file.ColorsUsed() : std::size_t(1) << w.depth;
      EXPECT_EQ(announced, entries.size());
      EXPECT_NE(description.find("Class: PseudoClass"), std::string::npos);
      // The closing newline makes the number match as a whole; without it 25 would also be found
      // in 256.
      EXPECT_NE(description.find("Colormap entries: " + std::to_string(entries.size()) + "\n"),
                std::string::npos)
          << description;
    } else {
      EXPECT_NE(description.find("Class: DirectClass"), std::string::npos);
    }
  }
}

}  // namespace
