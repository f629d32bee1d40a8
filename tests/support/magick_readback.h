// Reads a picture file back through ImageMagick, a reader that is not ours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct MagickPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, rows top-down
};

// True when ImageMagick is there to ask (never under Windows).
bool MagickAvailable();

// Tests that ask ImageMagick: skipped, and reported so, where it is not installed.
class MagickTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!MagickAvailable()) GTEST_SKIP() << "ImageMagick is not installed";
  }
};

// The picture as ImageMagick decodes it, turned upright as its Exif
// orientation says, then changed by `operations` (convert's own options);
// false when it cannot.
bool MagickRead(const std::string& fileName, MagickPicture& out,
                const std::string& operations = "");

// The options that turn a picture as Exif orientation 1 to 8 says, for
// formats whose orientation ImageMagick does not read.
std::string MagickTurn(int orientation);

// The text of `identify -verbose` for the file, empty when it fails.
std::string MagickDescribe(const std::string& fileName);
