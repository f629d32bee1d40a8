// Against giflib: files it encodes decode here as it decodes them, and the
// files the other tests build decode in giflib to the pixels they hold.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "gif_builder.h"
#include "talpavcl/gif/moxgif.h"

namespace {

// Two checks against giflib, both run in memory: files giflib encodes must decode the same in
// giflib and through LoadGif, and files from GifBuilder must decode in giflib to the pixels put
// in. Memory stands in for the file on both sides, handed to giflib as user data and reached again
// in the two callbacks. Pixels makes the input, and Through turns it into the expected picture
// without any GIF code.
struct Memory {
  Bytes data;
  std::size_t read = 0;
};

// giflib takes a return value other than count as a write error.
int WriteMemory(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* m = static_cast<Memory*>(gif->UserData);
  m->data.insert(m->data.end(), bytes, bytes + count);
  return count;
}

int ReadMemory(GifFileType* gif, GifByteType* bytes, int count) {
  auto* m = static_cast<Memory*>(gif->UserData);
  // At the end of the data this gives fewer bytes than asked, finally 0, which giflib sees as a
  // failed read. Since read grows by n alone, it never passes the size and the subtraction cannot
  // wrap.
  const std::size_t n = std::min<std::size_t>(std::size_t(count), m->data.size() - m->read);
  std::memcpy(bytes, m->data.data() + m->read, n);
  m->read += n;
  return int(n);
}

// Random colours in runs of random length, like noisy areas and flat ones.
Bytes Pixels(int count, int values, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes p;
  while (int(p.size()) < count) {
    const auto v = std::uint8_t(rng() % unsigned(values));
    // Runs are 1 to 12 pixels long, the last one cut so that the total is exactly count.
    p.insert(p.end(), std::min<std::size_t>(1 + rng() % 12, std::size_t(count) - p.size()), v);
  }
  return p;
}

// Stream-order rows of one image as giflib writes them.
Bytes GiflibEncode(int w, int h, int bits, bool interlaced, const Bytes& stream,
                   const std::vector<Rgb>& colors) {
  Memory out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteMemory, &error);
  std::vector<GifColorType> entries;
  // The table has 1 << bits entries, so colors must hold at least that many: 256 for 8 bits.
  for (int i = 0; i < (1 << bits); ++i)
    entries.push_back(
        {colors[std::size_t(i)].r, colors[std::size_t(i)].g, colors[std::size_t(i)].b});
  ColorMapObject* map = GifMakeMapObject(1 << bits, entries.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, w, h, bits, 0, map), GIF_OK);
  // The interlaced argument only sets the flag; EGifPutLine writes rows in the order given, so the
  // caller must already have put them in interlace order.
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr), GIF_OK);
  for (int y = 0; y < h; ++y)
    EXPECT_EQ(EGifPutLine(gif, const_cast<GifPixelType*>(stream.data()) + std::size_t(y) * w, w),
              GIF_OK);
  // Closing writes the trailer, so out.data is complete only after this call. giflib made its own
  // copy of the map, which leaves ours to be freed here.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out.data;
}

// The first image through giflib's palette, top-down.
Picture GiflibDecode(const Bytes& data) {
  Memory in{data, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadMemory, &error);
  EXPECT_NE(gif, nullptr);
  // The expectation above does not stop the function, so a failed open must return before gif is
  // used.
  if (!gif) return {};
  // DGifSlurp also puts interlaced rows in their places, so RasterBits can be read top-down.
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  const SavedImage& image = gif->SavedImages[0];
  // A local colour table takes precedence over the screen's.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  Picture p(image.ImageDesc.Width, image.ImageDesc.Height, 0);
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    const GifColorType& c = map->Colors[image.RasterBits[i]];
    p.pixels[i] = PixelOf({c.Red, c.Green, c.Blue});
  }
  // This frees the raster and the maps, so the picture has to be filled before it.
  DGifCloseFile(gif, &error);
  return p;
}

Picture Through(const Bytes& pixels, int w, int h, const std::vector<Rgb>& colors) {
  Picture p(w, h, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) p.pixels[i] = PixelOf(colors[pixels[i]]);
  return p;
}

struct Case {
  int width, height, bits;
  bool interlaced;
};

TEST(GifReference, DecodesGiflibsFilesAsGiflibDoes) {
  const std::vector<Rgb> colors = TestColors(256);
  // Two rows, interlaced, leave the second and third passes empty, as those start at rows 4 and 2.
  const Case cases[] = {{1, 1, 1, false},    {33, 17, 1, false},   {64, 40, 2, true},
                        {129, 70, 4, false}, {200, 150, 8, false}, {200, 151, 8, true},
                        {7, 2, 3, true},     {640, 480, 8, true}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Bytes pixels = Pixels(c.width * c.height, 1 << c.bits, seed++);
    const Bytes stream = c.interlaced ? InterlaceOrder(pixels, c.width, c.height) : pixels;
    const Bytes file = GiflibEncode(c.width, c.height, c.bits, c.interlaced, stream, colors);
    const Picture expected = Through(pixels, c.width, c.height, colors);
    // Checked first: if giflib's own decoding differs from the pixels, the fault lies in the file
    // or these helpers, not in LoadGif.
    EXPECT_EQ(Difference(expected, GiflibDecode(file)), "") << c.width << "x" << c.height;
    TBitmap bitmap;
    LoadGif(file, bitmap);
    EXPECT_EQ(Difference(expected, PictureOf(bitmap)), "") << c.width << "x" << c.height;
  }
}

TEST(GifReference, TestFilesDecodeInGiflib) {
  const std::vector<Rgb> colors = TestColors(256);
  struct Built {
    int minCodeSize;
    std::vector<int> subBlocks;
    LzwOptions lzw;
  };
  // The image has 60000 pixels, so a limit of 1 << 30 codes is never reached.
  const Built cases[] = {{8, {255}, {}},
                         {8, {1, 2, 3}, {true, 300}},
                         {8, {255}, {true, 1 << 30}},
                         {3, {255}, {false, -1}},
                         {2, {7}, {}}};
  for (const Built& c : cases) {
    const int values = std::min(256, 1 << c.minCodeSize);
    // The seed is the code size, so the three cases of size 8 share the same pixels and differ
    // only in sub-blocks and clear codes.
    const Bytes pixels = Pixels(300 * 200, values, unsigned(c.minCodeSize));
    ImageOptions options;
    options.minCodeSize = c.minCodeSize;
    options.subBlockSizes = c.subBlocks;
    options.lzw = c.lzw;
    const Bytes file =
        GifBuilder(300, 200, colors).Image(0, 0, 300, 200, pixels, options).Trailer().Data();
    EXPECT_EQ(Difference(Through(pixels, 300, 200, colors), GiflibDecode(file)), "")
        << c.minCodeSize;
  }
}

}  // namespace
