// The part of a picture a reader decodes when the caller needs only some of it.
#pragma once
#include <cstdint>

#include "picturesource.h"
#include "platform/types.h"

// The needed part of a picture of `width` by `height` as shown, inside it;
// the whole picture when no part is asked for or the part misses it.
TRect NeededArea(const PictureFile& file, std::int32_t width, std::int32_t height);

// Where `shown` (inside the picture as shown) lies in the stored picture of
// `storedWidth` by `storedHeight` that `orientation` turns.
TRect StoredArea(int orientation, const TRect& shown, std::int32_t storedWidth,
                 std::int32_t storedHeight);
