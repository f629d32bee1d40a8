#include "safefilewriter.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int CurrentProcessId() { return int(GetCurrentProcessId()); }
int CreateExclusive(const std::string& name) {
  return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
std::FILE* StreamOf(int fd) { return _fdopen(fd, "wb"); }
void CloseDescriptor(int fd) { _close(fd); }
bool Replace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
int CurrentProcessId() { return int(getpid()); }
// 0666 lets the umask give the file the permissions a plain create would.
int CreateExclusive(const std::string& name) {
  return open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
}
std::FILE* StreamOf(int fd) { return fdopen(fd, "wb"); }
void CloseDescriptor(int fd) { close(fd); }
bool Replace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

// Appending to the whole name keeps the temporary file in the target's
// folder without having to split a multi-byte path.
constexpr int kNameAttempts = 100;

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& fileName) : target_(fileName) {
  static std::atomic<unsigned> serial{0};  // parallel writers share it
  const std::string stem = fileName + "." + std::to_string(CurrentProcessId()) + "-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = stem + std::to_string(serial++) + ".tmp";
    const int fd = CreateExclusive(candidate);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    file_ = StreamOf(fd);
    if (!file_) {
      CloseDescriptor(fd);
      std::remove(candidate.c_str());
      return;
    }
    temporary_ = candidate;
    // A buffer of our own: given none, the C library keeps its small default.
    buffer_.reset(new char[kBufferSize]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
    return;
  }
}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

void TSafeFileWriter::Discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_.c_str());
}

bool TSafeFileWriter::Write(const void* data, std::size_t size) {
  if (!file_ || failed_) return false;
  if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool TSafeFileWriter::Commit() {
  if (!file_) return false;
  const bool written = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (written && closed && Replace(temporary_, target_)) return true;
  std::remove(temporary_.c_str());
  return false;
}
