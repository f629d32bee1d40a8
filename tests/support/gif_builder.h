// GIF files made in tests: blocks written byte by byte, image data from
// pixels through a small LZW encoder or from a chosen list of codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "talpavcl/gif/moxgif.h"

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r, g, b;
};

// n distinct colours, none of them black.
std::vector<Rgb> TestColors(int n);

struct LzwOptions {
  bool clearFirst = true;
  // Codes written after the table has filled up before a clear code comes;
  // -1 writes the clear code at once, as most encoders do.
  int codesAfterFull = -1;
};

// The codes of pixels (stream order), clear and end codes included.
std::vector<int> LzwCodes(const Bytes& pixels, int minCodeSize, const LzwOptions& options = {});
// Codes packed least significant bit first, each as wide as a decoder
// expects it at that point of the stream.
Bytes PackCodes(const std::vector<int>& codes, int minCodeSize);
// data as sub-blocks of the given sizes (repeated), then the terminator.
Bytes SubBlocks(const Bytes& data, const std::vector<int>& sizes = {255});
// Rows of a top-down picture in the order an interlaced image stores them.
Bytes InterlaceOrder(const Bytes& pixels, int width, int height);

struct ImageOptions {
  bool interlaced = false;  // only sets the flag: pixels come in stream order
  std::vector<Rgb> localTable;
  int minCodeSize = 8;
  std::vector<int> subBlockSizes = {255};
  LzwOptions lzw;
};

class GifBuilder {
 public:
  GifBuilder(int width, int height, const std::vector<Rgb>& globalTable, int backgroundIndex = 0,
             const char* signature = "GIF89a");

  GifBuilder& GraphicControl(int disposal, int delay, int transparentIndex = -1,
                             bool userInput = false);
  GifBuilder& Image(int left, int top, int width, int height, const Bytes& pixels,
                    const ImageOptions& options = {});
  // An image whose data is the given minimum code size byte and data bytes.
  GifBuilder& ImageData(int left, int top, int width, int height, int minCodeSize,
                        const Bytes& subBlocks, const ImageOptions& options = {});
  GifBuilder& Comment(const std::vector<std::string>& parts);
  GifBuilder& Application(const std::string& identifier, const std::vector<Bytes>& data);
  GifBuilder& PlainText(int left, int top, int gridWidth, int gridHeight, int cellWidth,
                        int cellHeight, int foreground, int background,
                        const std::vector<std::string>& text);
  GifBuilder& Raw(const Bytes& bytes);
  GifBuilder& Trailer();

  const Bytes& Data() const { return FData; }

 private:
  void Word(int v);
  void Table(const std::vector<Rgb>& table);
  Bytes FData;
};

// A picture as 0x00RRGGBB pixels, top-down.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  Picture() = default;
  Picture(int w, int h, std::uint32_t fill)
      : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  void Fill(int left, int top, int right, int bottom, std::uint32_t p);
};

std::uint32_t PixelOf(const Rgb& c);
// Decodes data from memory onto bitmap.
void LoadGif(const Bytes& data, TBitmap& bitmap, moxGIF& gif);
// The same with a decoder of default options that does not wait.
void LoadGif(const Bytes& data, TBitmap& bitmap);
Picture PictureOf(const TBitmap& bitmap);
// Empty when equal, else where and how they first differ.
std::string Difference(const Picture& expected, const Picture& actual);
