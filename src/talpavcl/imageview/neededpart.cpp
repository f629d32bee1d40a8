/*
 * Turns the part a caller asks for into pixel ranges a decoder can use: first clipped to the
 * picture as shown, then mapped back through its orientation.
 */
#include "neededpart.h"

#include <algorithm>

#include "platform/orientation.h"

TRect NeededArea(const PictureFile& file, std::int32_t width, std::int32_t height) {
  const TRect whole(0, 0, width, height);
  if (!file.Needed) return whole;
  const TRect& n = *file.Needed;
  const TRect area(std::max(n.Left, 0), std::max(n.Top, 0), std::min(n.Right, width),
                   std::min(n.Bottom, height));
  return area.Left < area.Right && area.Top < area.Bottom ? area : whole;
}

TRect StoredArea(int orientation, const TRect& shown, std::int32_t storedWidth,
                 std::int32_t storedHeight) {
  const StoredPoint a =
      StoredPosition(orientation, storedWidth, storedHeight, shown.Left, shown.Top);
  // Right and Bottom lie one past the part: columns 10 to 20 end at pixel 19. A turn may swap the
  // corners, hence min and max below.
  const StoredPoint b =
      StoredPosition(orientation, storedWidth, storedHeight, shown.Right - 1, shown.Bottom - 1);
  return TRect(std::int32_t(std::min(a.x, b.x)), std::int32_t(std::min(a.y, b.y)),
               std::int32_t(std::max(a.x, b.x) + 1), std::int32_t(std::max(a.y, b.y) + 1));
}
