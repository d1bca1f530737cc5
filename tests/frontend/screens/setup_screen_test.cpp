// The main menu as the shell opens it on the program's pictures: the cursor brought
// onto the screen, the back corner's edges, Alt+F4, and the frame of the third tab's
// last panel ending its slide, drawn on black.
#include "game/frontend/screens/setup_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/frontend/menu/menu_display.h"
#include "game/frontend/widgets/image_button.h"
#include "platform/input/keys.h"
#include "tests/frontend/screen_shell_fixture.h"

namespace {

using screentest::At;

class SetupScreenTest : public screentest::ScreenShellTest {
 protected:
  void SetUp() override {
    ScreenShellTest::SetUp();
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  }
  SetupScreen* Open() { return ScreenShellTest::Open<SetupScreen>(101); }
};

// A cursor outside 0..637, 0..477 when the menu opens is moved to 600, 50.
TEST_F(SetupScreenTest, ACursorOffTheScreenIsBroughtIn) {
  struct Case {
    int x, y, afterX, afterY;
  };
  for (const Case& c : {Case{639, 479, 600, 50}, Case{637, 477, 637, 477}, Case{638, 10, 600, 50},
                        Case{10, 478, 600, 50}, Case{0, 0, 0, 0}}) {
    plat::SetCursorPos(c.x, c.y);
    ASSERT_NE(Open(), nullptr);
    int x = -1, y = -1;
    plat::GetCursorPos(x, y);
    EXPECT_EQ(x, c.afterX) << c.x << ", " << c.y;
    EXPECT_EQ(y, c.afterY) << c.x << ", " << c.y;
    LeaveFrontEnd();
    FrontEndStop();
  }
}

// The back corner is 587..639 by 404..479; Alt+F4 quits without a prompt.
TEST_F(SetupScreenTest, TheBackCornerAndAltF4) {
  plat::SetCursorPos(300, 300);
  SetupScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  struct Case {
    int x, y;
    bool back;
  };
  for (const Case& c : {Case{587, 404, true}, Case{586, 404, false}, Case{587, 403, false}, Case{639, 479, true},
                        Case{620, 440, true}}) {
    screen->OnLButtonDown(0, At(c.x, c.y));
    screen->OnLButtonUp(0, At(c.x, c.y));
    EXPECT_EQ(Codes(), c.back ? std::vector<int>{kCodeBack} : std::vector<int>{}) << c.x << ", " << c.y;
  }
  screen->OnSysKeyDown(plat::kKeyF4, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{kCodeQuit}));
}

// With the cursor on the third tab its panels slide in; the frame in which panel 15
// ("Uis2_B3e.bmp") takes its last step is drawn on black, the others on the
// background picture. Seen at 584, 300: between that panel and the tabs.
TEST_F(SetupScreenTest, ThePanelsLastSlideStepIsDrawnOnBlack) {
  plat::SetCursorPos(600, 160);
  SetupScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  const ImageButton& panel = *screen->button(15);
  plat::Window* shown = MenuShownWindow() ? MenuShownWindow() : window_;
  int blackFrames = 0, pictureFrames = 0;
  for (int step = 0; step < 600 && ImageButtonStepsToGo(panel) > 0; ++step) {
    plat::StepFixedClock();
    const bool last = panel.hovered && ImageButtonStepsToGo(panel) <= 1;
    const ImageButton& other = *screen->button(10);
    if (other.hovered && ImageButtonStepsToGo(other) <= 1) continue;
    screen->OnTimer(0, 0);
    plat::Frame frame;
    ASSERT_TRUE(plat::WindowLastFrame(shown, frame));
    ASSERT_EQ(frame.width, 640);
    const std::uint32_t pixel = frame.pixels[std::size_t(300) * 640 + 584];
    if (last) {
      EXPECT_EQ(pixel, 0u) << step;
      ++blackFrames;
    } else if (pixel != 0) {
      ++pictureFrames;
    }
  }
  EXPECT_EQ(ImageButtonStepsToGo(panel), 0);
  EXPECT_GE(blackFrames, 1);
  EXPECT_GT(pictureFrames, 10);
}

}  // namespace
