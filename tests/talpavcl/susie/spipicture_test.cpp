// A plug-in's header and pixel blocks made into the bitmap file the reader
// takes, and what is refused rather than read past the blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmplayout.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/bitmapfile/picturestream.h"
#include "platform/streams.h"
#include "talpavcl/susie/spipicture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Header {
  std::uint32_t size = 40;
  std::int32_t width = 3, height = 2;
  std::uint16_t bits = 8;
  std::uint32_t compression = 0, imageSize = 0, used = 0;
  std::size_t masks = 0;    // mask bytes after a 40-byte header
  std::size_t entries = 0;  // colour entries after the header (and masks)
};

// A header block as a plug-in hands it over; entry i is (i, 2i, 3i).
Bytes Block(const Header& h) {
  Bytes b(std::max<std::size_t>(h.size, 40) + h.masks + 4 * h.entries, 0);
  StoreLE32(&b[0], h.size);
  if (h.size == 12) {
    StoreLE16(&b[4], std::uint32_t(h.width));
    StoreLE16(&b[6], std::uint32_t(h.height));
    StoreLE16(&b[8], 1);
    StoreLE16(&b[10], h.bits);
    b.resize(12 + 3 * h.entries);
    for (std::size_t i = 0; i < h.entries; ++i)
      for (int c = 0; c < 3; ++c) b[12 + 3 * i + c] = std::uint8_t(i * (c + 1));
    return b;
  }
  StoreLE32(&b[4], std::uint32_t(h.width));
  StoreLE32(&b[8], std::uint32_t(h.height));
  StoreLE16(&b[12], 1);
  StoreLE16(&b[14], h.bits);
  StoreLE32(&b[16], h.compression);
  StoreLE32(&b[20], h.imageSize);
  StoreLE32(&b[32], h.used);
  if (h.compression == 3 || h.compression == 6) {  // 5-6-5 masks, in the header or after it
    StoreLE32(&b[40], 0xF800);
    StoreLE32(&b[44], 0x07E0);
    StoreLE32(&b[48], 0x001F);
  }
  const std::size_t at = h.size + h.masks;
  for (std::size_t i = 0; i < h.entries; ++i)
    for (int c = 0; c < 3; ++c) b[at + 4 * i + c] = std::uint8_t(i * (c + 1));
  if (h.size < 40) b.resize(h.size);
  return b;
}

