/*
 * Converts names and text between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the middle
 * step of each conversion between the other two. The plain conversions put a substitute where a
 * character has no match; AnsiFileName goes through the strict ToAnsi instead, since a substitute
 * could name another file.
 */
#include "filename.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

namespace {

std::wstring ToWide(const std::string& text, UINT codePage, DWORD flags = 0) {
  // The system call fails on a length of 0, so empty text is answered first. Lengths are passed
  // explicitly, so no closing zero is counted in the result.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), &wide[0], n);
  return wide;
}

std::string FromWide(const std::wstring& text, UINT codePage) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(std::size_t(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &narrow[0], n, nullptr, nullptr);
  return narrow;
}

// The text in the ANSI code page, false when a character has no place there
// (no best-fit stand-ins: "Ü" must not become a "U" naming another file).
bool ToAnsi(const std::wstring& text, std::string& ansi) {
  ansi.clear();
  if (text.empty()) return true;
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()),
                                    nullptr, 0, nullptr, &lost);
  // The sizing call already reports a lost character, so nothing is written for such text.
  if (lost || n <= 0) return false;
  ansi.resize(std::size_t(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), &ansi[0], n,
                      nullptr, &lost);
  return !lost;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) { return ToWide(text, CP_UTF8); }
std::string WideToUtf8(const std::wstring& text) { return FromWide(text, CP_UTF8); }
std::string FileNameFromAnsi(const std::string& text) { return WideToUtf8(ToWide(text, CP_ACP)); }
std::string AnsiText(const std::string& utf8) { return FromWide(Utf8ToWide(utf8), CP_ACP); }

std::string FileNameFromInput(const std::string& line) {
  // With this flag the sizing call returns 0 at the first invalid sequence. A line ending in the
  // lone byte 0xE9 fails and is read as ANSI; plain ASCII passes unchanged.
  const bool utf8 = line.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(),
                                                        int(line.size()), nullptr, 0) > 0;
  return utf8 ? line : FileNameFromAnsi(line);
}

std::string AnsiFileName(const std::string& name) {
  // The ANSI calls an outside reader makes take at most MAX_PATH - 1 characters.
  auto fits = [](const std::wstring& text, std::string& ansi) {
    // Counts bytes, so a double-byte character takes two of the 259.
    return ToAnsi(text, ansi) && ansi.size() < MAX_PATH;
  };
  const std::wstring wide = Utf8ToWide(name);
  std::string ansi;
  if (fits(wide, ansi)) return ansi;
  const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::vector<wchar_t> shortName(size);
  const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), size);
  // The first call's size includes the closing zero, the second's length does not; a length not
  // below size means the name grew in between.
  if (length == 0 || length >= size) return "";
  return fits(std::wstring(shortName.data(), length), ansi) ? ansi : "";
}
#endif
