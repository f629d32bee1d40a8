// The part of a picture a reader decodes when the caller needs only some of it.
#pragma once
#include <cstdint>
#include <memory>

#include "picturesource.h"

#include "platform/bitmap.h"
#include "platform/readcontext.h"
#include "platform/types.h"

// The needed part of a picture of `width` by `height` as shown, inside it;
// the whole picture when no part is asked for or the part misses it.
TRect NeededArea(const TRect* needed, std::int32_t width, std::int32_t height);

// The needed part of a stored picture that `orientation` turns to be
// shown, decoded from the stored pixels and handed over upright: every
// reader of a format with an orientation goes this way.
class UprightPart {
 public:
  // The bitmap for the stored pixels of the part gets its size: the
  // caller's own `bitmap` when nothing turns.
  UprightPart(const TRect* needed, int orientation, std::int32_t storedWidth,
              std::int32_t storedHeight, TBitmap& bitmap, const ReadContext& context);
  UprightPart(const UprightPart&) = delete;
  UprightPart& operator=(const UprightPart&) = delete;

  // Where the part lies in the stored pixels, and the bitmap of its size to
  // decode them into.
  const TRect& Stored() const { return FStoredArea; }
  TBitmap& StoredPixels() { return FStored; }
  // The part turned upright into the caller's bitmap; `picture` told where
  // it lies in the picture as shown.
  void Finish(LoadedPicture& picture);

 private:
  const int FOrientation;
  TRect FShownArea, FStoredArea;
  TBitmap& FBitmap;
  std::unique_ptr<TBitmap> FTurned;  // none when nothing turns
  TBitmap& FStored;
  const ReadContext& FContext;
};
