// The GIF conformance set: each file decodes to its last frame as shown,
// over what the frames before it and their disposals left.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "conformance.h"
#include "gif_builder.h"
#include "platform/streams.h"
#include "talpavcl/gif/moxgif.h"

namespace {

// Each GIF of the suite is loaded through moxGIF, and the bitmap is compared with a picture taken
// from the suite's PAM files, one per frame. ReadLayout gets the frame rectangles, disposals and
// background colour straight from the GIF bytes, without help from the decoder under test. ReadPam
// needs that background, so the layout is read first. The test then walks the frames in file order
// and compares once, after the last.
const std::string kSuite = ConformanceSet("gif-suite");

struct Frame {
  int left, top, width, height, disposal;
};

struct Layout {
  std::uint32_t background = 0;
  std::vector<Frame> frames;
};

// Where the frames lie and how each is disposed of, read from the blocks.
Layout ReadLayout(const Bytes& d) {
  Layout layout;
  // Signature and version take 6 bytes and the screen descriptor 7, so the colour table or first
  // block starts at 13.
  std::size_t p = 13;
  auto word = [&](std::size_t at) { return d.at(at) | (d.at(at + 1) << 8); };
  // Leaves p just past the zero byte that ends the chain; on data cut short, d.at throws instead
  // of running on.
  auto skipSubBlocks = [&] {
    while (d.at(p)) p += d[p] + 1u;
    ++p;
  };
  // With no global table the background index points at nothing, and the background stays 0.
  if (d.at(10) & 0x80) {
    const std::size_t bg = 13 + 3u * d.at(11);
    layout.background = PixelOf({d.at(bg), d.at(bg + 1), d.at(bg + 2)});
    // Size bits n mean 2 << n entries of 3 bytes: 7 gives 256 entries, 768 bytes.
    p += 3u * (2u << (d[10] & 7));
  }
  int disposal = 0;
  while (d.at(p) != 0x3B) {
    if (d[p] == 0x21) {
      // Bits 2 to 4 of the packed byte: 0x09 gives disposal 2.
      if (d.at(p + 1) == 0xF9) disposal = (d.at(p + 3) >> 2) & 7;
      // Past introducer and label, even a graphic control reads as sub-blocks, its size byte being
      // the first length.
      p += 2;
      skipSubBlocks();
    } else {
      layout.frames.push_back({word(p + 1), word(p + 3), word(p + 5), word(p + 7), disposal});
      const int packed = d.at(p + 9);
      p += 10;
      if (packed & 0x80) p += 3u * (2u << (packed & 7));
      ++p;  // minimum code size
      skipSubBlocks();
      // A graphic control governs one image; without the reset the next image would inherit it.
      disposal = 0;
    }
  }
  return layout;
}

// A PAM picture (RGB or RGB_ALPHA); pixels no frame has covered take the background.
Picture ReadPam(const std::string& path, std::uint32_t background) {
  std::ifstream in(path, std::ios::binary);
  std::string line, key;
  int width = 0, height = 0, depth = 0;
  while (std::getline(in, line) && line != "ENDHDR") {
    std::istringstream words(line);
    words >> key;
    if (key == "WIDTH") words >> width;
    if (key == "HEIGHT") words >> height;
    if (key == "DEPTH") words >> depth;
  }
  EXPECT_TRUE(depth == 3 || depth == 4) << path;
  Picture picture(width, height, 0);
  for (std::uint32_t& p : picture.pixels) {
    // Alpha starts at 255, so three-byte RGB pixels count as opaque.
    unsigned char rgba[4] = {0, 0, 0, 255};
    in.read(reinterpret_cast<char*>(rgba), depth);
    p = rgba[3] ? PixelOf({rgba[0], rgba[1], rgba[2]}) : background;
  }
  // Reading exactly to the end keeps the stream good; a short file fails here.
  EXPECT_TRUE(in.good()) << path;
  return picture;
}

class Conformance : public ::testing::TestWithParam<const char*> {};

TEST_P(Conformance, DecodesToTheLastFrameAsShown) {
  SKIP_WITHOUT_CONFORMANCE_SET("gif-suite");
  const std::string name = GetParam();
  Bytes data;
  ASSERT_TRUE(ReadWholeFile(kSuite + name + ".gif", data));
  const Layout layout = ReadLayout(data);
  ASSERT_FALSE(layout.frames.empty());

  // What each frame leaves for the next one, from the frames as shown; the
  // last one stays as shown.
  Picture before;
  for (std::size_t k = 0; k < layout.frames.size(); ++k) {
    const std::string pam =
        layout.frames.size() == 1 ? name + ".pam" : name + "-" + std::to_string(k) + ".pam";
    Picture shown = ReadPam(kSuite + "frames/" + pam, layout.background);
    // No frame precedes the first, so disposal 3 there goes back to plain background.
    if (k == 0) before = Picture(shown.width, shown.height, layout.background);
    const Frame& f = layout.frames[k];
    if (k + 1 == layout.frames.size()) {
      before = shown;
      break;
    }
    if (f.disposal == 2)
      shown.Fill(f.left, f.top, f.left + f.width, f.top + f.height, layout.background);
    // Frames may reach past the screen, hence the limits on both loops.
    if (f.disposal == 3)
      for (int y = f.top; y < std::min(f.top + f.height, shown.height); ++y)
        for (int x = f.left; x < std::min(f.left + f.width, shown.width); ++x)
          shown.at(x, y) = before.at(x, y);
    before = shown;
  }

  moxGIF gif(nullptr);
  gif.UseDelay = false;
  TBitmap bitmap;
  gif.LoadFromFile(kSuite + name + ".gif", bitmap);
  EXPECT_EQ(Difference(before, PictureOf(bitmap)), "");
}

// Each string is both file name and test name, so keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GifSuite, Conformance,
                         ::testing::Values("animated_loop", "animated_loop_interlaced",
                                           "animated_loop_variable_delay", "animated_noloop",
                                           "animated_transparent_firstframerestoreprev_loop",
                                           "animated_transparent_frame_norestore_loop",
                                           "animated_transparent_frame_restorebackground_loop",
                                           "animated_transparent_frame_restoreprev_loop",
                                           "animated_transparent_loop",
                                           "animated_transparent_loop_frames_out_of_bounds",
                                           "animated_transparent_restoreprev_loop",
                                           "static_nontransparent", "static_transparent"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
