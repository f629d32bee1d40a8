// The bitmap reader asked for a part of the picture: it reads only the
// part's rows and decodes only its columns, and must give what the whole
// picture holds there.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "talpavcl/readers/bitmapsource.h"

namespace {

struct Loaded {
  TBitmap Bitmap;
  LoadedPicture Picture;
};

// A null `needed` asks for the whole picture. The head handed over is at most 2048 bytes and
// points into `file`, so `file` has to outlive the call. A failed ASSERT leaves only this helper,
// not the calling test.
void Load(const std::vector<std::uint8_t>& file, const TRect* needed, Loaded& out) {
  const std::string name = "part.bmp";
  TMemoryStream stream(file.data(), file.size());
  const PictureFile picture{name, stream, file.data(), std::min<std::size_t>(file.size(), 2048)};
  BitmapFileSource source;
  ASSERT_TRUE(source.Accepts(picture));
  const ReadResult read = source.Load(picture, needed, {}, out.Bitmap, out.Picture);
  ASSERT_EQ(read.End, ReadEnd::Loaded) << read.Reason.English;
}

// Packs the three channel masks little-endian into the 12 bytes that follow the header when the
// compression is 3.
std::vector<std::uint8_t> Masks(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  std::vector<std::uint8_t> v;
  for (std::uint32_t m : {r, g, b}) PutLE(v, m, 4);
  return v;
}

TEST(BitmapFileSource, APartHoldsWhatTheWholePictureHoldsThere) {
  struct Kind {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    std::vector<std::uint8_t> afterHeader;
  };
  const Kind kinds[] = {
      {"1 bit", 1, 0, GreyEntries(2)},
      {"2 bits", 2, 0, GreyEntries(4)},
      {"4 bits", 4, 0, GreyEntries(16)},
      {"8 bits", 8, 0, GreyEntries(256)},
      {"16 bits 5-5-5", 16, 0, {}},
      {"16 bits 5-6-5", 16, 3, Masks(0xF800, 0x07E0, 0x001F)},
      {"24 bits", 24, 0, {}},
      {"32 bits", 32, 0, {}},
      {"32 bits, own masks", 32, 3, Masks(0x3FF00000, 0x000FFC00, 0x000003FF)},
  };
  const int width = 37, height = 23;  // odd, so that packed rows end inside a byte
  // In order: inside, one pixel, a one-pixel column down to the last row, the last pixel, past the
  // right and bottom, before the left and top, the whole. Left edges 5, 1 and 3 begin inside a
  // byte at 1 bit a pixel.
  const TRect parts[] = {
      {5, 3, 17, 11},   {1, 0, 2, 1},   {3, 7, 4, 23},  {36, 22, 37, 23},
      {30, 20, 60, 40}, {-4, -2, 9, 5}, {0, 0, 37, 23},
  };
  std::mt19937 random(20261221);
  for (const Kind& k : kinds) {
    for (const bool topDown : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (topDown ? ", top-down" : ", bottom-up"));
      BmpFields f;
      f.width = width;
      f.height = topDown ? -height : height;
      f.bitCount = k.bits;
      f.compression = k.compression;
      f.afterHeader = k.afterHeader;
      // Rows are padded to 4 bytes: 37 pixels at 1 bit give (37 + 31) / 32 * 4 = 8 bytes, while
      // the last row below takes just (37 + 7) / 8 = 5.
      const std::size_t stride = (std::size_t(width) * k.bits + 31) / 32 * 4;
      // The last row stored without its padding, as some writers leave it.
      f.pixels.resize(stride * (height - 1) + (std::size_t(width) * k.bits + 7) / 8);
      for (std::uint8_t& b : f.pixels) b = std::uint8_t(random());
      const std::vector<std::uint8_t> file = MakeBmp(f);

      Loaded whole;
      Load(file, nullptr, whole);
      ASSERT_EQ(whole.Bitmap.Width(), width);
      ASSERT_EQ(whole.Bitmap.Height(), height);
      for (const TRect& asked : parts) {
        SCOPED_TRACE(std::to_string(asked.Left) + "," + std::to_string(asked.Top) + " to " +
                     std::to_string(asked.Right) + "," + std::to_string(asked.Bottom));
        Loaded part;
        Load(file, &asked, part);
        // The expected rectangle is the asked one clipped to the picture: {30, 20, 60, 40} must
        // come as 7 by 3 pixels at 30,20.
        const int left = std::max(asked.Left, 0), top = std::max(asked.Top, 0);
        EXPECT_EQ(part.Picture.Left, left);
        EXPECT_EQ(part.Picture.Top, top);
        EXPECT_EQ(part.Picture.BitCount, k.bits);
        // ASSERT, as the loop below indexes `whole` by the part's size and a larger one would run
        // past its rows.
        ASSERT_EQ(part.Bitmap.Width(), std::min(asked.Right, width) - left);
        ASSERT_EQ(part.Bitmap.Height(), std::min(asked.Bottom, height) - top);
        int wrong = 0;
        for (int y = 0; y < part.Bitmap.Height(); ++y)
          for (int x = 0; x < part.Bitmap.Width(); ++x)
            wrong += part.Bitmap.ScanLine(y)[x] != whole.Bitmap.ScanLine(top + y)[left + x];
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST(BitmapFileSource, RunLengthDataAndPartsThatMissAreReadWhole) {
  BmpFields rle;
  rle.width = 3;
  rle.height = 2;
  rle.compression = 1;  // 8-bit run lengths
  rle.afterHeader = GreyEntries(256);
  // Count and value pairs: three pixels of 5, end of line (0, 0), three of 7, end of picture (0,
  // 1).
  rle.pixels = {3, 5, 0, 0, 3, 7, 0, 1};
  BmpFields plain;
  plain.width = 4;
  plain.height = 2;
  plain.afterHeader = GreyEntries(256);
  plain.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  // `inside` is a single pixel, yet the run-length picture is expected whole at 0,0, so a caller
  // has to go by the returned Left and Top, not by what it asked for.
  const TRect inside(1, 1, 2, 2), outside(10, 10, 20, 20);
  const struct {
    const BmpFields* fields;
    const TRect* asked;
  } cases[] = {{&rle, &inside}, {&plain, &outside}};
  for (const auto& c : cases) {
    Loaded loaded;
    Load(MakeBmp(*c.fields), c.asked, loaded);
    EXPECT_EQ(loaded.Bitmap.Width(), c.fields->width);
    EXPECT_EQ(loaded.Bitmap.Height(), c.fields->height);
    EXPECT_EQ(loaded.Picture.Left, 0);
    EXPECT_EQ(loaded.Picture.Top, 0);
  }
}

}  // namespace
