// Image data: LZW codes, rows, interlacing, transparency and drawing.
#include <gtest/gtest.h>

#include <random>

#include "gif_builder.h"
#include "platform/exceptions.h"
#include "talpavcl/gif/moxgif.h"

namespace {

const std::vector<Rgb> kColors = TestColors(256);
const std::uint32_t kBackground = PixelOf(kColors[0]);

// A screen of background colour with the image's pixels (top-down) on it.
Picture Expected(int screenW, int screenH, int left, int top, int w, int h, const Bytes& pixels,
                 const std::vector<Rgb>& colors = kColors) {
  Picture p(screenW, screenH, kBackground);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = pixels[std::size_t(y) * w + x];
      if (left + x < screenW && top + y < screenH)
        p.at(left + x, top + y) = v < int(colors.size()) ? PixelOf(colors[std::size_t(v)]) : 0;
    }
  return p;
}

Bytes RandomPixels(int count, int values, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes p(static_cast<std::size_t>(count));
  for (auto& v : p) v = std::uint8_t(rng() % unsigned(values));
  return p;
}

struct RoundTripCase {
  const char* name;
  int width, height, minCodeSize, values;
  bool interlaced;
  std::vector<int> subBlocks;
  LzwOptions lzw;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesThePixelsEncoded) {
  const RoundTripCase& c = GetParam();
  const Bytes pixels = c.values > 0 ? RandomPixels(c.width * c.height, c.values, 7)
                                    : Bytes(std::size_t(c.width * c.height), std::uint8_t(3));
  ImageOptions options;
  options.interlaced = c.interlaced;
  options.minCodeSize = c.minCodeSize;
  options.subBlockSizes = c.subBlocks;
  options.lzw = c.lzw;
  const Bytes stream = c.interlaced ? InterlaceOrder(pixels, c.width, c.height) : pixels;
  GifBuilder gif(c.width + 3, c.height + 2, kColors);
  gif.Image(1, 1, c.width, c.height, stream, options).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  EXPECT_EQ(Difference(Expected(c.width + 3, c.height + 2, 1, 1, c.width, c.height, pixels),
                       PictureOf(bitmap)),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Gif, RoundTrip,
    ::testing::Values(
        RoundTripCase{"OnePixel", 1, 1, 2, 4, false, {255}, {}},
        RoundTripCase{"FourColours", 37, 23, 2, 4, false, {255}, {}},
        RoundTripCase{"TwoColoursCodeSize1", 19, 7, 1, 2, false, {255}, {}},
        // Random bytes fill the table many times: codes grow to 12 bits, then clear.
        RoundTripCase{"TableFillsAndClears", 300, 200, 8, 256, false, {255}, {}},
        RoundTripCase{"FullTableThenCodesThenClear", 300, 200, 8, 256, false, {255}, {true, 400}},
        RoundTripCase{"FullTableToTheEnd", 300, 200, 8, 256, false, {255}, {true, 1 << 30}},
        RoundTripCase{"NoClearCodeFirst", 40, 30, 4, 16, false, {255}, {false, -1}},
        RoundTripCase{"TinySubBlocks", 61, 17, 5, 32, false, {1, 2, 3}, {}},
        RoundTripCase{"CodeSize11", 50, 40, 11, 256, false, {255}, {}},
        // One colour: strings grow longer than a row and cross row ends.
        RoundTripCase{"StringsAcrossRows", 7, 300, 2, 0, false, {255}, {}},
        RoundTripCase{"InterlacedOneRow", 9, 1, 3, 8, true, {255}, {}},
        RoundTripCase{"InterlacedThreeRows", 9, 3, 3, 8, true, {255}, {}},
        RoundTripCase{"InterlacedSixteenRows", 9, 16, 3, 8, true, {2}, {}},
        RoundTripCase{"InterlacedOddHeight", 13, 29, 4, 16, true, {255}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With minimum code size 2 the entries 6 and 7 are made while codes are 3
// bits wide; the code after entry 7 is 4 bits wide. Packed by hand:
// clear(4) 1 2 6 in 3 bits, then 7 and end(5) in 4 bits.
TEST(GifCodes, WidthGrowsAfterEntrySevenWithCodeSizeTwo) {
  GifBuilder gif(6, 1, kColors);
  gif.ImageData(0, 0, 6, 1, 2, SubBlocks({0x8C, 0x7C, 0x05})).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  EXPECT_EQ(Difference(Expected(6, 1, 0, 0, 6, 1, {1, 2, 1, 2, 2, 1}), PictureOf(bitmap)), "");
}

TEST(GifCodes, CodeEqualToNextFreeCodeRepeatsThePreviousStringAndItsFirstPixel) {
  // clear, 1, then 6 and 7 each the code about to be made: 1 | 1 1 | 1 1 1.
  GifBuilder gif(3, 2, kColors);
  gif.ImageData(0, 0, 3, 2, 2, SubBlocks(PackCodes({4, 1, 6, 7, 5}, 2))).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  EXPECT_EQ(Difference(Expected(3, 2, 0, 0, 3, 2, {1, 1, 1, 1, 1, 1}), PictureOf(bitmap)), "");
}

struct BadCodes {
  const char* name;
  std::vector<int> codes;
  Bytes rowZero;  // what stays drawn; empty: nothing
};

class ImpossibleCode : public ::testing::TestWithParam<BadCodes> {};

TEST_P(ImpossibleCode, RaisesInvalidImageKeepingRowsDrawnBefore) {
  const BadCodes& c = GetParam();
  GifBuilder gif(2, 2, kColors);
  gif.ImageData(0, 0, 2, 2, 2, SubBlocks(PackCodes(c.codes, 2))).Trailer();
  TBitmap bitmap;
  try {
    LoadGif(gif.Data(), bitmap);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Reason().English, "GIF image data holds a code not yet defined");
  }
  Picture expected(2, 2, kBackground);
  if (!c.rowZero.empty()) expected = Expected(2, 2, 0, 0, 2, 1, c.rowZero);
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Gif, ImpossibleCode,
    ::testing::Values(
        BadCodes{"FirstCodeAfterClearNotInTable", {4, 6, 5}, {}},
        BadCodes{"FirstCodeWithoutClearNotInTable", {7, 1, 5}, {}},
        BadCodes{"FirstCodeAfterLaterClearNotInTable", {4, 2, 3, 4, 6, 5}, {2, 3}},
        // The previous string and its first pixel are drawn before the code is refused.
        BadCodes{"CodeAboveNextFreeCode", {4, 1, 7, 5}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifCodes, MinimumCodeSizeAbove11IsRefused) {
  for (int size : {12, 13, 255}) {
    GifBuilder gif(2, 2, kColors);
    gif.ImageData(0, 0, 2, 2, size, SubBlocks({0x00, 0x10})).Trailer();
    TBitmap bitmap;
    EXPECT_THROW(LoadGif(gif.Data(), bitmap), EInvalidGraphic) << size;
  }
}

struct ShortData {
  const char* name;
  Bytes stream;  // pixel values in stream order
  bool endCode;
  int transparent;
  Bytes expected;  // 4 x 3 image on a 4 x 4 screen; 255: background
};

class DataLength : public ::testing::TestWithParam<ShortData> {};

TEST_P(DataLength, DrawsCompleteRowsThenThePartialRowAsItsBufferHoldsIt) {
  const ShortData& c = GetParam();
  std::vector<int> codes = LzwCodes(c.stream, 3);
  if (!c.endCode) codes.pop_back();
  GifBuilder gif(4, 4, kColors);
  if (c.transparent >= 0) gif.GraphicControl(0, 0, c.transparent);
  gif.ImageData(0, 0, 4, 3, 3, SubBlocks(PackCodes(codes, 3))).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  Picture expected(4, 4, kBackground);
  for (int i = 0; i < 12; ++i)
    if (c.expected[std::size_t(i)] != 255)
      expected.at(i % 4, i / 4) = PixelOf(kColors[c.expected[std::size_t(i)]]);
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
}

constexpr std::uint8_t _ = 255;
INSTANTIATE_TEST_SUITE_P(
    Gif, DataLength,
    ::testing::Values(
        ShortData{"EndsMidRow", {1, 2, 3, 4, 5, 6}, true, -1, {1, 2, 3, 4, 5, 6, 3, 4, _, _, _, _}},
        // Eight 4-bit codes: the data ends on a byte boundary, no padding bits form a code.
        ShortData{"CodesRunOutMidRow",
                  {1, 2, 3, 4, 5, 6, 7},
                  false,
                  -1,
                  {1, 2, 3, 4, 5, 6, 7, 4, _, _, _, _}},
        ShortData{"EndsInFirstRow", {6, 7}, true, -1, {6, 7, 0, 0, _, _, _, _, _, _, _, _}},
        // Transparency holds for whole rows only; the partial row is a plain copy.
        ShortData{"PartialRowIgnoresTransparency",
                  {1, 3, 2, 3, 5, 6},
                  true,
                  3,
                  {1, _, 2, _, 5, 6, 2, 3, _, _, _, _}},
        // Pixels past the last row are decoded and dropped (row 3 of the screen stays).
        ShortData{
            "SurplusPixelsDropped", Bytes(20, 5), true, -1, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterlaceCase {
  const char* name;
  int dataRows;
  bool transparency;
  const char* rows;  // per image row: the data row shown (hex), '.' background
};

class InterlacedRows : public ::testing::TestWithParam<InterlaceCase> {};

// Data row i has the value i + 1; with transparency in force value 0 is
// transparent, and no data row uses it.
TEST_P(InterlacedRows, FillCoarseToFine) {
  const InterlaceCase& c = GetParam();
  Bytes stream;
  for (int i = 0; i < c.dataRows; ++i) stream.insert(stream.end(), 2, std::uint8_t(i + 1));
  GifBuilder gif(2, 16, kColors);
  if (c.transparency) gif.GraphicControl(0, 0, 0);
  ImageOptions options;
  options.interlaced = true;
  options.minCodeSize = 5;
  gif.Image(0, 0, 2, 16, stream, options).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  Picture expected(2, 16, kBackground);
  for (int y = 0; y < 16; ++y) {
    const char r = c.rows[y];
    if (r != '.')
      expected.Fill(0, y, 2, y + 1,
                    PixelOf(kColors[std::size_t(std::stoi(std::string(1, r), nullptr, 16) + 1)]));
  }
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Gif, InterlacedRows,
    ::testing::Values(InterlaceCase{"FirstRowFillsEight", 1, false, "00000000........"},
                      InterlaceCase{"SecondRowFillsTheOtherEight", 2, false, "0000000011111111"},
                      InterlaceCase{"PassTwoFillsFour", 3, false, "0000222211111111"},
                      InterlaceCase{"PassThreeFillsTwo", 5, false, "0044222211113333"},
                      InterlaceCase{"AllRowsInPlace", 16, false, "08492A5B1C6D3E7F"},
                      // Copies would show through the transparent pixels of later rows.
                      InterlaceCase{"NoCopiesUnderTransparency", 3, true, "0...2...1......."},
                      InterlaceCase{"AllRowsUnderTransparency", 16, true, "08492A5B1C6D3E7F"}),
    [](const auto& info) { return std::string(info.param.name); });

// The copies land where the image is, and stop at the screen's edge.
TEST(InterlacedRows, CopiesFollowTheImageAndStopAtTheScreen) {
  Bytes stream = {1, 1, 2, 2};
  GifBuilder gif(2, 20, kColors);
  ImageOptions options;
  options.interlaced = true;
  options.minCodeSize = 5;
  gif.Image(0, 10, 2, 16, stream, options).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  Picture expected(2, 20, kBackground);
  expected.Fill(0, 10, 2, 18, PixelOf(kColors[1]));
  expected.Fill(0, 18, 2, 20, PixelOf(kColors[2]));
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
}

TEST(GifColors, ValuesBeyondTheColourTableDrawBlack) {
  const std::vector<Rgb> four(kColors.begin(), kColors.begin() + 4),
      two(kColors.begin() + 10, kColors.begin() + 12);
  const Bytes global = {0, 1, 2, 3, 4, 5, 6, 7}, local = {0, 1, 2, 3, 1, 0, 3, 2};
  ImageOptions options;
  options.minCodeSize = 3;
  GifBuilder gif(8, 2, four);
  gif.Image(0, 0, 8, 1, global, options);
  options.localTable = two;
  options.minCodeSize = 2;
  gif.Image(0, 1, 8, 1, local, options).Trailer();
  TBitmap bitmap;
  LoadGif(gif.Data(), bitmap);
  Picture expected = Expected(8, 2, 0, 0, 8, 1, global, four);
  const Picture second = Expected(8, 2, 0, 1, 8, 1, local, two);
  for (int x = 0; x < 8; ++x) expected.at(x, 1) = second.at(x, 1);
  EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
  EXPECT_EQ(expected.at(7, 0), 0u);
}

TEST(GifColors, TransparentPixelsKeepWhatLayUnderThem) {
  const Bytes first = RandomPixels(36, 8, 1), second = RandomPixels(16, 4, 2);
  ImageOptions options;
  options.minCodeSize = 3;
  for (bool useTransparency : {true, false}) {
    GifBuilder gif(6, 6, kColors);
    gif.Image(0, 0, 6, 6, first, options)
        .GraphicControl(0, 0, 2)
        .Image(1, 2, 4, 4, second, options)
        .Trailer();
    TBitmap bitmap;
    moxGIF decoder(nullptr);
    decoder.UseTransparency = useTransparency;
    LoadGif(gif.Data(), bitmap, decoder);
    Picture expected = Expected(6, 6, 0, 0, 6, 6, first);
    for (int i = 0; i < 16; ++i)
      if (second[std::size_t(i)] != 2 || !useTransparency)
        expected.at(1 + i % 4, 2 + i / 4) = PixelOf(kColors[second[std::size_t(i)]]);
    EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "") << useTransparency;
  }
}

// What the raster operation gives where the GDI steps would draw: on its own
// ROP(colour, screen); under the transparency mask ROP(colour, black).
TEST(GifColors, RasterOpCombinesRowsWithTheBitmap) {
  const Bytes under = RandomPixels(16, 8, 3), over = RandomPixels(16, 4, 4);
  ImageOptions options;
  options.minCodeSize = 3;
  struct Case {
    TCopyMode rop;
    std::uint32_t (*combine)(std::uint32_t src, std::uint32_t dst);
  };
  const Case cases[] = {
      {TCopyMode::cmSrcPaint, [](std::uint32_t s, std::uint32_t d) { return s | d; }},
      {TCopyMode::cmSrcAnd, [](std::uint32_t s, std::uint32_t d) { return s & d; }},
      {TCopyMode(0x00330008) /* NOTSRCCOPY */,
       [](std::uint32_t s, std::uint32_t) { return ~s & 0xFFFFFFu; }}};
  for (const Case& c : cases)
    for (int transparent : {-1, 1}) {
      GifBuilder gif(4, 4, kColors);
      gif.Image(0, 0, 4, 4, under, options);
      if (transparent >= 0) gif.GraphicControl(0, 0, transparent);
      gif.Image(0, 0, 4, 4, over, options).Trailer();
      // The first image goes on with SRCCOPY: draw it, then switch.
      TBitmap bitmap;
      moxGIF decoder(nullptr);
      decoder.OnFrame = [&](moxGIF* g, const TRect&) { g->RasterOp = c.rop; };
      LoadGif(gif.Data(), bitmap, decoder);
      Picture expected = Expected(4, 4, 0, 0, 4, 4, under);
      for (int i = 0; i < 16; ++i) {
        const int v = over[std::size_t(i)];
        std::uint32_t& p = expected.at(i % 4, i / 4);
        if (v != transparent)
          p = c.combine(PixelOf(kColors[std::size_t(v)]), transparent >= 0 ? 0 : p);
      }
      EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "")
          << std::hex << std::uint32_t(c.rop) << " " << transparent;
    }
}

// Codes of one colour whose strings grow to the longest the table holds,
// then that longest string again and again: few bytes, very many pixels.
std::vector<int> SurplusCodes(long long pixels, bool badCodeAtEnd) {
  std::vector<int> codes = {4, 0};
  long long total = 1;
  for (int code = 6; code < 4096; ++code) {
    codes.push_back(code);
    total += code - 4;
  }
  for (; total < pixels; total += 4091) codes.push_back(4095);
  if (badCodeAtEnd) codes.insert(codes.end(), {4, 7});  // no previous code after a clear
  codes.push_back(5);
  return codes;
}

// Over 2^31 row steps of an interlaced one-pixel image: the surplus must
// neither wrap the row position nor be drawn anywhere.
TEST(GifSurplus, NeverMovesTheRowsAndStillChecksItsCodes) {
  for (bool bad : {false, true}) {
    GifBuilder gif(2, 3, kColors);
    ImageOptions interlaced;
    interlaced.interlaced = true;
    gif.ImageData(0, 0, 1, 1, 2, SubBlocks(PackCodes(SurplusCodes(1'100'000'000LL, bad), 2)),
                  interlaced);
    gif.Image(1, 1, 1, 1, {3}).Trailer();
    TBitmap bitmap;
    if (bad) {
      EXPECT_THROW(LoadGif(gif.Data(), bitmap), EInvalidGraphic);
      continue;
    }
    LoadGif(gif.Data(), bitmap);
    Picture expected(2, 3, kBackground);
    expected.at(0, 0) = PixelOf(kColors[0]);
    expected.at(1, 1) = PixelOf(kColors[3]);
    EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "");
  }
}

}  // namespace
