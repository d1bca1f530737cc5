// The main menu: six tabs along the right edge slide out while pointed at and bring
// their picture panels in from the edges; a clicked tab slides back and posts its
// code (the single-player route, the TCP/IP and IPX browsers, the modem and serial
// set-ups, leaving the program). The gear opens the options, the bottom-right corner
// and Esc go back, F12 starts the game with the current choices.
#pragma once

#include <array>
#include <memory>

#include "common/list.h"
#include "game/frontend/screens/screen_common.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct ImageButton;
struct MenuCursor;

// The question of the sixth tab.
inline constexpr const char* kLobbyQuestion = "Play on the\nlobby service?";

class SetupScreen : public BoxScreen {
 public:
  static constexpr int kButtons = 26;

  explicit SetupScreen(const ScreenContext& context);
  ~SetupScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam id, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnSysKeyUp(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // For tests.
  ImageButton* button(int index) const { return buttons_[std::size_t(index)].get(); }
  bool gearHover() const { return gearHover_; }
  // The order the buttons are made in.
  static const int kCreationOrder[kButtons];

 private:
  // Whether button 10 or 15 is at the end of its slide in: that frame is drawn on black.
  bool PanelEndsSlide() const;
  void HideCursorAndRedraw();

  ScreenContext context_;
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<MenuCursor> cursor_;
  std::array<std::unique_ptr<ImageButton>, kButtons> buttons_;
  ListHead tips_;  // the screen's tooltips
  bool active_ = true;
  bool gearHover_ = false;
  ReleaseOfKeyPressedHere pressedHere_;  // Esc and F12 act on their release
};
