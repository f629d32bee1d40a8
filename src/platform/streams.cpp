#include "streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exceptions.h"
#include "filename.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TFileStream::TFileStream(const std::string& fileName, unsigned mode) {
  if (mode != fmCreate) {
    OpenForReading(fileName, (mode & fmShareDenyWrite) != 0);
  } else {
#ifdef _WIN32
    FFile = _wfsopen(WideFileName(fileName).c_str(), L"wb", _SH_DENYNO);
#else
    FFile = std::fopen(fileName.c_str(), "wb");
#endif
    if (!FFile) throw EFOpenError("cannot open file " + fileName);
  }
  // A buffer of our own: given none, the C library keeps its small default.
  FBuffer.reset(new char[kBufferSize]);
  std::setvbuf(FFile, FBuffer.get(), _IOFBF, kBufferSize);
}

// The checks ask the handle they read from: nothing can be swapped in
// between, and the file is opened once.
void TFileStream::OpenForReading(const std::string& fileName, bool denyWrite) {
  const std::string failed = "cannot open file " + fileName;
#ifdef _WIN32
  // A folder opens only with backup semantics; it is refused below.
  HANDLE handle =
      CreateFileW(WideFileName(fileName).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | (denyWrite ? 0 : FILE_SHARE_WRITE | FILE_SHARE_DELETE), nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw EFOpenError(failed, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                  ? EFOpenError::Missing
                                  : EFOpenError::Other);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    throw EFOpenError(failed, EFOpenError::NotRegular);
  }
  FKey.Device = info.dwVolumeSerialNumber;
  FKey.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    throw EFOpenError(failed);
  }
  FFile = _fdopen(fd, "rb");
  if (!FFile) {
    _close(fd);
    throw EFOpenError(failed);
  }
#else
  (void)denyWrite;
  // Not blocking: a pipe with no writer would hold the open itself.
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    throw EFOpenError(failed, errno == ENOENT ? EFOpenError::Missing : EFOpenError::Other);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw EFOpenError(failed, EFOpenError::NotRegular);
  }
  FKey.Device = std::uint64_t(st.st_dev);
  FKey.Index = std::uint64_t(st.st_ino);
  FFile = fdopen(fd, "rb");
  if (!FFile) {
    close(fd);
    throw EFOpenError(failed);
  }
#endif
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  return std::fread(buffer, 1, count, FFile);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return std::fwrite(buffer, 1, count, FFile);
}

std::int64_t TFileStream::Position() const {
#ifdef _WIN32
  return _ftelli64(FFile);
#else
  return ftello(FFile);
#endif
}

void TFileStream::Seek(std::int64_t position) {
#ifdef _WIN32
  _fseeki64(FFile, position, SEEK_SET);
#else
  fseeko(FFile, position, SEEK_SET);
#endif
}

std::int64_t TFileStream::Size() const {
  const std::int64_t here = Position();
  std::FILE* f = FFile;
#ifdef _WIN32
  _fseeki64(f, 0, SEEK_END);
  const std::int64_t size = _ftelli64(f);
  _fseeki64(f, here, SEEK_SET);
#else
  fseeko(f, 0, SEEK_END);
  const std::int64_t size = ftello(f);
  fseeko(f, here, SEEK_SET);
#endif
  return size;
}

TMemoryStream::TMemoryStream(const void* data, std::size_t size)
    : FData(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t left = FPosition < FData.size() ? FData.size() - FPosition : 0;
  if (count > left) count = left;
  if (count) std::memcpy(buffer, FData.data() + FPosition, count);
  FPosition += count;
  return count;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (FPosition + count > FData.size()) FData.resize(FPosition + count);
  if (count) std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

void TMemoryStream::Seek(std::int64_t position) {
  FPosition = position < 0 ? 0 : std::size_t(position);
}

std::size_t TCustomMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t left = FPosition < FSize ? FSize - FPosition : 0;
  if (count > left) count = left;
  if (count) std::memcpy(buffer, FMemory + FPosition, count);
  FPosition += count;
  return count;
}

void TCustomMemoryStream::Seek(std::int64_t position) {
  FPosition = position < 0 ? 0 : std::size_t(std::min<std::int64_t>(position, Size()));
}

void TCustomMemoryStream::SetPointer(const void* memory, std::size_t size) {
  FMemory = static_cast<const std::uint8_t*>(memory);
  FSize = size;
}

bool ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& out) {
#ifdef _WIN32
  std::FILE* f = _wfsopen(WideFileName(fileName).c_str(), L"rb", _SH_DENYWR);
#else
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
#endif
  if (!f) return false;
#ifndef _WIN32
  // A folder opens fine here, and then reports a nonsense size.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return false;
  }
#endif
  out.clear();
  bool ok = true;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0) ok = false;
    if (size > 0) {
      try {
        out.resize(std::size_t(size));
      } catch (const std::bad_alloc&) {
        std::fclose(f);
        return false;
      }
      ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
  }
  std::fclose(f);
  return ok;
}
