// Colour tables from bitmap headers.
#include "platform/bitmapfile/colortable.h"

#include <gtest/gtest.h>

#include <vector>

#include "bmp_fixtures.h"

namespace {

// The header block as the readers hand it over: header, then its entries.
std::vector<std::uint8_t> HeaderBlock(const BmpFields& f) {
  std::vector<std::uint8_t> file = MakeBmp(f);
  // Drops the 14-byte file header in front; the next line takes the pixels off the end.
  file.erase(file.begin(), file.begin() + 14);
  file.resize(file.size() - f.pixels.size());
  return file;
}

// Entry i of the source has blue i, green i + 1, red i + 2.
std::vector<std::uint8_t> Entries(int n, int size) {
  std::vector<std::uint8_t> v;
  // Values wrap at 256, so entry 255 has blue 255, green 0, red 1. A fourth byte is 0x77, which
  // lets the later Flags check show that it is not copied.
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < size; ++b) v.push_back(b < 3 ? std::uint8_t(i + b) : 0x77);
  return v;
}

struct Case {
  const char* what;
  std::uint32_t headerSize;
  std::uint16_t bitCount;
  std::uint32_t usedColors;
  int storedEntries;
  int cutBytes;          // bytes withheld from the end of the block
  std::size_t expected;  // 0: no table
};

TEST(CreateColorTable, CountsAndRefusals) {
  // Used colours of 0 mean the full 2^bitCount entries, and more than 256 are cut to 256. Depths
  // above 8 give no table even when entries are stored. A block that ends inside the last entry is
  // refused as a whole: 20 entries less one byte give null, not 19 entries.
  const Case cases[] = {
      {"8 bits, used colours 0", 40, 8, 0, 256, 0, 256},
      {"8 bits, used colours 20", 40, 8, 20, 20, 0, 20},
      {"4 bits, used colours 0", 40, 4, 0, 16, 0, 16},
      {"1-bit core header", 12, 1, 0, 2, 0, 2},
      {"8-bit core header", 12, 8, 0, 256, 0, 256},
      {"V5 header", 124, 8, 12, 12, 0, 12},
      {"V4 header", 108, 1, 0, 2, 0, 2},
      {"OS/2 64-byte header", 64, 4, 3, 3, 0, 3},
      {"52-byte header", 52, 8, 5, 5, 0, 5},
      {"24 bits", 40, 24, 0, 0, 0, 0},
      {"16 bits with a table", 40, 16, 256, 256, 0, 0},
      {"no depth", 40, 0, 0, 1, 0, 0},
      {"more than 256 used colours: the first 256", 40, 8, 300, 300, 0, 256},
      {"last entry cut short", 40, 8, 20, 20, 1, 0},
      {"core table cut short", 12, 4, 0, 16, 1, 0},
      {"OS/2 16-byte header", 16, 8, 0, 256, 0, 256},
      {"header size unknown", 100, 8, 0, 256, 0, 0},
      {"header longer than the block", 124, 8, 0, 0, 124 - 36, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpFields f;
    f.headerSize = c.headerSize;
    f.bitCount = c.bitCount;
    f.usedColors = c.usedColors;
    // Only the 12-byte core header has 3-byte entries; the 16-byte one already uses 4.
    const int entrySize = c.headerSize == 12 ? 3 : 4;
    f.afterHeader = Entries(c.storedEntries, entrySize);
    std::vector<std::uint8_t> block = HeaderBlock(f);
    // Bytes are cut from the end, so entries go before the header does. cutBytes must not exceed
    // the block, or the unsigned size would wrap.
    block.resize(block.size() - c.cutBytes);
    ColorTablePtr table = CreateColorTable(block.data(), block.size());
    if (c.expected == 0) {
      EXPECT_EQ(table, nullptr);
      // A refused block has no entries to compare.
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Version, 0x300);
    ASSERT_EQ(table->Count(), c.expected);
    for (std::size_t i = 0; i < c.expected; ++i) {
      const ColorEntry& e = table->Entries[i];
      ASSERT_EQ(e.Blue, std::uint8_t(i));
      ASSERT_EQ(e.Green, std::uint8_t(i + 1));
      ASSERT_EQ(e.Red, std::uint8_t(i + 2));
      ASSERT_EQ(e.Flags, 0);
    }
  }
}

// Three bytes cannot hold the 4-byte size field, even though the first one reads as a known header
// size, 40. A null block of length 0 must likewise give null.
TEST(CreateColorTable, TooShortForAHeaderSize) {
  const std::uint8_t three[] = {40, 0, 0};
  EXPECT_EQ(CreateColorTable(three, sizeof three), nullptr);
  EXPECT_EQ(CreateColorTable(nullptr, 0), nullptr);
}

}  // namespace
