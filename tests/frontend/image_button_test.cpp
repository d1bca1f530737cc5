// The sliding picture buttons on a real menu display, the cursor and clicks injected
// through the real message pump, the time on the fixed clock.
#include "game/frontend/widgets/image_button.h"

#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;

class ImageButtonTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    picture_ = menutest::WritePicture(folder_, "button.bmp", menutest::Rgb(40, 20, [](int, int) { return kButton; }));
  }
  std::unique_ptr<ImageButton> Make(int rx, int ry, int ix, int iy, int slide, int delay, int code) {
    auto b = ImageButtonCreatePlaced(picture_.c_str(), display_.get(), 0, 0, 40, 20, rx, ry, ix, iy, slide, delay,
                                     code);
    EXPECT_NE(b->bitmap, nullptr);
    return b;
  }
  void Move(int x, int y) {
    ASSERT_TRUE(plat::InjectMouseMove(x, y));
    Pump();
  }
  std::string picture_;
};

TEST_F(ImageButtonTest, TabSlidesInOver400MsAndItsLinkedPanelStarts400MsLater) {
  auto tab = Make(100, 100, 300, 100, 20, 0, 205);
  auto panel = Make(100, 200, 300, 200, 20, 20, 0);
  ImageButtonLink(*tab, panel.get());
  EXPECT_EQ(panel->locked, 1);
  Move(110, 110);
  const std::uint32_t start = plat::TimeMs();
  std::uint32_t tabMoved = 0, tabIn = 0, panelMoved = 0;
  for (int frame = 0; frame < 100; ++frame) {
    Pump();
    Clear();
    ImageButtonUpdate(*tab);
    ImageButtonUpdate(*panel);
    const std::uint32_t now = plat::TimeMs() - start;
    if (!tabMoved && tab->x != 100) tabMoved = now;
    if (!panelMoved && panel->x != 100) panelMoved = now;
    if (!tabIn && tab->x == 300) {
      tabIn = now;
      EXPECT_EQ(ImageButtonStepsToGo(*tab), 0);
      EXPECT_EQ(At(339, 110), Shown(kButton));  // drawn where it is
      EXPECT_NE(At(299, 110), Shown(kButton));
    }
    if (!tabIn) EXPECT_GT(ImageButtonStepsToGo(*tab), 0) << now;
    Wait(10);
  }
  EXPECT_EQ(tabIn, 400u);  // from the first hovered update
  EXPECT_EQ(tabMoved, 10u);
  EXPECT_EQ(panelMoved, tabMoved + 400);
  EXPECT_EQ(tab->state, 2);
  EXPECT_EQ(panel->x, 300);

  // The cursor leaves: both slide back.
  Move(500, 400);
  for (int frame = 0; frame < 50; ++frame) {
    Pump();
    ImageButtonUpdate(*tab);
    ImageButtonUpdate(*panel);
    Wait(10);
  }
  EXPECT_EQ(tab->x, 100);
  EXPECT_EQ(panel->x, 100);
  EXPECT_EQ(tab->state, 0);
  EXPECT_TRUE(g_messages.empty() || Posted(kMsgChangeScreen, 205) == 0);
}

// A click on a tab that is fully in slides it back over 400 ms; its code is posted on
// the first update that finds it retracted, once, however many updates follow (with
// videos off the shell may keep the screen), and the click sounds once.
TEST_F(ImageButtonTest, ClickPostsTheCodeOnceWhenTheTabIsBack) {
  auto tab = Make(100, 100, 300, 100, 20, 0, 205);
  ImageButtonSetSound(*tab, &sounds_, "Click");
  g_onMessage = [&](const Message& m) {
    if (m.msg == plat::kMsgLButtonUp) ImageButtonClick(*tab, m.w, m.l);
  };
  Move(110, 110);
  for (int frame = 0; frame < 45; ++frame) {
    Pump();
    ImageButtonUpdate(*tab);
    Wait(10);
  }
  ASSERT_EQ(tab->state, 2);
  ASSERT_TRUE(plat::InjectMouseButton(1, true, 110, 110));
  ASSERT_TRUE(plat::InjectMouseButton(1, false, 110, 110));
  Pump();
  ASSERT_EQ(tab->clicked, 1);
  Plays();
  const std::uint32_t clickedAt = plat::TimeMs();
  std::uint32_t postedAt = 0;
  for (int frame = 0; frame < 80; ++frame) {
    const bool back = tab->slideTime == 0;
    ImageButtonUpdate(*tab);
    Pump();
    if (!postedAt && Posted(kMsgChangeScreen, 205) > 0) {
      postedAt = plat::TimeMs() - clickedAt;
      EXPECT_TRUE(back);  // the update began with the slide time 0
    }
    Wait(10);
  }
  // Back 400 ms after the last update before the click (10 ms before it), posted at
  // the update after that.
  EXPECT_EQ(postedAt, 400u);
  EXPECT_EQ(Posted(kMsgChangeScreen, 205), 1);
  EXPECT_EQ(Plays(), 1);
  EXPECT_EQ(tab->x, 100);

  // A second click posts again, once.
  ASSERT_TRUE(plat::InjectMouseButton(1, true, 110, 110));
  ASSERT_TRUE(plat::InjectMouseButton(1, false, 110, 110));
  Pump();
  for (int frame = 0; frame < 20; ++frame) {
    ImageButtonUpdate(*tab);
    Pump();
    Wait(10);
  }
  EXPECT_EQ(Posted(kMsgChangeScreen, 205), 2);
  // With the menu sounds off, the code still goes but no click sounds.
  ui_.menuSounds = 0;
  ImageButtonSetClicked(*tab, 1);
  ImageButtonUpdate(*tab);
  Pump();
  EXPECT_EQ(Posted(kMsgChangeScreen, 205), 3);
  EXPECT_EQ(Plays(), 1);
}

