/*
 * Splits, joins and compares file names and asks the system what exists under them, with a Windows
 * and a POSIX version of each step that differs. Most of the text rules rest on the small
 * separator and drive-colon tests, so one body can serve both systems. Two names are compared
 * first by NameKey, which costs no system call, and then by FileKey, which sees through links and
 * other spellings. Functions that fail report it by an empty string, false or PathKind::Missing,
 * or keep the name as it was given.
 */
#include "pathname.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>
#endif

#include "filename.h"

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveColon(char c) { return c == ':'; }

// "C:" of "C:\x", "\\server\share" of "\\server\share\x".
std::string RootOf(const std::string& folder) {
  // The root comes back without its trailing separator, because AbsoluteName appends a name that
  // brings its own.
  if (folder.size() >= 2 && folder[1] == ':') return folder.substr(0, 2);
  if (folder.size() < 2 || !IsSeparator(folder[0]) || !IsSeparator(folder[1])) return "";
  // Two passes step over the server and then the share, and only the separator between them is
  // skipped. For "\\server\share\x" the position goes 2, 8, 9, 14, and the first 14 characters are
  // kept.
  std::size_t at = 2;
  for (int part = 0; part < 2 && at < folder.size(); ++part) {
    while (at < folder.size() && !IsSeparator(folder[at])) ++at;
    if (part == 0 && at < folder.size()) ++at;
  }
  return folder.substr(0, at);
}
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
bool IsDriveColon(char) { return false; }
#endif
}  // namespace

std::size_t FileNameStart(const std::string& name) {
#ifdef _WIN32
  const std::size_t last = name.find_last_of("\\/:");
#else
  const std::size_t last = name.rfind('/');
#endif
  // A name that ends in a separator gives its own size, so its file-name part is empty.
  return last == std::string::npos ? 0 : last + 1;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  const bool nameHasOne = !name.empty() && IsSeparator(name.front());
  if (IsSeparator(last) && nameHasOne) return folder + name.substr(1);
  // A separator after a drive's colon would change the meaning: "C:x" is relative to that drive's
  // folder, "C:\x" starts at its root.
  if (IsSeparator(last) || IsDriveColon(last) || nameHasOne) return folder + name;
  return folder + kSeparator + name;
}

std::string CurrentFolder() {
#ifdef _WIN32
  // This size counts the closing null, while the second call's length does not. A length that is
  // not below the size means the folder changed to a longer one in between, and the buffer holds
  // no usable name.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring buffer(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, &buffer[0]);
  return length > 0 && length < size ? FileNameFromWide(buffer.substr(0, length)) : "";
#else
  char* folder = getcwd(nullptr, 0);
  if (!folder) return "";
  const std::string result = folder;
  std::free(folder);
  return result;
#endif
}

#ifdef _WIN32
std::string FullFileName(const std::string& name) {
  const std::wstring wide = Utf8ToWide(name);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return WideToUtf8(full);
}
#endif

std::string AbsoluteName(const std::string& name, const std::string& base) {
  if (name.empty() || base.empty()) return name;
#ifdef _WIN32
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return name;  // UNC, device
  if (name.size() >= 2 && name[1] == ':') {
    if (name.size() >= 3 && IsSeparator(name[2])) return name;
    const std::string drive = name.substr(0, 2), rest = name.substr(2);
    // With base "C:\a", both "C:x" and "c:x" become "C:\a\x".
    if (FoldNameCase(drive) == FoldNameCase(RootOf(base)))
      return rest.empty() ? base : JoinPath(base, rest);
    // "D:x" is relative to the current folder of drive D:, which the
    // system keeps for each drive.
    const std::string full = FullFileName(name);
    return full.empty() ? drive + "\\" + rest : full;
  }
  // With base "C:\a", the name "\x" becomes "C:\x"; with a share as base, it lands under that
  // share.
  if (IsSeparator(name[0])) return RootOf(base) + name;
#else
  if (name[0] == '/') return name;
#endif
  return JoinPath(base, name);
}

std::string FoldNameCase(const std::string& name) {
#ifdef _WIN32
  // The file system's letter case goes beyond a to z: "ü" names "Ü" too.
  std::wstring wide = WideFileName(name);
  if (!wide.empty()) CharUpperBuffW(&wide[0], DWORD(wide.size()));
  return FileNameFromWide(wide);
#else
  std::string folded = name;
  // Bytes of a multi-byte UTF-8 character are all above 0x7F, so this never alters one.
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return folded;
#endif
}

