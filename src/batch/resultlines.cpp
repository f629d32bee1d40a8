#include "resultlines.h"

#include <cerrno>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "platform/filename.h"
#endif

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint32_t point, lowest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(at + i) & 0x3F);
  }
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

void AppendByte(std::string& out, unsigned char byte) {
  const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

}  // namespace

std::string EscapeText(const std::string& text, bool backslash) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) {  // a byte that is no part of any character
      AppendByte(out, byte);
      ++at;
      continue;
    }
    // The C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      AppendByte(out, byte);
      AppendByte(out, static_cast<unsigned char>(text[at + 1]));
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' && backslash) {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendByte(out, byte);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

std::string EscapeName(const std::string& name) {
#ifdef _WIN32
  return EscapeText(name, false);
#else
  return EscapeText(name, true);
#endif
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
  errno = 0;
  if (!WriteText(stdout, line)) {
    FError = errno ? errno : EIO;
    std::clearerr(stdout);
    return false;
  }
  return true;
}
