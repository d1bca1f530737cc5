// A shown front-end window with a real menu display on the fixed clock, a sound
// manager on a recording device (the clicks of the widgets counted as they are queued)
// and a font picture laid out as the menus' one: 9 x 11 glyph cells in 16 columns from
// y 32, seven 8 x 8 caret frames at 0, 19, the drop list's button pictures at 246, 32
// and 246, 38 and three marker frames at 200, 0.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/ui_data.h"
#include "platform/system/clock.h"
#include "platform/input/inject.h"
#include "platform/display/window.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/frontend/menu_fixtures.h"

namespace widgettest {

inline constexpr std::uint32_t kGlyph = 0xF0F0F0, kButton = 0x30C060;
inline constexpr std::uint32_t kOpenPicture = 0xE04040, kClosedPicture = 0x4040E0, kMarker = 0xE0E000;
inline constexpr std::uint32_t kCaret[7] = {0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC08040};

// The glyph of each character fills the top-left 8 x 10 of its cell; the blank's cell
// is empty. `rows` glyph rows (6 hold 32..127).
inline BmpPicture FontPicture(int rows = 6) {
  BmpPicture p;
  p.Resize(256, 32 + 11 * rows, 24);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      std::uint32_t c = menutest::kCyan;
      if (y >= 32 && x < 144) {
        const int column = x / 9, row = (y - 32) / 11, cx = x % 9, cy = (y - 32) % 11;
        if ((row > 0 || column > 0) && cx < 8 && cy < 10) c = kGlyph;
      } else if (y >= 19 && y < 27 && x < 56) {
        c = kCaret[x / 8];
      } else if (y < 8 && x >= 200 && x < 224) {
        c = kMarker;
      } else if (x >= 246 && x < 254 && y >= 32 && y < 38) {
        c = kOpenPicture;
      } else if (x >= 246 && x < 254 && y >= 38 && y < 44) {
        c = kClosedPicture;
      }
      p.SetRgb(x, y, c);
    }
  return p;
}

struct Message {
  std::uint32_t msg;
  plat::WParam w;
  plat::LParam l;
};
inline std::vector<Message> g_messages;
inline std::function<void(const Message&)> g_onMessage;

inline plat::LResult WidgetWindowProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  if (msg >= plat::kMsgKeyDown && msg != plat::kMsgTimer) {
    g_messages.push_back({msg, wp, lp});
    if (g_onMessage) g_onMessage(g_messages.back());
  }
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetFixedClock(5, 1000);
    g_messages.clear();
    g_onMessage = nullptr;
    plat::WindowDesc desc;
    desc.proc = WidgetWindowProc;
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    plat::WindowActivate(window_);
    display_ = MenuDisplayCreate(window_);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    savedUi_ = g_pUiData;
    g_pUiData = &ui_;
    soundtest::g_files = {{"Type", soundtest::Wave()}, {"Drop", soundtest::Wave()}, {"Click", soundtest::Wave()}};
    SetSoundFileReader(soundtest::MemoryReader);
    ASSERT_EQ(sounds_.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    font_ = menutest::WritePicture(folder_, "font.bmp", FontPicture());
    Pump();
  }
  void TearDown() override {
    g_onMessage = nullptr;
    sounds_.SoundManagerFree();
    SetSoundFileReader(nullptr);
    g_pUiData = savedUi_;
    MenuDisplayRelease(display_.get());
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    plat::SetFixedClock(0);
  }
  void Pump() { plat::PumpWindowMessages(); }
  void Wait(int ms) {
    for (int i = 0; i < ms / 5; ++i) plat::StepFixedClock();
  }
  void Clear() { SurfaceFill(back(), 0, nullptr, 0); }
  plat::Surface* back() { return display_->backBuffer; }
  std::uint32_t At(int x, int y) { return back()->GetPixelRgb(x, y); }
  std::uint32_t Shown(std::uint32_t rgb) { return back()->RgbOf(back()->PixelValueOf(rgb)); }
  bool GlyphAt(int x, int y) { return At(x + 1, y + 1) == Shown(kGlyph); }
  // The clicks queued since the last call.
  int Plays() {
    const int n = int(sounds_.waiting.Count());
    const int fresh = n - seenPlays_;
    seenPlays_ = n;
    return fresh;
  }
  int Posted(std::uint32_t msg, plat::LParam l) {
    int n = 0;
    for (const Message& m : g_messages) n += m.msg == msg && m.l == l;
    return n;
  }
  static plat::LParam Point(int x, int y) { return plat::LParam(x) | (plat::LParam(y) << 16); }

  testsupport::TempFolder folder_;
  plat::Window* window_ = nullptr;
  std::unique_ptr<MenuDisplay> display_;
  UiData ui_;
  UiData* savedUi_ = nullptr;
  SoundManager sounds_;
  std::string font_;
  int seenPlays_ = 0;
};

}  // namespace widgettest
