#include "streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exceptions.h"
#include "filename.h"

#ifdef _WIN32
#include <share.h>
#else
#include <sys/stat.h>
#endif

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EReadError("stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EWriteError("stream write error");
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) {
  const bool create = mode == fmCreate;
#ifdef _WIN32
  file_ = _wfsopen(WideFileName(fileName).c_str(), create ? L"wb" : L"rb",
                   (mode & fmShareDenyWrite) ? _SH_DENYWR : _SH_DENYNO);
#else
  file_ = std::fopen(fileName.c_str(), create ? "wb" : "rb");
#endif
  if (!file_) throw EFOpenError("cannot open file " + fileName, errno == ENOENT);
  // A buffer of our own: given none, the C library keeps its small default.
  buffer_.reset(new char[kBufferSize]);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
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
