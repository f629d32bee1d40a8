// A bitmap file read from two parts laid end to end: a header part of its
// own, then a block read where it lies, never copied: the pixels a plug-in
// hands over behind a header made for them, or GV's packed DIB behind its
// file header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/streams.h"

class TPictureStream : public TCustomMemoryStream {
 public:
  // Memory() is the block; it must outlive the stream's use of it. The
  // size is the header part and `blockSize`.
  void SetParts(std::vector<std::uint8_t> head, const std::uint8_t* block, std::size_t blockSize);

  std::size_t Read(void* buffer, std::size_t count) override;

 private:
  std::vector<std::uint8_t> FHead;
};
