// Where the clip rectangle falls on each picture: measured from a corner,
// an edge or the centre, or as margins; one or several rectangles, each
// named or numbered; and what is done with the part of a rectangle that
// reaches past the picture.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "moxrect.h"
#include "platform/failure.h"

// The picture's point a rectangle is measured from: rows top, middle,
// bottom; columns left, middle, right.
enum class ClipAnchor : std::uint8_t {
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight,
};
constexpr int kClipAnchorCount = 9;

// Its name on the command line and in the settings ("top-left" ...).
const char* ClipAnchorName(ClipAnchor anchor);
// "centre" is taken for "center".
std::optional<ClipAnchor> ClipAnchorNamed(const std::string& name);

// A rectangle that reaches past the picture.
enum class ClipOutside : std::uint8_t {
  Fill,  // cut at its size, black beyond the picture
  Clip,  // only the part inside the picture
  Skip,  // not cut at all
};
const char* ClipOutsideName(ClipOutside rule);
std::optional<ClipOutside> ClipOutsideNamed(const std::string& name);

// Pixels left out at each side of the picture.
struct ClipMargins {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const ClipMargins& a, const ClipMargins& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  }
};

struct NamedRect {
  std::string Name;  // empty: known by its number
  moxRect Rect;      // Right and Bottom exclusive; Left and Top measured from the anchor
  friend bool operator==(const NamedRect& a, const NamedRect& b) {
    return a.Name == b.Name && a.Rect == b.Rect;
  }
};

// What is cut out of every picture. The default is the one rectangle
// (0, 0, 640, 480) from the top-left corner, black beyond the picture.
struct ClipShape {
  std::vector<NamedRect> Rects{{"", moxRect(0, 0, 640, 480)}};
  ClipAnchor Anchor = ClipAnchor::TopLeft;
  std::optional<ClipMargins> Margins;  // instead of the rectangles when given
  ClipOutside Outside = ClipOutside::Fill;

  // How many cut-outs each picture gives.
  std::size_t Count() const { return Margins ? 1 : Rects.size(); }
  // What a cut-out's name and result line add to the source's: empty for a
  // lone unnamed rectangle (and margins), else its name or its number from 1.
  std::string Label(std::size_t index) const;
  friend bool operator==(const ClipShape& a, const ClipShape& b) {
    return a.Rects == b.Rects && a.Anchor == b.Anchor && a.Margins == b.Margins &&
           a.Outside == b.Outside;
  }
};

// Cut-out `index` of `shape` on a picture of `width` by `height`, in the
// picture's pixels; it may reach past the picture where the outside rule
// is Fill. None, with the reason in `why`, when there is nothing to cut:
// margins that leave nothing, or a rectangle the rule skips or clips away.
// A rectangle of no pixels is given as it is (the step calls it empty).
std::optional<moxRect> ClipAreaOn(const ClipShape& shape, std::size_t index, std::int32_t width,
                                  std::int32_t height, Failure& why);

// The rectangle measured from `anchor` that falls on `area` of a picture
// of `width` by `height`: what ClipAreaOn undoes.
moxRect ClipRectFor(ClipAnchor anchor, const moxRect& area, std::int32_t width,
                    std::int32_t height);

// The smallest area holding every cut-out, when it is the same on every
// picture and needs nothing of the picture's size (measured from the
// top-left corner, no margins, black beyond the picture): a reader then
// decodes only that part. Else none, and the picture is read whole.
std::optional<moxRect> ClipAreaFixed(const ClipShape& shape);
