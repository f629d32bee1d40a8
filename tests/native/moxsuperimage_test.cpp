/*
 * Loads small GIF files through moxSuperImage and checks what the object reports afterwards. The
 * files are built in memory and written to the test's temporary folder first, because LoadFile
 * takes a path. The rule behind most tests is when a colour table is kept: GetColorTable gives one
 * while the global table supplies the colours, and null once a local table does, though BitCount
 * stays 8 in both cases.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

// The stream is a temporary that dies at the end of its statement, so the file is flushed and
// closed before the path is returned.
std::string TempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// 2 x 1 GIF without a Global Color Table: one image with a local table
// (red, blue) whose pixels are 0, 1.
const std::vector<unsigned char> kLocalTableOnly = {
    'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x00, 0, 0,
    ',', 0, 0, 0, 0, 2, 0, 1, 0, 0x80, 255, 0, 0, 0, 0, 255,
    2, 2, 0x44, 0x0A, 0, ';'};

}  // namespace

TEST(SuperImage, GifIsReadByContentWithItsGlobalColours) {
  moxSuperImage image(nullptr);
  // A GIF file under a bitmap's name is still read by the GIF decoder.
  GifBuilder gif(7, 5, TestColors(12));
  gif.Image(0, 0, 7, 5, Bytes(35, 3)).Trailer();
  const Bytes& bytes = gif.Data();
  const std::string path = TempFile("looks_like.bmp", bytes);
  image.Gif().UseDelay = false;
  ASSERT_TRUE(image.LoadFile(path));
  EXPECT_EQ(image.BitCount, 8);
  ASSERT_NE(image.GetColorTable(), nullptr);
  // The low three bits of byte 10 hold the table size as a power of two: a value of 3 means 2 << 3
  // = 16 entries.
  const int globalEntries = 2 << (bytes[10] & 7);
  EXPECT_EQ(int(image.GetColorTable()->Count()), globalEntries);
  EXPECT_EQ(image.Gif().Palette(), nullptr);  // the decoder let go of its own copy
  // GIF stores the width as 16 bits, low byte first: 7 | (0 << 8) = 7.
  EXPECT_EQ(image.Picture().Width(), bytes[6] | (bytes[7] << 8));
}

TEST(SuperImage, GifShowingColoursOfLocalTablesKeepsNoColourTable) {
  moxSuperImage image(nullptr);
  image.Gif().UseDelay = false;
  // Its second frame brings colours of its own table.
  const std::vector<Rgb> colors = TestColors(32);
  ImageOptions local;
  local.localTable.assign(colors.begin() + 16, colors.end());
  // The first 16 colours become the global table and the other 16 the second frame's local one, so
  // the two share no slice of the list.
  GifBuilder gif(4, 2, {colors.begin(), colors.begin() + 16});
  gif.Image(0, 0, 4, 2, Bytes(8, 1)).Image(0, 0, 2, 2, Bytes(4, 5), local).Trailer();
  ASSERT_TRUE(image.LoadFile(TempFile("local_colours.gif", gif.Data())));
  EXPECT_EQ(image.BitCount, 8);
  EXPECT_EQ(image.GetColorTable(), nullptr);
}

TEST(SuperImage, GifWithoutGlobalTableKeepsNoColourTable) {
  moxSuperImage image(nullptr);
  const std::string path = TempFile("local_only.gif", kLocalTableOnly);
  ASSERT_TRUE(image.LoadFile(path));
  EXPECT_EQ(image.BitCount, 8);
  EXPECT_EQ(image.GetColorTable(), nullptr);
  ASSERT_EQ(image.Picture().Width(), 2);
  EXPECT_EQ(image.Picture().ScanLine(0)[0], 0xFF0000u);
  EXPECT_EQ(image.Picture().ScanLine(0)[1], 0x0000FFu);
}

TEST(SuperImage, BrokenOrMissingFilesFail) {
  moxSuperImage image(nullptr);
  std::vector<unsigned char> broken = kLocalTableOnly;
  // Only the final byte changes. The image before it is whole, yet the file must still be refused.
  broken[broken.size() - 1] = 0x7F;  // no such block introducer
  EXPECT_FALSE(image.LoadFile(TempFile("broken.gif", broken)));
  EXPECT_FALSE(image.LoadFile(""));
  EXPECT_FALSE(image.LoadFile(testing::TempDir() + "no-such-file.gif"));
}

TEST(SuperImage, FilterOffersGifAfterTheFixedEntries) {
  moxSuperImage image(nullptr);
  EXPECT_EQ(image.GetFilter(),
            "すべてのﾌｧｲﾙ(*.*)|*.*|ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.RGB;*.DIB|GIF|*.GIF");
}
