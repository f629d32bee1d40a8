#include "namereader.h"

#include <climits>

namespace {

// The start of `text` no longer than `size` bytes that ends on a whole
// UTF-8 character.
void CutAt(std::string& text, std::size_t size) {
  if (text.size() <= size) return;
  std::size_t start = size;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  text.resize(start);
}

}  // namespace

NameReader::NameReader(std::FILE* input, char separator, std::size_t longest)
    : FInput(input), FSeparator(separator), FLongest(longest) {}

bool NameReader::Next(std::string& name, bool& tooLong) {
  for (;;) {
    name.clear();
    tooLong = false;
    int c;
    while ((c = std::getc(FInput)) != EOF && c != static_cast<unsigned char>(FSeparator)) {
      if (tooLong) continue;
      if (name.size() == FLongest) {
        tooLong = true;
        CutAt(name, kShownBytes);
        continue;
      }
      name += char(c);
    }
    if (!tooLong && FSeparator == '\n' && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty() || tooLong) return true;
    if (c == EOF) return false;
  }
}

std::size_t LongestFileName() {
#ifdef _WIN32
  // 32767 UTF-16 units, each at most three bytes of UTF-8.
  return 32767 * 3;
#else
  return PATH_MAX - 1;
#endif
}
