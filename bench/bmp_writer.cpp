// Writing a 3840 x 2160 cut-out: at depth 8 with every colour in the
// 256-entry table, against depth 24 in the same run; then depth 8 with
// colours that are not in the table, each needing the nearest entry.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpwriter.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kRounds = 5;

// Best of several rounds, in milliseconds; -1 when a write fails.
double TimeWrite(const std::string& name, TBitmap& bitmap, int depth, const ColorTable* table,
                 int rounds) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!WriteBitmapFile(name, bitmap, depth, table).Ok()) return -1;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  std::mt19937 random(1);
  ColorTable table;
  std::vector<std::uint32_t> colors;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = random() & 0xFFFFFF;
    colors.push_back(c);
    table.Entries.push_back(
        ColorEntry{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 0});
  }

  // Every pixel an entry chosen at random: no two neighbours alike to help.
  TBitmap inTable;
  inTable.SetSize(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) inTable.ScanLine(y)[x] = colors[random() & 0xFF];
  }
  // A smooth picture of about a million colours, almost none of them in the table.
  TBitmap offTable;
  offTable.SetSize(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t r = std::uint32_t(x) * 255 / (kWidth - 1);
      const std::uint32_t g = std::uint32_t(y) * 255 / (kHeight - 1);
      const std::uint32_t b = std::uint32_t(x + y) * 4 & 0xFF;
      offTable.ScanLine(y)[x] = r << 16 | g << 8 | b;
    }
  }

  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string name =
      (folder / ("kivotra-bench-" + std::to_string(random()) + ".bmp")).string();
  const double ms24 = TimeWrite(name, inTable, 24, nullptr, kRounds);
  const double ms8 = TimeWrite(name, inTable, 8, &table, kRounds);
  const double msNearest = TimeWrite(name, offTable, 8, &table, 1);
  const double ms24Smooth = TimeWrite(name, offTable, 24, nullptr, kRounds);
  std::filesystem::remove(name);
  if (ms24 < 0 || ms8 < 0 || msNearest < 0 || ms24Smooth < 0) {
    std::fprintf(stderr, "a write failed\n");
    return 1;
  }

  std::printf("%d x %d, best of %d\n", kWidth, kHeight, kRounds);
  std::printf("depth 24:                          %8.1f ms\n", ms24);
  std::printf("depth 8, colours in the table:     %8.1f ms  (%.2f x depth 24)\n", ms8, ms8 / ms24);
  std::printf(
      "depth 8, nearest colours (1 run):  %8.1f ms  (%.2f x depth 24 of the same picture)\n",
      msNearest, msNearest / ms24Smooth);
  const bool fastEnough = ms8 <= 2 * ms24;
  std::printf("depth 8 within twice depth 24: %s\n", fastEnough ? "yes" : "NO");
  return fastEnough ? 0 : 1;
}