std::string NameKey(const std::string& name) {
#ifdef _WIN32
  return FoldNameCase(name);
#else
  return name;
#endif
}

std::string CanonicalName(const std::string& name) {
  std::string full = name;
#ifdef _WIN32
  const std::string absolute = FullFileName(name);
  if (!absolute.empty()) full = absolute;
#else
  // A name not there yet: its folder is resolved.
  const std::size_t start = FileNameStart(name);
  // "x" gives ".", "/x" gives "/", and "/a/x" gives "/a"; the root must keep its slash or the
  // folder would be empty.
  const std::string folder = start == 0 ? "." : name.substr(0, start == 1 ? 1 : start - 1);
  // A dangling link fails here and is named by its own place in the resolved folder. If the folder
  // cannot be resolved either, the name stays as given.
  if (char* real = realpath(name.c_str(), nullptr)) {
    full = real;
    std::free(real);
  } else if (char* realFolder = realpath(folder.c_str(), nullptr)) {
    full = JoinPath(realFolder, name.substr(start));
    std::free(realFolder);
  }
#endif
  return NameKey(full);
}

bool NamesSameFile(const std::string& a, const std::string& b) {
  FileKey kb;
  // The file system is asked only when the spellings differ, so equal names match even when
  // neither file exists.
  return NameKey(a) == NameKey(b) || (FileKeyOf(b, kb) && NamesSameFile(a, b, kb));
}

bool NamesSameFile(const std::string& a, const std::string& b, const FileKey& bKey) {
  FileKey ka;
  return NameKey(a) == NameKey(b) || (FileKeyOf(a, ka) && ka == bKey);
}

#ifdef _WIN32
bool AskOpenFile(void* handle, OpenFileFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  facts.Key.Device = info.dwVolumeSerialNumber;
  // The high half is widened before the shift; a 32-bit value cannot be shifted by 32. High 1 and
  // low 2 give 0x100000002.
  facts.Key.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.Regular =
      GetFileType(handle) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  facts.Size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return true;
}

// Backup semantics are what let a folder be opened this way, and sharing everything keeps the
// query from clashing with other users of the file. The key is left untouched on failure.
bool FileKeyOf(const std::string& name, FileKey& key) {
  // Opened for no access at all: a device or pipe is not read by it.
  const HANDLE file = CreateFileW(WideFileName(name).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OpenFileFacts facts;
  const bool known = AskOpenFile(file, facts);
  CloseHandle(file);
  if (known) key = facts.Key;
  return known;
}

PathKind KindOf(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(WideFileName(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILENAME_EXCED_RANGE ? PathKind::TooLong : PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool CreateFolder(const std::string& name) {
  return CreateDirectoryW(WideFileName(name).c_str(), nullptr) != 0;
}
#else
FileKey FileKeyOfStat(const struct stat& st) {
  FileKey key;
  key.Device = std::uint64_t(st.st_dev);
  key.Index = std::uint64_t(st.st_ino);
  return key;
}

bool AskOpenFile(int fd, OpenFileFacts& facts) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  facts.Key = FileKeyOfStat(st);
  facts.Regular = S_ISREG(st.st_mode);
  facts.Size = std::int64_t(st.st_size);
  return true;
}

bool FileKeyOf(const std::string& name, FileKey& key) {
  struct stat st;
  // stat follows links, so a link and its target get the same key, and a dangling link gets none.
  if (stat(name.c_str(), &st) != 0) return false;
  key = FileKeyOfStat(st);
  return true;
}

PathKind KindOf(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    // errno has to be read before the second stat below can overwrite it.
    if (errno == ENAMETOOLONG) return PathKind::TooLong;
    // "file/" names no folder, but the file is there all the same.
    const std::string bare = name.substr(0, name.find_last_not_of('/') + 1);
    // For "file/" the bare name is "file", which is looked up again. A name of slashes alone
    // leaves nothing to look up.
    return !bare.empty() && bare != name && stat(bare.c_str(), &st) == 0 ? PathKind::File
                                                                         : PathKind::Missing;
  }
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
}

// The umask narrows these permissions. A folder that is already there gives false, too.
bool CreateFolder(const std::string& name) { return mkdir(name.c_str(), 0777) == 0; }
#endif
