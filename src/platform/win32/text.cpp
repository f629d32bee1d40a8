/*
 * Converts strings between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the middle step
 * between the two narrow forms.
 */
#include "text.h"

#include <windows.h>

namespace {

// The first call measures, the second fills. Lengths are passed explicitly, so inner NULs are kept
// and no terminator is added; empty text returns early because the system call rejects a length of
// 0.
std::wstring ToWide(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), &wide[0], n);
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

}  // namespace

std::wstring Utf8ToWide(const std::string& text) { return ToWide(text, CP_UTF8); }
std::string WideToUtf8(const std::wstring& text) { return FromWide(text, CP_UTF8); }
std::wstring AnsiToWide(const std::string& text) { return ToWide(text, CP_ACP); }
std::string WideToAnsi(const std::wstring& text) { return FromWide(text, CP_ACP); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }
// Characters the ANSI code page lacks are replaced, so a round trip can change the text.
std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }
