// File names are UTF-8 inside the program on every system. On Windows they
// meet the system's wide calls here, so every name Windows allows works.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Where the file-name part of a name starts: just past its last "\\", "/"
// or ":" on Windows, past its last "/" elsewhere. A UTF-8 character never
// holds one of these as one of its bytes.
std::size_t FileNameStart(const std::string& name);

#ifdef _WIN32
std::wstring WideFileName(const std::string& name);
std::string FileNameFromWide(const std::wstring& name);

// For an outside interface that takes only ANSI names (plug-ins, GV): the
// name in the system's ANSI code page, or, where the long name does not
// fit that code page, the file's short 8.3 name; "" when the file has no
// name that fits.
std::string AnsiFileName(const std::string& name);

// Text of the system's ANSI code page (a console's names, standard input)
// to UTF-8, and UTF-8 to that code page for showing where it is the rule.
std::string FileNameFromAnsi(const std::string& text);
std::string AnsiText(const std::string& utf8);

// The program's command line, each argument UTF-8.
std::vector<std::string> CommandLineArguments();
#endif
