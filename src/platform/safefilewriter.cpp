#include "safefilewriter.h"

#include "filename.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// The temporary files being written (the folder they are in, on Linux, and
// their names), for a program that must end at once without leaving them
// behind.
using Temporary = std::pair<int, std::string>;

struct Registry {
  std::mutex Mutex;
  std::set<Temporary> Names;
  bool Closed = false;
};

Registry& Temporaries() {
  static Registry* registry = new Registry;  // never destroyed: writers may outlive main
  return *registry;
}

bool Register(const Temporary& name) {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.Mutex);
  if (r.Closed) return false;
  r.Names.insert(name);
  return true;
}

void Unregister(const Temporary& name) {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.Mutex);
  r.Names.erase(name);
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

// A name TemporaryName could have given: a dot, up to eight bytes of the
// target's name, a dot and six of its letters.
bool IsTemporaryName(const std::string& name) {
  if (name.size() < 9 || name[0] != '.') return false;
  const std::size_t dot = name.size() - 7;
  if (name[dot] != '.' || dot - 1 > 8) return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!std::isdigit(std::uint8_t(name[i])) && !(name[i] >= 'a' && name[i] <= 'z')) return false;
  return true;
}

// One this program is writing now, between its making and its move into
// place.
bool Writing(const std::string& name) {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.Mutex);
  for (const Temporary& t : r.Names)
    if (t.second.size() >= name.size() &&
        t.second.compare(t.second.size() - name.size(), name.size(), name) == 0)
      return true;
  return false;
}

// What is written is a bitmap: a file of ours is empty or begins "BM".
bool HoldsABitmapOrNothing(std::uint64_t size, const char* head) {
  return size == 0 || (size >= 2 && head[0] == 'B' && head[1] == 'M');
}

// Each folder is swept once a run, at its first write.
bool FirstInFolder(const std::string& key) {
  static std::mutex mutex;
  static std::set<std::string>* swept = new std::set<std::string>;  // writers may outlive main
  std::lock_guard<std::mutex> lock(mutex);
  return swept->insert(key).second;
}

#ifdef _WIN32

int CreateExclusive(const Temporary& name) {
  // Shared for deletion, so that a program ending at once can remove it.
  HANDLE h = CreateFileW(WideFileName(name.second).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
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
void RemoveFile(const Temporary& name) { DeleteFileW(WideFileName(name.second).c_str()); }

// A temporary file a program of ours left when it was killed: no one has it
// open (a writer keeps its own open until it is in place).
void RemoveStaleTemporaries(const std::string& folder) {
  if (!FirstInFolder(folder)) return;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WideFileName(JoinPath(folder, ".*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = FileNameFromWide(found.cFileName);
    if (!IsTemporaryName(name) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        Writing(name))
      continue;
    const std::wstring path = WideFileName(JoinPath(folder, name));
    // Shared with no one: it fails while anyone has the file open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;  // in use, or not ours to touch
    char head[2] = {};
    DWORD got = 0;
    LARGE_INTEGER size = {};
    const bool ours = GetFileSizeEx(file, &size) && ReadFile(file, head, 2, &got, nullptr) &&
                      HoldsABitmapOrNothing(std::uint64_t(size.QuadPart), head);
    CloseHandle(file);
    if (!ours) continue;
    file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

#else

int CreateExclusive(const Temporary& name) {
  // 0666 lets the umask give the file the permissions a plain create would.
  const int fd =
      openat(name.first, name.second.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}
std::FILE* StreamOf(int fd) { return fdopen(fd, "wb"); }
void CloseDescriptor(int fd) { close(fd); }
void RemoveFile(const Temporary& name) { unlinkat(name.first, name.second.c_str(), 0); }

// A writer locks its file from the moment it is made; a temporary file of
// ours that no one holds was left by a program that was killed.
void RemoveStaleTemporaries(int folder) {
  struct stat self {};
  if (fstat(folder, &self) != 0 ||
      !FirstInFolder(std::to_string(self.st_dev) + ":" + std::to_string(self.st_ino)))
    return;
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* e = readdir(dir)) {
    if (!IsTemporaryName(e->d_name) || Writing(e->d_name)) continue;
    const int file = openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat st {};
    char head[2] = {};
    if (fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(file, LOCK_EX | LOCK_NB) == 0 && (st.st_size < 2 || pread(file, head, 2, 0) == 2) &&
        HoldsABitmapOrNothing(std::uint64_t(st.st_size), head))
      unlinkat(folder, e->d_name, 0);
    close(file);
  }
  closedir(dir);
}

#endif

constexpr int kNameAttempts = 100;

#ifdef _WIN32
// Under Wine a name that is not there costs a read of its whole folder,
// letter case aside, unless it is given as its Unix name (\\?\unix\...),
// which is taken as it is. For a name its caller knows is new: the same
// name in that form, or "" where there is no Wine or the folder's Unix name
// is not plain ASCII (whose code page Wine alone knows).
std::string UnixFormOfNew(const std::string& name) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  const std::size_t start = FileNameStart(name);
  if (!toUnix || start == 0) return "";
  static std::mutex mutex;
  static std::string lastFolder, lastUnix;  // a run writes into one folder
  const std::string folder = name.substr(0, start);
  std::lock_guard<std::mutex> lock(mutex);
  if (folder != lastFolder) {
    lastFolder = folder;
    lastUnix.clear();
    if (char* unixName = toUnix(WideFileName(folder).c_str())) {
      std::string path = unixName;
      HeapFree(GetProcessHeap(), 0, unixName);
      const bool ascii =
          std::all_of(path.begin(), path.end(), [](char c) { return c > 0 && c != '\\'; });
      if (ascii && !path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        if (path.back() != '\\') path += '\\';
        lastUnix = "\\\\?\\unix" + path;
      }
    }
  }
  return lastUnix.empty() ? "" : lastUnix + name.substr(start);
}
#endif

// The system's words for an error code (UTF-8), in its language.
std::string SystemMessage(unsigned code) {
  if (!code) return "";
#ifdef _WIN32
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text ? text : L"", n);
  if (text) LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
    wide.pop_back();
  return FileNameFromWide(wide);
#else
  return std::strerror(int(code));
#endif
}

}  // namespace

void TSafeFileWriter::NoteFailure() {
  if (FError) return;  // the first cause is the one that tells
#ifdef _WIN32
  FError = GetLastError();
#else
  FError = unsigned(errno);
#endif
}

Failure TSafeFileWriter::Reason() const { return WriteFailure(SystemMessage(FError)); }

#ifdef _WIN32
namespace {
OutputCheck CheckAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return OutputCheck::Writable;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OutputCheck::NotRegularFile;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? OutputCheck::WriteProtected
                                                : OutputCheck::Writable;
}
}  // namespace
#endif

OutputCheck CheckOutput(const std::string& fileName, std::optional<FileKey>* existing) {
  if (existing) existing->reset();
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(WideFileName(fileName).c_str());
  const OutputCheck check = CheckAttributes(attributes);
  FileKey key;
  if (existing && attributes != INVALID_FILE_ATTRIBUTES &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY) && FileKeyOf(fileName, key))
    *existing = key;
#else
  OutputEntry entry;
  const OutputCheck check = FindOutputEntry(fileName, entry);
  if (existing && entry.Exists) *existing = entry.Key;
#endif
  return check;
}

