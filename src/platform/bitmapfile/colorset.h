// Up to 256 distinct 24-bit colours in twice as many slots: the set stays
// in the first-level cache, and a probe always ends at the colour or at a
// free slot.
#pragma once
#include <algorithm>
#include <cstdint>

// Above every 24-bit colour: no pixel's colour, once its unused byte is
// cleared.
constexpr std::uint32_t kNoColor = 0xFFFFFFFF;

class ColorSet {
 public:
  ColorSet() { std::fill(FSlots, FSlots + kSlots, kNoColor); }
  // True when the colour was not in the set before.
  bool Insert(std::uint32_t color) {
    std::uint32_t& slot = Find(color);
    if (slot == color) return false;
    slot = color;
    return true;
  }
  bool Contains(std::uint32_t color) { return Find(color) == color; }

 private:
  static constexpr int kBits = 9;
  static constexpr std::uint32_t kSlots = 1u << kBits;
  std::uint32_t& Find(std::uint32_t color) {
    std::uint32_t at = (color * 0x9E3779B1u) >> (32 - kBits);
    while (FSlots[at] != kNoColor && FSlots[at] != color) at = (at + 1) & (kSlots - 1);
    return FSlots[at];
  }
  std::uint32_t FSlots[kSlots];
};
