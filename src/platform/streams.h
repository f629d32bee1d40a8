// Byte streams of the form library: files and memory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pathname.h"

enum : unsigned {
  fmOpenRead = 0x0000,
  fmCreate = 0xFFFF,
  fmShareDenyWrite = 0x0020,
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; fewer at the end of the data.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Position() const = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
};

// A buffered file; names are UTF-8. Throws EFOpenError when the file cannot
// be opened; for reading, also when it is a folder, pipe or device, which
// is refused before a byte of it is read.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override;
  void Seek(std::int64_t position) override;
  // Opened for reading: as the open file told when it was opened.
  std::int64_t Size() const override { return FFacts.Size; }
  // Which file it is, asked of the open file.
  const FileKey& Key() const { return FFacts.Key; }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  void Open(const std::string& fileName, bool denyWrite);
  OpenFileFacts FFacts;
  std::unique_ptr<char[]> FBuffer;  // outlives FFile: declared first, destroyed last
  std::FILE* FFile = nullptr;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  TMemoryStream(const void* data, std::size_t size);
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override { return std::int64_t(FPosition); }
  void Seek(std::int64_t position) override;
  std::int64_t Size() const override { return std::int64_t(FData.size()); }
  const std::vector<std::uint8_t>& Data() const { return FData; }

 private:
  std::vector<std::uint8_t> FData;
  std::size_t FPosition = 0;
};

// A read-only stream over memory it does not own. Derived classes point it
// at their memory and may serve reads their own way; writes write nothing.
class TCustomMemoryStream : public TStream {
 public:
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Position() const override { return std::int64_t(FPosition); }
  // Kept within 0 and the size.
  void Seek(std::int64_t position) override;
  std::int64_t Size() const override { return std::int64_t(FSize); }
  const std::uint8_t* Memory() const { return FMemory; }

 protected:
  void SetPointer(const void* memory, std::size_t size);
  void SetPosition(std::size_t position) { FPosition = position; }

 private:
  const std::uint8_t* FMemory = nullptr;
  std::size_t FSize = 0;
  std::size_t FPosition = 0;
};

// Whole file into memory; false when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::vector<std::uint8_t>& out);
