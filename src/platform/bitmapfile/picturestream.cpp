/*
 * Presents a header part and a separate block as one continuous stream, with Size() covering both
 * while Memory() points at the block alone.
 */
#include "picturestream.h"

#include <algorithm>
#include <cstring>
#include <utility>

void TPictureStream::SetParts(std::vector<std::uint8_t> head, const std::uint8_t* block,
                              std::size_t blockSize) {
  FHead = std::move(head);
  SetPointer(block, FHead.size() + blockSize);
  SetPosition(0);
}

std::size_t TPictureStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t position = std::size_t(Position()), done = 0;
  const std::size_t headSize = FHead.size(), size = std::size_t(Size());
  if (position < headSize) {
    done = std::min(count, headSize - position);
    std::memcpy(out, FHead.data() + position, done);
    position += done;
  }
  // A read may cross the seam. With a 54-byte header, 10 bytes from position 50 take 4 from the
  // header and 6 from the start of the block.
  if (done < count && position < size) {
    const std::size_t n = std::min(count - done, size - position);
    std::memcpy(out + done, Memory() + (position - headSize), n);
    position += n;
    done += n;
  }
  SetPosition(position);
  return done;
}
