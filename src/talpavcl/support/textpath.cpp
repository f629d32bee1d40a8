#include "textpath.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveColon(char c) { return c == ':'; }
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
bool IsDriveColon(char) { return false; }
#endif

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The last character of a text, or 0 when it is empty or ends with the
// second byte of a double-byte character.
char LastCharacter(const char* text) {
  char last = 0;
  for (const char* p = text; *p; ++p) {
    if (IsLeadByte(*p) && p[1]) {
      ++p;
      last = 0;
    } else {
      last = *p;
    }
  }
  return last;
}

}  // namespace

bool IsLeadByte(char c) {
#ifdef _WIN32
  return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0;
#else
  (void)c;
  return false;
#endif
}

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
  return std::int32_t(negative ? 0u - value : value);
}

const char* FileNamePart(const char* path) {
  const char* afterSeparator = nullptr;
  const char* afterColon = nullptr;
  for (const char* p = path; *p; ++p) {
    if (IsLeadByte(*p) && p[1]) {
      ++p;  // the second byte may be 0x5C, which is no backslash here
    } else if (IsSeparator(*p)) {
      afterSeparator = p + 1;
    } else if (IsDriveColon(*p)) {
      afterColon = p + 1;
    }
  }
  return afterSeparator ? afterSeparator : afterColon ? afterColon : path;
}

char* FileNamePart(char* path) {
  return path + (FileNamePart(static_cast<const char*>(path)) - path);
}

char* JoinPath(char* folder, const char* name) {
  if (*folder) {
    const char last = LastCharacter(folder);
    if (IsSeparator(last) && IsSeparator(*name)) {
      ++name;
    } else if (!IsSeparator(last) && !IsDriveColon(last) && !IsSeparator(*name)) {
      const std::size_t length = std::strlen(folder);
      folder[length] = kSeparator;
      folder[length + 1] = 0;
    }
  }
  char* start = folder + std::strlen(folder);
  std::strcpy(start, name);
  return start;
}
