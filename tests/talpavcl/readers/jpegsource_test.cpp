// JPEG files as kivotra-batch reads them on Linux: against ImageMagick's
// decoding of the same file, for the needed part only, in every orientation.
#include <gtest/gtest.h>

#include <cstdio>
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
#include "talpavcl/clipstep/clipreason.h"
#include "talpavcl/clipstep/clipstep.h"
#include "talpavcl/imageview/moxsuperimage.h"

// After the C++ headers: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace {

// A photo-like JPEG made by ImageMagick; `options` as convert takes them.
std::string MakeJpeg(const std::string& name, const std::string& options) {
  const std::string path = testing::TempDir() + name;
  const std::string command =
      "/usr/bin/convert -size 301x203 -seed 7 plasma:fractal " + options + " '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

// The same file with an Exif block saying `orientation` right after its start.
Bytes WithOrientation(const Bytes& jpeg, int orientation) {
  if (jpeg.size() < 2) return {};  // no picture to put it in
  const Bytes tiff = {'I',  'I', 42, 0, 8, 0, 0, 0, 1,
                      0,  // one entry
                      0x12, 1,   3,  0, 1, 0, 0, 0, std::uint8_t(orientation),
                      0,    0,   0,  0, 0, 0, 0};
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const std::size_t length = app1.size() + 2;
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)});
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

class JpegSource : public MagickTest {};

}  // namespace

TEST_F(JpegSource, NeededPartMatchesImageMagickInEveryKindAndOrientation) {
  struct Kind {
    const char* name;
    const char* options;
    int bitCount;
  };
  const Kind kinds[] = {
      {"colour.jpg", "-quality 90", 24},
      {"grey.jpg", "-colorspace Gray -quality 90", 8},
      {"progressive.jpg", "-interlace JPEG -quality 85", 24},
      {"full-chroma.jpg", "-sampling-factor 1x1 -quality 95", 24},
      {"写真-ü.jpg", "-sampling-factor 2x1 -quality 80", 24},
  };
  // None: the whole picture; others inside, across and past the edges.
  const TRect parts[] = {
      {0, 0, 100, 50}, {37, 45, 180, 131}, {250, 150, 400, 300}, {-20, -10, 41, 300}};
  for (const Kind& kind : kinds) {
    const std::string stored = MakeJpeg(kind.name, kind.options);
    ASSERT_FALSE(stored.empty()) << kind.name;
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(kind.name) + " orientation " + std::to_string(orientation));
      const std::string path = stored + "-" + std::to_string(orientation) + ".jpg";
      WriteAll(path, WithOrientation(ReadAll(stored), orientation));
      MagickPicture whole;
      ASSERT_TRUE(MagickRead(path, whole));
      moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
      ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
      EXPECT_EQ(LargestDifference(image, whole, TRect(0, 0, whole.Width, whole.Height)), 0);
      EXPECT_EQ(image.BitCount, kind.bitCount);
      EXPECT_EQ(image.GetColorTable() != nullptr, kind.bitCount == 8);
      for (const TRect& part : parts) {
        ASSERT_TRUE(image.LoadFile(path, &part)) << image.LoadFailure().English;
        TRect inside(std::max(part.Left, 0), std::max(part.Top, 0),
                     std::min(part.Right, whole.Width), std::min(part.Bottom, whole.Height));
        // A part that misses the picture (turned, it is narrower) gets it all.
        if (inside.Left >= inside.Right || inside.Top >= inside.Bottom)
          inside = TRect(0, 0, whole.Width, whole.Height);
        // The same decoder as ImageMagick's, so the same pixels: the part's
        // edges are upsampled with their neighbours as in a whole decode.
        EXPECT_EQ(LargestDifference(image, whole, inside), 0) << part.Left << "," << part.Top;
      }
    }
  }
}

TEST_F(JpegSource, CmykIsReadAsTrueColour) {
  const std::string path = MakeJpeg("cmyk.jpg", "-colorspace CMYK -quality 95");
  ASSERT_FALSE(path.empty());
  MagickPicture whole;
  ASSERT_TRUE(MagickRead(path, whole));
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
  EXPECT_EQ(image.BitCount, 24);
  EXPECT_LE(LargestDifference(image, whole, TRect(0, 0, whole.Width, whole.Height)), 2);
}

