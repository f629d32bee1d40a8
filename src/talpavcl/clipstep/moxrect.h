// The clip rectangle record: Right and Bottom exclusive.
#pragma once
#include "platform/types.h"

// A rectangle held as four edges, so that its size is derived and never stored: Left 10 and Right
// 110 make a width of 100, covering columns 10 to 109. Crossed edges give a negative size, which
// is not corrected here.
struct moxRect : TRect {
  constexpr moxRect() = default;
  constexpr moxRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : TRect(l, t, r, b) {}

  constexpr std::int32_t Width() const { return Right - Left; }
  constexpr std::int32_t Height() const { return Bottom - Top; }
  void SetWidth(std::int32_t w) { Right = Left + w; }

  friend constexpr bool operator==(const moxRect& a, const moxRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  }
  friend constexpr bool operator!=(const moxRect& a, const moxRect& b) { return !(a == b); }

  // Works edge by edge: adding {5,5,5,5} moves the rectangle, while adding {-1,-1,1,1} grows it by
  // one pixel on each side.
  moxRect& operator+=(const moxRect& o) {
    Left += o.Left;
    Top += o.Top;
    Right += o.Right;
    Bottom += o.Bottom;
    return *this;
  }
  moxRect& operator-=(const moxRect& o) {
    Left -= o.Left;
    Top -= o.Top;
    Right -= o.Right;
    Bottom -= o.Bottom;
    return *this;
  }
  friend moxRect operator+(moxRect a, const moxRect& b) { return a += b; }
  friend moxRect operator-(moxRect a, const moxRect& b) { return a -= b; }
};
