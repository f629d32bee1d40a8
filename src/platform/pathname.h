// The rules of file names, UTF-8: where a name starts, how a folder and a
// name join, how a name is made absolute and by what it is told apart from
// others, and what is there under it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Where the file-name part of a name starts: just past its last "\\", "/"
// or ":" on Windows, past its last "/" elsewhere. A UTF-8 character never
// holds one of these as one of its bytes.
std::size_t FileNameStart(const std::string& name);

// The folder and the name with one separator between them: none is added
// after a separator or, on Windows, a drive's colon, and a separator that
// both have is kept once. An empty folder gives the name as it is.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder the program is in now; "" when the system cannot tell.
std::string CurrentFolder();

#ifdef _WIN32
// The name made absolute against the current folder, as the system does;
// "" when the system cannot.
std::string FullFileName(const std::string& name);
#endif

// `name` as the system would take it with `base` (an absolute folder) as
// the current folder: names that are already absolute stay as they are.
// On Windows a bare drive ("Z:") is that drive's current folder, never "".
std::string AbsoluteName(const std::string& name, const std::string& base);

// The name with the letters a to z made upper case; names equal but for
// letter case give equal results.
std::string FoldNameCase(const std::string& name);

// The name as the file system tells names apart: letter case folded on
// Windows, as it is on Linux.
std::string NameKey(const std::string& name);

// One spelling for every name of one file, whether it exists yet or not:
// the full path with links and "." and ".." resolved as far as it exists,
// then NameKey.
std::string CanonicalName(const std::string& name);

// What tells one existing file from another: device and inode, or volume
// serial and file index.
struct FileKey {
  std::uint64_t Device = 0, Index = 0;
  friend bool operator<(const FileKey& a, const FileKey& b) {
    return a.Device != b.Device ? a.Device < b.Device : a.Index < b.Index;
  }
  friend bool operator==(const FileKey& a, const FileKey& b) {
    return a.Device == b.Device && a.Index == b.Index;
  }
};

// False when the name does not name an existing file or folder.
bool FileKeyOf(const std::string& name, FileKey& key);

// Writing to one would replace the other: the same name (letter case aside
// where the file system ignores it), or two existing names of one file
// (links, "..", another spelling).
bool NamesSameFile(const std::string& a, const std::string& b);
// The same with b's file already known (it is open, say).
bool NamesSameFile(const std::string& a, const std::string& b, const FileKey& bKey);

// What an open file is, asked of its handle.
struct OpenFileFacts {
  FileKey Key;
  bool Regular = false;  // not a folder, pipe or device
  std::int64_t Size = 0;
};
#ifdef _WIN32
bool AskOpenFile(void* handle, OpenFileFacts& facts);
#else
bool AskOpenFile(int fd, OpenFileFacts& facts);
// The same of what the system told of a file by its name.
struct stat;
FileKey FileKeyOfStat(const struct stat& st);
#endif

// What is there under a name. TooLong: the name is longer than the system
// takes, whether or not something of that name exists.
enum class PathKind { Missing, File, Folder, Other, TooLong };
PathKind KindOf(const std::string& name);
inline bool IsFolder(const std::string& name) { return KindOf(name) == PathKind::Folder; }
inline bool IsFile(const std::string& name) { return KindOf(name) == PathKind::File; }

// That one folder; its parent must exist. True when it was made.
bool CreateFolder(const std::string& name);
