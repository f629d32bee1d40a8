// File names as the system gives them (ANSI code page on Windows, so a
// double-byte character may hold a "\" as its second byte).
#pragma once
#include <cstddef>
#include <string>

// Offset of the file-name part: just past the last "\", ":" or "/" on
// Windows, past the last "/" elsewhere.
std::size_t FileNameStart(const std::string& path);

// The name with the letters a to z made upper case; names equal but for
// letter case give equal results.
std::string FoldNameCase(const std::string& name);

// Writing to one would replace the other: the same name, letter case aside,
// or two existing names of one file (links, "..", another spelling).
bool NamesSameFile(const std::string& a, const std::string& b);
