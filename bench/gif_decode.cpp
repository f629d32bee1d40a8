// moxGIF against giflib on large pictures made in memory: a 4000 x 3000
// 8-bit frame of smooth gradients with noise, plain, interlaced and with a
// transparent colour. giflib's time is DGifSlurp plus expanding its raster
// through the colour table into 32-bit pixels, the picture ours ends with.
//
// Run: build/linux/bench/gif_decode [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "gif_fixture.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "talpavcl/gif/moxgif.h"

namespace {

// Heap use by operator new, to tell what the decoder holds beside the bitmap.
std::size_t gLive = 0, gPeak = 0;

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  gLive += size;
  gPeak = std::max(gPeak, gLive);
  return static_cast<char*>(block) + 16;
}

void Release(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - 16;
  gLive -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

// Ours: the whole load from a memory stream, the bitmap's allocation
// included; the clock stops when the picture is there, as for giflib.
double Ours(const std::vector<std::uint8_t>& file, std::vector<std::uint32_t>& picture,
            std::size_t& extra) {
  TMemoryStream stream(file.data(), file.size());
  moxGIF gif(nullptr);
  gif.UseDelay = false;
  TBitmap bitmap;
  const std::size_t before = gLive;
  gPeak = gLive;
  const auto start = std::chrono::steady_clock::now();
  gif.LoadFromStream(stream, bitmap);
  const double ms = Milliseconds(start);
  extra = gPeak - before;  // the bitmap's pixels come from calloc, outside this count
  picture.assign(bitmap.ScanLine(0), bitmap.ScanLine(0) + std::size_t(kWidth) * kHeight);
  return ms;
}

// giflib: the slurped raster expanded into a 32-bit picture of the same kind.
double Giflib(const std::vector<std::uint8_t>& file, std::vector<std::uint32_t>& picture) {
  const auto start = std::chrono::steady_clock::now();
  Memory m{&file, nullptr, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&m, ReadMemory, &error);
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    std::fprintf(stderr, "giflib failed\n");
    std::exit(1);
  }
  const SavedImage& image = gif->SavedImages[0];
  GraphicsControlBlock gcb;
  DGifSavedExtensionToGCB(gif, 0, &gcb);
  std::uint32_t colors[256];
  for (int i = 0; i < 256; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    colors[i] = (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
  }
  const std::uint32_t background = colors[gif->SBackGroundColor];
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  const GifByteType* raster = image.RasterBits;
  const int transparent = gcb.TransparentColor;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = raster[i] == transparent ? background : colors[raster[i]];
  DGifCloseFile(gif, &error);
  const double ms = Milliseconds(start);
  picture = std::move(pixels);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<std::uint8_t> picture = Picture();
  std::printf("%d x %d, 8 bits, best of %d runs\n", kWidth, kHeight, runs);
  std::printf("%-12s %9s %10s %10s %7s %14s\n", "file", "size", "moxGIF ms", "giflib ms", "ratio",
              "extra bytes");
  struct Case {
    const char* name;
    bool interlaced, transparent;
  };
  bool ok = true;
  for (const Case& c : {Case{"plain", false, false}, Case{"interlaced", true, false},
                        Case{"transparent", false, true}}) {
    const std::vector<std::uint8_t> file = Encode(picture, c.interlaced, c.transparent);
    double ours = 1e30, theirs = 1e30;
    std::size_t extra = 0;
    for (int i = 0; i < runs; ++i) {
      std::vector<std::uint32_t> a, b;
      ours = std::min(ours, Ours(file, a, extra));
      theirs = std::min(theirs, Giflib(file, b));
      if (a != b) {
        std::fprintf(stderr, "%s: the two decoders disagree\n", c.name);
        return 1;
      }
    }
    std::printf("%-12s %9zu %10.1f %10.1f %7.2f %14zu\n", c.name, file.size(), ours, theirs,
                theirs / ours, extra);
    ok = ok && theirs >= ours;
  }
  std::printf("ratio = giflib time / moxGIF time; extra = peak heap beside the target bitmap\n");
  return ok ? 0 : 2;
}
