// The message screen: tells the player why the last game or connection ended. It shows
// the menus' background and the message (g_pMessageString) in a box with one button;
// once the box is closed it goes back to the screen before, or, when the menus opened
// on it, ends the program.
#pragma once

#include <memory>

#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct MenuCursor;
struct ModalBox;

class MessageScreen : public MenuScreen {
 public:
  explicit MessageScreen(const ScreenContext& context);
  ~MessageScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnModalResult1(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

 private:
  bool BoxOpen() const;

  ScreenContext context_;
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<ModalBox> box_;
  std::unique_ptr<MenuCursor> cursor_;
  bool active_ = true;
};
