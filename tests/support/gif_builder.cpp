/*
 * Writes GIF files block by block into one growing byte vector, and decodes and compares the
 * results. Image turns pixels into LZW codes, packs them into bytes, cuts these into sub-blocks
 * and passes them to ImageData, which also takes ready-made data directly. Blocks land in the
 * order of the calls and nothing checks that order, so GraphicControl has to come before its image
 * and Trailer last. LoadGif decodes the bytes, PictureOf copies the bitmap out, and Difference
 * reports the first mismatch.
 */
#include "gif_builder.h"

#include <algorithm>
#include <cstdio>

// Red alone keeps the first 256 colours apart, and red and green add up to 255, so black cannot
// occur. Blue wraps: colour 30 is 30, 225, 4.
std::vector<Rgb> TestColors(int n) {
  std::vector<Rgb> colors;
  for (int i = 0; i < n; ++i)
    colors.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7 + 50)});
  return colors;
}

// Extends the current string while the table knows it, then writes its code and enters the string
// plus the new pixel. Pixels 1 1 1 1 with minCodeSize 2 give 4 1 6 1 5: clear, 1, the new entry 6
// for "1 1", 1, end. Pixels must be below 1 << minCodeSize, where the clear code lies.
std::vector<int> LzwCodes(const Bytes& pixels, int minCodeSize, const LzwOptions& options) {
  const int clear = 1 << minCodeSize;
  std::vector<int> codes;
  if (options.clearFirst) codes.push_back(clear);
  if (pixels.empty()) {
    codes.push_back(clear + 1);
    return codes;
  }
  std::vector<std::int16_t> child(4096 * 256, -1);  // (string code, pixel) -> code
  int next = clear + 2;
  int afterFull = 0;
  auto reset = [&] {
    std::fill(child.begin(), child.end(), std::int16_t(-1));
    next = clear + 2;
    afterFull = 0;
  };
  int prefix = pixels[0];
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const int c = pixels[i];
    // Stays valid across reset(), which refills the vector without resizing it.
    std::int16_t& known = child[std::size_t(prefix) * 256 + c];
    if (known >= 0) {
      prefix = known;
      continue;
    }
    codes.push_back(prefix);
    if (next < 4096) {
      known = std::int16_t(next++);
      // Code 4095 has just been given out. With a negative codesAfterFull the table is cleared at
      // once, before a code is written with the table full.
      if (next == 4096 && options.codesAfterFull < 0) {
        codes.push_back(clear);
        reset();
      }
    } else if (++afterFull > options.codesAfterFull) {
      // A decoder enters each string one code later than this loop, so its table fills up with the
      // first code written here. codesAfterFull 0 clears right after that code, 3 clears three
      // codes later.
      codes.push_back(clear);
      reset();
    }
    prefix = c;
  }
  // The loop writes a string only when the next pixel breaks it, so the last one is still pending.
  codes.push_back(prefix);
  codes.push_back(clear + 1);
  return codes;
}

// Codes 4 1 6 1 5 with minCodeSize 2 become the bytes 8C 53. The first four take 3 bits each; then
// next reaches 8 and the last code takes 4.
Bytes PackCodes(const std::vector<int>& codes, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  int width = minCodeSize + 1, next = clear + 2;
  bool previous = false;
  Bytes out;
  std::uint32_t window = 0;
  int bits = 0;
  for (int code : codes) {
    // At most 7 bits are left over from the previous code, so a 12-bit code fits the 32-bit window
    // easily.
    window |= std::uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(std::uint8_t(window));
      window >>= 8;
      bits -= 8;
    }
    // The decoder's view: it adds an entry for every code but the first
    // after a clear, and widens its codes when the next entry needs it.
    if (code == clear) {
      // The clear code itself still went out at the old width; the reset counts from the code
      // after it.
      width = minCodeSize + 1;
      next = clear + 2;
      previous = false;
    } else if (code != clear + 1) {
      // The order of the tests matters: next grows only when there is a previous code and stops at
      // 4096, and the width stops at 12 bits.
      if (previous && next < 4096 && ++next >= (1 << width) && width < 12) ++width;
      previous = true;
    }
  }
  if (bits > 0) out.push_back(std::uint8_t(window));
  return out;
}

