/*
 * Writes small bitmaps with WriteBitmapFile and checks the stored bytes: header fields, colour
 * entries, index packing and channel order. Most tests build a picture with MakeBitmap, write it
 * into a ScratchFolder and read the fields back through BmpFile. Pictures run top-down in memory
 * but bottom-up in the file, so stored row 0 is compared with the picture's last row. The test of
 * other 16-bit masks compares decoded bitmaps instead, and ColorLookup and FindDWord are called
 * directly.
 */
#include <gtest/gtest.h>

#include <random>

#include "bmp_fixtures.h"
#include "bmpwriter_support.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmpinfo.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/bitmapfile/colorlookup.h"
#include "platform/streams.h"

namespace {

std::vector<std::uint32_t> Filled(std::size_t count, std::uint32_t color) {
  return std::vector<std::uint32_t>(count, color);
}

// The pixel offset is 54 plus 4 bytes an entry, and rows are padded to multiples of 4. For depth
// 8, 10 x 2, 20 entries: 54 + 80 = 134, 10 bytes become 12, and 134 + 2 * 12 = 158. Entries beyond
// 2^depth are cut, so 300 count as 256, and a full table is announced as 0 colours used.
TEST(BitmapFileLayout, HeaderFieldsFollowDepthAndTable) {
  struct Case {
    int depth, width, height, tableSize;  // tableSize -1: no table
    std::uint32_t offset, rowBytes, fileSize, colorsUsed;
  };
  const Case cases[] = {
      {8, 10, 2, 256, 1078, 12, 1102, 0}, {8, 10, 2, 20, 134, 12, 158, 20},
      {8, 10, 2, 300, 1078, 12, 1102, 0}, {4, 5, 1, 16, 118, 4, 122, 0},
      {1, 33, 1, 4, 62, 8, 70, 0},        {1, 32, 3, 2, 62, 4, 74, 0},
      {16, 3, 2, -1, 54, 8, 70, 0},       {24, 3, 2, -1, 54, 12, 78, 0},
      {24, 3, 2, 256, 54, 12, 78, 0},     {32, 3, 2, -1, 54, 12, 78, 0},
      {0, 3, 2, 16, 54, 12, 78, 0},
  };
  ScratchFolder folder;
  const std::string name = folder.File("layout.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + " table " + std::to_string(c.tableSize));
    // Without a table one colour is still needed to fill the picture.
    const std::vector<std::uint32_t> colors = DistinctColors(c.tableSize > 0 ? c.tableSize : 1, 7);
    auto bitmap = MakeBitmap(c.width, c.height, Filled(std::size_t(c.width) * c.height, colors[0]));
    ColorTablePtr table = c.tableSize >= 0 ? MakeTable(colors) : nullptr;
    ASSERT_TRUE(WriteBitmapFile(name, *bitmap, c.depth, table.get()).Ok());

    const BmpFile file(name);
    EXPECT_EQ(file.Bytes.size(), c.fileSize);
    // The letters B and M, read as a little-endian word.
    EXPECT_EQ(file.U16(0), 0x4D42u);
    EXPECT_EQ(file.U32(2), c.fileSize);
    EXPECT_EQ(file.U32(6), 0u);
    EXPECT_EQ(file.PixelOffset(), c.offset);
    EXPECT_EQ(file.U32(14), 40u);
    EXPECT_EQ(file.U32(18), std::uint32_t(c.width));
    EXPECT_EQ(file.U32(22), std::uint32_t(c.height));
    EXPECT_EQ(file.U16(26), 1u);
    EXPECT_EQ(file.Depth(), c.depth == 0 ? 32 : c.depth);
    EXPECT_EQ(file.U32(30), 0u);
    EXPECT_EQ(file.U32(34), c.rowBytes * c.height);
    EXPECT_EQ(file.U32(38), 0u);
    EXPECT_EQ(file.U32(42), 0u);
    EXPECT_EQ(file.ColorsUsed(), c.colorsUsed);
    EXPECT_EQ(file.U32(50), 0u);
    // Compares as many entries as fit before the pixels. At 16, 24 and 32 bits the offset is 54
    // and the loop does not run, so the offset alone shows that a given table was left out. Each
    // entry is compared as four bytes, which also shows that the Flags value set by MakeTable was
    // written as 0.
    for (std::uint32_t i = 0; 54 + 4 * i < c.offset; ++i)
      EXPECT_EQ(file.Entry(int(i)), colors[i]) << i;
  }
}

TEST(IndexedPixels, FourBitsPackTwoAPixelLeftHigh) {
  const std::vector<std::uint32_t> entries = DistinctColors(16, 3);
  auto pick = [&](std::initializer_list<int> indices) {
    std::vector<std::uint32_t> row;
    for (int i : indices) row.push_back(entries[i]);
    return row;
  };
  std::vector<std::uint32_t> pixels = pick({1, 2, 3, 4, 5});  // top row
  const std::vector<std::uint32_t> bottom = pick({10, 3, 15, 1, 7});
  pixels.insert(pixels.end(), bottom.begin(), bottom.end());
  auto bitmap = MakeBitmap(5, 2, pixels);
  ScratchFolder folder;
  const std::string name = folder.File("four.bmp");
  // The temporary table lives until the whole expression ends, so the raw pointer stays valid
  // during the call.
  ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 4, MakeTable(entries).get()).Ok());

  const BmpFile file(name);
  ASSERT_EQ(file.RowBytes(), 4u);
  // Stored row 0 is the bottom row: indices 10, 3, 15, 1, 7 pack to A3 F1 70, where the odd last
  // pixel takes the high half and the low half stays 0. A fourth byte pads the row.
  const std::uint8_t expected[2][4] = {{0xA3, 0xF1, 0x70, 0x00}, {0x12, 0x34, 0x50, 0x00}};
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(file.RowByte(row, x), expected[row][x]) << row << ',' << x;
  }
}

