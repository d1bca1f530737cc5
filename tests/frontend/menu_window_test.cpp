// A test screen on a real menu display in a shown window, driven through the real
// message pump by injected input: what the player sees is read back from the window's
// last frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/app/scripted_run.h"
#include "game/frontend/menu/menu_cursor.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/menu/sprite_animator.h"
#include "platform/system/clock.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"
#include "platform/display/window.h"
#include "tests/frontend/menu_fixtures.h"

namespace {

using namespace menutest;

// Background, a keyed sprite, a pulsing light and the menu cursor, drawn on the
// per-frame timer call; mouse and keys recorded.
class TestScreen : public MenuScreen {
 public:
  TestScreen(MenuDisplay* display, const testsupport::TempFolder& folder)
      : display_(display),
        light_(display, Parts(folder).c_str(), 400, 300, 0, 0, 0) {
    background_ = LoadUiBitmap(display->directDraw.get(), Background(folder).c_str(), 0, 0);
    sprite_ = LoadUiBitmap(display->directDraw.get(), Sprite(folder).c_str(), 0, 0);
    if (sprite_) SetColorKeyRGB(sprite_.get(), kMenuKeyColor);
    cursor_ = MenuCursorCreate(display, Cursor(folder).c_str(), {0, 0, 16, 16}, 2);
    ready = 1;
  }
  ~TestScreen() override { MenuCursorFree(std::move(cursor_)); }

  std::uint32_t OnTimer(WParam id, LParam) override {
    if (id == 0) Draw(0, 0);
    return 0;
  }
  std::uint32_t Draw(WParam, LParam) override {
    SurfaceBltFast(display_->backBuffer, 0, 0, background_.get(), nullptr);
    SurfaceBltFast(display_->backBuffer, 200, 100, sprite_.get(), nullptr);
    light_.Draw();
    MenuCursorDraw(cursor_.get());
    display_->primary->Flip();
    return 0;
  }
  std::uint32_t OnMouseMove(WParam, LParam l) override {
    mouseX = int(l & 0xFFFF), mouseY = int((l >> 16) & 0xFFFF);
    return 0;
  }
  std::uint32_t OnKeyDown(WParam key, LParam) override {
    lastKey = int(key);
    return 0;
  }

  int mouseX = -1, mouseY = -1, lastKey = 0;
  bool loaded() const { return background_ && sprite_ && cursor_->surface && light_.animator().loaded(); }

 private:
  MenuDisplay* display_;
  std::unique_ptr<plat::Surface> background_, sprite_;
  std::unique_ptr<MenuCursor> cursor_;
  IndicatorLight light_;
};

TestScreen* g_screen = nullptr;

// The shell's part: each message of the front-end window becomes a call of the screen.
plat::LResult FrontEndProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  if (g_screen) {
    switch (msg) {
      case plat::kMsgMouseMove: return g_screen->OnMouseMove(wp, lp);
      case plat::kMsgKeyDown: return g_screen->OnKeyDown(wp, lp);
      case plat::kMsgTimer: return g_screen->OnTimer(wp, lp);
      default: break;
    }
  }
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

class MenuWindowTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    plat::SetFixedClock(10, 1000);
    plat::WindowDesc desc;
    desc.proc = FrontEndProc;
    // The OpenGL module's game window is a hidden one that only carries messages.
    if (GetParam()) desc.flags = plat::kWindowHidden;
    frontEnd_ = plat::WindowCreate(desc);
    ASSERT_NE(frontEnd_, nullptr);
    plat::WindowActivate(frontEnd_);
    // The game's size before the menus (they make it 640 x 480).
    plat::WindowSetClientSize(frontEnd_, 800, 600);
    display_ = MenuDisplayCreate(frontEnd_);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    screen_ = std::make_unique<TestScreen>(display_.get(), folder_);
    g_screen = screen_.get();
    ASSERT_TRUE(screen_->loaded());
  }
  void TearDown() override {
    g_screen = nullptr;
    screen_.reset();
    MenuDisplayRelease(display_.get());
    plat::WindowDestroy(frontEnd_);
    plat::PumpWindowMessages();
    plat::SetFixedClock(0);
  }
  // One pass of the menus' loop: the pump, then the screen's frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      plat::PumpWindowMessages();
      if (g_screen) g_screen->OnTimer(0, 0);
      plat::StepFixedClock();
    }
  }
  std::uint32_t Pixel(const plat::Frame& f, int x, int y) { return f.pixels[std::size_t(y) * f.width + x]; }
  std::uint32_t Shown(std::uint32_t rgb) {
    return display_->backBuffer->RgbOf(display_->backBuffer->PixelValueOf(rgb));
  }

  testsupport::TempFolder folder_;
  plat::Window* frontEnd_ = nullptr;
  std::unique_ptr<MenuDisplay> display_;
  std::unique_ptr<TestScreen> screen_;
};

