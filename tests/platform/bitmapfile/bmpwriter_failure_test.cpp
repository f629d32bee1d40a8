/*
 * Checks that a bitmap write which cannot succeed leaves the disk as it was, and that one which
 * succeeds replaces the target whole. The tests work in a scratch folder, call WriteBitmapFile
 * over a range of depths, and then compare the folder's listing with what should be there. A
 * forgotten temporary file would show up as an extra name. Where a target exists beforehand, its
 * bytes are compared too. The failures come from bad arguments, from impossible paths and, outside
 * Windows, from a file size limit that stops the writing midway.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bmpwriter_support.h"
#include "platform/bitmapfile/bmpwriter.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <cerrno>
#include <cstring>
#include <csignal>
#endif

namespace {

// Not a bitmap, so it cannot be confused with anything the writer produces.
const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r', 0, 1, 2, 3};
const int kAllDepths[] = {0, 1, 4, 8, 16, 24, 32};

// Gives scattered colours, not a smooth ramp: pixel 0 is 0 and pixel 1 is 0x3779B1. The multiplier
// is odd, so no colour repeats within the first 2^24 pixels.
std::unique_ptr<TBitmap> Gradient(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  return MakeBitmap(width, height, pixels);
}

TEST(WriteBitmapFileRefuses, EmptyBitmapsAndUnwritableDepthsTouchNothing) {
  ScratchFolder folder;
  const std::string earlier = folder.File("earlier.bmp");
  const std::string absent = folder.File("absent.bmp");
  WriteBytes(earlier, kEarlier);
  auto picture = Gradient(4, 4);
  // Three ways to be empty: no width, no height, and a size that was never set.
  TBitmap noWidth, noHeight, never;
  noWidth.SetSize(0, 5);
  noHeight.SetSize(5, 0);
  for (TBitmap* empty : {&noWidth, &noHeight, &never}) {
    for (int depth : kAllDepths) {
      EXPECT_FALSE(WriteBitmapFile(earlier, *empty, depth, nullptr).Ok()) << depth;
      EXPECT_FALSE(WriteBitmapFile(absent, *empty, depth, nullptr).Ok()) << depth;
    }
  }
  // 2 bits are written at 4 and 0 at 32; no other depth has a packing.
  for (int depth : {-1, 3, 5, 7, 9, 12, 15, 31, 33, 64}) {
    EXPECT_FALSE(WriteBitmapFile(earlier, *picture, depth, nullptr).Ok()) << depth;
    EXPECT_FALSE(WriteBitmapFile(absent, *picture, depth, nullptr).Ok()) << depth;
  }
  EXPECT_EQ(ReadBytes(earlier), kEarlier);
  // Neither absent.bmp nor a temporary file may have appeared.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"earlier.bmp"});
}

TEST(WriteBitmapFileRefuses, AFolderThatDoesNotExist) {
  ScratchFolder folder;
  const std::string name = folder.File("missing") + "/out.bmp";
  auto picture = Gradient(5, 3);
  for (int depth : kAllDepths)
    EXPECT_FALSE(WriteBitmapFile(name, *picture, depth, nullptr).Ok()) << depth;
  // The writer must not create the missing folder either.
  EXPECT_TRUE(folder.Names().empty());
}

TEST(WriteBitmapFileRefuses, ATargetThatIsAFolderLeavesNoTemporaryFile) {
  ScratchFolder folder;
  const std::string name = folder.File("taken.bmp");
  std::filesystem::create_directory(name);
  // A file inside shows whether the folder's contents survive the attempts.
  WriteBytes(name + "/inside", kEarlier);
  auto picture = Gradient(5, 3);
  for (int depth : kAllDepths)
    EXPECT_FALSE(WriteBitmapFile(name, *picture, depth, nullptr).Ok()) << depth;
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"taken.bmp"});
  EXPECT_EQ(ReadBytes(name + "/inside"), kEarlier);
}

TEST(WriteBitmapFileReplaces, AnEarlierLongerFileWhole) {
  ScratchFolder folder;
  const std::string name = folder.File("again.bmp");
  auto large = Gradient(64, 64);
  auto small = Gradient(3, 2);
  for (int depth : kAllDepths) {
    ASSERT_TRUE(WriteBitmapFile(name, *large, depth, nullptr).Ok()) << depth;
    ASSERT_TRUE(WriteBitmapFile(name, *small, depth, nullptr).Ok()) << depth;
    const BmpFile file(name);
    // Offset 2 holds the file size the header claims. Bytes left over from the 64x64 picture would
    // make the file longer than that. Offset 18 is the width, which shows that the small picture
    // is the one on disk.
    EXPECT_EQ(file.Bytes.size(), file.U32(2)) << depth;
    EXPECT_EQ(file.U32(18), 3u) << depth;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"again.bmp"});
}

#ifndef _WIN32
// A file size limit makes the writes themselves fail part-way, as a full
// disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    // By default this signal ends the process. Once it is ignored, a write past the limit fails
    // with EFBIG, which the writer can report.
    FPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = FSaved;
    // Only the soft limit is lowered, so the destructor can raise it again without special rights.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FPreviousHandler);
  }

 private:
  rlimit FSaved{};
  void (*FPreviousHandler)(int) = nullptr;
};

TEST(WriteBitmapFileFails, PartWayAndKeepsTheEarlierFile) {
  ScratchFolder folder;
  const std::string name = folder.File("keep.bmp");
  WriteBytes(name, kEarlier);
  // Even at 1 bit a row takes 38 bytes, padded to 40, and 200 rows make 8000 bytes against a limit
  // of 4096.
  auto picture = Gradient(300, 200);  // 60 000 pixels: beyond the limit at every depth
  for (int depth : kAllDepths) {
    Failure written;
    {
      // The inner block ends the limit right after the write, so it does not affect the checks or
      // any output the test run writes.
      FileSizeLimit limit(4096);
      written = WriteBitmapFile(name, *picture, depth, nullptr);
    }
    // The system's own words for the cause, in both languages.
    const std::string cause = std::string(" (") + std::strerror(EFBIG) + ")";
    EXPECT_EQ(written.Kind, FailureKind::Unwritable) << depth;
    EXPECT_EQ(written.English, "cannot be written" + cause) << depth;
    EXPECT_EQ(written.Japanese, "書き込めません" + cause) << depth;
    EXPECT_EQ(ReadBytes(name), kEarlier) << depth;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.bmp"}) << depth;
  }
  // Without the limit the same call goes through.
  EXPECT_TRUE(WriteBitmapFile(name, *picture, 8, nullptr).Ok());
  // Shows that the limit caused the failures above, not the picture or the path.
  EXPECT_NE(ReadBytes(name), kEarlier);
}
#endif

}  // namespace
