#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "talpavcl/susie/spifilter.h"

namespace {

TEST(PluginOrder, ComparesUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  } cases[] = {
      {"IFJPEG.SPI", "ifbmp.spi", true}, {"ifbmp.spi", "IFJPEG.SPI", false},
      {"A.SPI", "A.SPIX", true},         {"A.SPI", "A.SPI", false},
      {"z.spi", "\x82\xA0.spi", true},  // a byte above 0x7F sorts after the letters
  };
  for (const Case& c : cases) EXPECT_EQ(PluginNameBefore(c.a, c.b), c.before) << c.a << " " << c.b;
}

// A plug-in's answers by index; an index missing is not answered.
std::string FilterOf(const std::map<int, std::string>& answers) {
  return ReadPluginFilter([&](int index, char* buffer, int size) {
    EXPECT_EQ(size, kPluginInfoBufferSize);
    const auto it = answers.find(index);
    if (it == answers.end()) return 0;
    std::memcpy(buffer, it->second.data(),
                std::min<std::size_t>(it->second.size(), std::size_t(size)));
    return int(it->second.size());
  });
}

TEST(PluginFilter, JoinsDescriptionsAndPatternsInFormatOrder) {
  EXPECT_EQ(FilterOf({{2, "*.JPG"}, {3, "JPEG"}, {4, "*.PNG"}, {5, "PNG"}}),
            "JPEG|*.JPG|PNG|*.PNG");
  EXPECT_EQ(FilterOf({{2, "*.JPG"}, {3, "JPEG"}, {5, "PNG"}}), "JPEG|*.JPG|PNG");  // no pattern
  EXPECT_EQ(FilterOf({{2, "*.JPG"}, {3, "JPEG"}, {4, "*.PNG"}}),
            "JPEG|*.JPG");  // stops at a missing description
  EXPECT_EQ(FilterOf({{1, "name"}, {2, "*.JPG"}}), "");
  EXPECT_EQ(FilterOf({{3, std::string("JP\0junk", 7)}, {2, "*.J"}}), "JP|*.J");  // up to the NUL
  // A text without its NUL ends with the buffer.
  EXPECT_EQ(FilterOf({{3, std::string(100, 'x')}}), std::string(kPluginInfoBufferSize, 'x'));
}

}  // namespace
