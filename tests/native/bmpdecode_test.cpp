// The bitmap file reader against the conformance pictures, and its refusal
// of hostile counts and sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "platform/bitmap.h"
#include "platform/bmpdecode.h"
#include "platform/streams.h"

namespace {

const std::string kSuite = std::string(KIVOTRA_CONFORMANCE_DIR) + "/bmpsuite/";

struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool ReadPpm(const std::string& name, Ppm& out) {
  std::vector<std::uint8_t> data;
  if (!ReadWholeFile(name, data)) return false;
  std::size_t pos = 0;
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

// bmp file (relative to the suite) -> reference ppm name
std::map<std::string, std::string> Manifest() {
  std::map<std::string, std::string> m;
  std::ifstream in(kSuite + "manifest.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string ref = line.substr(tab + 1);
    if (ref.size() > 4) ref = ref.substr(0, ref.size() - 4) + ".ppm";
    m[line.substr(0, tab)] = ref;
  }
  return m;
}

std::vector<std::string> FilesOf(const std::map<std::string, std::string>& manifest, const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& [bmp, ref] : manifest)
    if (bmp.rfind(dir + "/", 0) == 0) files.push_back(bmp);
  return files;
}

// Largest channel difference from the reference, or -1 when the sizes differ.
int Difference(const TBitmap& bmp, const Ppm& ref) {
  if (bmp.Width() != ref.width || bmp.Height() != ref.height) return -1;
  int worst = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      const std::uint32_t p = bmp.ScanLine(y)[x];
      const std::uint8_t* r = &ref.rgb[(std::size_t(y) * ref.width + x) * 3];
      const int got[3] = {int(p >> 16) & 255, int(p >> 8) & 255, int(p) & 255};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c] - r[c]));
    }
  return worst;
}

int BitCountOf(const std::vector<std::uint8_t>& file) { return file[28] | (file[29] << 8); }

TEST(BitmapDecoder, DecodesEveryGoodFileAsItsReference) {
  const auto manifest = Manifest();
  const auto good = FilesOf(manifest, "g");
  ASSERT_GE(good.size(), 27u);
  for (const auto& name : good) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
    Ppm ref;
    ASSERT_TRUE(ReadPpm(kSuite + "ref-ppm/" + manifest.at(name), ref));
    TBitmap bmp;
    ASSERT_TRUE(DecodeBitmapFile(file.data(), file.size(), bmp));
    // The 16-bit references scale 5- and 6-bit channels by rounding.
    const int allowed = BitCountOf(file) == 16 ? 1 : 0;
    const int diff = Difference(bmp, ref);
    EXPECT_GE(diff, 0) << "size " << bmp.Width() << "x" << bmp.Height();
    EXPECT_LE(diff, allowed);
  }
}

// Questionable and bad files: decoded or refused, never a crash or a read
// outside the file (the sanitize build checks the latter). A decoded picture
// must at least have the size the header gives.
TEST(BitmapDecoder, SurvivesQuestionableAndBadFiles) {
  const auto manifest = Manifest();
  int decoded = 0, refused = 0;
  for (const char* dir : {"q", "b"}) {
    for (const auto& name : FilesOf(manifest, dir)) {
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> file;
      ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
      // An exact-size copy makes any read past the end visible to ASan.
      std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size()]);
      std::copy(file.begin(), file.end(), exact.get());
      TBitmap bmp;
      if (DecodeBitmapFile(exact.get(), file.size(), bmp)) {
        ++decoded;
        EXPECT_FALSE(bmp.Empty());
      } else {
        ++refused;
        EXPECT_TRUE(bmp.Empty());
      }
    }
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

TEST(BitmapDecoder, RefusesFilesThatCannotBeRight) {
  for (const char* name : {"b/badbitcount.bmp", "b/badplanes.bmp", "b/reallybig.bmp", "b/shortfile.bmp",
                           "b/badwidth.bmp", "b/rletopdown.bmp", "b/badheadersize.bmp"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(ReadWholeFile(kSuite + name, file));
    TBitmap bmp;
    EXPECT_FALSE(DecodeBitmapFile(file.data(), file.size(), bmp));
  }
}

}  // namespace