TEST(PictureHeader, SizesTheHeaderPartByMasksAndColours) {
  struct Case {
    const char* what;
    Header h;
    std::size_t headerSize;
    std::uint32_t usedWritten;
  } cases[] = {
      {"8 bits, used 0", {40, 3, 2, 8, 0, 0, 0, 0, 256}, 1078, 256},
      {"24 bits", {40, 3, 2, 24}, 54, 0},
      {"16 bits, bit fields", {40, 3, 2, 16, 3, 0, 0, 12}, 66, 0},
      {"8 bits, used 20", {40, 3, 2, 8, 0, 0, 20, 0, 20}, 134, 20},
      {"1 bit, used 0", {40, 3, 2, 1, 0, 0, 0, 0, 2}, 62, 2},
      {"4 bits, used above 256", {40, 3, 2, 4, 0, 0, 300, 0, 16}, 118, 16},
      {"4 bits, used 20", {40, 3, 2, 4, 0, 0, 20, 0, 20}, 118, 16},
      {"8 bits, V5 header", {124, 3, 2, 8, 0, 0, 0, 0, 256}, 1078, 256},
      {"16 bits, bit fields in a V4 header", {108, 3, 2, 16, 3}, 66, 0},
      {"8 bits, core header", {12, 3, 2, 8, 0, 0, 0, 0, 256}, 1078, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes block = Block(c.h);
    Bytes part;
    std::uint32_t pixelSize = 0;
    ASSERT_TRUE(MakePictureHeader(block.data(), block.size(), 1000, part, pixelSize));
    ASSERT_EQ(part.size(), c.headerSize);
    EXPECT_EQ(part[0], 'B');
    EXPECT_EQ(part[1], 'M');
    EXPECT_EQ(LoadLE32(&part[2]), c.headerSize + pixelSize);
    EXPECT_EQ(LoadLE32(&part[10]), c.headerSize);
    EXPECT_EQ(LoadLE32(&part[14]), 40u);
    EXPECT_EQ(LoadLE32(&part[14 + 20]), pixelSize);
    EXPECT_EQ(LoadLE32(&part[14 + 32]), c.usedWritten);
    if (c.h.compression == 3) {
      EXPECT_EQ(LoadLE32(&part[54 + 4]), 0x07E0u);
    }
    if (c.usedWritten > 1) {  // entry 1 made into a quad
      EXPECT_EQ(part[54 + 4], 1);
      EXPECT_EQ(part[54 + 6], 3);
      EXPECT_EQ(part[54 + 7], 0);
    }
    // The colour table the manager keeps agrees with the header part.
    const ColorTablePtr table = CreateColorTable(part.data() + 14, part.size() - 14);
    EXPECT_EQ(table ? table->Count() : 0, c.h.bits <= 8 ? c.usedWritten : 0);
  }
}

TEST(PictureHeader, ComputesAPixelSizeLeftZero) {
  struct Case {
    Header h;
    std::size_t pixelBytes;
    std::uint32_t expected;
  } cases[] = {
      {{40, 3, 2, 24}, 100, 24},   // rows of 9 bytes padded to 12
      {{40, 3, -2, 24}, 100, 24},  // top-down
      {{40, 17, 3, 1, 0, 0, 0, 0, 2}, 100, 12},
      {{40, 3, 2, 24, 0, 30}, 100, 30},          // a given size is taken as it is
      {{40, 3, 2, 8, 1, 0, 0, 0, 256}, 77, 77},  // compressed: the whole block
  };
  for (const Case& c : cases) {
    const Bytes block = Block(c.h);
    Bytes part;
    std::uint32_t pixelSize = 0;
    ASSERT_TRUE(MakePictureHeader(block.data(), block.size(), c.pixelBytes, part, pixelSize));
    EXPECT_EQ(pixelSize, c.expected) << c.h.width << "x" << c.h.height << "x" << c.h.bits;
  }
}

TEST(PictureHeader, RefusesWhatTheBlocksDoNotHold) {
  struct Case {
    const char* what;
    Header h;
    std::size_t pixelBytes;
    std::size_t cutHeader = 0;  // bytes taken off the end of the header block
  } cases[] = {
      {"image size beyond the pixel block", {40, 3, 2, 24, 0, 25}, 24},
      {"computed size beyond the pixel block", {40, 3, 2, 24}, 23},
      {"colour entries missing", {40, 3, 2, 8, 0, 0, 0, 0, 256}, 100, 4},
      {"masks missing", {40, 3, 2, 16, 3, 0, 0, 12}, 100, 1},
      {"header cut short", {40, 3, 2, 24}, 100, 1},
      {"V5 header cut short", {124, 3, 2, 24}, 100, 1},
      {"OS/2 header", {64, 3, 2, 24}, 100},
      {"unknown header size", {20, 3, 2, 24}, 100},
      {"no width", {40, 0, 2, 24}, 100},
      {"no height", {40, 3, 0, 24}, 100},
      {"rows too long to count", {40, 0x7FFFFFFF, 0x7FFFFFFF, 32}, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const Bytes block = Block(c.h);
    Bytes part;
    std::uint32_t pixelSize = 0;
    EXPECT_FALSE(
        MakePictureHeader(block.data(), block.size() - c.cutHeader, c.pixelBytes, part, pixelSize))
        << c.what;
  }
  Bytes part;
  std::uint32_t pixelSize = 0;
  EXPECT_FALSE(MakePictureHeader(nullptr, 0, 100, part, pixelSize));
}

// The two parts read back to back decode as the picture the plug-in meant.
TEST(PictureHeader, ThePartsDecodeAsABitmapFile) {
  struct Case {
    const char* what;
    Header h;
    Bytes pixels;
    std::uint32_t topLeft, bottomRight;
  } cases[] = {
      // Rows bottom-up, each padded to 4 bytes; index i is (3i, 2i, i).
      {"8 bits", {40, 3, 2, 8, 0, 0, 0, 0, 256}, {1, 2, 3, 0, 4, 5, 6, 0}, 0x0C0804, 0x090603},
      {"8 bits, core header",
       {12, 3, 2, 8, 0, 0, 0, 0, 256},
       {1, 2, 3, 0, 4, 5, 6, 0},
       0x0C0804,
       0x090603},
      {"24 bits, top-down, V5 header",
       {124, 2, -2, 24},
       {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
       0x030201,
       0x0C0B0A},
      {"16 bits, 5-6-5", {40, 1, 1, 16, 3, 0, 0, 12}, {0x00, 0xF8, 0, 0}, 0xFF0000, 0xFF0000},
      {"16 bits, 5-6-5 with an alpha mask",
       {40, 1, 1, 16, 6, 0, 0, 16},
       {0x00, 0xF8, 0, 0},
       0xFF0000,
       0xFF0000},
      {"16 bits, 5-6-5 in a 52-byte header",
       {52, 1, 1, 16, 6},
       {0x1F, 0, 0, 0},
       0x0000FF,
       0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes block = Block(c.h);
    Bytes part;
    std::uint32_t pixelSize = 0;
    ASSERT_TRUE(MakePictureHeader(block.data(), block.size(), c.pixels.size(), part, pixelSize));
    Bytes file = part;
    file.insert(file.end(), c.pixels.begin(), c.pixels.begin() + pixelSize);
    TMemoryStream stream(file.data(), file.size());
    TBitmap bmp;
    ASSERT_TRUE(DecodeBitmapStream(stream, bmp).Ok());
    ASSERT_EQ(bmp.Width(), c.h.width);
    EXPECT_EQ(bmp.ScanLine(0)[0], c.topLeft);
    EXPECT_EQ(bmp.ScanLine(bmp.Height() - 1)[bmp.Width() - 1], c.bottomRight);
  }
}

TEST(PictureParts, ReadInPiecesOfAnySizeGiveBothPartsInOrder) {
  const Bytes header = {1, 2, 3, 4, 5};
  const Bytes pixels = {6, 7, 8};
  const Bytes whole = {1, 2, 3, 4, 5, 6, 7, 8};
  TPictureStream stream;
  for (std::size_t piece = 1; piece <= whole.size() + 1; ++piece) {
    stream.SetParts(header, pixels.data(), pixels.size());
    Bytes got;
    std::uint8_t buffer[16];
    while (std::size_t n = stream.Read(buffer, piece)) got.insert(got.end(), buffer, buffer + n);
    EXPECT_EQ(got, whole) << "pieces of " << piece;
  }
  EXPECT_EQ(stream.Size(), 8);
  std::uint8_t buffer[4];
  stream.Seek(20);
  EXPECT_EQ(stream.Read(buffer, 4), 0u);
  stream.Seek(3);
  EXPECT_EQ(stream.Read(buffer, 4), 4u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{4, 5, 6, 7}));
  EXPECT_EQ(stream.Read(buffer, 0), 0u);
}

}  // namespace