TEST_P(MenuWindowTest, ShowsBackgroundSpriteLightAndCursorWhereTheMouseIs) {
  plat::Window* shown = MenuShownWindow();
  ASSERT_NE(shown, nullptr);
  Frames(2);  // the window comes up
  if (GetParam()) {
    EXPECT_NE(shown, frontEnd_);  // the menus' own window
    EXPECT_EQ(plat::ActiveWindow(), shown);
  } else {
    EXPECT_EQ(shown, frontEnd_);
  }
  int w = 0, h = 0;
  plat::WindowClientSize(shown, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  // Input goes to the active window; the menus' own window hands it to the front end.
  ASSERT_TRUE(plat::InjectMouseMove(300, 220));
  ASSERT_TRUE(plat::InjectKeyCode(plat::kKeyReturn, true));
  Frames(3);
  EXPECT_EQ(screen_->mouseX, 300);
  EXPECT_EQ(screen_->mouseY, 220);
  EXPECT_EQ(screen_->lastKey, plat::kKeyReturn);

  // The light pulses: its centre shows the lit cells in turn.
  std::vector<std::uint32_t> lightSeen;
  for (int i = 0; i < 8; ++i) {
    Frames(8);  // 80 ms
    plat::Frame frame;
    ASSERT_TRUE(plat::WindowLastFrame(shown, frame));
    lightSeen.push_back(Pixel(frame, 407, 307));
  }
  plat::Frame frame;
  ASSERT_TRUE(plat::WindowLastFrame(shown, frame));
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(Pixel(frame, 5, 5), Shown(kBackTop));
  EXPECT_EQ(Pixel(frame, 5, 400), Shown(kBackBottom));
  EXPECT_EQ(Pixel(frame, 202, 102), Shown(kSprite));
  EXPECT_EQ(Pixel(frame, 220, 120), Shown(kBackTop));  // the sprite's keyed hole
  EXPECT_EQ(Pixel(frame, 302, 222), Shown(kCursor));   // the cursor at the mouse
  EXPECT_EQ(Pixel(frame, 315, 220), Shown(kBackTop));  // its keyed corner
  int distinct = 0;
  for (int i = 0; i < 5; ++i)
    distinct += std::count(lightSeen.begin(), lightSeen.end(), Shown(kLit[i])) > 0;
  EXPECT_GE(distinct, 4) << "the light does not pulse";
  EXPECT_EQ(std::count(lightSeen.begin(), lightSeen.end(), Shown(kDark)), 0);

  KeepShot(frame, GetParam() ? "menu_own_window.bmp" : "menu_window.bmp");
}

// A run script's "shot" while the menus show writes their window's last frame.
TEST_P(MenuWindowTest, ARunScriptsShotIsTheMenusFrame) {
  const std::string script = folder_.Write("run.txt", "f0 shot menus.bmp\n");
  setenv("TARVEX_RUN_SCRIPT", script.c_str(), 1);
  ScriptedRunLoad();
  Frames(1);  // a frame presented
  ScriptedRunFrame();
  ScriptedRunShutdown();
  unsetenv("TARVEX_RUN_SCRIPT");
  std::string why;
  const auto shot = plat::LoadBitmapFile(folder_.str() + "/menus.bmp", 0, 0, &why);
  ASSERT_TRUE(shot) << why;
  EXPECT_EQ(shot->bits, 24);
  ASSERT_EQ(shot->width, 640);
  ASSERT_EQ(shot->height, 480);
  plat::Frame frame;
  ASSERT_TRUE(plat::WindowLastFrame(MenuShownWindow(), frame));
  EXPECT_EQ(shot->pixels, frame.pixels);
  EXPECT_EQ(shot->pixels[10 * 640 + 100], Shown(kBackTop));
}

TEST_P(MenuWindowTest, ReleaseClosesTheOwnWindowAndGivesTheClientSizeBack) {
  plat::Window* shown = MenuShownWindow();
  ASSERT_NE(shown, nullptr);
  MenuDisplayRelease(display_.get());
  EXPECT_EQ(MenuShownWindow(), nullptr);
  EXPECT_EQ(plat::WindowExists(shown), !GetParam());
  int w = 0, h = 0;
  plat::WindowClientSize(frontEnd_, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  g_screen = nullptr;
}

INSTANTIATE_TEST_SUITE_P(FrontEndWindow, MenuWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HiddenGameWindow" : "ShownGameWindow"; });

}  // namespace

namespace {

// The sample data set's menu pictures on the display: the background keeps its
// palette, the cursor and the parts picture key on cyan, and the indicator light's
// cells are where the lights read them.
TEST(MenuSampleArt, ThePicturesDrawAsTheMenusReadThem) {
  const std::string art = std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/";
  plat::SetFixedClock(10, 1000);
  plat::WindowDesc desc;
  plat::Window* window = plat::WindowCreate(desc);
  ASSERT_NE(window, nullptr);
  plat::WindowActivate(window);
  auto display = MenuDisplayCreate(window);
  ASSERT_EQ(MenuDisplaySetMode(display.get(), 640, 480, 16), kResultOk);
  {
    auto background = LoadUiBitmap(display->directDraw.get(), (art + "UIS4_A0.bmp").c_str(), 0, 0);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->width(), 640);
    std::string why;
    const auto file = plat::LoadBitmapFile(art + "UIS4_A0.bmp", 0, 0, &why);
    ASSERT_TRUE(file) << why;
    EXPECT_EQ(file->bits, 8);
    EXPECT_FALSE(file->colorTable.empty());
    auto palette = LoadUiPalette(display->directDraw.get(), (art + "UIS4_A0.bmp").c_str());
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->entries()[0].red, (file->colorTable[0] >> 16) & 255);

    auto cursor = MenuCursorCreate(display.get(), (art + "cursjet16.bmp").c_str(), {0, 0, 16, 16}, 8);
    ASSERT_TRUE(cursor->surface);
    EXPECT_EQ(cursor->surface->colorKey()->low, 0x07FFu);
    IndicatorLight light(display.get(), (art + "UIS2_DPRTS.bmp").c_str(), 560, 20, 0, 0, 0);
    IndicatorLight dark(display.get(), (art + "UIS2_DPRTS.bmp").c_str(), 580, 20, 0, 0, 0);
    dark.SetDark();
    ASSERT_TRUE(light.animator().loaded());

    plat::Frame frame;
    std::vector<std::uint32_t> centres;
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(plat::InjectMouseMove(320 + i, 240));
      plat::PumpWindowMessages();
      SurfaceBltFast(display->backBuffer, 0, 0, background.get(), nullptr);
      light.Draw();
      dark.Draw();
      MenuCursorDraw(cursor.get());
      display->primary->Flip();
      ASSERT_TRUE(plat::WindowLastFrame(window, frame));
      centres.push_back(frame.pixels[std::size_t(27) * 640 + 567]);
      plat::SleepMs(80);
    }
    // The lit light pulses through its cells, none of them keyed away.
    std::sort(centres.begin(), centres.end());
    EXPECT_GE(std::unique(centres.begin(), centres.end()) - centres.begin(), 4);
    // The dark light's cell and the cursor show (not the background's colours there).
    auto background16 = [&](int x, int y) { return background->GetPixelRgb(x, y); };
    EXPECT_NE(frame.pixels[std::size_t(27) * 640 + 587], background16(587, 27));
    EXPECT_NE(frame.pixels[std::size_t(243) * 640 + 329], background16(329, 243));
    KeepShot(frame, "menu_sample_art.bmp");
    MenuCursorFree(std::move(cursor));
  }
  MenuDisplayRelease(display.get());
  plat::WindowDestroy(window);
  plat::SetFixedClock(0);
}

}  // namespace