// The sizes must not be empty and must lie in 1 to 255: each is stored in one byte, and a 0 would
// never advance pos. Ten bytes with sizes {4, 1} are cut into 4, 1, 4, 1. Empty data gives the
// terminator alone.
Bytes SubBlocks(const Bytes& data, const std::vector<int>& sizes) {
  Bytes out;
  std::size_t pos = 0, k = 0;
  while (pos < data.size()) {
    const std::size_t n =
        std::min<std::size_t>(std::size_t(sizes[k++ % sizes.size()]), data.size() - pos);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), data.begin() + long(pos), data.begin() + long(pos + n));
    pos += n;
  }
  out.push_back(0);
  return out;
}

// Eight rows come out as 0, 4, 2, 6, 1, 3, 5, 7. pixels must hold width * height entries.
Bytes InterlaceOrder(const Bytes& pixels, int width, int height) {
  Bytes out;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass])
      out.insert(out.end(), pixels.begin() + long(y) * width, pixels.begin() + long(y + 1) * width);
  return out;
}

// signature needs at least six characters, as six are copied whatever its length.
GifBuilder::GifBuilder(int width, int height, const std::vector<Rgb>& globalTable,
                       int backgroundIndex, const char* signature) {
  FData.assign(signature, signature + 6);
  Word(width);
  Word(height);
  // The header stores the table size as an exponent, 2 << size entries. Five colours give size 2,
  // and Table then writes eight entries; the two must agree or the decoder misplaces every block
  // that follows. Tables may have at most 256 colours, since size has three bits.
  int size = 0;
  while ((2 << size) < int(globalTable.size())) ++size;
  FData.push_back(std::uint8_t(globalTable.empty() ? 0 : 0x80 | size));
  FData.push_back(std::uint8_t(backgroundIndex));
  FData.push_back(0);
  Table(globalTable);
}

// GIF numbers are little-endian: 300 is stored as 2C 01. Bits above the lowest 16 are dropped.
void GifBuilder::Word(int v) {
  FData.push_back(std::uint8_t(v));
  FData.push_back(std::uint8_t(v >> 8));
}

// Fills up with black to the next power of two, at least two entries.
void GifBuilder::Table(const std::vector<Rgb>& table) {
  if (table.empty()) return;
  std::size_t n = 2;
  while (n < table.size()) n *= 2;
  for (std::size_t i = 0; i < n; ++i) {
    const Rgb c = i < table.size() ? table[i] : Rgb{0, 0, 0};
    FData.insert(FData.end(), {c.r, c.g, c.b});
  }
}

GifBuilder& GifBuilder::GraphicControl(int disposal, int delay, int transparentIndex,
                                       bool userInput) {
  // Disposal 2 with a transparent index gives 2 << 2 | 1 = 9.
  const int packed = (disposal << 2) | (userInput ? 2 : 0) | (transparentIndex >= 0 ? 1 : 0);
  FData.insert(FData.end(), {0x21, 0xF9, 4, std::uint8_t(packed)});
  Word(delay);
  // Without transparency the index byte is 0 and has no meaning, because its flag is off. The last
  // 0 ends the block.
  FData.insert(FData.end(), {std::uint8_t(transparentIndex >= 0 ? transparentIndex : 0), 0});
  return *this;
}

GifBuilder& GifBuilder::Image(int left, int top, int width, int height, const Bytes& pixels,
                              const ImageOptions& options) {
  const Bytes packed =
      PackCodes(LzwCodes(pixels, options.minCodeSize, options.lzw), options.minCodeSize);
  return ImageData(left, top, width, height, options.minCodeSize,
                   SubBlocks(packed, options.subBlockSizes), options);
}

// Uses just localTable and interlaced from options. subBlocks is written as given, so it has to
// bring its own length bytes and terminator.
GifBuilder& GifBuilder::ImageData(int left, int top, int width, int height, int minCodeSize,
                                  const Bytes& subBlocks, const ImageOptions& options) {
  FData.push_back(0x2C);
  Word(left);
  Word(top);
  Word(width);
  Word(height);
  int size = 0;
  while ((2 << size) < int(options.localTable.size())) ++size;
  FData.push_back(std::uint8_t((options.localTable.empty() ? 0 : 0x80 | size) |
                               (options.interlaced ? 0x40 : 0)));
  Table(options.localTable);
  FData.push_back(std::uint8_t(minCodeSize));
  FData.insert(FData.end(), subBlocks.begin(), subBlocks.end());
  return *this;
}

