/*
 * Moves bytes between a caller and either a C FILE or a block of memory behind one stream
 * interface. A file opened for reading starts as a system handle, is asked for its facts there,
 * and is then handed up into a descriptor and a FILE, so size and key describe the very file being
 * read. The memory streams copy from their block at a position they advance themselves and cut a
 * read short at its end. ReadWholeFile joins the two worlds and turns a failed open or allocation
 * into false.
 */
#include "streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
#include <unistd.h>
#endif

TFileStream::TFileStream(const std::string& fileName, unsigned mode) {
  // fmCreate is compared whole, before any bit is tested: 0xFFFF also contains the
  // fmShareDenyWrite bit. Every other mode opens for reading.
  if (mode != fmCreate) {
    Open(fileName, (mode & fmShareDenyWrite) != 0);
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
  // This must come before the first read or write on the FILE, which then uses the buffer until it
  // is closed.
  std::setvbuf(FFile, FBuffer.get(), _IOFBF, kBufferSize);
}

// The checks ask the handle they read from: nothing can be swapped in
// between, and the file is opened once.
void TFileStream::Open(const std::string& fileName, bool denyWrite) {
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
  // FFacts filled here is what Size and Key answer from later; neither asks the file again.
  if (!AskOpenFile(handle, FFacts) || !FFacts.Regular) {
    CloseHandle(handle);
    throw EFOpenError(failed, EFOpenError::NotRegular);
  }
  // Ownership moves up one step at a time: the descriptor takes over the handle, then the FILE
  // takes over the descriptor. Each failure below therefore closes only the outermost owner;
  // closing the handle as well would close it twice.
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
  if (!AskOpenFile(fd, FFacts) || !FFacts.Regular) {
    close(fd);
    throw EFOpenError(failed, EFOpenError::NotRegular);
  }
  FFile = fdopen(fd, "rb");
  if (!FFile) {
    close(fd);
    throw EFOpenError(failed);
  }
#endif
}

TFileStream::~TFileStream() {
  // The close flushes what is still buffered, so it has to happen here, while FBuffer is alive;
  // members are destroyed after this body.
  if (FFile) std::fclose(FFile);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  // With an element size of 1 the result is a count of bytes, also for a short read.
  return std::fread(buffer, 1, count, FFile);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return std::fwrite(buffer, 1, count, FFile);
}

std::int64_t TFileStream::Position() const {
#ifdef _WIN32
  // A long has 32 bits on Windows, so plain ftell could not tell positions of 2 GB and beyond.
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

TMemoryStream::TMemoryStream(const void* data, std::size_t size)
    : FData(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size) {
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek may leave the position past the end; the test then gives 0 where the unsigned difference
  // would wrap. With 10 bytes, position 8 and count 5, left is 2 and 2 bytes are read.
  const std::size_t left = FPosition < FData.size() ? FData.size() - FPosition : 0;
  if (count > left) count = left;
  if (count) std::memcpy(buffer, FData.data() + FPosition, count);
  FPosition += count;
  return count;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  // Writing past the end fills the gap with zeros: 4 bytes held, position 6 and count 2 resize to
  // 8, and bytes 4 and 5 are 0.
  if (FPosition + count > FData.size()) FData.resize(FPosition + count);
  if (count) std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

// Only negative positions are corrected; one past the end stays, for Write to grow into.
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
  // Size() is virtual, so a derived class that overrides it also moves this limit.
  FPosition = position < 0 ? 0 : std::size_t(std::min<std::int64_t>(position, Size()));
}

// The position stays where it was. If it lies beyond the new size, reads return 0 until a Seek.
// The memory must outlive its use here.
void TCustomMemoryStream::SetPointer(const void* memory, std::size_t size) {
  FMemory = static_cast<const std::uint8_t*>(memory);
  FSize = size;
}

bool ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& out) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    if (std::uint64_t(stream.Size()) > SIZE_MAX) return false;
    out.resize(std::size_t(stream.Size()));
    // The size is the one told at opening, so a file that has shrunk since gives a short read and
    // false, with `out` already resized. An empty file succeeds.
    return stream.Read(out.data(), out.size()) == out.size();
  } catch (const EFOpenError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
