#include "resultlines.h"

#include <cerrno>
#include <cstdio>

std::string EscapeName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
#ifndef _WIN32
      case '\\': out += "\\\\"; break;
#endif
      default:
        if (byte < 0x20 || byte == 0x7F) {
          const char digits[] = "0123456789abcdef";
          out += "\\x";
          out += digits[byte >> 4];
          out += digits[byte & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

bool ResultLines::Print(const std::string& line) {
  if (error_) return false;
  errno = 0;
  if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    error_ = errno ? errno : EIO;
    std::clearerr(stdout);
    return false;
  }
  return true;
}
