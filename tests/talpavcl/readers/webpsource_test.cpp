// WebP files as kivotra-batch reads them on Linux: against ImageMagick's
// decoding of the same file, whole and for the needed part only.
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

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

// As LargestDifference, and 256 when any alpha reached the bitmap.
int DifferenceWithoutAlpha(moxImage& image, const MagickPicture& whole, const TRect& part) {
  // Alpha is the top byte of each pixel. The result 256 cannot be mistaken for a colour
  // difference, which is at most 255 for 8-bit levels.
  const TBitmap& bitmap = image.Picture();
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.ScanLine(y)[x] >> 24) return 256;
  return LargestDifference(image, whole, part);
}

// The same picture with an EXIF chunk saying `orientation`, put in by libwebpmux.
bool WriteWithOrientation(const std::string& from, const std::string& to, int orientation) {
  const Bytes picture = ReadAll(from);
  // A little-endian TIFF structure of 26 bytes: the header points to a directory at offset 8,
  // which has one entry, tag 0x0112, a single 16-bit value. The zeros at the end fill up the value
  // field and say that no directory follows.
  const Bytes exif = {
      'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, std::uint8_t(orientation),
      0,   0,   0,  0, 0, 0, 0};
  const WebPData in = {picture.data(), picture.size()}, chunk = {exif.data(), exif.size()};
  // The 1 asks for a copy of the data, so the mux does not depend on the vector.
  WebPMux* mux = WebPMuxCreate(&in, 1);
  WebPData out = {};
  const bool made = mux && WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &out) == WEBP_MUX_OK;
  // The assembled bytes are separate from the mux and outlive it, so they can be written
  // afterwards. They are released by WebPDataClear, which has nothing to free when `out` is still
  // empty.
  WebPMuxDelete(mux);
  if (made)
    std::ofstream(to, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes), std::streamsize(out.size));
  WebPDataClear(&out);
  return made;
}

class WebpSource : public MagickTest {};

}  // namespace

TEST_F(WebpSource, NeededPartMatchesImageMagick) {
  struct Case {
    const char* name;
    const char* options;
    // Cases with alpha must report 32 bits, although their pixels must reach the bitmap without
    // any alpha.
    int bitCount;
  };
  const Case cases[] = {
      {"lossy.webp", "-quality 80", 24},
      {"lossless.webp", "-define webp:lossless=true", 24},
      {"alpha-写真.webp", "-alpha set -channel A -fx 'i/w' +channel -define webp:lossless=true",
       32},
      {"lossy-alpha.webp", "-alpha set -channel A -fx 'j/h' +channel -quality 70", 32},
  };
  // The second starts at an odd column and row, inside a 2x2 block that shares its colour samples
  // in lossy WebP, so the edge of the part must be treated as it is in the whole. The third goes
  // beyond the 301x203 picture.
  const TRect parts[] = {{0, 0, 100, 50}, {37, 45, 180, 131}, {250, 150, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::TempDir() + c.name;
    const std::string command = "/usr/bin/convert -size 301x203 -seed 7 plasma:fractal " +
                                std::string(c.options) + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MagickPicture whole;
    ASSERT_TRUE(MagickRead(path, whole));
    moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
    ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
    EXPECT_EQ(image.BitCount, c.bitCount);
    EXPECT_EQ(DifferenceWithoutAlpha(image, whole, TRect(0, 0, whole.Width, whole.Height)), 0);
    for (const TRect& part : parts) {
      ASSERT_TRUE(image.LoadFile(path, &part)) << image.LoadFailure().English;
      // The comparison is cut to the picture, so the third part becomes (250, 150) to (301, 203).
      // Left and top need no such care, as none of these parts starts below zero.
      const TRect inside(part.Left, part.Top, std::min(part.Right, whole.Width),
                         std::min(part.Bottom, whole.Height));
      EXPECT_EQ(DifferenceWithoutAlpha(image, whole, inside), 0) << part.Left << "," << part.Top;
    }
  }
}

TEST_F(WebpSource, ExifOrientationTurnsTheNeededPart) {
  // Orientations 5 to 8 swap the sides to 203x301. The third part then meets the picture from
  // (150, 250) to its corner, while for 1 to 4 it lies wholly below the 203 rows. The fourth
  // starts outside at the left and top.
  const std::vector<TRect> parts = {
      {0, 0, 100, 50}, {37, 45, 180, 131}, {150, 250, 400, 400}, {-20, -10, 41, 300}};
  const char* const kinds[][2] = {{"turned-lossy-写真.webp", "-quality 80"},
                                  {"turned-lossless.webp", "-define webp:lossless=true"}};
  for (const auto& kind : kinds) {
    const std::string upright = testing::TempDir() + kind[0];
    const std::string command = "/usr/bin/convert -size 301x203 -seed 7 plasma:fractal " +
                                std::string(kind[1]) + " '" + upright + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(kind[0]) + " orientation " + std::to_string(orientation));
      // Each orientation gets a file of its own, and the upright one stays unchanged as source and
      // reference for the next.
      const std::string path = upright + "-" + std::to_string(orientation) + ".webp";
      ASSERT_TRUE(WriteWithOrientation(upright, path, orientation));
      // ImageMagick's own reading of the upright file, turned by hand.
      MagickPicture whole;
      ASSERT_TRUE(MagickRead(upright, whole, MagickTurn(orientation)));
      moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
      ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
      EXPECT_EQ(image.BitCount, 24);
      EXPECT_EQ(DifferenceWithoutAlpha(image, whole, TRect(0, 0, whole.Width, whole.Height)), 0);
      EXPECT_EQ(LargestPartDifference(image, path, whole, parts), 0);
    }
  }
}

