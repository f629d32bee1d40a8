/*
 * Wraps the virtual Decode with a callback that allocates two movable local blocks and lends their
 * locked addresses while the rows are written.
 */
#include "openpicture.h"

#include <optional>

DecodeResult OpenPicture::Decode(const DecodeProgress& progress, ScopedLocal& header,
                                 ScopedLocal& pixels) {
  ScopedLocal headerBlock, pixelBlock;
  // Declared after the blocks, so that an exception unlocks them before they are freed.
  std::optional<ScopedLocalLock> lockedHeader, lockedPixels;
  const DecodeResult r = Decode(progress, [&](std::size_t headerBytes, std::size_t pixelBytes,
                                              std::uint8_t*& headerAt, std::uint8_t*& pixelsAt) {
    headerBlock.reset(LocalAlloc(LMEM_MOVEABLE, headerBytes));
    pixelBlock.reset(LocalAlloc(LMEM_MOVEABLE, pixelBytes));
    if (!headerBlock || !pixelBlock) return false;
    lockedHeader.emplace(headerBlock.get());
    lockedPixels.emplace(pixelBlock.get());
    headerAt = static_cast<std::uint8_t*>(lockedHeader->get());
    pixelsAt = static_cast<std::uint8_t*>(lockedPixels->get());
    return true;
  });
  // Unlocked before the blocks change hands; on failure they are freed here and the caller's stay
  // unchanged.
  lockedHeader.reset();
  lockedPixels.reset();
  if (r != DecodeResult::Ok) return r;
  header = std::move(headerBlock);
  pixels = std::move(pixelBlock);
  return DecodeResult::Ok;
}
