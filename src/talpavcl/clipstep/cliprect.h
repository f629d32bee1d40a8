// The clip rectangle as a user types it, in the window's six fields and on
// the command line alike: Left and Top, the last column and row inside it
// (Right and Bottom), or its width and height.
#pragma once
#include <cstdint>
#include <string>

#include "moxrect.h"

enum class ClipField { Left, Top, Right, Bottom, Width, Height };

// `rect` with one typed value applied: Right and Bottom become one past the
// value, a width or height moves them from Left or Top. False, and `rect`
// left as it was, when the rectangle could no longer be shown in the six
// fields: a Right of 2147483647 would put its edge beyond 32 bits, and so
// would a width reaching past 2147483647 from Left.
bool ApplyClipField(moxRect& rect, ClipField field, std::int32_t value);

// "LEFT,TOP,RIGHT,BOTTOM", each number as the fields take it, under the
// same rule; a width or height below -1 is refused too, as a run would.
bool ParseClipRect(const std::string& text, moxRect& rect, std::string& error);