// Without post after retract the code goes at once while the button is hovered, also
// once per click.
TEST_F(ImageButtonTest, ClickWithoutRetractPostsAtOnceAndOnce) {
  auto b = Make(100, 100, 100, 100, 5, 0, 300);
  b->postAfterRetract = 0;
  Move(110, 110);
  ImageButtonUpdate(*b);
  EXPECT_EQ(ImageButtonClick(*b, 0, Point(110, 110)), 1);
  EXPECT_EQ(ImageButtonClick(*b, 0, Point(100, 110)), 0);  // the edge is outside
  for (int frame = 0; frame < 10; ++frame) {
    ImageButtonUpdate(*b);
    Pump();
    Wait(20);
  }
  EXPECT_EQ(Posted(kMsgChangeScreen, 300), 1);
}

// A button whose place lies half off the display is drawn and hovered only over its
// visible part; one with slide steps 0 stays at its place whatever its hover.
TEST_F(ImageButtonTest, HalfHiddenAndUnslidingButtons) {
  struct Case {
    int x, y;
    plat::SurfaceRect hit;
  };
  const Case cases[] = {
      {620, 300, {620, 300, 640, 320}},  // past the right edge
      {300, 470, {300, 470, 340, 480}},  // past the bottom
      {-30, 200, {0, 200, 10, 220}},     // left of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    auto b = Make(c.x, c.y, c.x - 200, c.y - 200, 0, 0, 7);
    Move(c.hit.left + 2, c.hit.top + 2);
    Clear();
    EXPECT_EQ(ImageButtonUpdate(*b), kResultOk);
    EXPECT_EQ(b->hit.left, c.hit.left);
    EXPECT_EQ(b->hit.top, c.hit.top);
    EXPECT_EQ(b->hit.right, c.hit.right);
    EXPECT_EQ(b->hit.bottom, c.hit.bottom);
    EXPECT_EQ(At(c.hit.left, c.hit.top), Shown(kButton));
    EXPECT_EQ(At(c.hit.right - 1, c.hit.bottom - 1), Shown(kButton));
    // Hovered, but slide steps 0: it stays where it is.
    ImageButtonUpdate(*b);
    EXPECT_EQ(b->hovered, 1);
    EXPECT_EQ(b->x, c.x);
    EXPECT_EQ(b->y, c.y);
    EXPECT_EQ(ImageButtonHit(*b, c.hit.left + 1, c.hit.top + 1), 1);
    EXPECT_EQ(ImageButtonHit(*b, c.hit.left, c.hit.top + 1), 0);  // strict
  }
  // Without its picture a button answers the failure and draws nothing.
  auto none = ImageButtonCreatePlaced((folder_.str() + "/none.bmp").c_str(), display_.get(), 0, 0, 40, 20, 10,
                                      10, 10, 10, 1, 0, 1);
  EXPECT_EQ(ImageButtonUpdate(*none), kResultFail);
}

TEST(HotSpot, TestsStrictlyInsideAndKeepsTheFlag) {
  HotSpot spot(10, 20, 30, 40, 0, 0, 30, 40, nullptr);
  const auto at = [](int x, int y) { return plat::LParam(x) | (plat::LParam(y) << 16); };
  EXPECT_EQ(spot.Hit(at(11, 21)), 1);
  EXPECT_EQ(spot.IsHit(), 1);
  EXPECT_EQ(spot.Hit(at(10, 30)), 0);
  EXPECT_EQ(spot.Hit(at(39, 59)), 1);
  EXPECT_EQ(spot.Hit(at(40, 59)), 0);
  EXPECT_EQ(spot.IsHit(), 0);
  spot.SetHit(1);
  spot.Clear();
  EXPECT_EQ(spot.IsHit(), 0);
}

}  // namespace
