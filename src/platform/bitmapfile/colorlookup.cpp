/*
 * Finds the entry number for a colour, first by an exact search in file order, then by the nearest
 * distance. The constructor makes a second copy of the entries sorted by green, which lets Nearest
 * stop early, and a cache whose slots start at kNoColor so that an unused one matches no 24-bit
 * colour.
 */
#include "colorlookup.h"

#include <algorithm>

#include "bmpinfo.h"
#include "colorset.h"

ColorLookup::ColorLookup(const std::uint32_t* entries, int count)
    : FEntries(entries),
      FCount(count),
      FKeys(std::size_t(1) << kCacheBits, kNoColor),
      FValues(std::size_t(1) << kCacheBits, 0) {
  FByGreen.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const std::uint32_t e = entries[i];
    // Keeps the place in the file's table, which sorting would otherwise lose.
    FByGreen.push_back({int(e >> 8 & 0xFF), int(e >> 16 & 0xFF), int(e & 0xFF), i});
  }
  std::sort(FByGreen.begin(), FByGreen.end(),
            [](const Sorted& a, const Sorted& b) { return a.Green < b.Green; });
}

std::uint8_t ColorLookup::Search(std::uint32_t color) const {
  if (const std::uint32_t* hit = FindDWord(FEntries, color, std::size_t(FCount))) {
    return std::uint8_t(hit - FEntries);
  }
  return Nearest(color);
}

// Walks out from the colour's green in both directions; a side is done once
// its green difference alone exceeds the best distance found.
std::uint8_t ColorLookup::Nearest(std::uint32_t color) const {
  const int green = int(color >> 8 & 0xFF), red = int(color >> 16 & 0xFF), blue = int(color & 0xFF);
  int best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry considered is
  // taken.
  int bestDistance = 1 << 30;
  auto consider = [&](const Sorted& e) {
    const int dg = e.Green - green, dr = e.Red - red, db = e.Blue - blue;
    const int d = dg * dg + dr * dr + db * db;
    if (d < bestDistance || (d == bestDistance && e.Index < best)) {
      bestDistance = d;
      best = e.Index;
    }
  };
  const auto start = std::lower_bound(FByGreen.begin(), FByGreen.end(), green,
                                      [](const Sorted& e, int g) { return e.Green < g; });
  auto up = start;
  auto down = start;
  bool upOpen = true, downOpen = true;
  while (upOpen || downOpen) {
    if (upOpen) {
      // Strictly greater, so that an entry at equal distance but with a lower index is still seen:
      // with a best of 25, a green difference of 5 is visited and 6 closes the side.
      if (up == FByGreen.end() || (up->Green - green) * (up->Green - green) > bestDistance) {
        upOpen = false;
      } else {
        consider(*up++);
      }
    }
    if (downOpen) {
      if (down == FByGreen.begin() ||
          (green - (down - 1)->Green) * (green - (down - 1)->Green) > bestDistance) {
        downOpen = false;
      } else {
        consider(*--down);
      }
    }
  }
  return std::uint8_t(best);
}
