// Pictures, colour tables, scratch folders and file fields for the bitmap
// writer's tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmapfile/colortable.h"

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  std::vector<std::string> Names() const;  // sorted

 private:
  std::filesystem::path FPath;
};

// Colours are 0x00RRGGBB, as in bitmap memory; `pixels` runs top-down.
std::unique_ptr<TBitmap> MakeBitmap(int width, int height,
                                    const std::vector<std::uint32_t>& pixels);
ColorTablePtr MakeTable(const std::vector<std::uint32_t>& colors);

// `count` distinct random colours.
std::vector<std::uint32_t> DistinctColors(std::size_t count, unsigned seed);

// The entry a pixel of this colour must get, by exhaustive search.
int ExpectedEntry(std::uint32_t color, const std::vector<std::uint32_t>& entries);

std::vector<std::uint8_t> ReadBytes(const std::string& fileName);
void WriteBytes(const std::string& fileName, const std::vector<std::uint8_t>& bytes);

// A written bitmap file and its fields.
struct BmpFile {
  std::vector<std::uint8_t> Bytes;
  explicit BmpFile(const std::string& fileName) : Bytes(ReadBytes(fileName)) {}
  std::uint32_t U16(std::size_t at) const {
    return Bytes.at(at) | std::uint32_t(Bytes.at(at + 1)) << 8;
  }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
  std::uint32_t PixelOffset() const { return U32(10); }
  int Depth() const { return int(U16(28)); }
  std::uint32_t ColorsUsed() const { return U32(46); }
  std::size_t RowBytes() const { return U32(34) / U32(22); }
  std::uint32_t Entry(int i) const { return U32(54 + 4 * std::size_t(i)); }
  // Byte `x` of the stored row `rowFromBottom`.
  std::uint8_t RowByte(int rowFromBottom, std::size_t x) const {
    return Bytes.at(PixelOffset() + std::size_t(rowFromBottom) * RowBytes() + x);
  }
};
