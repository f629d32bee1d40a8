// The stream that makes a bitmap file of GV's packed DIB block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bmp_fixtures.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmplayout.h"
#include "talpavcl/gv/moxgvstream.h"

namespace {

// A packed DIB: the bitmap file without its file header.
std::vector<std::uint8_t> MakeDib(const BmpFields& f) {
  // MakeBmp puts a 14-byte file header in front. Dropping it makes offset 0 of the block the info
  // header's own size field, so header offsets in these tests are 14 lower than in a file.
  std::vector<std::uint8_t> file = MakeBmp(f);
  return std::vector<std::uint8_t>(file.begin() + 14, file.end());
}

// The image size field lies at offset 20 of the info header, so the block must hold at least 24
// bytes.
void SetImageSize(std::vector<std::uint8_t>& dib, std::uint32_t size) { StoreLE32(&dib[20], size); }

// Reads from the stream's current position until a read gives 0 bytes. A chunk may be at most 64,
// the size of the buffer.
std::vector<std::uint8_t> ReadAll(moxGVStream& stream, std::size_t chunk) {
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[64];
  while (std::size_t n = stream.Read(buffer, chunk)) out.insert(out.end(), buffer, buffer + n);
  return out;
}

TEST(GVStream, FileHeaderFollowsTheInfoHeader) {
  struct Case {
    const char* what;
    std::uint16_t bitCount;
    std::uint32_t compression, usedColors;
    std::size_t tableBytes, pixelBytes;
    std::uint32_t pixelOffset;
  };
  // Each pixel offset is 14 + 40 + the table bytes. With 8 bits and colours used 0 the table has
  // 256 entries of 4 bytes: 54 + 1024 = 1078. Bit fields put three masks (12 bytes) there, alpha
  // bit fields four (16 bytes).
  const Case cases[] = {
      {"8 bits, colours used 0", 8, 0, 0, 1024, 8, 1078},
      {"8 bits, 3 colours used", 8, 0, 3, 12, 8, 66},
      {"4 bits, colours used 0", 4, 0, 0, 64, 4, 118},
      {"1 bit, colours used 0", 1, 0, 0, 8, 4, 62},
      {"24 bits", 24, 0, 0, 0, 8, 54},
      {"24 bits with 2 colours used", 24, 0, 2, 8, 8, 62},
      {"bit fields", 16, 3, 0, 12, 8, 66},
      {"alpha bit fields", 32, 6, 0, 16, 8, 70},
      {"2 bits, colours used 0", 2, 0, 0, 16, 4, 70},
      {"more than 256 colours used all come first", 8, 0, 300, 1200, 8, 1254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpFields f;
    f.width = 2;
    f.bitCount = c.bitCount;
    f.compression = c.compression;
    f.usedColors = c.usedColors;
    f.afterHeader.assign(c.tableBytes, 0x11);
    f.pixels.assign(c.pixelBytes, 0x22);
    const std::vector<std::uint8_t> dib = MakeDib(f);
    moxGVStream stream(dib.data(), dib.size());
    EXPECT_EQ(stream.BitCount, c.bitCount);
    EXPECT_EQ(stream.Size(), c.pixelOffset + c.pixelBytes);
    std::uint8_t header[14];
    ASSERT_EQ(stream.Read(header, 14), 14u);
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[1], 'M');
    EXPECT_EQ(LoadLE32(header + 2), c.pixelOffset + c.pixelBytes);
    EXPECT_EQ(LoadLE32(header + 6), 0u);
    EXPECT_EQ(LoadLE32(header + 10), c.pixelOffset);
  }
}

TEST(GVStream, ServesHeaderThenBlockInAnyChunksAndDecodes) {
  BmpFields f;
  f.width = 3;
  f.height = 2;
  f.usedColors = 4;
  f.afterHeader = GreyEntries(4);
  f.pixels = {1, 2, 3, 0, 3, 2, 1, 0};
  const std::vector<std::uint8_t> dib = MakeDib(f);
  const std::vector<std::uint8_t> file = MakeBmp(f);
  // 13, 14 and 15 end one byte before the seam between made-up header and block, right on it, and
  // one byte past it, where a single read must join both parts.
  for (std::size_t chunk : {1, 5, 13, 14, 15, 64}) {
    moxGVStream stream(dib.data(), dib.size());
    EXPECT_TRUE(stream.Complete());
    EXPECT_EQ(ReadAll(stream, chunk), file) << "chunk " << chunk;
  }
  moxGVStream stream(dib.data(), dib.size());
  // Position 10 lies inside the file header, so the read below starts midway through it and runs
  // on into the block. The refused write in between must not move the position.
  stream.Seek(10);
  std::uint8_t byte = 0;
  EXPECT_EQ(stream.Write(&byte, 1), 0u);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(ReadAll(stream, 64), std::vector<std::uint8_t>(file.begin() + 10, file.end()));

  TBitmap bitmap;
  ASSERT_TRUE(DecodeBitmapFile(file.data(), file.size(), bitmap).Ok());
  EXPECT_EQ(bitmap.ScanLine(0)[0], 0x030303u);  // top row, stored last
  // The bottom row is stored first as 1, 2, 3 and a padding byte, so its third pixel has index 3.
  EXPECT_EQ(bitmap.ScanLine(1)[2], 0x030303u);
}

TEST(GVStream, NeverReadsPastTheBlock) {
  BmpFields f;
  f.width = 4;
  f.height = 2;
  f.bitCount = 24;
  f.pixels.assign(24, 0x33);
  std::vector<std::uint8_t> dib = MakeDib(f);
  const std::size_t whole = dib.size();

  SetImageSize(dib, 24 + 1000);  // claims more than came
  moxGVStream claimsMore(dib.data(), whole);
  EXPECT_FALSE(claimsMore.Complete());
  // The size follows the bytes that came, not the claim: 14 + 64 = 78.
  EXPECT_EQ(claimsMore.Size(), std::int64_t(14 + whole));
  EXPECT_EQ(ReadAll(claimsMore, 64).size(), 14 + whole);

  SetImageSize(dib, 24);
  moxGVStream shortBlock(dib.data(), whole - 1);  // the last byte did not come
  EXPECT_FALSE(shortBlock.Complete());
  EXPECT_EQ(ReadAll(shortBlock, 64).size(), 14 + whole - 1);

  // 20 bytes end just before the image size field, so there is no size to check against. The file
  // header is served all the same, giving 34 bytes.
  moxGVStream headerOnly(dib.data(), 20);
  EXPECT_FALSE(headerOnly.Complete());
  EXPECT_EQ(ReadAll(headerOnly, 64).size(), 14u + 20);
}

TEST(GVStream, ImageSizeZeroComesFromWidthHeightAndDepth) {
  BmpFields f;
  f.width = 3;  // rows of 9 bytes padded to 12
  f.height = -2;
  f.bitCount = 24;
  f.pixels.assign(24, 0x44);
  std::vector<std::uint8_t> dib = MakeDib(f);
  SetImageSize(dib, 0);
  moxGVStream stream(dib.data(), dib.size());
  // The height counts by its magnitude: 2 rows of 12 bytes make the 24 that are there.
  EXPECT_TRUE(stream.Complete());
  EXPECT_EQ(stream.Size(), 54 + 24);

  // Compressed rows have no size but their own.
  f.bitCount = 8;
  f.height = 2;
  f.compression = 1;
  f.afterHeader = GreyEntries(256);
  f.pixels = {0, 1};
  dib = MakeDib(f);
  SetImageSize(dib, 0);
  // Every byte of the block is present, yet without a stated size nothing can prove it, so the
  // stream does not call it complete.
  EXPECT_FALSE(moxGVStream(dib.data(), dib.size()).Complete());
}

}  // namespace
