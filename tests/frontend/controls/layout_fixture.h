// The controls screen's layout on a real menu display: a front-end window whose
// procedure records the layout events (sent ones while a call runs, posted ones while
// the queue is pumped) and answers the draw event as the screen does, and the screen
// state the layout and the assignment rules work on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/frontend/control_presets.h"
#include "game/frontend/controls/button_layout.h"
#include "game/frontend/controls/control_assignment.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/widgets/modal_box.h"
#include "platform/display/window.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace layouttest {

struct Event {
  std::uint32_t message;
  plat::WParam wParam;
  int id;
  bool posted;
  bool operator==(const Event&) const = default;
};
inline std::vector<Event> g_events;
inline ControlsScreenState* g_screen = nullptr;
inline bool g_pumping = false;
inline ModalBox* g_box = nullptr;  // the prompt box the window hands its notifications to

inline plat::LResult LayoutWindowProc(plat::Window* w, std::uint32_t msg, plat::WParam wp, plat::LParam lp) {
  if (msg == kMsgModalResult1 && (wp & 0xFFFF) == 1) return g_box ? ModalBoxOnEvent(*g_box, wp, lp) : 0;
  if (msg == kMsgModalResult1 || msg == kMsgModalResult2 || msg == kMsgModalResult3) {
    auto* record = reinterpret_cast<LayoutRecord*>(static_cast<std::uintptr_t>(lp));
    if (wp == kLayoutDraw) {
      if (g_screen) LayoutDrawRecord(g_screen, record);
    } else {
      g_events.push_back({msg, wp, record ? record->id : -1, g_pumping});
    }
    return 0;
  }
  return plat::DefaultWindowProc(w, msg, wp, lp);
}

inline Event Sent(std::uint32_t m, plat::WParam w, int id) { return {m, w, id, false}; }
inline Event Posted(std::uint32_t m, plat::WParam w, int id) { return {m, w, id, true}; }

// A record line: parent, id, flags, pair flags, w, h, x, y, then the five sprites.
inline std::string Line(int parent, int id, int flags, int pair, int w, int h, int x, int y, int normal = 0,
                        int high = 0, int disabled = 0, int assigned = 0, int label = 0) {
  char text[200];
  std::snprintf(text, sizeof text, "%d, %d, 0, %d, %d, 0, 0, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", parent, id, flags,
                pair, w, h, x, y, normal, high, disabled, assigned, label);
  return text;
}

class LayoutTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    g_events.clear();
    g_pumping = false;
    plat::WindowDesc desc;
    desc.proc = LayoutWindowProc;
    window_ = plat::WindowCreate(desc);
    ASSERT_NE(window_, nullptr);
    display_ = MenuDisplayCreate(window_);
    ASSERT_EQ(MenuDisplaySetMode(display_.get(), 640, 480, 16), kResultOk);
    screen_ = std::make_unique<ControlsScreenState>();
    screen_->window = window_;
    screen_->display = display_.get();
    screen_->bindings = &bindings_;
    LayoutMatchColors(screen_.get(), display_->backBuffer);
    g_screen = screen_.get();
    testsupport::CaptureConsole();
    Pump();
    g_events.clear();
  }
  void TearDown() override {
    testsupport::StopCapturingConsole();
    g_screen = nullptr;
    screen_.reset();
    MenuDisplayRelease(display_.get());
    plat::WindowDestroy(window_);
    plat::PumpWindowMessages();
    TempHomeTest::TearDown();
  }
  void Pump() {
    g_pumping = true;
    plat::PumpWindowMessages();
    g_pumping = false;
  }
  int Load(const std::string& text) {
    return LoadButtonLayoutText(screen_.get(), text.data(), text.size(), "test.dat");
  }
  LayoutPanel* First() { return LayoutFirstPanel(screen_.get()); }
  LayoutRecord* Id(int id) { return screen_->ids[std::size_t(id)]; }
  // A surface of the display filled with one colour, keyed on the screen's transparent
  // colour as the screen's surfaces are.
  std::unique_ptr<plat::Surface> Filled(int w, int h, std::uint32_t rgb) {
    auto s = display_->directDraw->CreateSurface(w, h);
    s->Blt(nullptr, nullptr, nullptr, plat::kBltColorFill, s->PixelValueOf(rgb));
    const std::uint32_t key = s->PixelValueOf(kMenuColorRgb[kColorTransparent]);
    s->SetColorKey({key, key});
    return s;
  }
  std::uint32_t Shown(std::uint32_t rgb) { return display_->backBuffer->RgbOf(display_->backBuffer->PixelValueOf(rgb)); }

  plat::Window* window_ = nullptr;
  std::unique_ptr<MenuDisplay> display_;
  PresetBindingSet bindings_;
  std::unique_ptr<ControlsScreenState> screen_;
};

}  // namespace layouttest
