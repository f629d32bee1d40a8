// A bitmap file read straight from the packed DIB block that GV hands over:
// the 14-byte file header is made here and served in front of the block,
// which is borrowed, not copied.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmapfile/bmplayout.h"
#include "platform/streams.h"

class moxGVStream : public TCustomMemoryStream {
 public:
  // `data` holds `blockSize` bytes, a 40-byte info header first; it must
  // outlive the stream.
  moxGVStream(const std::uint8_t* data, std::size_t blockSize);

  // The header's bit count.
  const std::int32_t BitCount;

  // The block holds everything its header says it does. The stream never
  // serves more than the block either way.
  bool Complete() const { return FComplete; }

  // The size is the file header and as much of the picture as the block holds.
  std::size_t Read(void* buffer, std::size_t count) override;

 private:
  std::uint8_t FileHeader[kFileHeaderSize];
  bool FComplete = false;
};