// Each part becomes one sub-block with a one-byte length, so it may have up to 255 characters. An
// empty part writes a 0, which a decoder takes for the end of the comment.
GifBuilder& GifBuilder::Comment(const std::vector<std::string>& parts) {
  FData.insert(FData.end(), {0x21, 0xFE});
  for (const std::string& p : parts) {
    FData.push_back(std::uint8_t(p.size()));
    FData.insert(FData.end(), p.begin(), p.end());
  }
  FData.push_back(0);
  return *this;
}

GifBuilder& GifBuilder::Application(const std::string& identifier, const std::vector<Bytes>& data) {
  FData.insert(FData.end(), {0x21, 0xFF, std::uint8_t(identifier.size())});
  FData.insert(FData.end(), identifier.begin(), identifier.end());
  for (const Bytes& d : data) {
    FData.push_back(std::uint8_t(d.size()));
    FData.insert(FData.end(), d.begin(), d.end());
  }
  FData.push_back(0);
  return *this;
}

GifBuilder& GifBuilder::PlainText(int left, int top, int gridWidth, int gridHeight, int cellWidth,
                                  int cellHeight, int foreground, int background,
                                  const std::vector<std::string>& text) {
  // The 12 counts the fixed fields: four words and four single bytes.
  FData.insert(FData.end(), {0x21, 0x01, 12});
  Word(left);
  Word(top);
  Word(gridWidth);
  Word(gridHeight);
  FData.insert(FData.end(), {std::uint8_t(cellWidth), std::uint8_t(cellHeight),
                             std::uint8_t(foreground), std::uint8_t(background)});
  for (const std::string& t : text) {
    FData.push_back(std::uint8_t(t.size()));
    FData.insert(FData.end(), t.begin(), t.end());
  }
  FData.push_back(0);
  return *this;
}

GifBuilder& GifBuilder::Raw(const Bytes& bytes) {
  FData.insert(FData.end(), bytes.begin(), bytes.end());
  return *this;
}

GifBuilder& GifBuilder::Trailer() {
  FData.push_back(0x3B);
  return *this;
}

// right and bottom are exclusive, and the rectangle is clipped to the picture, so one reaching
// past the edges is allowed.
void Picture::Fill(int left, int top, int right, int bottom, std::uint32_t p) {
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) at(x, y) = p;
}

std::uint32_t PixelOf(const Rgb& c) {
  return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
}

void LoadGif(const Bytes& data, TBitmap& bitmap, moxGIF& gif) {
  TMemoryStream stream(data.data(), data.size());
  gif.LoadFromStream(stream, bitmap);
}

void LoadGif(const Bytes& data, TBitmap& bitmap) {
  moxGIF gif(nullptr);
  gif.UseDelay = false;
  LoadGif(data, bitmap, gif);
}

Picture PictureOf(const TBitmap& bitmap) {
  Picture p(bitmap.Width(), bitmap.Height(), 0);
  // An empty picture is left alone, so Bits() is not needed for a bitmap without pixels.
  if (!p.pixels.empty())
    std::copy(bitmap.Bits(), bitmap.Bits() + p.pixels.size(), p.pixels.begin());
  return p;
}

std::string Difference(const Picture& expected, const Picture& actual) {
  char text[160];
  // Sizes are compared first because at() does no range check. The pixels are then compared in all
  // 32 bits, so a set top byte counts as a difference.
  if (expected.width != actual.width || expected.height != actual.height) {
    std::snprintf(text, sizeof text, "size %dx%d, expected %dx%d", actual.width, actual.height,
                  expected.width, expected.height);
    return text;
  }
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (expected.at(x, y) != actual.at(x, y)) {
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", x, y,
                      unsigned(actual.at(x, y)), unsigned(expected.at(x, y)));
        return text;
      }
  return "";
}
