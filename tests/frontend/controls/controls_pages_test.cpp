// The three pages of the controls screen drawn from the generated layout and pictures
// on a real display, with marks and labels, as the screen composes its frame: the page
// panels and the function panel redrawn onto the composed surface, shown with a flip.
// TARVEX_TEST_SHOTS=<folder> keeps the frames to look at.
#include "game/frontend/controls/control_assignment.h"

#include <fstream>
#include <sstream>

#include "tests/frontend/controls/layout_fixture.h"
#include "tests/frontend/menu_fixtures.h"

namespace {

using namespace layouttest;

const std::string kArt = std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/";
constexpr int kQ = 161, kW = 162, kE = 163, kR = 164, kA = 182, kF5 = 128;
// Colours of the generated parts (tools/mkdata/gen_layout.cpp).
constexpr std::uint32_t kLabelFace = 0x1C2C58, kLabelInk = 0xF8F0B0, kAssignFace = 0x2E8C3A;

class PagesTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    plat::Display* dd = display_->directDraw.get();
    composed_ = Picture(dd, "UIS2_D0.bmp");
    clean_ = Picture(dd, "UIS2_D0.bmp");
    pages_[0] = Picture(dd, "UIS2_D0a.bmp");
    pages_[1] = Picture(dd, "UIS2_D0c.bmp");
    pages_[2] = Picture(dd, "UIS2_D0b.bmp");
    parts_ = Picture(dd, "UIS2_DPRTS.bmp");
    ASSERT_TRUE(composed_ && clean_ && pages_[0] && pages_[1] && pages_[2] && parts_);
    screen_->surfaces[2] = composed_.get();
    screen_->surfaces[3] = clean_.get();
    screen_->surfaces[5] = parts_.get();
    ASSERT_GT(LoadButtonLayout(screen_.get(), (std::string(TARVEX_TEST_GAME_DIR) + "/Data/BtnData.dat").c_str()), 200);
    LayoutPanel* functions = LayoutFindPanel(First(), kPanelFunctions);
    functions->selectedItem = Id(20);
    Id(20)->state |= kStateSelected;
  }
  std::unique_ptr<plat::Surface> Picture(plat::Display* dd, const char* name) {
    auto s = LoadUiBitmap(dd, (kArt + name).c_str(), 0, 0);
    if (s) SetColorKeyRGB(s.get(), kMenuKeyColor);
    return s;
  }
  // The page of a device as the screen switches to it, then one frame.
  void Show(int device, plat::Frame& frame) {
    const int page = device == 0 ? kPanelKeys : device == 1 ? kPanelMouse : kPanelJoystick;
    for (int p = kPanelKeys; p <= kPanelJoystick; ++p) {
      if (p == page)
        Id(p)->flags |= kLayoutEnabled;
      else
        Id(p)->flags &= ~kLayoutEnabled;
    }
    screen_->currentDevice = device;
    screen_->surfaces[4] = pages_[device < 2 ? device : 2].get();
    RefreshControlMarks(screen_.get(), device, screen_->currentVehicle, screen_->currentPlayer);
    for (LayoutRecord* r : screen_->ids) LayoutMarkDirty(r);
    LayoutRedrawPanels(screen_.get(), composed_.get(), clean_.get());
    SurfaceBltFast(display_->backBuffer, 0, 0, composed_.get(), nullptr);
    ASSERT_EQ(display_->primary->Flip(), kResultOk);
    ASSERT_TRUE(plat::WindowLastFrame(window_, frame));
    ASSERT_EQ(frame.width, 640);
  }
  static std::uint32_t Pixel(const plat::Frame& f, int x, int y) { return f.pixels[std::size_t(y) * f.width + x]; }
  // Where a record lies on the screen.
  void At(int id, int& x, int& y) {
    int ox = 0, oy = 0;
    LayoutParentOffset(Id(id), &ox, &oy);
    x = LayoutPanelOf(Id(id))->x + ox + Id(id)->x;
    y = LayoutPanelOf(Id(id))->y + oy + Id(id)->y;
  }
  // A key's face, away from its label.
  std::uint32_t Face(const plat::Frame& f, int code) {
    int x = 0, y = 0;
    At(code, x, y);
    return Pixel(f, x + Id(code)->width() - 3, y + Id(code)->height() - 3);
  }
  std::unique_ptr<plat::Surface> composed_, clean_, pages_[3], parts_;
};