TEST_F(JpegSource, DamagedFilesAreNgWithAReason) {
  const Bytes good = ReadAll(MakeJpeg("damaged-source.jpg", "-quality 90"));
  ASSERT_GT(good.size(), 1000u);
  Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  // A baseline frame header claiming 65500 by 65500 over a few bytes of data.
  Bytes bomb = good;
  for (std::size_t i = 0; i + 9 < bomb.size(); ++i)
    if (bomb[i] == 0xFF && bomb[i + 1] == 0xC0) {
      bomb[i + 5] = bomb[i + 7] = 0xFF;
      bomb[i + 6] = bomb[i + 8] = 0xDC;
      break;
    }
  bomb.resize(bomb.size() / 3);
  // The same as progressive: every coefficient would be held at once.
  Bytes progressiveBomb = bomb;
  for (std::size_t i = 0; i + 1 < progressiveBomb.size(); ++i)
    if (progressiveBomb[i] == 0xFF && progressiveBomb[i + 1] == 0xC0) {
      progressiveBomb[i + 1] = 0xC2;
      break;
    }
  struct Case {
    const char* name;
    const Bytes& bytes;
    TRect part;
  };
  const Case cases[] = {
      {"truncated.jpg", truncated, TRect(0, 150, 100, 200)},
      {"bomb.jpg", bomb, TRect(60000, 60000, 60100, 60100)},
      {"progressive-bomb.jpg", progressiveBomb, TRect(0, 0, 100, 100)},
  };
  for (const Case& c : cases)
    ExpectNgWithAReason(c.name, c.bytes,
                        moxRect(c.part.Left, c.part.Top, c.part.Right, c.part.Bottom));
}

namespace {
// A 64 x 64 progressive JPEG of as many scans as the format allows one
// coefficient band each: the DC of all three, then every AC coefficient
// of every component alone, 190 scans.
Bytes EveryCoefficientItsOwnScan() {
  std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k < 64; ++k) scans.push_back({1, {c, 0, 0, 0}, k, k, 0, 0});
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = c.image_height = 64;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  c.scan_info = scans.data();
  c.num_scans = int(scans.size());
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(64 * 3);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64 * 3; ++x) row[std::size_t(x)] = JSAMPLE(x * 7 + y * 13);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}
}  // namespace

// A picture of more scans than any encoder makes (each one costs a pass
// over all its blocks: 2,000 took a minute) is NG with its own reason;
// APP1 blocks are read as they pass and only the first orientation kept,
// where every one of them was held (3,000 took 199 MB).
TEST_F(JpegSource, ScansAndMarkersAreBounded) {
  const std::string many = testing::TempDir() + "many-scans.jpg";
  const Bytes scans = EveryCoefficientItsOwnScan();
  ASSERT_GT(scans.size(), 1000u);
  std::ofstream(many, std::ios::binary)
      .write(reinterpret_cast<const char*>(scans.data()), std::streamsize(scans.size()));
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  EXPECT_FALSE(image.LoadFile(many));
  EXPECT_EQ(image.LoadFailure().English, "JPEG has more than 100 scans");
  EXPECT_EQ(image.LoadFailure().Japanese, "JPEG のスキャンが 100 を超えています");

  // 300 APP1 blocks of 64 KB before the one that tells the orientation.
  const Bytes turned = WithOrientation(ReadAll(MakeJpeg("markers-source.jpg", "-quality 90")), 6);
  ASSERT_GT(turned.size(), 1000u);
  Bytes padded(turned.begin(), turned.begin() + 2);
  for (int i = 0; i < 300; ++i) {
    padded.insert(padded.end(), {0xFF, 0xE1, 0xFF, 0xFF});
    padded.insert(padded.end(), 0xFFFD, std::uint8_t(i));
  }
  padded.insert(padded.end(), turned.begin() + 2, turned.end());
  const std::string markers = testing::TempDir() + "markers.jpg";
  std::ofstream(markers, std::ios::binary)
      .write(reinterpret_cast<const char*>(padded.data()), std::streamsize(padded.size()));
  ASSERT_TRUE(image.LoadFile(markers)) << image.LoadFailure().English;
  EXPECT_EQ(image.Picture().Width(), 203);  // turned: 301 x 203 stands up
  EXPECT_EQ(image.Picture().Height(), 301);
}