// Entries are numbered in the order the colours are met, scanning from the bottom row's left end.
// In the first picture that pixel is W, so W is entry 0 and B entry 1; the bottom row W B B W W W
// W W B W then stores as 60 80 00 00 and the all-B top row as FF C0 00 00.
TEST(IndexedPixels, OneBitCollectsColoursFromTheBottomLeft) {
  const std::uint32_t W = 0xFFFFFF, B = 0x000000;
  // 10 x 2; the bottom row is met first.
  const std::vector<std::vector<std::uint32_t>> pictures = {
      {B, B, B, B, B, B, B, B, B, B, /**/ W, B, B, W, W, W, W, W, B, W},
      {W, W, W, W, W, W, W, W, W, B, /**/ B, W, B, W, W, W, W, W, W, B},
  };
  ScratchFolder folder;
  const std::string name = folder.File("mono.bmp");
  for (const auto& pixels : pictures) {
    auto bitmap = MakeBitmap(10, 2, pixels);
    ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 1, nullptr).Ok());
    const BmpFile file(name);
    // Index 10 is the left pixel of the bottom row, as the width is 10.
    const std::uint32_t first = pixels[10];
    const std::uint32_t second = first == W ? B : W;
    EXPECT_EQ(file.Entry(0), first);
    EXPECT_EQ(file.Entry(1), second);
    EXPECT_EQ(file.ColorsUsed(), 0u);
    EXPECT_EQ(file.PixelOffset(), 62u);
    for (int row = 0; row < 2; ++row) {
      std::uint32_t bits = 0;
      // The leftmost pixel goes to bit 31. Bits past the tenth pixel stay 0, so the comparison
      // below covers the padding as well.
      for (int x = 0; x < 10; ++x)
        bits |= std::uint32_t(pixels[(1 - row) * 10 + x] == second) << (31 - x);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file.RowByte(row, i), std::uint8_t(bits >> (24 - 8 * i))) << row;
    }
  }
}

