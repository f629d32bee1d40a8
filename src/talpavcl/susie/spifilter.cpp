/*
 * Orders plug-in names and builds a plug-in's filter text by asking it for descriptions and
 * patterns through a callback.
 */
#include "spifilter.h"

#include <algorithm>
#include <cstring>

bool PluginNameBefore(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int order = std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned bytes
  // When the shared bytes are equal the shorter name comes first, and equal names answer false, as
  // std::lower_bound requires.
  return order < 0 || (order == 0 && a.size() < b.size());
}

namespace {

// The text up to its first NUL, never beyond the buffer, whatever the
// plug-in wrote there.
std::string Answer(const char* buffer) {
  const void* end = std::memchr(buffer, 0, kPluginInfoBufferSize);
  return std::string(buffer, end ? static_cast<const char*>(end) : buffer + kPluginInfoBufferSize);
}

}  // namespace

std::string ReadPluginFilter(const std::function<int(int index, char* buffer, int size)>& ask) {
  std::string filter;
  char buffer[kPluginInfoBufferSize];
  for (int k = 1; k <= kMaxPluginFormats; ++k) {
    // Cleared before each question, so a plug-in that writes little or nothing does not repeat its
    // previous answer. For k = 1 the questions are index 3, then 2.
    std::memset(buffer, 0, sizeof buffer);
    if (ask(2 * k + 1, buffer, kPluginInfoBufferSize) == 0) break;
    AppendFilterItem(filter, Answer(buffer));
    std::memset(buffer, 0, sizeof buffer);
    if (ask(2 * k, buffer, kPluginInfoBufferSize) != 0) AppendFilterItem(filter, Answer(buffer));
  }
  return filter;
}

void AppendFilterItem(std::string& filter, const std::string& item) {
  if (!filter.empty()) filter += '|';
  filter += item;
}
