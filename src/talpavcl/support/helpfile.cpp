/*
 * Builds help paths from the program's own path by string work alone, without checking that the
 * files exist; only SetupHelpFile stores a result.
 */
#include "helpfile.h"

#include <vector>

#include "platform/application.h"
#include "platform/filename.h"
#include "platform/pathname.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

std::string HelpFileFor(const std::string& modulePath) {
  const std::size_t dot = modulePath.rfind('.');
  if (dot == std::string::npos) return modulePath + ".HLP";
  // "C:\app.v2\tool" gives "C:\app.HLP".
  return modulePath.substr(0, dot + 1) + "HLP";
}

std::string HelpPageFor(const std::string& modulePath) {
  const std::size_t dot = modulePath.rfind('.');
  // A dot before the name's start is ignored: "C:\app.v2\tool" gives "C:\app.v2\tool.html".
  const bool inName = dot != std::string::npos && dot >= FileNameStart(modulePath);
  return (inName ? modulePath.substr(0, dot) : modulePath) + ".html";
}

std::string ModuleFileName() {
  // A result that fills the buffer may be cut short, so the size doubles (260, 520, ...) until
  // there is room to spare.
  for (std::size_t size = 260;; size *= 2) {
#ifdef _WIN32
    std::vector<wchar_t> buffer(size);
    const std::size_t n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(size));
    if (n == 0) return {};
    if (n < size) return WideToUtf8(std::wstring(buffer.data(), n));
#else
    std::vector<char> buffer(size);
    const ssize_t got = readlink("/proc/self/exe", buffer.data(), size);
    if (got < 0) return {};
    const std::size_t n = std::size_t(got);
    // readlink adds no terminating zero, so the length must be passed.
    if (n < size) return std::string(buffer.data(), n);
#endif
  }
}

void SetupHelpFile(const std::string& name) {
  // If the path lookup fails, its empty result becomes ".HLP".
  Application->HelpFile = name.empty() ? HelpFileFor(ModuleFileName()) : name;
}
