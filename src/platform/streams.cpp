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

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EReadError("stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EWriteError("stream write error");
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) {
  if (mode != fmCreate) {
    OpenForReading(fileName, (mode & fmShareDenyWrite) != 0);
  } else {
#ifdef _WIN32
    file_ = _wfsopen(WideFileName(fileName).c_str(), L"wb", _SH_DENYNO);
#else
    file_ = std::fopen(fileName.c_str(), "wb");
#endif
    if (!file_) throw EFOpenError("cannot open file " + fileName);
  }
  // A buffer of our own: given none, the C library keeps its small default.
  buffer_.reset(new char[kBufferSize]);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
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
  key_.Device = info.dwVolumeSerialNumber;
  key_.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    throw EFOpenError(failed);
  }
  file_ = _fdopen(fd, "rb");
  if (!file_) {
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
  key_.Device = std::uint64_t(st.st_dev);
  key_.Index = std::uint64_t(st.st_ino);
  file_ = fdopen(fd, "rb");
  if (!file_) {
    close(fd);
    throw EFOpenError(failed);
  }
#endif
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  return std::fread(buffer, 1, count, file_);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return std::fwrite(buffer, 1, count, file_);
}

std::int64_t TFileStream::Position() const {
#ifdef _WIN32
  return _ftelli64(file_);
#else
  return ftello(file_);
#endif
}

void TFileStream::Seek(std::int64_t position) {
#ifdef _WIN32
  _fseeki64(file_, position, SEEK_SET);
#else
  fseeko(file_, position, SEEK_SET);
#endif
}

std::int64_t TFileStream::Size() const {
  const std::int64_t here = Position();
  std::FILE* f = file_;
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
    : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
  if (count > left) count = left;
  if (count) std::memcpy(buffer, data_.data() + position_, count);
  position_ += count;
  return count;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  if (count) std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

void TMemoryStream::Seek(std::int64_t position) {
  position_ = position < 0 ? 0 : std::size_t(position);
}

std::size_t TCustomMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t left = position_ < size_ ? size_ - position_ : 0;
  if (count > left) count = left;
  if (count) std::memcpy(buffer, memory_ + position_, count);
  position_ += count;
  return count;
}

void TCustomMemoryStream::Seek(std::int64_t position) {
  position_ = position < 0 ? 0 : std::size_t(std::min<std::int64_t>(position, Size()));
}

void TCustomMemoryStream::SetPointer(const void* memory, std::size_t size) {
  memory_ = static_cast<const std::uint8_t*>(memory);
  size_ = size;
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
