#include "safefilewriter.h"

#include "filename.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#include <climits>
#include <cstdlib>
#endif

namespace {

// The names of the temporary files being written, for a program that must
// end at once without leaving them behind.
struct Registry {
  std::mutex mutex;
  std::set<std::string> names;
  bool closed = false;
};

Registry& Temporaries() {
  static Registry* registry = new Registry;  // never destroyed: writers may outlive main
  return *registry;
}

bool Register(const std::string& name) {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.closed) return false;
  r.names.insert(name);
  return true;
}

void Unregister(const std::string& name) {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.names.erase(name);
}

// Hidden and short, so that any name that is legal for the target is legal
// here too: a dot, the name's first characters, a few random ones.
std::string TemporaryName(const std::string& target) {
  constexpr std::size_t kKept = 8;
  const std::size_t start = FileNameStart(target);
  std::size_t end = std::min(target.size(), start + kKept);
  // Not in the middle of a UTF-8 character.
  while (end > start && end < target.size() && (std::uint8_t(target[end]) & 0xC0) == 0x80) --end;
  static std::atomic<std::uint64_t> serial{0};
  std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (serial++ * 0x9E3779B97F4A7C15ull) ^
                    (std::uint64_t(reinterpret_cast<std::uintptr_t>(&x)) << 20);
  // splitmix64: neighbouring seeds give unrelated names.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string name = target.substr(0, start) + "." + target.substr(start, end - start) + ".";
  for (int i = 0; i < 6; ++i, x /= 36) name += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
  return name;
}

#ifdef _WIN32

int CreateExclusive(const std::string& name) {
  // Shared for deletion, so that a program ending at once can remove it.
  HANDLE h =
      CreateFileW(WideFileName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}
std::FILE* StreamOf(int fd) { return _fdopen(fd, "wb"); }
void CloseDescriptor(int fd) { _close(fd); }
void RemoveFile(const std::string& name) { DeleteFileW(WideFileName(name).c_str()); }

#else

int CreateExclusive(const std::string& name) {
  // 0666 lets the umask give the file the permissions a plain create would.
  return open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}
std::FILE* StreamOf(int fd) { return fdopen(fd, "wb"); }
void CloseDescriptor(int fd) { close(fd); }
void RemoveFile(const std::string& name) { unlink(name.c_str()); }

// The file a chain of symbolic links ends at, whether it exists or not.
std::string FollowLinks(std::string name) {
  for (int hops = 0; hops < 40; ++hops) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(name.c_str(), buffer, sizeof buffer);
    if (n <= 0 || std::size_t(n) >= sizeof buffer) return name;
    const std::string link(buffer, std::size_t(n));
    name = link[0] == '/' ? link : name.substr(0, FileNameStart(name)) + link;
  }
  return name;
}

#endif

constexpr int kNameAttempts = 100;

// The system's error code of this thread's last failed write, 0 for none:
// GetLastError's on Windows, errno elsewhere.
thread_local unsigned lastError = 0;

void NoteFailure() {
#ifdef _WIN32
  lastError = GetLastError();
#else
  lastError = unsigned(errno);
#endif
}

}  // namespace

std::string LastWriteError() {
  if (!lastError) return "";
#ifdef _WIN32
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, lastError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text ? text : L"", n);
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
    wide.pop_back();
  return FileNameFromWide(wide);
#else
  return std::strerror(int(lastError));
#endif
}

bool IsWriteProtected(const std::string& fileName) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(WideFileName(fileName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
#else
  struct stat st;
  if (stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & 0222) == 0) return true;
  return faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
#endif
}

void RemoveTemporaryFiles() {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.closed = true;
  for (const std::string& name : r.names) RemoveFile(name);
  r.names.clear();
}

TSafeFileWriter::TSafeFileWriter(const std::string& fileName) {
  lastError = 0;
#ifdef _WIN32
  target_ = fileName;
  if (IsWriteProtected(target_)) return;
  replacing_ = GetFileAttributesW(WideFileName(target_).c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!OpenNamed()) {
    NoteFailure();
    return;
  }
#else
  target_ = FollowLinks(fileName);
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (IsWriteProtected(target_)) return;
    replacing_ = true;
    mode_ = unsigned(st.st_mode & 07777);
    owner_ = unsigned(st.st_uid);
    group_ = unsigned(st.st_gid);
  }
