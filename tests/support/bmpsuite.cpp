/*
 * Loads reference pictures and the suite's manifest, and measures how far a decoded bitmap is from
 * its reference. Manifest maps bitmap names to PPM names, FilesOf picks those of one folder,
 * ReadPpm loads a picture and Difference compares it with a TBitmap. The names stay relative to
 * kSuite, so a caller puts that folder in front before opening a file.
 */
#include "bmpsuite.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "conformance.h"
#include "platform/bitmap.h"
#include "platform/streams.h"

const std::string kSuite = ConformanceSet("bmpsuite");

bool ReadPpm(const std::string& name, Ppm& out) {
  std::vector<std::uint8_t> data;
  if (!ReadWholeFile(name, data)) return false;
  std::size_t pos = 0;
  // Skips white space and # comments before a token and stops on the white space after it without
  // consuming it. That is why one more step is needed to reach the samples.
  auto token = [&]() {
    std::string t;
    while (pos < data.size()) {
      if (data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
      } else if (std::isspace(data[pos])) {
        if (!t.empty()) break;
        ++pos;
      } else {
        t += char(data[pos++]);
      }
    }
    return t;
  };
  if (token() != "P6") return false;
  out.width = std::atoi(token().c_str());
  out.height = std::atoi(token().c_str());
  if (token() != "255") return false;
  ++pos;  // the single white-space byte before the samples
  const std::size_t bytes = std::size_t(out.width) * out.height * 3;
  if (data.size() - pos < bytes) return false;
  out.rgb.assign(data.begin() + pos, data.begin() + pos + bytes);
  return true;
}

std::map<std::string, std::string> Manifest() {
  std::map<std::string, std::string> m;
  std::ifstream in(kSuite + "manifest.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string ref = line.substr(tab + 1);
    // Swaps a three-letter extension, so "x/a.png" becomes "x/a.ppm". A reference of four
    // characters or fewer, such as an empty one, stays as it is.
    if (ref.size() > 4) ref = ref.substr(0, ref.size() - 4) + ".ppm";
    m[line.substr(0, tab)] = ref;
  }
  return m;
}

std::vector<std::string> FilesOf(const std::map<std::string, std::string>& manifest,
                                 const std::string& dir) {
  // The slash in the prefix keeps folder "a" from matching "ab/x.bmp". The files come out sorted
  // by name, as the map holds them.
  std::vector<std::string> files;
  for (const auto& [bmp, ref] : manifest)
    if (bmp.rfind(dir + "/", 0) == 0) files.push_back(bmp);
  return files;
}

int Difference(const TBitmap& bmp, const Ppm& ref) {
  if (bmp.Width() != ref.width || bmp.Height() != ref.height) return -1;
  int worst = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      // Pixels are 0x00RRGGBB while the reference stores red, green, blue bytes: 0x102030 is
      // compared as 16, 32, 48. The top byte is ignored.
      const std::uint32_t p = bmp.ScanLine(y)[x];
      const std::uint8_t* r = &ref.rgb[(std::size_t(y) * ref.width + x) * 3];
      const int got[3] = {int(p >> 16) & 255, int(p >> 8) & 255, int(p) & 255};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - r[c]));
    }
  return worst;
}
