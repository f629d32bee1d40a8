/*
 * Scans text in place; the terminating zero is neither blank nor digit, so the loops stop there.
 */
#include "textpath.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

std::int32_t ReadDecimal(const char*& p) {
  p = SkipBlanks(p);
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    p = SkipBlanks(p + 1);
  }
  std::uint32_t value = 0;  // unsigned, so an overflow wraps instead of being undefined
  while (*p >= '0' && *p <= '9') value = value * 10 + std::uint32_t(*p++ - '0');
  // Unsigned negation keeps "-2147483648" exact, where negating a signed value would overflow.
  return std::int32_t(negative ? 0u - value : value);
}
