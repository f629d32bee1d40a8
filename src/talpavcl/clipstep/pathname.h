// File names, UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/streams.h"

// The name with the letters a to z made upper case; names equal but for
// letter case give equal results.
std::string FoldNameCase(const std::string& name);

// False when the name does not name an existing file or folder.
bool FileKeyOf(const std::string& name, FileKey& key);

// Writing to one would replace the other: the same name (letter case aside
// where the file system ignores it), or two existing names of one file
// (links, "..", another spelling).
bool NamesSameFile(const std::string& a, const std::string& b);
// The same with b's file already known (it is open, say).
bool NamesSameFile(const std::string& a, const std::string& b, const FileKey& bKey);

// The name as the file system tells names apart: letter case folded on
// Windows, as it is on Linux.
std::string NameKey(const std::string& name);

// One spelling for every name of one file, whether it exists yet or not:
// the full path with links and "." and ".." resolved as far as it exists,
// then NameKey.
std::string CanonicalName(const std::string& name);

// The folder the program is in now; "" when the system cannot tell.
std::string CurrentFolder();

// `name` as the system would take it with `base` (an absolute folder) as
// the current folder: names that are already absolute stay as they are.
std::string AbsoluteName(const std::string& name, const std::string& base);
