// The bitmap reader fed from a stream gives what it gives from the whole
// file in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "bmpsuite.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/streams.h"

namespace {

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  return std::equal(a.Bits(), a.Bits() + std::size_t(a.Width()) * a.Height(), b.Bits());
}

TEST(BitmapStream, DecodesEverySuiteFileAsFromMemory) {
  SKIP_WITHOUT_BMP_SUITE();
  const auto manifest = Manifest();
  int good = 0;
  for (const char* dir : {"g", "q", "b"}) {
    for (const auto& name : FilesOf(manifest, dir)) {
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> file;
      ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
      TBitmap fromMemory, fromStream;
      const bool memoryOk = DecodeBitmapFile(file.data(), file.size(), fromMemory).Ok();
      // Something before the file, to show the stream is read from its position.
      std::vector<std::uint8_t> shifted(3, 0xEE);
      shifted.insert(shifted.end(), file.begin(), file.end());
      TMemoryStream stream(shifted.data(), shifted.size());
      stream.Seek(3);
      const bool streamOk = DecodeBitmapStream(stream, fromStream).Ok();
      if (dir[0] == 'g') {
        ASSERT_TRUE(streamOk);
        ++good;
      }
      // A stream wants its colour entries before the pixels; the memory
      // reader is more lenient, never the other way round.
      if (streamOk) {
        EXPECT_TRUE(memoryOk);
        EXPECT_TRUE(SamePixels(fromMemory, fromStream));
      }
    }
  }
  EXPECT_GE(good, 27);
}

TEST(BitmapStream, RefusesAStreamThatEndsEarly) {
  BmpFields f;
  f.width = 20;
  f.height = 10;
  f.afterHeader = GreyEntries(256);
  f.pixels.assign(200, 7);
  const std::vector<std::uint8_t> file = MakeBmp(f);
  for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(60), file.size() - 100}) {
    TMemoryStream stream(file.data(), cut);
    TBitmap bmp;
    EXPECT_FALSE(DecodeBitmapStream(stream, bmp).Ok()) << cut;
  }
}

}  // namespace
