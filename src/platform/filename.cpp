#include "filename.h"

std::size_t FileNameStart(const std::string& name) {
#ifdef _WIN32
  const std::size_t last = name.find_last_of("\\/:");
#else
  const std::size_t last = name.rfind('/');
#endif
  return last == std::string::npos ? 0 : last + 1;
}

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <vector>

std::wstring WideFileName(const std::string& name) {
  if (name.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), nullptr, 0);
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), &wide[0], n);
  return wide;
}

std::string FileNameFromWide(const std::wstring& name) {
  if (name.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, name.data(), int(name.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), int(name.size()), &utf8[0], n, nullptr, nullptr);
  return utf8;
}

std::string FileNameFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], n);
  return FileNameFromWide(wide);
}

std::string AnsiText(const std::string& utf8) {
  const std::wstring wide = WideFileName(utf8);
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(std::size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), &ansi[0], n, nullptr, nullptr);
  return ansi;
}

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(FileNameFromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {
// The text in the ANSI code page, false when a character has no place there
// (no best-fit stand-ins: "Ü" must not become a "U" naming another file).
bool ToAnsi(const std::wstring& text, std::string& ansi) {
  ansi.clear();
  if (text.empty()) return true;
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()),
                                    nullptr, 0, nullptr, &lost);
  if (lost || n <= 0) return false;
  ansi.resize(std::size_t(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), &ansi[0], n,
                      nullptr, &lost);
  return !lost;
}
}  // namespace

std::string AnsiFileName(const std::string& name) {
  const std::wstring wide = WideFileName(name);
  std::string ansi;
  if (ToAnsi(wide, ansi)) return ansi;
  const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::vector<wchar_t> shortName(size);
  const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), size);
  if (length == 0 || length >= size) return "";
  return ToAnsi(std::wstring(shortName.data(), length), ansi) ? ansi : "";
}
#endif
