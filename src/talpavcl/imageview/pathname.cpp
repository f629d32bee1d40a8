#include "pathname.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "talpavcl/support/textpath.h"

std::string FoldNameCase(const std::string& name) {
  std::string folded = name;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (IsLeadByte(folded[i]) && i + 1 < folded.size()) {
      ++i;  // a double-byte character stays as it is
    } else if (folded[i] >= 'a' && folded[i] <= 'z') {
      folded[i] = char(folded[i] - 'a' + 'A');
    }
  }
  return folded;
}

bool FileKeyOf(const std::string& name, FileKey& key) {
#ifdef _WIN32
  HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  key.Device = info.dwVolumeSerialNumber;
  key.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  key.Device = std::uint64_t(st.st_dev);
  key.Index = std::uint64_t(st.st_ino);
#endif
  return true;
}

bool NamesSameFile(const std::string& a, const std::string& b) {
  if (FoldNameCase(a) == FoldNameCase(b)) return true;
  FileKey ka, kb;
  return FileKeyOf(a, ka) && FileKeyOf(b, kb) && ka == kb;
}
