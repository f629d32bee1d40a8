#include <gtest/gtest.h>

#include "windowsettings.h"

namespace {

TEST(WindowSettings, EveryChoiceComesBackAsItWasSaved) {
  WindowSettings s;
  s.Shape.Rects = {{"", {-3, 4, 20, 30}}, {"顔", {0, 0, 1, 1}}};
  s.Shape.Anchor = ClipAnchor::BottomLeft;
  s.Shape.Margins = ClipMargins{1, 2, 3, 4};
  s.Shape.Outside = ClipOutside::Skip;
  s.Folder = "C:\\出力\\x=y";
  s.GV = false;
  const WindowSettings back = ParseWindowSettings(WindowSettingsText(s));
  EXPECT_TRUE(back.Shape == s.Shape);
  EXPECT_EQ(back.Folder, s.Folder);
  EXPECT_FALSE(back.GV);
  EXPECT_TRUE(back.Susie);
}

// A file edited by hand, or by another version, never leaves the window
// with rectangles it could not show.
TEST(WindowSettings, WhatCannotBeReadLeavesTheDefault) {
  const WindowSettings none = ParseWindowSettings("");
  EXPECT_TRUE(none.Shape == ClipShape());
  EXPECT_EQ(none.Folder, "");
  EXPECT_TRUE(none.GV && none.Susie);
  const WindowSettings bad = ParseWindowSettings(
      "rect=1,2\r\nanchor=middle\r\nmargins=1,-2,3,4\r\noutside=crop\r\nnoise\r\nfuture=1\r\n");
  EXPECT_TRUE(bad.Shape == ClipShape());
  // Two rectangles of one name: neither is taken.
  EXPECT_TRUE(ParseWindowSettings("rect=a=0,0,9,9\nrect=A=1,1,9,9\n").Shape.Rects ==
              ClipShape().Rects);
  EXPECT_EQ(ParseWindowSettings("rect=a=0,0,9,9\r\nanchor=centre\r\n").Shape.Anchor,
            ClipAnchor::Center);
}

}  // namespace