#ifdef O_TMPFILE
  // No name until it is whole: even kill -9 leaves nothing behind.
  const std::size_t start = FileNameStart(target_);
  const std::string folder = start ? target_.substr(0, start) : ".";
  // It gets its name through /proc, without which it could never have one.
  const int fd = access("/proc/self/fd", X_OK) == 0
                     ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                     : -1;
  if (fd >= 0) {
    file_ = StreamOf(fd);
    if (!file_) CloseDescriptor(fd);
  }
#endif
  if (!file_ && !OpenNamed()) {
    NoteFailure();
    return;
  }
#endif
  // A buffer of our own: given none, the C library keeps its small default.
  buffer_.reset(new char[kBufferSize]);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
}

bool TSafeFileWriter::OpenNamed() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = TemporaryName(target_);
    const int fd = CreateExclusive(candidate);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!Register(candidate)) {  // the program is ending
      CloseDescriptor(fd);
      RemoveFile(candidate);
      return false;
    }
    file_ = StreamOf(fd);
    if (!file_) {
      CloseDescriptor(fd);
      RemoveFile(candidate);
      Unregister(candidate);
      return false;
    }
    temporary_ = candidate;
    return true;
  }
  return false;
}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

void TSafeFileWriter::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    RemoveFile(temporary_);
    Unregister(temporary_);
    temporary_.clear();
  }
}

bool TSafeFileWriter::Write(const void* data, std::size_t size) {
  if (!file_ || failed_) return false;
  if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

#ifdef _WIN32
bool TSafeFileWriter::MoveIntoPlace() {
  // The replacing file takes the replaced one's attributes; a new one is plain.
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (replacing_) {
    const DWORD old = GetFileAttributesW(WideFileName(target_).c_str());
    if (old != INVALID_FILE_ATTRIBUTES)
      attributes = old & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
  }
  SetFileAttributesW(WideFileName(temporary_).c_str(), attributes);
  return MoveFileExW(WideFileName(temporary_).c_str(), WideFileName(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
// The replacing file keeps the replaced one's permissions.
bool TSafeFileWriter::KeepPermissions() {
  if (!replacing_) return true;
  const int fd = fileno(file_);
  if (fchmod(fd, mode_) != 0) return false;
  // Only an administrator may hand a file to another owner; anyone else
  // keeps it as their own, as a plain write by them would leave it.
  const bool handedOver = fchown(fd, owner_, group_) == 0;
  (void)handedOver;
  return true;
}

bool TSafeFileWriter::MoveIntoPlace() {
  if (temporary_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_));
    if (!replacing_ &&
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    // A file to replace: rename is what does that in one step, and it needs a name.
    for (int attempt = 0; attempt < kNameAttempts && temporary_.empty(); ++attempt) {
      const std::string candidate = TemporaryName(target_);
      if (!Register(candidate)) return false;
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = candidate;
      } else {
        Unregister(candidate);
        if (errno != EEXIST) return false;
      }
    }
    if (temporary_.empty()) return false;
  }
  return std::rename(temporary_.c_str(), target_.c_str()) == 0;
}
#endif

bool TSafeFileWriter::Commit() {
  if (!file_) return false;
  bool written = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
#ifndef _WIN32
  written = written && KeepPermissions();
#endif
  bool placed;
  if (!temporary_.empty() || !written) {
    const bool closed = std::fclose(file_) == 0;
    placed = written && closed && MoveIntoPlace();
    file_ = nullptr;
  } else {
    // A file without a name is given one while it is still open.
    placed = MoveIntoPlace();
    std::fclose(file_);
    file_ = nullptr;
  }
  if (placed) {
    Unregister(temporary_);
    temporary_.clear();
    return true;
  }
  NoteFailure();
  Discard();
  return false;
}
