/*
 * Makes names fit for one line and writes text out, keeping the first failure. Print goes through
 * WriteText, whose flush makes a failure show on the line that met it; it does not escape, so
 * EscapeName must be applied to a name before the line is built.
 */
#include "resultlines.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "platform/filename.h"
#endif

std::string EscapeName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // Unsigned, as UTF-8 bytes from 0x80 up could otherwise be negative and pass for control
    // characters.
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

#ifdef _WIN32
namespace {
// The console behind the stream; none when it goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}
}  // namespace
#endif

bool WriteText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
  // Through the wide call a console shows every name whole.
  if (HANDLE console = ConsoleOf(stream)) {
    // Buffered text goes first, or the direct console call would overtake it.
    std::fflush(stream);
    const std::wstring wide = Utf8ToWide(text);
    DWORD written = 0;
    if (WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr)) return true;
    errno = EIO;
    return false;
  }
#endif
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

bool ResultLines::Print(const std::string& line) {
  if (FError) return false;
  // Cleared so that no stale value is recorded; a failure that sets none counts as EIO.
  errno = 0;
  if (!WriteText(stdout, line)) {
    FError = errno ? errno : EIO;
    std::clearerr(stdout);
    return false;
  }
  return true;
}
