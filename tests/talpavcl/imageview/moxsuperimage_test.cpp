#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "gif_builder.h"
#include "platform/memorybudget.h"
#include "talpavcl/clipstep/clipreason.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

std::string TempFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// 2 x 1 GIF without a Global Color Table: one image with a local table
// (red, blue) whose pixels are 0, 1.
const std::vector<unsigned char> kLocalTableOnly = {
    'G', 'I', 'F', '8', '9',  'a', 2, 0, 1, 0, 0x00, 0, 0, ',',  0,    0, 0,  0,
    2,   0,   1,   0,   0x80, 255, 0, 0, 0, 0, 255,  2, 2, 0x44, 0x0A, 0, ';'};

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
  const int globalEntries = 2 << (bytes[10] & 7);
  EXPECT_EQ(int(image.GetColorTable()->Count()), globalEntries);
  EXPECT_EQ(image.Gif().Palette(), nullptr);  // the decoder let go of its own copy
  EXPECT_EQ(image.Picture().Width(), bytes[6] | (bytes[7] << 8));
}

// 2 x 1 GIF: a global table (red, green) whose image draws red, green;
// then a 1 x 1 image at (1, 0) with a local table (blue, black) draws blue.
const std::vector<unsigned char> kLocalOverGlobal = {
    'G', 'I', 'F', '8', '9', 'a',  2, 0, 1,   0,    0x80, 0, 0,    255,  0,    0,    0, 255, 0,
    ',', 0,   0,   0,   0,   2,    0, 1, 0,   0x00, 2,    2, 0x44, 0x0A, 0,    ',',  1, 0,   0,
    0,   1,   0,   1,   0,   0x80, 0, 0, 255, 0,    0,    0, 2,    2,    0x44, 0x01, 0, ';'};

std::vector<unsigned char> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Colour entries of a written 8-bit file, as 0x00RRGGBB.
std::vector<std::uint32_t> EntriesOf(const std::vector<unsigned char>& file) {
  std::vector<std::uint32_t> entries;
  const std::size_t offset = file[10] | file[11] << 8;
  for (std::size_t at = 54; at + 4 <= offset; at += 4)
    entries.push_back(std::uint32_t(file[at + 2]) << 16 | file[at + 1] << 8 | file[at]);
  return entries;
}

