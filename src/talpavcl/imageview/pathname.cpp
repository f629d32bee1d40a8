/*
 * Tells whether two names mean one file, by text and by the identity the system gives an existing
 * file. The text forms also serve names that do not exist yet; the identity sees through links and
 * other spellings.
 */
#include "pathname.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped.h"
#else
#include <cstdlib>

#include <sys/stat.h>
#endif

#include "platform/filename.h"

#ifdef _WIN32
namespace {
// Opened for no access at all: a device or pipe is not read by it.
ScopedFile OpenForQuery(const std::string& name) {
  // Windows opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Sharing everything lets the query
  // succeed beside other users of the file.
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
  // Raised as wide characters, so the second byte of a double-byte character is never taken for a
  // letter.
  if (!wide.empty()) CharUpperBuffW(&wide[0], DWORD(wide.size()));
  return FileNameFromWide(wide);
#else
  std::string folded = name;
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
  // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002.
  key.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
  struct stat st;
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
  // "a.bmp" gives ".", "/a.bmp" keeps the root "/", and "/tmp/a.bmp" gives "/tmp" without its last
  // slash. When the folder cannot be resolved either, the name stays as given.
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

bool IsNonRegularFile(const std::string& name) {
#ifdef _WIN32
  const ScopedFile file = OpenForQuery(name);
  // A name that cannot be opened, such as one not there yet, counts as no obstacle: the answer is
  // false, as when stat fails below.
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool plain = GetFileType(file.get()) == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(file.get(), &info) != 0 &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  return !plain;
#else
  struct stat st;
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
#endif
}

bool NamesSameFile(const std::string& a, const std::string& b) {
  if (NameKey(a) == NameKey(b)) return true;
  FileKey ka, kb;
  // Both must exist to be compared by identity; if either key cannot be had, the names count as
  // different.
  return FileKeyOf(a, ka) && FileKeyOf(b, kb) && ka == kb;
}
