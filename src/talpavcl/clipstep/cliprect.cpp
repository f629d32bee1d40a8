/*
 * Turns typed values, where Right and Bottom name the last pixel inside, into a rectangle whose
 * right and bottom edges are exclusive. Both entry points compute in 64 bits and pass through
 * Showable, which writes its result only once every value fits.
 */
#include "cliprect.h"

#include "clipstep.h"
#include "platform/sysutils.h"

namespace {

bool Fits(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Every field shows its value: Right - 1, Bottom - 1, the width and height
// all fit 32 bits, as Left and Top do.
bool Showable(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
              moxRect& rect) {
  // Right - 1 is tested as well because an edge of -2147483648 fits while the field showing one
  // less does not.
  if (!Fits(right) || !Fits(bottom) || !Fits(right - 1) || !Fits(bottom - 1) ||
      !Fits(right - left) || !Fits(bottom - top))
    return false;
  rect = moxRect(std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom));
  return true;
}

}  // namespace

bool ApplyClipField(moxRect& rect, ClipField field, std::int32_t value) {
  std::int64_t left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
  switch (field) {
    // Only this edge moves, so the width changes: Left 20 on 10 to 50 leaves 30.
    case ClipField::Left: left = value; break;
    case ClipField::Top: top = value; break;
    // A typed 639 becomes the edge 640.
    case ClipField::Right: right = std::int64_t(value) + 1; break;
    case ClipField::Bottom: bottom = std::int64_t(value) + 1; break;
    case ClipField::Width: right = left + value; break;
    case ClipField::Height: bottom = top + value; break;
  }
  return Showable(left, top, right, bottom, rect);
}

bool ParseClipRect(const std::string& text, moxRect& rect, std::string& error) {
  std::int32_t v[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    // The missing comma is tested first, before `comma` is used as a length. The last number takes
    // all the remaining text, further commas included.
    if (comma == std::string::npos || !TryStrToInt(text.substr(start, comma - start), v[i])) {
      error = "bad rectangle '" + text + "': give LEFT,TOP,RIGHT,BOTTOM as four whole numbers";
      return false;
    }
    start = comma + 1;
  }
  moxRect given;
  if (!Showable(v[0], v[1], std::int64_t(v[2]) + 1, std::int64_t(v[3]) + 1, given)) {
    error = "bad rectangle '" + text +
            "': RIGHT and BOTTOM must be below 2147483647, the width and height within 32 bits";
    return false;
  }
  // Typed LEFT 10 and RIGHT 8 make a width of -1, which passes; RIGHT 7 makes -2 and is refused.
  if (!ClipRectAccepted(given)) {
    error = "bad rectangle '" + text + "': RIGHT is below LEFT - 2 or BOTTOM below TOP - 2";
    return false;
  }
  rect = given;
  return true;
}