void RemoveTemporaryFiles() {
  Registry& r = Temporaries();
  std::lock_guard<std::mutex> lock(r.Mutex);
  r.Closed = true;
  for (const Temporary& name : r.Names) RemoveFile(name);
  r.Names.clear();
}

TSafeFileWriter::TSafeFileWriter(const std::string& fileName, bool isNew) {
#ifdef _WIN32
  FTarget = fileName;
  FNew = isNew;
  if (isNew) {
    if (const std::string unixName = UnixFormOfNew(fileName); !unixName.empty()) FTarget = unixName;
  } else {
    const DWORD attributes = GetFileAttributesW(WideFileName(FTarget).c_str());
    if (CheckAttributes(attributes) != OutputCheck::Writable) return;
    FReplacing = attributes != INVALID_FILE_ATTRIBUTES;
  }
  const std::string folder = fileName.substr(0, FileNameStart(fileName));
  RemoveStaleTemporaries(folder.empty() ? "." : folder);
  if (!OpenNamed()) {
    NoteFailure();
    return;
  }
#else
  (void)isNew;  // a name that is not there costs no more to look for
  OutputEntry entry;
  if (FindOutputEntry(fileName, entry) != OutputCheck::Writable) return;
  if (!entry.Folder) {  // the folder could not be opened: errno says why
    NoteFailure();
    return;
  }
  FFolder = std::move(entry.Folder);
  FTarget = entry.Name;
  FReplacing = entry.Exists;
  FMode = entry.Mode;
  FOwner = entry.Owner;
  FGroup = entry.Group;
  RemoveStaleTemporaries(FFolder.get());
#ifdef O_TMPFILE
  // No name until it is whole: even kill -9 leaves nothing behind. It gets
  // its name through /proc, without which it could never have one.
  const int fd = access("/proc/self/fd", X_OK) == 0
                     ? openat(FFolder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                     : -1;
  if (fd >= 0) {
    flock(fd, LOCK_EX | LOCK_NB);  // held by the name it gets too
    FFile = StreamOf(fd);
    if (!FFile) CloseDescriptor(fd);
  }
#endif
  if (!FFile && !OpenNamed()) {
    NoteFailure();
    return;
  }
#endif
  // A buffer of our own: given none, the C library keeps its small default.
  FBuffer.reset(new char[kBufferSize]);
  std::setvbuf(FFile, FBuffer.get(), _IOFBF, kBufferSize);
}

Temporary TSafeFileWriter::Entry(const std::string& name) const {
#ifdef _WIN32
  return {-1, name};
#else
  return {FFolder.get(), name};
#endif
}

bool TSafeFileWriter::OpenNamed() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = TemporaryName(FTarget);
    const int fd = CreateExclusive(Entry(candidate));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!Register(Entry(candidate))) {  // the program is ending
      CloseDescriptor(fd);
      RemoveFile(Entry(candidate));
      return false;
    }
    FFile = StreamOf(fd);
    if (!FFile) {
      CloseDescriptor(fd);
      RemoveFile(Entry(candidate));
      Unregister(Entry(candidate));
      return false;
    }
    FTemporary = candidate;
    return true;
  }
  return false;
}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

