/*
 * Answers whether two names mean the same file, and makes relative names absolute. Names are
 * compared as text through NameKey, existing files by the identity that FileKeyOf reads from the
 * file system, and CanonicalName gives one spelling that can serve as a key in a set. AbsoluteName
 * works on the text alone, against a base the caller passes in, so a later change of the current
 * folder does not affect it.
 */
#include "pathname.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped.h"
#else
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/filename.h"

#ifdef _WIN32
namespace {
// Opened for no access at all: a device or pipe is not read by it.
ScopedFile OpenForQuery(const std::string& name) {
  // Windows opens a folder only with the backup flag, and sharing everything lets the query
  // succeed while others have the file open.
  return ScopedFile(CreateFileW(WideFileName(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}
}  // namespace
#endif

std::string FoldNameCase(const std::string& name) {
#ifdef _WIN32
  // The file system's letter case goes beyond a to z: "ü" names "Ü" too.
  std::wstring wide = WideFileName(name);
  if (!wide.empty()) CharUpperBuffW(&wide[0], DWORD(wide.size()));
  return FileNameFromWide(wide);
#else
  std::string folded = name;
  // Only ASCII letters change; the bytes of other UTF-8 characters lie outside a to z and stay
  // intact.
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return folded;
#endif
}

bool FileKeyOf(const std::string& name, FileKey& key) {
#ifdef _WIN32
  const ScopedFile file = OpenForQuery(name);
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return false;
  key.Device = info.dwVolumeSerialNumber;
  key.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
  struct stat st;
  // stat follows links, so a link and its target get the same key. `key` is filled in only on
  // success.
  if (stat(name.c_str(), &st) != 0) return false;
  key.Device = std::uint64_t(st.st_dev);
  key.Index = std::uint64_t(st.st_ino);
#endif
  return true;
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
  // The folder part loses its trailing slash except for the root: "out/a.bmp" gives "out",
  // "/a.bmp" gives "/" and "a.bmp" gives ".".
  const std::string folder = start == 0 ? "." : name.substr(0, start == 1 ? 1 : start - 1);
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

std::string CurrentFolder() {
#ifdef _WIN32
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring buffer(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, &buffer[0]);
  // The first call counts the terminating null, the second does not, so a length not below `size`
  // means the folder's name grew between the two calls.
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
namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:" of "C:\x", "\\server\share" of "\\server\share\x".
std::string RootOf(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':') return folder.substr(0, 2);
  if (folder.size() < 2 || !IsSeparator(folder[0]) || !IsSeparator(folder[1])) return "";
  std::size_t at = 2;
  // Passes over the server and then the share: "\\server\share\x" is cut at index 14, before the
  // separator that follows the share.
  for (int part = 0; part < 2 && at < folder.size(); ++part) {
    while (at < folder.size() && !IsSeparator(folder[at])) ++at;
    if (part == 0 && at < folder.size()) ++at;
  }
  return folder.substr(0, at);
}
}  // namespace
#endif

std::string AbsoluteName(const std::string& name, const std::string& base) {
  if (name.empty() || base.empty()) return name;
#ifdef _WIN32
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return name;  // UNC, device
  if (name.size() >= 2 && name[1] == ':') {
    if (name.size() >= 3 && IsSeparator(name[2])) return name;
    // "D:x" is relative to the current folder of drive D:, which only the
    // start folder's own drive is known by.
    const std::string drive = name.substr(0, 2);
    // With the base "C:\w", "E:x" becomes "E:\x", while "C:x" drops its drive and is joined to the
    // base.
    if (FoldNameCase(drive) != FoldNameCase(RootOf(base))) return drive + "\\" + name.substr(2);
    return AbsoluteName(name.substr(2), base);
  }
  if (IsSeparator(name[0])) return RootOf(base) + name;
#else
  if (name[0] == '/') return name;
#endif
  return JoinPath(base, name);
}

bool NamesSameFile(const std::string& a, const std::string& b) {
  FileKey kb;
  // The text comparison comes first: it needs no file access and also matches names of files that
  // do not exist yet.
  return NameKey(a) == NameKey(b) || (FileKeyOf(b, kb) && NamesSameFile(a, b, kb));
}

bool NamesSameFile(const std::string& a, const std::string& b, const FileKey& bKey) {
  FileKey ka;
  return NameKey(a) == NameKey(b) || (FileKeyOf(a, ka) && ka == bKey);
}
