// The part of a picture a reader decodes when the caller needs only some of it.
#pragma once
#include <cstdint>

#include "platform/readcontext.h"
#include "platform/types.h"

class TBitmap;

// The needed part of a picture of `width` by `height` as shown, inside it;
// the whole picture when no part is asked for or the part misses it.
TRect NeededArea(const TRect* needed, std::int32_t width, std::int32_t height);

// The needed part of a stored picture that `orientation` turns to be shown:
// as shown, and where it lies in the stored pixels.
struct TurnedPart {
  TRect Shown, Stored;
};
TurnedPart NeededTurnedArea(const TRect* needed, int orientation, std::int32_t storedWidth,
                            std::int32_t storedHeight);

// `shown` becomes `stored` turned as `orientation` says.
void TurnUpright(int orientation, const TBitmap& stored, TBitmap& shown,
                 const ReadContext& context);