TEST(IndexedPixels, ColoursBeyondTheEntriesGoToTheNearest) {
  // 20 x 15 = 300 distinct colours; scan order is bottom row first.
  const std::vector<std::uint32_t> inScanOrder = DistinctColors(300, 11);
  std::vector<std::uint32_t> pixels(300);
  // Places the colours so that the writer's scan meets them in list order: number 0 lands at the
  // left of row 14, number 299 at the right end of row 0.
  for (int i = 0; i < 300; ++i) pixels[std::size_t(14 - i / 20) * 20 + i % 20] = inScanOrder[i];
  auto bitmap = MakeBitmap(20, 15, pixels);
  ScratchFolder folder;
  const std::string name = folder.File("many.bmp");
  ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 8, nullptr).Ok());

  const BmpFile file(name);
  EXPECT_EQ(file.ColorsUsed(), 0u);
  EXPECT_EQ(file.PixelOffset(), 1078u);
  // The first 256 colours met fill the table; the other 44 must be mapped to it.
  const std::vector<std::uint32_t> entries(inScanOrder.begin(), inScanOrder.begin() + 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(file.Entry(i), entries[i]) << i;
  for (int i = 0; i < 300; ++i) {
    // The colours are distinct, so each of the first 256 matches its own entry alone.
    const int expected = i < 256 ? i : ExpectedEntry(inScanOrder[i], entries);
    EXPECT_EQ(file.RowByte(i / 20, i % 20), expected) << i;
  }
}

// Ties are settled by position in the table, not by colour. The pairs of entries appear in both
// orders where the distances are equal, so a lookup that favoured one channel or one direction
// would fail one of them. The W entries are much farther away (149075 against 5000 in the first
// case) and keep the winner off index 0.
TEST(IndexedPixels, EqualDistanceAndDuplicatesGoToTheEarlierEntry) {
  const std::uint32_t W = 0xFFFFFF;
  struct Case {
    std::vector<std::uint32_t> entries;
    std::uint32_t color;
    int entry;
  };
  const Case cases[] = {
      // red 50, green 50: 5000 from red 100 and from green 100
      {{W, W, W, 0x640000, W, W, W, 0x006400}, 0x323200, 3},
      {{W, W, W, 0x006400, W, W, W, 0x640000}, 0x323200, 3},
      {{W, W, 0x123456, W, W, 0x123456}, 0x123456, 2},
      // 100 away along green alone, or along red at the same green
      {{0x003C00, 0x0A3200}, 0x003200, 0},
      {{0x002800, 0x0A3200}, 0x003200, 0},
      {{0x0A3200, 0x003C00}, 0x003200, 0},
  };
  ScratchFolder folder;
  const std::string name = folder.File("tie.bmp");
  for (const Case& c : cases) {
    auto bitmap = MakeBitmap(1, 1, {c.color});
    ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 8, MakeTable(c.entries).get()).Ok());
    EXPECT_EQ(BmpFile(name).RowByte(0, 0), c.entry) << std::hex << c.color;
  }
}

// A table without entries must lead to the same path as no table: the colours are collected from
// the picture. Three are found, taking 12 bytes, and the pixels get indices 0, 1, 0, 2, packed as
// 01 02.
TEST(IndexedPixels, AnEmptyTableCountsAsNone) {
  auto bitmap = MakeBitmap(4, 1, {0x102030, 0x405060, 0x102030, 0x708090});
  ColorTable empty;
  ScratchFolder folder;
  const std::string name = folder.File("empty-table.bmp");
  ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 4, &empty).Ok());
  const BmpFile file(name);
  EXPECT_EQ(file.ColorsUsed(), 3u);
  EXPECT_EQ(file.PixelOffset(), 54u + 12u);
  EXPECT_EQ(file.Entry(0), 0x102030u);
  EXPECT_EQ(file.Entry(1), 0x405060u);
  EXPECT_EQ(file.Entry(2), 0x708090u);
  EXPECT_EQ(file.RowByte(0, 0), 0x01);
  EXPECT_EQ(file.RowByte(0, 1), 0x02);
}

