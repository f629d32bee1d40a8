// The bitmap file reader against the conformance pictures, and its refusal
// of hostile counts and sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "bmpsuite.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/streams.h"

namespace {

int BitCountOf(const std::vector<std::uint8_t>& file) { return file[28] | (file[29] << 8); }

TEST(BitmapDecoder, DecodesEveryGoodFileAsItsReference) {
  SKIP_WITHOUT_BMP_SUITE();
  const auto manifest = Manifest();
  const auto good = FilesOf(manifest, "g");
  ASSERT_GE(good.size(), 27u);
  for (const auto& name : good) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
    Ppm ref;
    ASSERT_TRUE(ReadPpm(kSuite + "ref-ppm/" + manifest.at(name), ref));
    TBitmap bmp;
    ASSERT_TRUE(DecodeBitmapFile(file.data(), file.size(), bmp).Ok());
    // The 16-bit references scale 5- and 6-bit channels by rounding.
    const int allowed = BitCountOf(file) == 16 ? 1 : 0;
    const int diff = Difference(bmp, ref);
    EXPECT_GE(diff, 0) << "size " << bmp.Width() << "x" << bmp.Height();
    EXPECT_LE(diff, allowed);
  }
}

// Questionable files of kinds other readers take, read as their references.
TEST(BitmapDecoder, QuestionableFilesWeReadMatchTheirReference) {
  SKIP_WITHOUT_BMP_SUITE();
  const auto manifest = Manifest();
  for (const char* name : {"q/rgb24rle24.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
    Ppm ref;
    ASSERT_TRUE(ReadPpm(kSuite + "ref-ppm/" + manifest.at(name), ref));
    TBitmap bmp;
    const Failure failure = DecodeBitmapFile(file.data(), file.size(), bmp);
    ASSERT_TRUE(failure.Ok()) << failure.English;
    EXPECT_EQ(Difference(bmp, ref), 0);
  }
}

// Questionable and bad files: decoded or refused, never a crash or a read
// outside the file (the sanitize build checks the latter). A decoded picture
// must at least have the size the header gives.
TEST(BitmapDecoder, SurvivesQuestionableAndBadFiles) {
  SKIP_WITHOUT_BMP_SUITE();
  const auto manifest = Manifest();
  int decoded = 0, refused = 0;
  for (const char* dir : {"q", "b"}) {
    for (const auto& name : FilesOf(manifest, dir)) {
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> file;
      ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
      // An exact-size copy makes any read past the end visible to ASan.
      std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size()]);
      std::copy(file.begin(), file.end(), exact.get());
      TBitmap bmp;
      if (DecodeBitmapFile(exact.get(), file.size(), bmp).Ok()) {
        ++decoded;
        EXPECT_FALSE(bmp.Empty());
      } else {
        ++refused;
        EXPECT_TRUE(bmp.Empty());
      }
    }
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

TEST(BitmapDecoder, RefusesFilesThatCannotBeRight) {
  SKIP_WITHOUT_BMP_SUITE();
  for (const char* name :
       {"b/badbitcount.bmp", "b/badplanes.bmp", "b/reallybig.bmp", "b/shortfile.bmp",
        "b/badwidth.bmp", "b/rletopdown.bmp", "b/badheadersize.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
    TBitmap bmp;
    EXPECT_FALSE(DecodeBitmapFile(file.data(), file.size(), bmp).Ok());
  }
}

// Small files for the counts and streams the sample files do not cover.
struct SyntheticCase {
  const char* what;
  std::vector<std::uint8_t> file;
  std::vector<std::uint32_t> pixels;  // expected, top row first; empty: refused
};

std::vector<SyntheticCase> SyntheticCases() {
  std::vector<SyntheticCase> cases;
  const std::uint32_t grey1 = 0x010101, grey2 = 0x020202, grey3 = 0x030303;

  BmpFields pal4;  // 4 pixels of 4 bits, two colours in the table
  pal4.width = 4;
  pal4.bitCount = 4;
  pal4.usedColors = 2;
  pal4.afterHeader = GreyEntries(2);
  pal4.pixels = {0x01, 0x5F, 0, 0};
  cases.push_back({"indexes past the table show black", MakeBmp(pal4), {0, grey1, 0, 0}});

  BmpFields used = pal4;
  used.usedColors = 300;
  used.afterHeader = GreyEntries(300);
  // Every entry counted lies before the pixels; the depth indexes the first.
  cases.push_back(
      {"more than 256 used colours", MakeBmp(used), {0, grey1, 5 * 0x010101, 15 * 0x010101}});
  BmpFields used8 = used;
  used8.bitCount = 8;
  used8.pixels = {255, 7, 0, 0};
  used8.width = 2;
  cases.push_back(
      {"more than 256 used colours at 8 bits", MakeBmp(used8), {255 * 0x010101, 7 * 0x010101}});
  used.usedColors = 20;  // more than 4 bits can index, fewer than 256
  used.afterHeader = GreyEntries(20);
  cases.push_back(
      {"used colours beyond the depth", MakeBmp(used), {0, grey1, 5 * 0x010101, 15 * 0x010101}});

  BmpFields past = pal4;
  past.usedColors = 16;
  past.afterHeader = GreyEntries(3);
  past.pixels.clear();
  cases.push_back({"table running past the file", MakeBmp(past), {}});

  BmpFields rows;  // 3x2 at 24 bits: rows padded to 12 bytes, bottom row first
  rows.width = 3;
  rows.height = 2;
  rows.bitCount = 24;
  rows.pixels = {1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0};
  cases.push_back({"last row without its padding",
                   MakeBmp(rows),
                   {0x000100, 0x000200, 0x000300, 0x000001, 0x000002, 0x000003}});
  BmpFields shortRows = rows;
  shortRows.pixels.pop_back();
  cases.push_back({"pixel data one byte short", MakeBmp(shortRows), {}});
  BmpFields topDown = rows;
  topDown.height = -2;
  cases.push_back({"negative height runs top-down",
                   MakeBmp(topDown),
                   {0x000001, 0x000002, 0x000003, 0x000100, 0x000200, 0x000300}});
  BmpFields minHeight = rows;
  minHeight.height = INT32_MIN;
  cases.push_back({"most negative height", MakeBmp(minHeight), {}});
  // Pixels taken from the headers' own bytes would be no picture at all.
  for (std::uint32_t offset : {0u, 14u, 14u + 39u}) {
    std::vector<std::uint8_t> inHeaders = MakeBmp(rows);
    for (int i = 0; i < 4; ++i) inHeaders[10 + i] = std::uint8_t(offset >> (8 * i));
    cases.push_back({"pixel offset inside the headers", inHeaders, {}});
  }

  BmpFields wide = rows;
  wide.width = 0x10000;
  wide.height = 0x10001;  // the count wraps to 2^16 in 32 bits
  wide.pixels.assign(0x10000 * 3, 0);
  cases.push_back({"width times height past 32 bits", MakeBmp(wide), {}});

  BmpFields rle;  // 4x3 RLE8: undrawn pixels keep colour index 0
  rle.width = 4;
  rle.height = 3;
  rle.compression = 1;
  rle.usedColors = 4;
  rle.afterHeader = GreyEntries(4);
  rle.afterHeader[0] = 9;          // index 0 is blue 9
  rle.pixels = {2, 1,              // bottom row: two of colour 1
                0, 2, 1, 1,        // delta right 1, up 1
                0, 3, 2, 3, 2, 0,  // absolute run 2 3 2, padded
                0, 0,              // end of line
                5, 3,              // top row: run longer than the row
                0, 1};
  const std::uint32_t blue = 9;
  cases.push_back(
      {"RLE8 runs, delta and absolute",
       MakeBmp(rle),
       {grey3, grey3, grey3, grey3, blue, blue, blue, grey2, grey1, grey1, blue, blue}});
  BmpFields cut = rle;
  cut.pixels = {2, 1, 0, 3, 2};  // absolute run cut by the end of the file
  cases.push_back({"RLE8 stream ending inside a run",
                   MakeBmp(cut),
                   {blue, blue, blue, blue, blue, blue, blue, blue, grey1, grey1, grey2, blue}});

  BmpFields rle4 = rle;  // 5x1 RLE4
  rle4.width = 5;
  rle4.height = 1;
  rle4.bitCount = 4;
  rle4.compression = 2;
  rle4.pixels = {3, 0x12, 0, 3, 0x30, 0, 0, 1};
  cases.push_back(
      {"RLE4 run and absolute nibbles", MakeBmp(rle4), {grey1, grey2, grey1, grey3, blue}});

  BmpFields rle24;  // 3x2 OS/2 RLE24: three bytes a pixel, undrawn ones black
  rle24.headerSize = 64;
  rle24.width = 3;
  rle24.height = 2;
  rle24.bitCount = 24;
  rle24.compression = 4;
  rle24.pixels = {2, 1, 2, 3,                             // bottom row: two of one colour
                  0, 0,                                   // end of line
                  0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0,  // absolute run, padded
                  0, 1};
  cases.push_back({"OS/2 RLE24 run and absolute pixels",
                   MakeBmp(rle24),
                   {0x060504, 0x090807, 0x0C0B0A, 0x030201, 0x030201, 0}});
  BmpFields cut24 = rle24;
  cut24.pixels = {2, 1, 2};  // a run cut by the end of the file
  cases.push_back({"OS/2 RLE24 stream ending inside a run", MakeBmp(cut24), {0, 0, 0, 0, 0, 0}});

  BmpFields fields;  // 16-bit 5-6-5 bit fields after a 40-byte header
  fields.width = 2;
  fields.bitCount = 16;
  fields.compression = 3;
  for (std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) PutLE(fields.afterHeader, m, 4);
  fields.pixels = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
  cases.push_back({"16-bit bit fields", MakeBmp(fields), {0xFF0000, 0x00FF00}});
  BmpFields gaps = fields;
  gaps.afterHeader.clear();
  for (std::uint32_t m : {0xF00Fu, 0x07E0u, 0x0010u}) PutLE(gaps.afterHeader, m, 4);
  cases.push_back({"mask with a gap", MakeBmp(gaps), {}});
  std::vector<std::uint8_t> inMasks = MakeBmp(fields);
  inMasks[10] = 14 + 40 + 4;  // the green and blue masks read as pixels
  cases.push_back({"pixel offset inside the bit masks", inMasks, {}});
  std::vector<std::uint8_t> cutMasks = MakeBmp(fields);
  cutMasks.resize(14 + 40 + 6);
  cases.push_back({"masks cut by the end of the file", cutMasks, {}});

  BmpFields core;  // 2x1 core header, 1 bit, three-byte entries
  core.headerSize = 12;
  core.width = 2;
  core.bitCount = 1;
  core.afterHeader = GreyEntries(2, 3);
  core.afterHeader[3] = 0xFF;
  core.pixels = {0x40, 0, 0, 0};
  cases.push_back({"core header", MakeBmp(core), {0, 0x0101FF}});
  std::vector<std::uint8_t> coreCut = MakeBmp(core);
  coreCut.resize(14 + 10);
  cases.push_back({"core header cut short", coreCut, {}});
  return cases;
}

// A refusal says what is wrong, in the words kivotra-batch prints.
TEST(BitmapDecoder, RefusalsNameTheirFault) {
  BmpFields big;  // 96 x 32 at 24 bits: 9270 bytes in all
  big.width = 96;
  big.height = 32;
  big.bitCount = 24;
  big.pixels.assign(288 * 32, 0);
  std::vector<std::uint8_t> cut = MakeBmp(big);
  cut.resize(2000);
  BmpFields compression = big, headerSize = big, depth = big, jpeg = big;
  compression.compression = 7;
  jpeg.compression = 4;  // RLE24 under an OS/2 header only
  headerSize.headerSize = 99;
  depth.bitCount = 13;
  const struct {
    std::vector<std::uint8_t> file;
    const char* reason;
  } cases[] = {
      {{}, "empty file"},
      {{'G', 'I', 'F', '8', '9', 'a'}, "not a bitmap file"},
      {cut, "bitmap ends at byte 2000 of 9270"},
      {MakeBmp(compression), "bitmap compression 7 is unknown"},
      {MakeBmp(jpeg), "bitmap compression 4 is unknown"},
      {MakeBmp(headerSize), "bitmap header size 99 is unknown"},
      {MakeBmp(depth), "bitmap depth 13 is not 1, 4, 8, 16, 24 or 32"},
  };
  ASSERT_EQ(MakeBmp(big).size(), 9270u);
  for (const auto& c : cases) {
    TBitmap bmp;
    const Failure failure = DecodeBitmapFile(c.file.data(), c.file.size(), bmp);
    EXPECT_EQ(failure.English, c.reason);
    EXPECT_EQ(failure.Kind, FailureKind::Unreadable) << c.reason;
    EXPECT_FALSE(failure.Japanese.empty()) << c.reason;
  }
}

TEST(BitmapDecoder, SyntheticFiles) {
  for (const SyntheticCase& c : SyntheticCases()) {
    SCOPED_TRACE(c.what);
    TBitmap bmp;
    const bool ok = DecodeBitmapFile(c.file.data(), c.file.size(), bmp).Ok();
    EXPECT_EQ(ok, !c.pixels.empty());
    if (!ok || c.pixels.empty()) continue;
    if (std::size_t(bmp.Width()) * bmp.Height() != c.pixels.size()) {
      ADD_FAILURE() << "size " << bmp.Width() << "x" << bmp.Height();
      continue;
    }
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        EXPECT_EQ(bmp.ScanLine(y)[x], c.pixels[std::size_t(y) * bmp.Width() + x]) << x << "," << y;
  }
}

TEST(BitmapDecoder, RefusalLeavesThePictureAlone) {
  TBitmap bmp;
  bmp.SetSize(3, 2);
  bmp.ScanLine(1)[2] = 0xABCDEF;
  const std::uint8_t notBitmap[] = {'G', 'I', 'F', '8', '9', 'a'};
  EXPECT_FALSE(DecodeBitmapFile(notBitmap, sizeof notBitmap, bmp).Ok());
  EXPECT_FALSE(DecodeBitmapFile(nullptr, 0, bmp).Ok());
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.ScanLine(1)[2], 0xABCDEFu);
}

}  // namespace
