// Entry numbers for pixel colours among a bitmap file's colour entries: the
// first entry equal to the colour, else the nearest one by squared distance,
// the earlier entry winning equal distances. Answers are remembered, so each
// colour of a picture is searched about once.
#pragma once
#include <cstdint>
#include <vector>

class ColorLookup {
 public:
  // Entries and colours as blue + green * 256 + red * 65536. The entries
  // must outlive the lookup.
  ColorLookup(const std::uint32_t* entries, int count);

  std::uint8_t Index(std::uint32_t color) {
    const std::uint32_t slot = (color * 0x9E3779B1u) >> (32 - kCacheBits);
    if (FKeys[slot] == color) return FValues[slot];
    const std::uint8_t index = Search(color);
    FKeys[slot] = color;
    FValues[slot] = index;
    return index;
  }

 private:
  static constexpr int kCacheBits = 13;

  // An entry by its green, the channel the nearest search walks out along.
  struct Sorted {
    int Green, Red, Blue, Index;
  };

  std::uint8_t Search(std::uint32_t color) const;
  std::uint8_t Nearest(std::uint32_t color) const;

  const std::uint32_t* FEntries;
  int FCount;
  std::vector<Sorted> FByGreen;
  std::vector<std::uint32_t> FKeys;
  std::vector<std::uint8_t> FValues;
};
