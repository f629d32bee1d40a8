/*
 * Finds the palette index for a colour: an exact entry if there is one, else the nearest by
 * squared distance over blue, green and red.
 */
#include "colorlookup.h"

#include "bmpinfo.h"

namespace {
constexpr std::uint32_t kNoColor = 0xFFFFFFFF;  // above every 24-bit colour

int Distance(std::uint32_t a, std::uint32_t b) {
  const int db = int(a & 0xFF) - int(b & 0xFF);
  const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
  const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
  return db * db + dg * dg + dr * dr;
}
}  // namespace

ColorLookup::ColorLookup(const std::uint32_t* entries, int count)
    : entries_(entries), count_(count), keys_(std::size_t(1) << kCacheBits, kNoColor),
      values_(std::size_t(1) << kCacheBits, 0) {}

std::uint8_t ColorLookup::Search(std::uint32_t color) const {
  if (const std::uint32_t* hit = FindDWord(entries_, color, std::size_t(count_))) {
    return std::uint8_t(hit - entries_);
  }
  int best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is always
  // taken.
  int bestDistance = 1 << 30;
  for (int i = 0; i < count_; ++i) {
    const int d = Distance(color, entries_[i]);
    // The strict comparison lets the lowest index win a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return std::uint8_t(best);
}