TEST_F(WebpSource, DamagedFilesAreNgWithAReason) {
  const std::string source = testing::TempDir() + "damaged-source.webp";
  ASSERT_EQ(std::system(
                ("/usr/bin/convert -size 300x200 -seed 5 plasma:fractal '" + source + "'").c_str()),
            0);
  const Bytes good = ReadAll(source);
  // Covers the 12-byte cut and leaves at least one byte for the flipping, which starts at 40.
  ASSERT_GT(good.size(), 100u);
  const Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  Bytes flipped = good;
  // Starts behind the container's header, so the file is still recognised as WebP and the damage
  // falls in what follows.
  for (std::size_t i = 40; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
  // The 12 bytes are RIFF, a size and WEBP, without a single chunk.
  const Bytes headerOnly(good.begin(), good.begin() + 12);
  struct Case {
    const char* name;
    const Bytes& bytes;
  };
  const Case cases[] = {
      {"truncated.webp", truncated}, {"flipped.webp", flipped}, {"header-only.webp", headerOnly}};
  for (const Case& c : cases) ExpectNgWithAReason(c.name, c.bytes, moxRect(0, 150, 100, 200));
}

namespace {

struct AnimationFrame {
  int left, top, width, height;  // left and top even, as WebP stores them
  std::uint32_t colour;          // 0x00RRGGBB, opaque
  // Tells what happens to this frame's rectangle after it has been shown, before the next frame is
  // drawn.
  bool disposeToBackground;
};

// An animation of solid frames on a canvas, put together by libwebpmux.
Bytes Animation(int width, int height, const std::vector<AnimationFrame>& frames) {
  WebPMux* mux = WebPMuxNew();
  // libwebp allocates these buffers, so they are kept for WebPFree at the end.
  std::vector<std::uint8_t*> encoded;
  for (const AnimationFrame& f : frames) {
    // In little-endian memory 0xFFRRGGBB lies as blue, green, red, alpha, the order the encoder
    // takes: 0x3070B0 is stored as B0 70 30 FF.
    std::vector<std::uint32_t> pixels(std::size_t(f.width) * std::size_t(f.height),
                                      0xFF000000u | f.colour);
    std::uint8_t* bytes = nullptr;
    const std::size_t size =
        WebPEncodeLosslessBGRA(reinterpret_cast<const std::uint8_t*>(pixels.data()), f.width,
                               f.height, f.width * 4, &bytes);
    encoded.push_back(bytes);
    WebPMuxFrameInfo info = {};
    info.bitstream = {bytes, size};
    info.x_offset = f.left;
    info.y_offset = f.top;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method =
        f.disposeToBackground ? WEBP_MUX_DISPOSE_BACKGROUND : WEBP_MUX_DISPOSE_NONE;
    // The frame replaces what is under it instead of being blended with it.
    info.blend_method = WEBP_MUX_NO_BLEND;
    WebPMuxPushFrame(mux, &info, 1);
  }
  WebPMuxAnimParams params = {0, 0};
  WebPMuxSetAnimationParams(mux, &params);
  WebPMuxSetCanvasSize(mux, width, height);
  WebPData out = {};
  const bool made = WebPMuxAssemble(mux, &out) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  for (std::uint8_t* bytes : encoded) WebPFree(bytes);
  // Copied before `out` is cleared. If assembling failed the range is empty, and the caller must
  // check for an empty result.
  Bytes file(out.bytes, out.bytes + (made ? out.size : 0));
  WebPDataClear(&out);
  return file;
}

}  // namespace

// An animation gives its last frame as shown, as a GIF does: the frames
// before it drawn and disposed of, its own disposal not done.
TEST(WebpAnimation, LastFrameAsShownWholeAndInPart) {
  const std::uint32_t a = 0x3070B0, b = 0xC02040, c = 0x20E060;
  const Bytes file = Animation(40, 30,
                               {{0, 0, 40, 30, a, false},
                                {10, 10, 20, 10, b, true},  // cleared to nothing by the next frame
                                {0, 0, 8, 6, c, true}});
  ASSERT_FALSE(file.empty());
  const std::string path = testing::TempDir() + "animation-写真.webp";
  WriteAll(path, file);
  MagickPicture expected;
  expected.Width = 40;
  expected.Height = 30;
  // The third frame covers (0, 0) to (8, 6) although it is marked for disposal. The second frame's
  // rectangle, (10, 10) to (30, 20), was cleared and counts as 0 without its alpha; the first
  // frame's colour shows everywhere else. So (2, 1) is c, (12, 12) is 0 and (35, 5) is a.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      expected.Pixels.push_back(x < 8 && y < 6                           ? c
                                : x >= 10 && x < 30 && y >= 10 && y < 20 ? 0
                                                                         : a);
  moxSuperImage image(nullptr, moxSuperImage::OwnReadersOnly);
  ASSERT_TRUE(image.LoadFile(path)) << image.LoadFailure().English;
  EXPECT_EQ(DifferenceWithoutAlpha(image, expected, TRect(0, 0, 40, 30)), 0);
  // The first part takes in the last frame, the background and a corner of the cleared rectangle;
  // the second meets the cleared rectangle's other corner, away from the last frame.
  EXPECT_EQ(LargestPartDifference(image, path, expected, {{2, 1, 12, 15}, {25, 18, 40, 30}}), 0);

  const Bytes cut(file.begin(), file.end() - 20);  // the last frame cut short
  // The part overlaps the 8x6 pixels of the cut frame, so the earlier, intact frames are not
  // enough to answer it.
  ExpectNgWithAReason("animation-cut.webp", cut, moxRect(0, 0, 10, 10));
}