TEST_F(PagesTest, ThreePagesShowTheirMarksAndTheFunctionsTheirLabels) {
  AddPresetBinding(screen_.get(), 1, 0, 209, 20, 0);  // the arrows drive the tank
  AddPresetBinding(screen_.get(), 1, 0, 220, 21, 0);
  AddPresetBinding(screen_.get(), 1, 0, 219, 22, 0);
  AddPresetBinding(screen_.get(), 1, 0, 221, 23, 0);
  AddPresetBinding(screen_.get(), 1, 0, kQ, 30, 0);
  AddPresetBinding(screen_.get(), 2, 0, kW, 30, 0);  // player 2's key
  AddPresetBinding(screen_.get(), 1, 1, 229, 33, 0);
  AddPresetBinding(screen_.get(), 1, 1, 225, 20, kPairFirstHalf);
  AddPresetBinding(screen_.get(), 1, 1, 226, 21, kPairSecondHalf);
  AddPresetBinding(screen_.get(), 1, 2, 250, 20, kPairFirstHalf);
  AddPresetBinding(screen_.get(), 1, 2, 251, 21, kPairSecondHalf);
  AddPresetBinding(screen_.get(), 1, 2, 232, 30, 0);
  AddPresetBinding(screen_.get(), 1, 2, 244, 35, 0);
  int fx = 0, fy = 0;
  At(30, fx, fy);

  plat::Frame keys;
  Show(0, keys);
  menutest::KeepShot(keys, "controls_keyboard.bmp");
  EXPECT_EQ(Face(keys, kQ), Shown(kMenuColorRgb[3]));   // player 1's mark
  EXPECT_EQ(Face(keys, kW), Shown(kMenuColorRgb[4]));   // player 2's
  EXPECT_EQ(Face(keys, kA), Shown(kMenuColorRgb[1]));   // free
  EXPECT_EQ(Face(keys, kF5), Shown(kMenuColorRgb[2]));  // free, grey
  EXPECT_EQ(Pixel(keys, fx + 6, fy + 6), Shown(kLabelFace));  // Q's label on the gun

  plat::Frame mouse;
  Show(1, mouse);
  menutest::KeepShot(mouse, "controls_mouse.bmp");
  int x = 0, y = 0;
  At(229, x, y);
  EXPECT_EQ(Pixel(mouse, x + 3, y + 3), Shown(kAssignFace));
  At(230, x, y);
  EXPECT_NE(Pixel(mouse, x + 3, y + 3), Shown(kAssignFace));
  EXPECT_NE(Pixel(mouse, fx + 6, fy + 6), Shown(kLabelFace));  // no mouse control on the gun

  plat::Frame joystick;
  Show(2, joystick);
  menutest::KeepShot(joystick, "controls_joystick.bmp");
  At(232, x, y);
  EXPECT_EQ(Pixel(joystick, x + 4, y + 12), Shown(kAssignFace));
  At(250, x, y);
  EXPECT_EQ(Pixel(joystick, x + 3, y + 3), Shown(kAssignFace));
  At(233, x, y);
  EXPECT_NE(Pixel(joystick, x + 4, y + 12), Shown(kAssignFace));
  // Button 1's label on the gun, its small digit 1 at (+7, +10) of the function.
  EXPECT_EQ(Pixel(joystick, fx + 6, fy + 6), Shown(kLabelFace));
  EXPECT_EQ(Pixel(joystick, fx + 6 + 7 + 1, fy + 10), Shown(kLabelInk));
  EXPECT_EQ(Pixel(joystick, fx + 6 + 7, fy + 10), Shown(kLabelFace));
}

TEST_F(PagesTest, AFunctionShowsThreeLabelsAtMost) {
  for (int code : {kQ, kW, kE, kR}) AddPresetBinding(screen_.get(), 1, 0, code, 30, 0);
  AddPresetBinding(screen_.get(), 1, 0, kA, 31, 0);  // the gun's partner has none: single functions
  AddPresetBinding(screen_.get(), 1, 0, kQ + 40, 21, 0);  // the second of a direction pair
  plat::Frame frame;
  Show(0, frame);
  int fx = 0, fy = 0;
  At(30, fx, fy);
  // Single-letter labels advance by 8: Q at +6, W at +14, E at +22; R would be at +30.
  for (int label = 0; label < 3; ++label)
    EXPECT_EQ(Pixel(frame, fx + 6 + 8 * label, fy + 6), Shown(kLabelFace)) << label;
  EXPECT_NE(Pixel(frame, fx + 6 + 8 * 3, fy + 6), Shown(kLabelFace));
  int px = 0, py = 0;
  At(21, px, py);
  EXPECT_EQ(Pixel(frame, px + 26, py + 6), Shown(kLabelFace));
  EXPECT_NE(Pixel(frame, px + 6, py + 6), Shown(kLabelFace));
}

}  // namespace
