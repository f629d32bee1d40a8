// A bitmap file read straight from the packed DIB block that GV hands over:
// the 14-byte file header is made here and served in front of the block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmapfile/picturestream.h"

class moxGVStream : public TPictureStream {
 public:
  // `data` holds `blockSize` bytes, a 40-byte info header first; it must
  // outlive the stream.
  moxGVStream(const std::uint8_t* data, std::size_t blockSize);

  // The header's bit count.
  const std::int32_t BitCount;

  // The block holds everything its header says it does. The stream never
  // serves more than the block either way.
  // The size is the file header and as much of the picture as the block holds.
  bool Complete() const { return FComplete; }

 private:
  bool FComplete = false;
};
