// Writes a file under a temporary name beside its target and moves it into
// the target's place only once all of it is written: a failed write leaves
// an earlier file of that name as it was and no partial file behind.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class TSafeFileWriter {
 public:
  // Names are in the system's ANSI code page. IsOpen() tells whether the
  // temporary file could be made.
  explicit TSafeFileWriter(const std::string& fileName);
  ~TSafeFileWriter();  // without Commit the temporary file is removed
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  bool Write(const void* data, std::size_t size);
  // Closes the file and replaces the target with it. False when any write,
  // the close or the replacement failed; the target is then untouched.
  bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  static constexpr std::size_t kBufferSize = 1 << 18;
  std::unique_ptr<char[]> buffer_;  // outlives file_: declared first, destroyed last
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};
