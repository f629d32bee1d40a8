/*
 * Turns the Windows command line into UTF-8 arguments and replaces wildcard names by the files
 * they match. The two public functions share no state: main calls the first before it parses the
 * options and the second on the file names that parsing leaves.
 */
#include "commandline.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/filename.h"
#include "platform/pathname.h"

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // When the split fails `wide` is null: the loop adds nothing, LocalFree accepts null, and the
  // empty list makes main keep its own argv.
  for (int i = 0; wide && i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

std::vector<std::string> Matches(const std::string& pattern) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(WideFileName(pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  // The search returns bare file names, so the pattern's folder part goes back in front: for
  // `pics\*.bmp` the match `a.bmp` becomes `pics\a.bmp`.
  const std::string folder = pattern.substr(0, FileNameStart(pattern));
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      found.push_back(folder + WideToUtf8(data.cFileName));
  } while (FindNextFileW(search, &data));
  FindClose(search);
  // The system gives them in its own order, which differs between file
  // systems; a listing's is letter case aside.
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiW(Utf8ToWide(a).c_str(), Utf8ToWide(b).c_str()) < 0;
  });
  return found;
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& names) {
  std::vector<std::string> expanded;
  for (const std::string& name : names) {
    const std::size_t start = FileNameStart(name);
    const bool wild = name.find_first_of("*?", start) != std::string::npos;
    if (!wild || GetFileAttributesW(WideFileName(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
      expanded.push_back(name);
      continue;
    }
    const std::vector<std::string> found = Matches(name);
    if (found.empty())
      expanded.push_back(name);
    else
      expanded.insert(expanded.end(), found.begin(), found.end());
  }
  return expanded;
}
