/*
 * Builds the pictures and colour tables that the writer tests feed in, and supplies the plain
 * search their results are checked against. Colours travel as 0x00RRGGBB integers: DistinctColors
 * draws them, MakeBitmap copies them into scan lines, and MakeTable splits them into entries.
 * ExpectedEntry works on the same integers, so it shares no code with the lookup under test.
 * ScratchFolder owns its directory from construction to destruction, so files in it must be read
 * before it goes out of scope.
 */
#include "bmpwriter_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::random_device random;
  FPath = fs::temp_directory_path() /
          ("kivotra-test-" + std::to_string(random()) + std::to_string(random()));
  fs::create_directories(FPath);
}

ScratchFolder::~ScratchFolder() {
  // An exception leaving a destructor would end the process, so errors go to this code and a
  // failed removal passes silently.
  std::error_code ignored;
  fs::remove_all(FPath, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FPath))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives names in no set order; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<TBitmap> MakeBitmap(int width, int height,
                                    const std::vector<std::uint32_t>& pixels) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    // at() throws when pixels holds fewer than width * height values. The top byte is copied too,
    // which lets tests plant stray bits there.
    for (int x = 0; x < width; ++x) bitmap->ScanLine(y)[x] = pixels.at(std::size_t(y) * width + x);
  }
  return bitmap;
}

ColorTablePtr MakeTable(const std::vector<std::uint32_t>& colors) {
  auto table = std::make_unique<ColorTable>();
  for (std::uint32_t c : colors) {
    ColorEntry e;
    e.Red = std::uint8_t(c >> 16);
    e.Green = std::uint8_t(c >> 8);
    e.Blue = std::uint8_t(c);
    e.Flags = 0x01;  // must not reach the file
    table->Entries.push_back(e);
  }
  return table;
}

// The same seed and count give the same list, in the order drawn. A count above 2^24 would loop
// forever, as no new colour would be left.
std::vector<std::uint32_t> DistinctColors(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> colors;
  while (colors.size() < count) {
    const std::uint32_t c = random() & 0xFFFFFF;
    if (seen.insert(c).second) colors.push_back(c);
  }
  return colors;
}

int ExpectedEntry(std::uint32_t color, const std::vector<std::uint32_t>& entries) {
  int best = 0;
  // -1 marks that nothing has been measured yet. With no entries at all the result is 0.
  long bestDistance = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    long d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const long delta = long((color >> shift) & 0xFF) - long((entries[i] >> shift) & 0xFF);
      d += delta * delta;
    }
    // The strict comparison leaves a tie with the earlier entry.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return best;
}

std::vector<std::uint8_t> ReadBytes(const std::string& fileName) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(fileName, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(fileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