TEST(SuperImage, GifCutOutKeepsTheGlobalTableOnlyWhenItShowsNothingElse) {
  moxSuperImage image(nullptr);
  const std::string source = TempFile("local_over_global.gif", kLocalOverGlobal);
  ASSERT_TRUE(image.LoadFile(source));
  EXPECT_EQ(image.BitCount, 8);
  ASSERT_NE(image.GetColorTable(), nullptr);
  EXPECT_EQ(image.GetColorTable()->Count(), 2u);
  EXPECT_EQ(image.Gif().Palette(), nullptr);
  ASSERT_EQ(image.Picture().ScanLine(0)[1], 0x0000FFu);
  EXPECT_FALSE(image.Gif().DrewOnlyGlobalColors());
  // Its first image alone shows global colours only.
  std::vector<unsigned char> globalOnly(kLocalOverGlobal.begin(), kLocalOverGlobal.begin() + 34);
  globalOnly.push_back(';');
  ASSERT_TRUE(image.LoadFile(TempFile("global_only.gif", globalOnly)));
  EXPECT_TRUE(image.Gif().DrewOnlyGlobalColors());
  ASSERT_TRUE(image.LoadFile(source));

  const std::string folder = testing::TempDir() + "gif-cuts";
  std::filesystem::create_directories(folder);
  const std::string written = folder + "/local_over_global.bmp";
  // The red pixel alone: the file's own table.
  ASSERT_EQ(ClipOneFile(image.Reader(), source, moxRect(0, 0, 1, 1), OutputFolder::Named(folder)),
            ClipOutcome::OK);
  EXPECT_EQ(EntriesOf(ReadAll(written)), (std::vector<std::uint32_t>{0xFF0000, 0x00FF00}));
  // With the blue one: the cut-out's own colours, so blue stays blue.
  ASSERT_EQ(ClipOneFile(image.Reader(), source, moxRect(0, 0, 2, 1), OutputFolder::Named(folder)),
            ClipOutcome::OK);
  const std::vector<unsigned char> file = ReadAll(written);
  EXPECT_EQ(EntriesOf(file), (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
  EXPECT_EQ(file[28], 8);
  EXPECT_EQ(file.back() & 0xFF, 0);     // row padding
  EXPECT_EQ(file[file.size() - 4], 0);  // red is entry 0
  EXPECT_EQ(file[file.size() - 3], 1);  // blue is entry 1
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
  broken[broken.size() - 1] = 0x7F;  // no such block introducer
  EXPECT_FALSE(image.LoadFile(TempFile("broken.gif", broken)));
  EXPECT_FALSE(image.LoadFile(""));
  EXPECT_FALSE(image.LoadFile(testing::TempDir() + "no-such-file.gif"));
}

TEST(SuperImage, FilterOffersGifAfterTheFixedEntries) {
  moxSuperImage image(nullptr);
  EXPECT_EQ(image.GetFilter(), "すべてのﾌｧｲﾙ(*.*)|*.*|ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.RGB;*.DIB|GIF|*.GIF");
}

// Two 32 x 32 frames side by side, each with a local table of 256 colours:
// the same colours in both (256 in all) or different ones (512 in all).
TEST(SuperImage, GifOfMoreThan256ColoursIsCutAtTrueColour) {
  for (bool sameTables : {true, false}) {
    std::vector<Rgb> first = TestColors(256), second = first;
    if (!sameTables)
      for (Rgb& c : second) c.b = std::uint8_t(c.b ^ 0x80);
    Bytes pixels(32 * 32);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7);
    ImageOptions left, right;
    left.localTable = first;
    right.localTable = second;
    GifBuilder gif(64, 32, first);
    gif.Image(0, 0, 32, 32, pixels, left).Image(32, 0, 32, 32, pixels, right).Trailer();
    // Named for this process: other builds on this machine run the same tests.
    const std::string tag =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string source = TempFile("two_tables" + tag + ".gif", gif.Data());
    moxSuperImage image(nullptr);
    image.Gif().UseDelay = false;
    ASSERT_TRUE(image.LoadFile(source));
    const std::string folder = testing::TempDir() + "gif-colours" + tag;
    std::filesystem::create_directories(folder);
    ASSERT_EQ(
        ClipOneFile(image.Reader(), source, moxRect(0, 0, 64, 32), OutputFolder::Named(folder)),
        ClipOutcome::OK);
    const std::vector<unsigned char> file = ReadAll(folder + "/two_tables" + tag + ".bmp");
    std::filesystem::remove_all(folder);
    std::remove(source.c_str());
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[28], sameTables ? 8 : 24) << sameTables;
    // Every pixel as drawn: bottom row first, 24 bits a pixel.
    if (sameTables) continue;
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const unsigned char* p = &file[54 + std::size_t(31 - y) * 64 * 3 + std::size_t(x) * 3];
        wrong += (std::uint32_t(p[2]) << 16 | p[1] << 8 | p[0]) != image.Picture().ScanLine(y)[x];
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A picture whose memory cannot be had fails to load, and the one shown
// before stays: the preview is not emptied by it.
TEST(SuperImage, APictureThatCannotBeHadLeavesThePreviousOne) {
  GifBuilder small(3, 2, TestColors(4));
  small.Image(0, 0, 3, 2, {1, 2, 3, 1, 2, 3}).Trailer();
  GifBuilder huge(65535, 65535, TestColors(4));  // more than any bitmap may be
  huge.Trailer();
  GifBuilder large(2000, 2000, TestColors(4));  // more than the budget below
  large.Trailer();
  const std::string tag =
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::string kept = TempFile("kept" + tag + ".gif", small.Data());
  moxSuperImage image(nullptr);
  image.Gif().UseDelay = false;
  ASSERT_TRUE(image.LoadFile(kept));
  const std::uint32_t corner = image.Picture().ScanLine(1)[2];
  TMemoryBudget budget(std::uint64_t(8) << 20);
  for (const GifBuilder* gif : {&huge, &large}) {
    const std::string name = TempFile("cannot" + tag + ".gif", gif->Data());
    TMemoryAccount account{gif == &large ? &budget : nullptr};
    EXPECT_FALSE(image.LoadFile(name, nullptr, {&account, nullptr}));
    EXPECT_EQ(image.Picture().Width(), 3);
    EXPECT_EQ(image.Picture().Height(), 2);
    EXPECT_EQ(image.Picture().ScanLine(1)[2], corner);
    std::remove(name.c_str());
  }
  std::remove(kept.c_str());
}

// Each broken file says what is wrong with it, in both languages, from
// where the reader found it to the clip step's result.
TEST(SuperImage, EveryBrokenFileSaysWhy) {
  BmpFields big;  // 96 x 32 at 24 bits: 9270 bytes in all
  big.width = 96;
  big.height = 32;
  big.bitCount = 24;
  big.pixels.assign(288 * 32, 0);
  std::vector<std::uint8_t> cutBitmap = MakeBmp(big);
  cutBitmap.resize(2000);
  BmpFields compression = big, headerSize = big, depth = big;
  compression.compression = 7;
  headerSize.headerSize = 99;
  depth.bitCount = 13;
  GifBuilder gif(64, 64, TestColors(4));
  Bytes pixels(64 * 64);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7 % 4);
  gif.Image(0, 0, 64, 64, pixels).Trailer();
  const Bytes cutGif(gif.Data().begin(), gif.Data().end() - 40);
  const std::string text = "just some words\n";

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty.bmp", {}, "empty file"},
      {"words.txt", {text.begin(), text.end()}, "not a picture that any reader takes"},
      {"cut.bmp", cutBitmap, "bitmap ends at byte 2000 of 9270"},
      {"rle7.bmp", MakeBmp(compression), "bitmap compression 7 is unknown"},
      {"header99.bmp", MakeBmp(headerSize), "bitmap header size 99 is unknown"},
      {"depth13.bmp", MakeBmp(depth), "bitmap depth 13 is not 1, 4, 8, 16, 24 or 32"},
      {"cut.gif", {cutGif.begin(), cutGif.end()}, "GIF ends inside its image data"},
  };
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  image.Gif().UseDelay = false;
  std::set<std::string> japanese;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipResult result =
        ClipOneFile(image.Reader(), TempFile(c.name, c.bytes), moxRect(0, 0, 4, 4),
                    OutputFolder::Named(testing::TempDir()));
    EXPECT_EQ(result, ClipOutcome::LoadFailed);
    EXPECT_EQ(ClipReason(result), c.reason);
    EXPECT_TRUE(japanese.insert(ClipReasonJapanese(result)).second) << ClipReasonJapanese(result);
  }
}

// A stop request met inside a picture ends its file as stopped, not as a
// broken picture.
TEST(SuperImage, StopInsideAGifIsStopped) {
  GifBuilder gif(64, 64, TestColors(4));
  gif.Image(0, 0, 64, 64, Bytes(64 * 64, 1)).Trailer();
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  image.Gif().UseDelay = false;
  const std::atomic<bool> stop{true};
  ClipHooks hooks;
  hooks.Context.Stop = &stop;
  const ClipResult result =
      ClipOneFile(image.Reader(), TempFile("stopped.gif", gif.Data()), moxRect(0, 0, 4, 4),
                  OutputFolder::Named(testing::TempDir()), hooks);
  EXPECT_EQ(result, ClipOutcome::Cancelled);
  EXPECT_EQ(ClipReason(result), "stopped");
  EXPECT_EQ(ClipReasonJapanese(result), "中止しました");
}
