// Packed pixels turn as whole bytes do: each 1- or 4-bit picture, turned
// packed, equals the same picture turned one pixel a byte and packed after.
#include "platform/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::size_t PackedStride(std::int64_t width, int bits) {
  return std::size_t((width * bits + 7) / 8);
}

Bytes Pack(const Bytes& pixels, std::int64_t width, std::int64_t height, int bits) {
  const std::size_t stride = PackedStride(width, bits);
  Bytes out(stride * std::size_t(height), 0);
  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x)
      out[std::size_t(y) * stride + std::size_t(x * bits / 8)] |=
          std::uint8_t(pixels[std::size_t(y * width + x)] << (8 - bits - x * bits % 8));
  return out;
}

TEST(Reorient, TurnsPackedPixelsAsWholeBytes) {
  std::mt19937 random(20);
  // Sizes within one tile, across tiles, and a byte's pixels left over.
  const std::int64_t sizes[][2] = {{1, 1}, {3, 5}, {8, 2}, {70, 130}, {129, 65}};
  for (const int bits : {1, 4})
    for (const auto& size : sizes)
      for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << size[0] << " x " << size[1]
                                        << ", orientation " << orientation);
        const std::int64_t w = size[0], h = size[1];
        Bytes pixels(std::size_t(w * h));
        for (std::uint8_t& p : pixels) p = std::uint8_t(random() % (1u << bits));
        const std::int64_t shownWidth = SwapsSides(orientation) ? h : w;
        const std::int64_t shownHeight = SwapsSides(orientation) ? w : h;

        Bytes shown(pixels.size());
        Reorient(orientation, pixels.data(), std::uint32_t(w), std::uint32_t(h), std::size_t(w), 8,
                 shown.data(), std::ptrdiff_t(shownWidth));
        const Bytes expected = Pack(shown, shownWidth, shownHeight, bits);

        // Rows a byte longer than they need, as a bitmap's are, marked to show what is written.
        const std::size_t stride = PackedStride(shownWidth, bits) + 1;
        Bytes packed(stride * std::size_t(shownHeight), 0xA5);
        Reorient(orientation, Pack(pixels, w, h, bits).data(), std::uint32_t(w), std::uint32_t(h),
                 PackedStride(w, bits), bits, packed.data(), std::ptrdiff_t(stride));
        for (std::int64_t y = 0; y < shownHeight; ++y) {
          const auto row = packed.begin() + std::ptrdiff_t(std::size_t(y) * stride);
          EXPECT_EQ(Bytes(row, row + std::ptrdiff_t(stride - 1)),
                    Bytes(expected.begin() + std::ptrdiff_t(std::size_t(y) * (stride - 1)),
                          expected.begin() + std::ptrdiff_t(std::size_t(y + 1) * (stride - 1))))
              << "row " << y;
          EXPECT_EQ(row[std::ptrdiff_t(stride - 1)], 0xA5) << "nothing past the row, row " << y;
        }
      }
}

}  // namespace
