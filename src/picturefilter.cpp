/*
 * Walks the filter string in place, field by field and pattern by pattern, and compares the end of
 * the name with each plain extension until one fits.
 */
#include "picturefilter.h"

#include <cstddef>

namespace {
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool EndsWithFolded(const std::string& name, const std::string& end) {
  if (end.size() > name.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i)
    if (Upper(name[name.size() - end.size() + i]) != Upper(end[i])) return false;
  return true;
}
}  // namespace

bool MatchesPictureFilter(const std::string& filter, const std::string& name) {
  std::size_t start = 0;
  // Fields count from 0, so the odd ones hold patterns. The last field ends at the string's size,
  // which puts `start` one past it and ends the loop.
  for (int field = 0; start <= filter.size(); ++field) {
    std::size_t end = filter.find('|', start);
    if (end == std::string::npos) end = filter.size();
    if (field % 2 == 1) {
      for (std::size_t at = start; at < end;) {
        std::size_t stop = filter.find(';', at);
        if (stop == std::string::npos || stop > end) stop = end;
        const std::string pattern = filter.substr(at, stop - at);
        const bool extension = pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 &&
                               pattern.find_first_of("*?", 2) == std::string::npos;
        // The dot stays in the compared text: "*.BMP" gives ".BMP", which fits "a.bmp" but not
        // "abmp".
        if (extension && EndsWithFolded(name, pattern.substr(1))) return true;
        at = stop + 1;
      }
    }
    start = end + 1;
  }
  return false;
}
