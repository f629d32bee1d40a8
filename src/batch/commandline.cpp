/*
 * Splits the process's wide command line by the shell's rules into UTF-8 arguments; a failed split
 * gives an empty list.
 */
#include "commandline.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/filename.h"

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}
