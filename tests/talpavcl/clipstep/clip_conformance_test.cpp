// Every good file of the BMP suite cut with its full rectangle and read
// back by ImageMagick: the cut-out keeps the source's depth and colour
// table, and its pixels are the reference picture's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bmpsuite.h"
#include "magick_readback.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/streams.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

// Offset 46 lies 32 bytes into the info header, after the 14-byte file header. The index is not
// checked here, so the caller must already know the file holds both headers.
std::uint32_t FileColorsUsed(const std::vector<std::uint8_t>& file) { return LoadLE32(&file[46]); }

// Returns -1 when the sizes differ, otherwise what Difference finds. The pixels are first copied
// into a TBitmap because that is the form Difference compares with a Ppm. A caller that checks an
// upper limit alone would take the -1 for a good match.
int MagickDifference(const MagickPicture& got, const Ppm& ref) {
  if (got.Width != ref.width || got.Height != ref.height) return -1;
  TBitmap asBitmap;
  asBitmap.SetSize(got.Width, got.Height);
  // Pixels is one flat array, row after row without padding, so pixel (x, y) is at y * Width + x.
  for (int y = 0; y < got.Height; ++y)
    for (int x = 0; x < got.Width; ++x)
      asBitmap.ScanLine(y)[x] = got.Pixels[std::size_t(y) * got.Width + x];
  return Difference(asBitmap, ref);
}

}  // namespace

TEST(ClipConformance, FullCutOfEveryGoodFileReadsBackAsItsReference) {
  SKIP_WITHOUT_BMP_SUITE();
  if (!MagickAvailable()) GTEST_SKIP() << "needs ImageMagick (/usr/bin/convert)";
  const auto manifest = Manifest();
  const auto good = FilesOf(manifest, "g");
  // Without a lower limit an empty or shortened manifest would let the loop run on few files or
  // none, and the test would still pass.
  ASSERT_GE(good.size(), 27u);
  const std::string tempDir = testing::TempDir();
  const std::string folder = tempDir.substr(0, tempDir.size() - 1);  // without its final separator
  for (const auto& name : good) {
    SCOPED_TRACE(name);
    moxSuperImage image(nullptr);
    ASSERT_TRUE(image.LoadFile(kSuite + name));
    // Right and Bottom lie one past the last pixel, so width and height themselves give the full
    // rectangle.
    const moxRect whole(0, 0, image.Picture().Width(), image.Picture().Height());
    // The name comes from the naming rule and not from the step, so a cut-out written anywhere
    // else fails at the read below.
    const std::string written = ClipOutputName(kSuite + name, OutputFolder::Named(folder));
    ASSERT_EQ(ClipOneFile(image.Reader(), kSuite + name, whole, OutputFolder::Named(folder)),
              ClipOutcome::OK);

    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(written, file));
    // Guards the fixed offsets read from here on: 10 for the start of the pixels, 28 for the
    // depth, 46 for the colours used.
    ASSERT_GE(file.size(), kFileHeaderSize + kInfoHeaderSize);
    // Plain equality would not hold for a 2-bit source, which is written at 4 bits; the next test
    // allows for that.
    EXPECT_EQ(LoadLE16(&file[28]), image.BitCount);
    if (image.BitCount <= 8) {
      const ColorTable* table = image.GetColorTable();
      ASSERT_NE(table, nullptr);
      // The colour table fills the space between the headers and the pixels. At 8 bits with 256
      // colours the pixels start at 1078, and 1078 - 54 = 1024 bytes make 256 entries of 4. An
      // offset below 54 would wrap to a huge count and fail the next check.
      const std::size_t entries = LoadLE32(&file[10]) - kFileHeaderSize - kInfoHeaderSize;
      // A source table may be longer than its depth can address. The surplus is not written: 300
      // entries at 8 bits would leave 256.
      ASSERT_EQ(entries / 4,
                std::min<std::size_t>(table->Count(), std::size_t(1) << image.BitCount));
      for (std::size_t i = 0; i < entries / 4; ++i) {
        // An entry is stored blue, green, red and a reserved byte, which is not compared.
        const std::uint8_t* e = &file[kFileHeaderSize + kInfoHeaderSize + 4 * i];
        const ColorEntry& c = table->Entries[i];
        EXPECT_TRUE(e[0] == c.Blue && e[1] == c.Green && e[2] == c.Red) << "entry " << i;
      }
      // In a BMP a colours-used field of 0 means a full table of 2^depth entries, so a shorter
      // table has to state its count or readers would take pixel bytes for colours.
      if (entries / 4 < (std::size_t(1) << image.BitCount)) {
        EXPECT_EQ(FileColorsUsed(file), entries / 4);
      }
    }

    MagickPicture back;
    ASSERT_TRUE(MagickRead(written, back));
    Ppm ref;
    ASSERT_TRUE(ReadPpm(kSuite + "ref-ppm/" + manifest.at(name), ref));
    // The references round 5- and 6-bit channels their own way.
    const int allowed = image.BitCount == 16 ? 1 : 0;
    const int diff = MagickDifference(back, ref);
    // Checked apart from the limit below, because the -1 for a wrong size would pass that one.
    EXPECT_GE(diff, 0) << "size " << back.Width << "x" << back.Height;
    EXPECT_LE(diff, allowed);
  }
}

