// The large GIF pictures the benchmarks decode: a 4000 x 3000 8-bit frame
// of smooth gradients with noise, plain, interlaced or with a transparent
// colour, made in memory by giflib.
#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <vector>

constexpr int kWidth = 4000, kHeight = 3000;

// giflib reading from and writing to memory.
struct Memory {
  const std::vector<std::uint8_t>* data;
  std::vector<std::uint8_t>* out;
  std::size_t read;
};
int ReadMemory(GifFileType* gif, GifByteType* bytes, int count);

// The picture's colour numbers, row by row.
std::vector<std::uint8_t> Picture();

// The picture as a GIF file.
std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& picture, bool interlaced,
                                 bool transparent);
