// The message screen: tells the player why the last game or connection ended. It shows
// the menus' background and the message (g_pMessageString) in a box with one button;
// once the box is closed it goes back to the screen before, or, when the menus opened
// on it, ends the program.
#pragma once

#include <memory>

#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct MenuCursor;

// Its mouse, key releases and modal results are the box's; a key pressed while the box
// is closed opens the message.
class MessageScreen : public BoxScreen {
 public:
  explicit MessageScreen(const ScreenContext& context);
  ~MessageScreen() override;

  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

 private:
  ScreenContext context_;
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<MenuCursor> cursor_;
  bool active_ = true;
};