// Whatever the reader accepts, good or questionable, cut whole comes back
// at its own depth (2 bits at 4) with its colour entries and its pixels:
// read back by our reader, and by ImageMagick where it is there.
TEST(ClipConformance, EveryAcceptedFileComesBackAtItsOwnDepth) {
  namespace fs = std::filesystem;
  // Iterating over a folder that is not there throws, so the test has to skip before it gets that
  // far.
  if (!fs::is_directory(kSuite + "q"))
    GTEST_SKIP() << "BMP conformance suite not found in " << kSuite;
  const std::string tempDir = testing::TempDir();
  const std::string folder = tempDir.substr(0, tempDir.size() - 1);
  std::set<int> depths;
  int accepted = 0, refused = 0;
  for (const char* kind : {"g", "q"}) {
    // A directory iterator gives no fixed order; the sorted set makes the files run in the same
    // order each time.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSuite + kind))
      names.insert(entry.path().string());
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      moxSuperImage image(nullptr);
      // A refusal is counted and not failed, since the questionable files include some the reader
      // may turn down. The totals at the end keep this from hiding a reader that refuses too much.
      if (!image.LoadFile(name)) {
        ++refused;
        continue;
      }
      ++accepted;
      depths.insert(image.BitCount);
      const TBitmap& picture = image.Picture();
      const moxRect whole(0, 0, picture.Width(), picture.Height());
      ASSERT_EQ(ClipOneFile(image.Reader(), name, whole, OutputFolder::Named(folder)),
                ClipOutcome::OK);
      const std::string written = ClipOutputName(name, OutputFolder::Named(folder));

      std::vector<std::uint8_t> file;
      ASSERT_TRUE(ReadWholeFile(written, file));
      BitmapFormat format;
      // Parsing the headers proves the written file is accepted as a whole and yields the
      // palette's place and count, which are then compared with the source's table.
      ASSERT_TRUE(ParseBitmapFile(file.data(), file.size(), file.size(), format).Ok());
      ASSERT_EQ(format.BitCount, image.BitCount == 2 ? 4 : image.BitCount);
      if (image.BitCount <= 8) {
        const ColorTable* table = image.GetColorTable();
        ASSERT_NE(table, nullptr);
        // The limit follows the written depth: a 2-bit source is written at 4 bits, so up to 16
        // entries could stay, and a table of 4 stays at 4.
        ASSERT_EQ(format.PaletteCount,
                  std::min<std::size_t>(table->Count(), std::size_t(1) << format.BitCount));
        // PaletteOffset counts from the end of the file header, hence the header size added here.
        const std::uint8_t* e = file.data() + kFileHeaderSize + format.PaletteOffset;
        for (std::size_t i = 0; i < format.PaletteCount; ++i, e += 4) {
          const ColorEntry& c = table->Entries[i];
          EXPECT_TRUE(e[0] == c.Blue && e[1] == c.Green && e[2] == c.Red) << "entry " << i;
        }
      }
      // Every layout survives exactly: 16-bit pixels are written with
      // their source's own masks. ImageMagick reads 16-bit masks other
      // than 5-5-5 and 5-6-5 wrongly, its source's too: it judges those two.
      const bool magickReads = image.BitCount != 16 ||
                               name.find("rgb16-565") != std::string::npos ||
                               name.find("rgb16.bmp") != std::string::npos ||
                               name.find("rgb16bfdef") != std::string::npos;
      const int allowed = 0;
      // Gives the largest difference found in one channel of one pixel, leaving out the top byte.
      // For 0x204060 against 0x204563 the channels differ by 0, 5 and 3, so the result is 5. The
      // array must have the picture's width and height, so both sizes are asserted before each
      // call.
      auto worst = [&](const std::uint32_t* pixels) {
        int diff = 0;
        for (int y = 0; y < picture.Height(); ++y)
          for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t a = pixels[std::size_t(y) * picture.Width() + x],
                                b = picture.ScanLine(y)[x];
            for (int shift : {0, 8, 16})
              diff = std::max(diff, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
          }
        return diff;
      };
      TBitmap back;
      ASSERT_TRUE(DecodeBitmapFile(file.data(), file.size(), back).Ok());
      ASSERT_EQ(back.Width(), picture.Width());
      ASSERT_EQ(back.Height(), picture.Height());
      // Our own reader gets no tolerance at any depth: it widened the source's channels by the
      // same rule, so the smallest difference means a changed pixel.
      EXPECT_LE(worst(back.Bits()), allowed);
      MagickPicture magick;
      // A file ImageMagick cannot read is passed over here, unlike in the first test; the check
      // with our own reader has already judged it.
      if (magickReads && MagickAvailable() && MagickRead(written, magick)) {
        ASSERT_EQ(magick.Width, picture.Width());
        ASSERT_EQ(magick.Height, picture.Height());
        EXPECT_LE(worst(magick.Pixels.data()), image.BitCount == 16 ? 1 : allowed);
      }
    }
  }
  // These totals catch a loop that found too few files as well as a reader that has begun to
  // refuse files it used to take, or to accept them all.
  EXPECT_GE(accepted, 60);
  EXPECT_GT(refused, 0);
  // Holds the sources' depths, not the written ones, so 2 belongs in the set.
  EXPECT_EQ(depths, (std::set<int>{1, 2, 4, 8, 16, 24, 32}));
}