void TSafeFileWriter::Discard() {
  if (FFile) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  if (!FTemporary.empty()) {
    RemoveFile(Entry(FTemporary));
    Unregister(Entry(FTemporary));
    FTemporary.clear();
  }
}

bool TSafeFileWriter::Write(const void* data, std::size_t size) {
  if (!FFile || FFailed) return false;
  if (std::fwrite(data, 1, size, FFile) != size) {
    NoteFailure();
    FFailed = true;
  }
  return !FFailed;
}

#ifdef _WIN32
bool TSafeFileWriter::MoveIntoPlace() {
  // The replacing file takes the replaced one's attributes; a new one is plain.
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (FReplacing) {
    const DWORD old = GetFileAttributesW(WideFileName(FTarget).c_str());
    if (old != INVALID_FILE_ATTRIBUTES)
      attributes = old & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
  }
  SetFileAttributesW(WideFileName(FTemporary).c_str(), attributes);
  // A new file's name was free when its folder was listed; whatever took
  // it since is not replaced unseen.
  return MoveFileExW(WideFileName(FTemporary).c_str(), WideFileName(FTarget).c_str(),
                     FNew ? 0 : MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
// The replacing file keeps the replaced one's permissions.
bool TSafeFileWriter::KeepPermissions() {
  if (!FReplacing) return true;
  const int fd = fileno(FFile);
  if (fchmod(fd, FMode) != 0) return false;
  // Only an administrator may hand a file to another owner; anyone else
  // keeps it as their own, as a plain write by them would leave it.
  const bool handedOver = fchown(fd, FOwner, FGroup) == 0;
  (void)handedOver;
  return true;
}

bool TSafeFileWriter::MoveIntoPlace() {
  const int folder = FFolder.get();
  if (FTemporary.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(FFile));
    if (!FReplacing &&
        linkat(AT_FDCWD, self.c_str(), folder, FTarget.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    // A file to replace: rename is what does that in one step, and it needs a name.
    for (int attempt = 0; attempt < kNameAttempts && FTemporary.empty(); ++attempt) {
      const std::string candidate = TemporaryName(FTarget);
      if (!Register(Entry(candidate))) return false;
      if (linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        FTemporary = candidate;
      } else {
        Unregister(Entry(candidate));
        if (errno != EEXIST) return false;
      }
    }
    if (FTemporary.empty()) return false;
  }
  // Whatever took the name meanwhile is replaced itself, a link included:
  // nothing is written through it.
  return renameat(folder, FTemporary.c_str(), folder, FTarget.c_str()) == 0;
}
#endif

bool ModificationTimeOf(const std::string& fileName, FileTime& time) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WideFileName(fileName).c_str(), GetFileExInfoStandard, &data))
    return false;
  time.Ticks = std::int64_t((std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
                            data.ftLastWriteTime.dwLowDateTime);
#else
  struct stat st;
  if (stat(fileName.c_str(), &st) != 0) return false;
  time.Ticks = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
  return true;
}

bool TSafeFileWriter::StampModificationTime() {
  if (!FModified) return true;
#ifdef _WIN32
  const auto ticks = std::uint64_t(FModified->Ticks);
  const FILETIME time = {DWORD(ticks), DWORD(ticks >> 32)};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(FFile)));
  return SetFileTime(handle, nullptr, nullptr, &time) != 0;
#else
  constexpr std::int64_t kPerSecond = 1000000000;
  const std::int64_t ticks = FModified->Ticks;
  // Before 1970 the nanoseconds still count up from the second.
  const std::int64_t nanoseconds = (ticks % kPerSecond + kPerSecond) % kPerSecond;
  const struct timespec times[2] = {
      {0, UTIME_OMIT}, {time_t((ticks - nanoseconds) / kPerSecond), long(nanoseconds)}};
  return futimens(fileno(FFile), times) == 0;
#endif
}

bool TSafeFileWriter::Commit() {
  if (!FFile) return false;
  bool written = !FFailed && std::fflush(FFile) == 0 && !std::ferror(FFile);
  // After the last byte: a write would set the time anew.
  written = written && StampModificationTime();
#ifdef _WIN32
  constexpr bool kMovedOpen = true;
#else
  written = written && KeepPermissions();
  constexpr bool kMovedOpen = false;
#endif
  bool placed;
  if (!written || (!FTemporary.empty() && !kMovedOpen)) {
    const bool closed = std::fclose(FFile) == 0;
    placed = written && closed && MoveIntoPlace();
    FFile = nullptr;
  } else {
    // Placed while still open: a file without a name gets one, and on
    // Windows no other program's sweep can take it for a leftover.
    placed = MoveIntoPlace();
    std::fclose(FFile);
    FFile = nullptr;
  }
  if (placed) {
    Unregister(Entry(FTemporary));
    FTemporary.clear();
    return true;
  }
  NoteFailure();
  Discard();
  return false;
}
