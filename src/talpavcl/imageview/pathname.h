// File names as the system gives them (ANSI code page on Windows, so a
// double-byte character may hold a "\" as its second byte).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The name with the letters a to z made upper case; names equal but for
// letter case give equal results.
std::string FoldNameCase(const std::string& name);

// What tells one existing file from another: device and inode, or volume
// serial and file index.
struct FileKey {
  std::uint64_t Device = 0, Index = 0;
  friend bool operator<(const FileKey& a, const FileKey& b) {
    return a.Device != b.Device ? a.Device < b.Device : a.Index < b.Index;
  }
  friend bool operator==(const FileKey& a, const FileKey& b) { return a.Device == b.Device && a.Index == b.Index; }
};

// False when the name does not name an existing file or folder.
bool FileKeyOf(const std::string& name, FileKey& key);

// Writing to one would replace the other: the same name, letter case aside,
// or two existing names of one file (links, "..", another spelling).
bool NamesSameFile(const std::string& a, const std::string& b);
