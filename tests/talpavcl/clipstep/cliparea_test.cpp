/*
 * Checks how a clip shape becomes an area in picture coordinates. ClipAreaOn places a rectangle by
 * its anchor and then applies the outside rule, filling in a Failure when nothing can be placed.
 * ClipRectFor goes the other way, and ClipAreaFixed answers just for shapes whose area does not
 * depend on the picture. The labels and anchor names that tell rectangles apart are covered last.
 */
#include <gtest/gtest.h>

#include "talpavcl/clipstep/cliparea.h"

namespace {

ClipShape Anchored(ClipAnchor anchor, const moxRect& rect, ClipOutside outside) {
  ClipShape shape;
  shape.Rects = {{"", rect}};
  shape.Anchor = anchor;
  shape.Outside = outside;
  return shape;
}

// The cases ImageMagick's crop cannot show: a rectangle larger than the
// picture, areas past 32 bits, rectangles of no pixels.
TEST(ClipAreaOn, PlacesWhatNoCropReachesByTheSameRule) {
  // Centring rounds down: 15 on 10 starts at -2.5, so at -3, and 5 on 10 starts at 2. From the
  // right, offsets count inwards: {20, 24} on 10 becomes 10 - 24 = -14 to 10 - 20 = -10. With
  // INT32_MIN + 5 the left edge would pass INT32_MAX, so nothing is placed.
  const struct {
    ClipAnchor anchor;
    moxRect rect;
    ClipOutside outside;
    bool placed;
    moxRect area;
  } cases[] = {
      // 15 wider than 10: the odd pixel goes right, as centring a narrower one.
      {ClipAnchor::Center, {0, 0, 15, 4}, ClipOutside::Fill, true, {-3, 3, 12, 7}},
      {ClipAnchor::Center, {1, -1, 15, 4}, ClipOutside::Clip, true, {0, 1, 10, 6}},
      {ClipAnchor::BottomRight, {0, 0, 4, 4}, ClipOutside::Skip, true, {6, 6, 10, 10}},
      {ClipAnchor::BottomRight, {-1, 0, 3, 4}, ClipOutside::Skip, false, {}},
      {ClipAnchor::Right, {20, 0, 24, 4}, ClipOutside::Clip, false, {}},
      {ClipAnchor::Right, {20, 0, 24, 4}, ClipOutside::Fill, true, {-14, 3, -10, 7}},
      {ClipAnchor::Right, {INT32_MIN + 1, 0, INT32_MIN + 5, 4}, ClipOutside::Fill, false, {}},
      // No pixels: left as given for the step to call empty.
      {ClipAnchor::BottomRight, {5, 5, 5, 9}, ClipOutside::Skip, true, {5, 5, 5, 9}},
  };
  for (const auto& c : cases) {
    Failure why;
    const auto area = ClipAreaOn(Anchored(c.anchor, c.rect, c.outside), 0, 10, 10, why);
    ASSERT_EQ(area.has_value(), c.placed) << ClipAnchorName(c.anchor) << " " << c.rect.Left;
    if (area) {
      EXPECT_EQ(*area, c.area) << ClipAnchorName(c.anchor) << " " << c.rect.Left;
    } else {
      EXPECT_EQ(why.Kind, FailureKind::Unfit);
      EXPECT_NE(why.English.find("10 x 10 picture"), std::string::npos) << why.English;
    }
  }
}

TEST(ClipRectFor, UndoesThePlacingForEveryAnchor) {
  // On 25 pixels the widths 20, 21 and 31 leave 5, 4 and -6, so odd, even and negative remainders
  // are all undone. Fill keeps the area untrimmed; a clipped one could not be turned back.
  for (int i = 0; i < kClipAnchorCount; ++i)
    for (const moxRect& rect :
         {moxRect(3, 4, 23, 14), moxRect(-5, 2, 16, 9), moxRect(0, 0, 31, 2)}) {
      Failure why;
      const ClipShape shape = Anchored(ClipAnchor(i), rect, ClipOutside::Fill);
      const auto area = ClipAreaOn(shape, 0, 25, 17, why);
      ASSERT_TRUE(area);
      EXPECT_EQ(ClipRectFor(ClipAnchor(i), *area, 25, 17), rect) << ClipAnchorName(ClipAnchor(i));
    }
}

TEST(ClipAreaFixed, IsAPartOnlyWhereNoPictureSizeIsNeeded) {
  ClipShape shape;
  shape.Rects = {{"", {2, 3, 4, 5}}, {"b", {-5, 8, 3, 30}}, {"c", {7, 7, 7, 9}}};
  // The result spans the first two rectangles. The third has no width and is left out, or the
  // right edge would be 7.
  EXPECT_EQ(ClipAreaFixed(shape), moxRect(-5, 3, 4, 30));
  for (ClipOutside rule : {ClipOutside::Clip, ClipOutside::Skip}) {
    shape.Outside = rule;
    EXPECT_FALSE(ClipAreaFixed(shape));
  }
  shape.Outside = ClipOutside::Fill;
  shape.Anchor = ClipAnchor::Bottom;
  EXPECT_FALSE(ClipAreaFixed(shape));
  // The anchor goes back to TopLeft so that the margins alone cause the refusal.
  shape.Anchor = ClipAnchor::TopLeft;
  shape.Margins = ClipMargins{1, 2, 3, 4};
  EXPECT_FALSE(ClipAreaFixed(shape));
}

TEST(ClipShape, LabelsOnlyWhatCouldBeToldApart) {
  ClipShape shape;
  EXPECT_EQ(shape.Label(0), "");
  shape.Rects = {{"", {0, 0, 1, 1}}, {"face", {0, 0, 1, 1}}, {"", {0, 0, 1, 1}}};
  EXPECT_EQ(shape.Label(0), "1");
  EXPECT_EQ(shape.Label(1), "face");
  EXPECT_EQ(shape.Label(2), "3");
  // Margins take the place of the three rectangles, leaving one cut-out that needs no label.
  shape.Margins = ClipMargins{};
  EXPECT_EQ(shape.Count(), 1u);
  EXPECT_EQ(shape.Label(0), "");
  for (int i = 0; i < kClipAnchorCount; ++i)
    EXPECT_EQ(ClipAnchorNamed(ClipAnchorName(ClipAnchor(i))), ClipAnchor(i));
  EXPECT_EQ(ClipAnchorNamed("centre"), ClipAnchor::Center);
  EXPECT_FALSE(ClipAnchorNamed("middle"));
}

}  // namespace
