/*
 * Makes a repeatable test picture of colour numbers and packs it into a GIF held in memory.
 * giflib's input and output go through two callbacks that find their Memory in UserData: the
 * writer appends to out, the reader copies from data and moves read on. Encode fills in out alone,
 * and the Memory has to outlive the giflib handle.
 */
#include "gif_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

int WriteMemory(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* m = static_cast<Memory*>(gif->UserData);
  m->out->insert(m->out->end(), bytes, bytes + count);
  return count;
}

}  // namespace

int ReadMemory(GifFileType* gif, GifByteType* bytes, int count) {
  auto* m = static_cast<Memory*>(gif->UserData);
  // A request past the end is cut to the bytes left, so giflib gets a short count, and 0 once all
  // is read.
  const std::size_t n = std::min<std::size_t>(std::size_t(count), m->data->size() - m->read);
  std::memcpy(bytes, m->data->data() + m->read, n);
  m->read += n;
  return int(n);
}

// Gradients and soft shapes, with a little noise as dithering leaves it.
std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> p(std::size_t(kWidth) * kHeight);
  // The seed is fixed, so each run draws the same noise.
  std::mt19937 rng(12345);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double v = 100 + 60 * std::sin(x / 310.0) * std::cos(y / 270.0) +
                       40.0 * (x + y) / (kWidth + kHeight) + 25 * std::sin((x - 2 * y) / 97.0);
      const int noise = (rng() % 8 == 0) ? int(rng() % 5) - 2 : 0;
      p[std::size_t(y) * kWidth + x] = std::uint8_t(std::clamp(int(v) + noise, 0, 255));
    }
  return p;
}

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& picture, bool interlaced,
                                 bool transparent) {
  std::vector<std::uint8_t> file;
  Memory m{nullptr, &file, 0};
  int error = 0;
  GifFileType* gif = EGifOpen(&m, WriteMemory, &error);
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 3) & 255)};
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
  if (transparent) {
    // The control block applies to the image after it, so it goes out before the image descriptor.
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 128;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
  }
  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, interlaced, nullptr);
  // GIF stores interlaced rows in four passes: 0, 8, 16..., then 4, 12..., then 2, 6..., then 1,
  // 3... EGifPutLine writes rows in the order given, so the loop does the reordering.
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (int y = interlaced ? start[pass] : 0; y < kHeight; y += interlaced ? step[pass] : 1)
      EGifPutLine(gif, const_cast<GifPixelType*>(picture.data()) + std::size_t(y) * kWidth, kWidth);
  // Closing writes the trailer through WriteMemory; file is complete only after this.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return file;
}
