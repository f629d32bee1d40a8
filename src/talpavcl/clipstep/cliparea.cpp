/*
 * Converts between rectangles measured from one of nine anchor points and areas in a picture's own
 * pixels. ClipAreaOn places a rectangle through Start and then applies the outside rule;
 * ClipRectFor goes back through Offset, and both round a centred position with HalfDown so that
 * the round trip is exact. Sums are done in 64 bits, because the edges are 32-bit values whose
 * differences may not fit 32 bits. ClipAreaFixed answers before a picture's size is known, so it
 * covers only shapes that do not depend on it.
 */
#include "cliparea.h"

#include <algorithm>
#include <cstdint>

namespace {

// Indexed by the value of ClipAnchor, and ClipAnchorNamed casts the index back, so the order must
// stay that of the enum.
const char* const kAnchorNames[kClipAnchorCount] = {
    "top-left", "top",         "top-right", "left",         "center",
    "right",    "bottom-left", "bottom",    "bottom-right",
};
// In the order of ClipOutside; the loop in ClipOutsideNamed counts these three by hand.
const char* const kOutsideNames[] = {"fill", "clip", "skip"};

// Floor division: a rectangle wider than the picture is centred as one
// narrower is, half of the difference to each side, the odd pixel right.
std::int64_t HalfDown(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Where a rectangle `size` long with offset `offset` starts on a side
// `length` long, anchored at its start (0), middle (1) or end (2).
std::int64_t Start(int anchored, std::int64_t offset, std::int64_t size, std::int64_t length) {
  switch (anchored) {
    case 0: return offset;
    case 1: return HalfDown(length - size) + offset;
    // From the far side the offset counts inwards to the rectangle's own far edge: size 100 and
    // offset 10 on a length of 1000 start at 890.
    default: return length - offset - size;
  }
}

// The offset that puts a rectangle at `start`: Start undone.
std::int64_t Offset(int anchored, std::int64_t start, std::int64_t size, std::int64_t length) {
  switch (anchored) {
    case 0: return start;
    case 1: return start - HalfDown(length - size);
    default: return length - start - size;
  }
}

std::string SizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

Failure Unfit(const std::string& english, const std::string& japanese) {
  return Failure{FailureKind::Unfit, english, japanese};
}

bool FitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

const char* ClipAnchorName(ClipAnchor anchor) { return kAnchorNames[int(anchor)]; }

std::optional<ClipAnchor> ClipAnchorNamed(const std::string& name) {
  if (name == "centre") return ClipAnchor::Center;
  for (int i = 0; i < kClipAnchorCount; ++i)
    if (name == kAnchorNames[i]) return ClipAnchor(i);
  return std::nullopt;
}

const char* ClipOutsideName(ClipOutside rule) { return kOutsideNames[int(rule)]; }

std::optional<ClipOutside> ClipOutsideNamed(const std::string& name) {
  for (int i = 0; i < 3; ++i)
    if (name == kOutsideNames[i]) return ClipOutside(i);
  return std::nullopt;
}

std::string ClipShape::Label(std::size_t index) const {
  // A lone rectangle that has a name still gets it as its label.
  if (Margins || (Rects.size() == 1 && Rects[0].Name.empty())) return "";
  return Rects[index].Name.empty() ? std::to_string(index + 1) : Rects[index].Name;
}

std::optional<moxRect> ClipAreaOn(const ClipShape& shape, std::size_t index, std::int32_t width,
                                  std::int32_t height, Failure& why) {
  if (shape.Margins) {
    const ClipMargins& m = *shape.Margins;
    const std::int64_t right = std::int64_t(width) - m.Right,
                       bottom = std::int64_t(height) - m.Bottom;
    // Equal edges leave nothing too: margins of 320 left and right on a picture 640 wide give 320
    // and 320.
    if (right <= m.Left || bottom <= m.Top) {
      why = Unfit("the margins leave nothing of the " + SizeText(width, height) + " picture",
                  "余白を除くと " + SizeText(width, height) + " の画像に何も残りません");
      return std::nullopt;
    }
    return moxRect(m.Left, m.Top, std::int32_t(right), std::int32_t(bottom));
  }
  // Without margins `index` must be below Rects.size(); nothing here checks it.
  const moxRect& given = shape.Rects[index].Rect;
  const std::int64_t w = std::int64_t(given.Right) - given.Left,
                     h = std::int64_t(given.Bottom) - given.Top;
  // Nothing to place: the step calls it empty, wherever it lies.
  if (w <= 0 || h <= 0) return given;
  // The enum runs row by row, three to a row: Left is 3, so row 1 and column 0; BottomRight is 8,
  // so row 2 and column 2.
  const int row = int(shape.Anchor) / 3, column = int(shape.Anchor) % 3;
  const std::int64_t left = Start(column, given.Left, w, width),
                     top = Start(row, given.Top, h, height);
  const bool inside = left >= 0 && top >= 0 && left + w <= width && top + h <= height;
  // Right and bottom edges are exclusive, so a rectangle that starts exactly at `width` shares no
  // pixel with the picture.
  const bool meets = left < width && top < height && left + w > 0 && top + h > 0;
  // One pixel past the picture is enough for Skip to refuse.
  if (shape.Outside == ClipOutside::Skip && !inside) {
    why = Unfit("the rectangle lies outside the " + SizeText(width, height) + " picture",
                "クリップ範囲が " + SizeText(width, height) + " の画像からはみ出しています");
    return std::nullopt;
  }
  // Checked before the casts below, which would otherwise change the values. Under Fill a
  // rectangle wholly outside the picture still passes.
  if (!FitsInt32(left) || !FitsInt32(top) || !FitsInt32(left + w) || !FitsInt32(top + h) ||
      (shape.Outside == ClipOutside::Clip && !meets)) {
    why = Unfit("the rectangle lies outside the " + SizeText(width, height) + " picture",
                "クリップ範囲が " + SizeText(width, height) + " の画像の外にあります");
    return std::nullopt;
  }
  moxRect area(std::int32_t(left), std::int32_t(top), std::int32_t(left + w),
               std::int32_t(top + h));
  // The overlap found above keeps this from coming out empty: 640 x 480 placed at (600, 400) on
  // 800 x 600 becomes (600, 400, 800, 600).
  if (shape.Outside == ClipOutside::Clip)
    area = moxRect(std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, width),
                   std::min(area.Bottom, height));
  return area;
}

moxRect ClipRectFor(ClipAnchor anchor, const moxRect& area, std::int32_t width,
                    std::int32_t height) {
  const std::int64_t w = std::int64_t(area.Right) - area.Left,
                     h = std::int64_t(area.Bottom) - area.Top;
  // On a width of 101, an area 10 wide at 50 measured from the centre gets 50 - HalfDown(91) = 5,
  // and Start gives 45 + 5 = 50 again.
  const std::int64_t left = Offset(int(anchor) % 3, area.Left, w, width),
                     top = Offset(int(anchor) / 3, area.Top, h, height);
  return moxRect(std::int32_t(left), std::int32_t(top), std::int32_t(left + w),
                 std::int32_t(top + h));
}

std::optional<moxRect> ClipAreaFixed(const ClipShape& shape) {
  // Any other anchor, margins, Clip and Skip all need the picture's size for their result.
  if (shape.Margins || shape.Anchor != ClipAnchor::TopLeft || shape.Outside != ClipOutside::Fill)
    return std::nullopt;
  // Grows to the bounding box, gaps included: (0, 0, 10, 10) and (90, 90, 100, 100) give (0, 0,
  // 100, 100). Rects must hold at least one entry, since the fallback takes the first.
  std::optional<moxRect> all;
  for (const NamedRect& r : shape.Rects) {
    const moxRect& a = r.Rect;
    // An empty rectangle cuts no pixels, so it must not stretch the box.
    if (std::int64_t(a.Right) <= a.Left || std::int64_t(a.Bottom) <= a.Top) continue;
    all = all ? moxRect(std::min(all->Left, a.Left), std::min(all->Top, a.Top),
                        std::max(all->Right, a.Right), std::max(all->Bottom, a.Bottom))
              : a;
  }
  // Nothing to cut: the picture is read as before, for the step to say so.
  return all ? all : std::optional<moxRect>(shape.Rects.front().Rect);
}