TEST(ColorLookupCache, AgreesWithTheFullSearch) {
  std::mt19937 random(5);
  for (int count : {1, 2, 16, 97, 256}) {
    std::vector<std::uint32_t> entries = DistinctColors(std::size_t(count), unsigned(count));
    // Copies entries over others so that larger tables hold duplicates, where the earlier one must
    // win. 97 entries get 12 such copies, while 1 and 2 get none.
    for (int i = 0; i < count / 8; ++i) entries[random() % count] = entries[random() % count];
    // One lookup answers all 100000 queries for its table, so anything it keeps from earlier calls
    // is put to the test too.
    ColorLookup lookup(entries.data(), count);
    for (int i = 0; i < 100000; ++i) {
      // A third of the queries stay random, a third are exact entries, and a third differ from an
      // entry only in the low three bits of each channel, at most 7 away, where neighbouring
      // colours are most easily confused.
      std::uint32_t color = random() & 0xFFFFFF;
      if (i % 3 == 0) color = entries[random() % count];
      if (i % 3 == 1) color = entries[random() % count] ^ (random() & 0x070707);
      ASSERT_EQ(lookup.Index(color), ExpectedEntry(color, entries))
          << std::hex << color << " among " << count;
    }
  }
}

// Three pixels take 9 bytes and are padded to 12 with zeros. Bytes run blue, green, red, so
// 0x010203 is stored as 03 02 01.
TEST(DirectPixels, TwentyFourBitsPadEachRow) {
  const std::vector<std::uint32_t> pixels = {0x010203, 0x040506, 0x070809,
                                             0xA0B0C0, 0xD0E0F0, 0x112233};
  auto bitmap = MakeBitmap(3, 2, pixels);
  ScratchFolder folder;
  const std::string name = folder.File("rgb.bmp");
  ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 24, nullptr).Ok());
  const BmpFile file(name);
  ASSERT_EQ(file.RowBytes(), 12u);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      const std::uint32_t p = pixels[std::size_t(1 - row) * 3 + x];
      EXPECT_EQ(file.RowByte(row, 3 * x), std::uint8_t(p));
      EXPECT_EQ(file.RowByte(row, 3 * x + 1), std::uint8_t(p >> 8));
      EXPECT_EQ(file.RowByte(row, 3 * x + 2), std::uint8_t(p >> 16));
    }
    for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(file.RowByte(row, pad), 0) << row;
  }
}

TEST(DirectPixels, ThirtyTwoBitsAndTheOwnFormatClearTheFourthByte) {
  // The unused top byte of bitmap memory is not part of the colour.
  const std::vector<std::uint32_t> pixels = {0xAB010203, 0x00040506, 0xFF070809};
  auto bitmap = MakeBitmap(3, 1, pixels);
  ScratchFolder folder;
  // Depth 0 asks for the bitmap's own format, which must give the same bytes as 32: 0xAB010203 is
  // stored as 0x00010203.
  for (int depth : {32, 0}) {
    const std::string name = folder.File("quad" + std::to_string(depth) + ".bmp");
    ASSERT_TRUE(WriteBitmapFile(name, *bitmap, depth, nullptr).Ok());
    const BmpFile file(name);
    ASSERT_EQ(file.RowBytes(), 12u);
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(file.U32(54 + 4 * std::size_t(x)), pixels[x] & 0xFFFFFF) << depth;
  }
}

// Channels are cut, not rounded, and packed with red at bit 10, green at bit 5 and blue at bit 0.
// 0x081018 gives levels 1, 2 and 3, so 0x0400 + 0x0040 + 0x0003 = 0x0443, while 0x070707 falls to
// 0.
TEST(DirectPixels, SixteenBitsKeepTheTopFiveBitsOfEachChannel) {
  struct Case {
    std::uint32_t color;
    std::uint16_t stored;
  };
  const Case cases[] = {
      {0xFF0000, 0x7C00}, {0x00FF00, 0x03E0}, {0x0000FF, 0x001F}, {0xFFFFFF, 0x7FFF},
      {0x081018, 0x0443}, {0x070707, 0x0000}, {0x0F0F0F, 0x0421}, {0x80FF01, 0x43E0},
  };
  std::vector<std::uint32_t> pixels;
  for (const Case& c : cases) pixels.push_back(c.color);
  pixels.push_back(0xFFFFFF);  // width 9: two bytes of padding
  auto bitmap = MakeBitmap(9, 1, pixels);
  ScratchFolder folder;
  const std::string name = folder.File("high.bmp");
  ASSERT_TRUE(WriteBitmapFile(name, *bitmap, 16, nullptr).Ok());
  const BmpFile file(name);
  ASSERT_EQ(file.RowBytes(), 20u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(file.U16(54 + 2 * i), cases[i].stored) << std::hex << cases[i].color;
  }
  // Nine pixels fill 18 bytes; the last two of the 20 are padding.
  EXPECT_EQ(file.U16(54 + 18), 0u);
}

