// Sliders: the value from a point, the widened press area, dragging past the ends and
// the thumb drawn on a real menu display.
#include "game/frontend/widgets/slider.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;

// The x goes in the low 16 bits and the y in the high 16, so At(150, 25) is 25 * 65536 + 150. The
// casts to 16 bits keep a negative x from spilling into the y half.
plat::LParam At(int x, int y) { return plat::LParam(std::uint16_t(x)) | (plat::LParam(std::uint16_t(y)) << 16); }

TEST(Slider, ValueFollowsThePoint) {
  struct Case {
    const char* name;
    int minimum, maximum, pressX, dragX;
    std::int32_t pressed, dragged;
  };
  // A 100-pixel track at 100..200, 20..34.
  const Case cases[] = {
      {"its middle, then past its right end", 0, 100, 150, 260, 50, 100},
      {"its left end, then before it", 0, 100, 100, 20, 0, 0},
      {"half a step rounds up", 0, 10, 104, 106, 0, 1},
      {"a range off zero reaches both ends", 10, 20, 99, 199, 10, 20},
      {"half a thumb before the track", 0, 100, 98, 150, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The slider starts at its minimum, so a value above it can only come from the press or the
    // drag.
    Slider s = SliderCreate(1, 2, {100, 20, 200, 34}, c.minimum, c.minimum, c.maximum);
    ASSERT_EQ(SliderPress(s, 0, At(c.pressX, 25)), 1);
    EXPECT_EQ(SliderValue(s), c.pressed);
    SliderDrag(s, 0, At(c.dragX, 90));  // the height of the point does not matter while dragging
    EXPECT_EQ(SliderValue(s), c.dragged);
    SliderRelease(s, 0, At(c.dragX, 25));
    EXPECT_EQ(SliderValue(s), c.dragged);
    EXPECT_FALSE(s.dragging);
    // The point is at the track's left end: a drag still taken here would pull the value down to
    // the minimum.
    SliderDrag(s, 0, At(100, 25));
    EXPECT_EQ(SliderValue(s), c.dragged) << "no drag after the release";
  }
}

TEST(Slider, PressesOutsideTheWidenedTrackAreRefused) {
  Slider s = SliderCreate(0, 0, {100, 20, 200, 25}, 30, 0, 100);
  // The track is given only 5 high; its bottom grows from 25 to 34, the thumb's 14 rows below the
  // top.
  EXPECT_EQ(s.track.bottom, 34) << "a track is at least a thumb high";
  // One point just past each side: presses count from 98 to 201 across and from 20 to 33 down.
  for (const plat::LParam point : {At(97, 25), At(202, 25), At(150, 19), At(150, 34)}) {
    EXPECT_EQ(SliderPress(s, 0, point), 0);
    EXPECT_EQ(SliderValue(s), 30);
  }
  // 201 is past the track's end but within half a thumb of it, so the value stops at the maximum.
  EXPECT_EQ(SliderPress(s, 0, At(201, 25)), 1);
  EXPECT_EQ(SliderValue(s), 100);
}

TEST(Slider, ValueIsClampedAndPlacesTheThumb) {
  Slider s = SliderCreate(0, 0, {100, 20, 200, 34}, 250, 0, 100);
  EXPECT_EQ(SliderValue(s), 100);
  // The thumb is 6 wide and starts 2 before the value's place: 100 + 100 - 2 = 198 here, 100 + 25
  // - 2 = 123 below.
  EXPECT_EQ(s.thumb.left, 198);
  EXPECT_EQ(s.thumb.right, 204);
  SliderSetValue(s, 25);
  EXPECT_EQ(s.thumb.left, 123);
  EXPECT_EQ(s.thumb.top, 20);
  EXPECT_EQ(s.thumb.bottom, 34);
  SliderSetValue(s, -5);
  EXPECT_EQ(SliderValue(s), 0);
  Slider flat = SliderCreate(0, 0, {100, 20, 200, 34}, 7, 5, 5);
  EXPECT_EQ(SliderValue(flat), 5);
  SliderPress(flat, 0, At(180, 25));
  EXPECT_EQ(SliderValue(flat), 5) << "an empty range keeps its one value";
}

TEST_F(WidgetTest, SliderDrawsAWhiteThumb) {
  Slider s = SliderCreate(0, 0, {100, 20, 200, 34}, 50, 0, 100, display_.get());
  Clear();
  ASSERT_EQ(SliderDraw(s, nullptr), kResultOk);
  // The value 50 stands at x 150, so the thumb fills 148..153 by 20..33; the black points lie one
  // pixel outside it.
  EXPECT_EQ(At(148, 20), Shown(0xFFFFFF));
  EXPECT_EQ(At(153, 33), Shown(0xFFFFFF));
  EXPECT_EQ(At(147, 25), Shown(0));
  EXPECT_EQ(At(154, 25), Shown(0));
  EXPECT_EQ(At(150, 34), Shown(0));
}

}  // namespace