// A cut-out shows exactly what the decoder drew: with the file's Global
// Color Table when the picture holds only its colours, else with the
// picture's own colours (frames with local tables bring others).
TEST(ClipConformance, FullCutOfEveryGifIsAnEightBitFileWithItsColours) {
  SKIP_WITHOUT_CONFORMANCE_SET("gif-suite");
  if (!MagickAvailable()) GTEST_SKIP() << "needs ImageMagick (/usr/bin/convert)";
  const std::string suite = ConformanceSet("gif-suite");
  const std::string tempDir = testing::TempDir();
  const std::string folder = tempDir.substr(0, tempDir.size() - 1);
  int files = 0, withLocalColours = 0;
  for (const char* name :
       {"static_nontransparent.gif", "static_transparent.gif", "animated_loop_interlaced.gif",
        "animated_transparent_frame_restoreprev_loop.gif",
        "animated_transparent_loop_frames_out_of_bounds.gif"}) {
    SCOPED_TRACE(name);
    moxSuperImage image(nullptr);
    image.Gif().UseDelay = false;
    ASSERT_TRUE(image.LoadFile(suite + name));
    ASSERT_EQ(image.BitCount, 8);
    const TBitmap& picture = image.Picture();
    const moxRect whole(0, 0, picture.Width(), picture.Height());
    ASSERT_EQ(ClipOneFile(image.Reader(), suite + name, whole, OutputFolder::Named(folder)),
              ClipOutcome::OK);
    const std::string written = ClipOutputName(suite + name, OutputFolder::Named(folder));

    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(written, file));
    EXPECT_EQ(LoadLE16(&file[28]), 8);
    std::vector<std::uint8_t> gif;
    ASSERT_TRUE(ReadWholeFile(suite + name, gif));
    ASSERT_TRUE(gif[10] & 0x80) << "the suite's files have a global colour table";
    // Byte 10 of a GIF holds the table's flag in its top bit and its size in the low three, where
    // n stands for 2^(n+1) entries: 0 gives 2 and 7 gives 256. The table starts at byte 13, three
    // bytes to an entry.
    const std::size_t globalEntries = std::size_t(2) << (gif[10] & 7);
    // std::includes needs both ranges sorted, which sets are. Both hold colours as 0xRRGGBB, so
    // the picture's top byte is masked off.
    std::set<std::uint32_t> global, shown;
    for (std::size_t i = 0; i < globalEntries; ++i)
      global.insert((std::uint32_t(gif[13 + 3 * i]) << 16) | (gif[14 + 3 * i] << 8) |
                    gif[15 + 3 * i]);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) shown.insert(picture.ScanLine(y)[x] & 0xFFFFFF);
    const bool onlyGlobalColours =
        std::includes(global.begin(), global.end(), shown.begin(), shown.end());
    if (onlyGlobalColours) {
      // The file's own table, in its order.
      ASSERT_EQ(LoadLE32(&file[10]), kFileHeaderSize + kInfoHeaderSize + 4 * globalEntries);
      // The whole table is expected, unused entries too. The GIF stores red first and the BMP blue
      // first, so the bytes are compared crosswise.
      for (std::size_t i = 0; i < globalEntries; ++i) {
        const std::uint8_t* e = &file[kFileHeaderSize + kInfoHeaderSize + 4 * i];
        const std::uint8_t* g = &gif[13 + 3 * i];
        EXPECT_TRUE(e[0] == g[2] && e[1] == g[1] && e[2] == g[0]) << "entry " << i;
      }
    } else {
      ++withLocalColours;
    }

    MagickPicture back;
    ASSERT_TRUE(MagickRead(written, back));
    ASSERT_EQ(back.Width, picture.Width());
    ASSERT_EQ(back.Height, picture.Height());
    // The written pixels are compared without a mask, so ImageMagick's values must have a zero top
    // byte. Mismatches are counted to give one failure for a file instead of one for each pixel.
    int wrong = 0;
    for (int y = 0; y < back.Height; ++y)
      for (int x = 0; x < back.Width; ++x)
        wrong +=
            back.Pixels[std::size_t(y) * back.Width + x] != (picture.ScanLine(y)[x] & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);
    ++files;
  }
  EXPECT_EQ(files, 5);
  EXPECT_GT(withLocalColours, 0);  // frames with local tables were among them
}