// A 16-bit source of other masks is written with them: every level of
// every field, as narrow as 1 bit or as wide as 9, comes back as it was.
TEST(DirectPixels, SixteenBitsWithTheSourcesMasksKeepEveryLevel) {
  // Field widths in red, green, blue order: 5-6-5, 9-3-4, 1-9-2 and 2-3-1. The last two leave some
  // bits of the word outside every mask.
  const SixteenBitMasks layouts[] = {{0xF800, 0x07E0, 0x001F},
                                     {0xFF80, 0x0070, 0x000F},
                                     {0x0800, 0x01FF, 0x0600},
                                     {0x6000, 0x1C00, 0x0001}};
  ScratchFolder folder;
  for (const SixteenBitMasks& masks : layouts) {
    SCOPED_TRACE(testing::Message() << std::hex << masks.Red << " " << masks.Green);
    BmpFields source;  // every 16-bit value once, 256 x 256
    source.width = 256;
    source.height = 256;
    source.bitCount = 16;
    source.compression = 3;
    // The three masks follow the header as 4-byte values, in the order red, green, blue.
    for (std::uint32_t m : {masks.Red, masks.Green, masks.Blue}) PutLE(source.afterHeader, m, 4);
    for (std::uint32_t v = 0; v < 65536; ++v) PutLE(source.pixels, v, 2);
    const std::vector<std::uint8_t> bytes = MakeBmp(source);
    TBitmap read;
    ASSERT_TRUE(DecodeBitmapFile(bytes.data(), bytes.size(), read).Ok());
    const std::string name = folder.File("masks.bmp");
    ASSERT_TRUE(WriteBitmapFile(name, read, 16, nullptr, masks).Ok());
    const BmpFile file(name);
    EXPECT_EQ(file.U32(14 + 16), 3u);  // bit fields
    // With bit fields the masks sit at file offset 54, right after the 14 + 40 header bytes, where
    // a colour table would otherwise start.
    EXPECT_EQ(file.U32(14 + 40), masks.Red);
    EXPECT_EQ(file.U32(14 + 44), masks.Green);
    EXPECT_EQ(file.U32(14 + 48), masks.Blue);
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(ReadWholeFile(name, written));
    TBitmap back;
    ASSERT_TRUE(DecodeBitmapFile(written.data(), written.size(), back).Ok());
    // Decoded pictures are compared, not 16-bit words: bits outside the masks carry no colour, and
    // the 512 levels of a 9-bit field share 256 channel values, so differing words can mean the
    // same pixel. Counting gives one failure message instead of thousands.
    int differing = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) differing += back.ScanLine(y)[x] != read.ScanLine(y)[x];
    EXPECT_EQ(differing, 0);
  }
}

// The count bounds the search: 9 is at index 1, so it is not found with count 1, and with count 4
// the first of the two 9s is returned. A count of 0 finds nothing.
TEST(FindElement, FirstMatchWithinTheCount) {
  const std::uint32_t dwords[] = {5, 9, 7, 9};
  struct Case {
    std::uint32_t value;
    std::size_t count;
    int index;
  };  // index -1: none
  const Case cases[] = {{5, 0, -1}, {9, 4, 1},  {9, 1, -1}, {7, 3, 2},
                        {7, 2, -1}, {4, 4, -1}, {5, 1, 0}};
  for (const Case& c : cases) {
    // Turns the returned pointer into an index, and null into -1.
    auto at = [&](const auto* found, const auto* array) { return found ? int(found - array) : -1; };
    EXPECT_EQ(at(FindDWord(dwords, c.value, c.count), dwords), c.index)
        << c.value << '/' << c.count;
  }
}

}  // namespace
