// Icons as kivotra-batch reads them on Linux: the largest picture, at 32
// bits, its colours as ImageMagick reads them and black where the mask
// leaves it out, as the Windows codecs give it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "damagedfiles.h"
#include "magick_readback.h"
#include "partdifference.h"
#include "platform/bitmap.h"
#include "platform/memorybudget.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

namespace {

void Put16(Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// Left out by the mask: a corner and one pixel inside.
bool Masked(int x, int y) { return (x < 5 && y < 3) || (x == 9 && y == 7); }

// A picture in bitmap form of `bits` bits: colours that run through the
// palette or the levels, alpha of its own in 32 bits unless `noAlpha`.
// With `profile` bytes: a version 5 header and a colour profile of that
// size embedded between the colour rows and the mask.
Bytes BitmapPicture(int width, int height, int bits, bool noAlpha = false, int profile = 0) {
  Bytes b;
  const int colors = bits <= 8 ? 1 << bits : 0;
  Put32(b, profile ? 124 : 40);
  Put32(b, std::uint32_t(width));
  Put32(b, std::uint32_t(2 * height));
  Put16(b, 1);
  Put16(b, unsigned(bits));
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  if (profile) {
    for (int i = 0; i < 4; ++i) Put32(b, 0);  // masks
    Put32(b, 0x4D424544);                     // 'MBED': embedded
    b.resize(124);                            // end points, gamma, intent...
  }
  for (int i = 0; i < colors; ++i) Put32(b, std::uint32_t(i * 0x3B1F17 + 0x102030) & 0xFFFFFF);
  const std::size_t stride = (std::size_t(width) * unsigned(bits) + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(stride);
    for (int x = 0; x < width; ++x) {
      const unsigned v = unsigned(x * 7 + y * 13);
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const unsigned index = v % unsigned(colors);
          const std::size_t bit = std::size_t(x) * unsigned(bits);
          row[bit / 8] |= std::uint8_t(index << (8 - bits - bit % 8));
          break;
        }
        case 24:
        case 32:
          row[std::size_t(x) * unsigned(bits / 8) + 0] = std::uint8_t(x * 11);
          row[std::size_t(x) * unsigned(bits / 8) + 1] = std::uint8_t(y * 19);
          row[std::size_t(x) * unsigned(bits / 8) + 2] = std::uint8_t(v);
          if (bits == 32) row[std::size_t(x) * 4 + 3] = noAlpha ? 0 : std::uint8_t(x * 9 + 1);
          break;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  if (profile) {
    const auto at = std::uint32_t(b.size());
    for (int i = 0; i < 4; ++i) {
      b[112 + std::size_t(i)] = std::uint8_t(at >> (8 * i));
      b[116 + std::size_t(i)] = std::uint8_t(unsigned(profile) >> (8 * i));
    }
    for (int i = 0; i < profile; ++i) b.push_back(std::uint8_t(0xA5 ^ i));
  }
  const std::size_t maskStride = (std::size_t(width) + 31) / 32 * 4;
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(maskStride);
    for (int x = 0; x < width; ++x)
      if (Masked(x, y)) row[std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A PNG picture made by ImageMagick.
Bytes PngPicture(int width, int height) {
  const std::string path = testing::TempDir() + "icon-entry.png";
  const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" +
                              std::to_string(height) + " -seed 3 plasma:fractal PNG24:'" + path +
                              "'";
  return std::system(command.c_str()) == 0 ? ReadAll(path) : Bytes();
}

// The CRC a PNG chunk ends with, over its type and data.
std::uint32_t PngCrc(const std::uint8_t* from, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= from[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

struct Entry {
  int width, height;  // as the directory says, which may lie
  Bytes picture;
};

Bytes Icon(const std::vector<Entry>& entries) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, unsigned(entries.size()));
  std::size_t offset = 6 + 16 * entries.size();
  for (const Entry& e : entries) {
    b.insert(b.end(), {std::uint8_t(e.width), std::uint8_t(e.height), 0, 0});
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, std::uint32_t(e.picture.size()));
    Put32(b, std::uint32_t(offset));
    offset += e.picture.size();
  }
  for (const Entry& e : entries) b.insert(b.end(), e.picture.begin(), e.picture.end());
  return b;
}

class IcoSource : public MagickTest {};

}  // namespace

TEST_F(IcoSource, LargestPictureAt32BitsWithTheMaskedPixelsBlack) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int largest;  // the entry read
    bool masked;  // its mask applies
    // ImageMagick believes the directory: for one that lies, the same
    // picture in an icon that does not.
    std::vector<Entry> honest = {};
  };
  const Bytes png = PngPicture(40, 30);
  ASSERT_FALSE(png.empty());
  const Case cases[] = {
      {"one1.ico", {{23, 17, BitmapPicture(23, 17, 1)}}, 0, true},
      {"one4.ico", {{23, 17, BitmapPicture(23, 17, 4)}}, 0, true},
      {"one8-写真.ico", {{23, 17, BitmapPicture(23, 17, 8)}}, 0, true},
      {"one24.ico", {{23, 17, BitmapPicture(23, 17, 24)}}, 0, true},
      // Alpha of its own: the mask is not looked at; all of it 0: it is.
      {"one32.ico", {{23, 17, BitmapPicture(23, 17, 32)}}, 0, false},
      {"one32-no-alpha.ico", {{23, 17, BitmapPicture(23, 17, 32, true)}}, 0, true},
      {"sizes.ico",
       {{16, 16, BitmapPicture(16, 16, 4)},
        {32, 24, BitmapPicture(32, 24, 8)},
        {24, 24, BitmapPicture(24, 24, 24)}},
       1,
       true},
      {"png-among-them.ico", {{16, 16, BitmapPicture(16, 16, 8)}, {40, 30, png}}, 1, false},
      // The directory's sizes are not believed: each picture's own are.
      {"lying-directory.ico",
       {{255, 255, BitmapPicture(12, 10, 8)}, {8, 8, BitmapPicture(30, 20, 24)}},
       1,
       true,
       {{12, 10, BitmapPicture(12, 10, 8)}, {30, 20, BitmapPicture(30, 20, 24)}}},
      {"same-size-first.ico",
       {{20, 20, BitmapPicture(20, 20, 24)}, {20, 20, BitmapPicture(20, 20, 24)}},
       0,
       true},
      // Of pictures as large, the deepest.
      {"same-size-deepest.ico",
       {{20, 20, BitmapPicture(20, 20, 8)},
        {20, 20, BitmapPicture(20, 20, 24)},
        {20, 20, BitmapPicture(20, 20, 4)}},
       1,
       true},
      {"png-as-deep.ico", {{40, 30, BitmapPicture(40, 30, 8)}, {40, 30, png}}, 1, false},
      // A colour profile before the mask is not the mask.
      {"profile.ico",
       {{23, 17, BitmapPicture(23, 17, 24, false, 300)}},
       0,
       true,
       {{23, 17, BitmapPicture(23, 17, 24)}}},
      {"profile-no-alpha.ico",
       {{23, 17, BitmapPicture(23, 17, 32, true, 64)}},
       0,
       true,
       {{23, 17, BitmapPicture(23, 17, 32, true)}}},
  };
  const std::vector<TRect> parts = {{0, 0, 8, 5}, {3, 2, 15, 12}, {10, 8, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    WriteAll(path, Icon(c.entries));
    const std::string reference = testing::TempDir() + "honest-" + c.name;
    WriteAll(reference, Icon(c.honest.empty() ? c.entries : c.honest));
    MagickPicture whole;
    ASSERT_TRUE(MagickRead(reference + "[" + std::to_string(c.largest) + "]", whole, "-alpha off"));
    if (c.masked)
      for (int y = 0; y < whole.Height; ++y)
        for (int x = 0; x < whole.Width; ++x)
          if (Masked(x, y)) whole.Pixels[std::size_t(y) * std::size_t(whole.Width) + x] = 0;
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
    EXPECT_EQ(image.BitCount, 32);
    EXPECT_EQ(image.GetColorTable(), nullptr);
    EXPECT_EQ(LargestDifference(image, whole, TRect(0, 0, whole.Width, whole.Height)), 0);
    EXPECT_EQ(LargestPartDifference(image, path, whole, parts), 0);
  }
}

TEST_F(IcoSource, DamagedIconsAreNgWithAReason) {
  const Bytes good = Icon({{16, 16, BitmapPicture(16, 16, 8)}, {40, 30, PngPicture(40, 30)}});
  const Bytes truncated(good.begin(), good.end() - 300);
  Bytes pastTheEnd = good;  // both pictures said to lie beyond the file
  pastTheEnd[6 + 12 + 3] = pastTheEnd[6 + 16 + 12 + 3] = 0x7F;
  Bytes hugeSize = good;  // a bitmap picture of 65535 by 32767 in a few bytes
  hugeSize[6 + 32 + 4] = hugeSize[6 + 32 + 5] = 0xFF;
  hugeSize[6 + 32 + 8] = hugeSize[6 + 32 + 9] = 0xFF;
  hugeSize.resize(6 + 32 + 1200);
  Bytes pngBomb = good;  // the PNG's header claims a million by a million, its CRC made to fit
  const std::size_t ihdr = 6 + 32 + BitmapPicture(16, 16, 8).size() + 12;
  for (std::size_t i : {ihdr + 4, ihdr + 8}) {
    pngBomb[i] = 0;
    pngBomb[i + 1] = 0x0F;
    pngBomb[i + 2] = 0x42;
    pngBomb[i + 3] = 0x40;
  }
  const std::uint32_t crc = PngCrc(&pngBomb[ihdr], 4 + 13);
  for (int k = 0; k < 4; ++k)
    pngBomb[ihdr + 17 + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
  Bytes noMask = Icon({{16, 16, BitmapPicture(16, 16, 24)}});
  noMask.resize(noMask.size() - 32);
  const Bytes directoryOnly(good.begin(), good.begin() + 6 + 32);
  struct Case {
    const char* name;
    const Bytes& bytes;
  };
  const Case cases[] = {{"truncated-写真.ico", truncated}, {"past-the-end.ico", pastTheEnd},
                        {"huge-size.ico", hugeSize},       {"png-bomb.ico", pngBomb},
                        {"no-mask.ico", noMask},           {"directory-only.ico", directoryOnly}};
  for (const Case& c : cases) ExpectNgWithAReason(c.name, c.bytes, moxRect(0, 20, 10, 29));
}
