// The credits screen: "credits.dat" typed line by line at the bottom of the screen with
// a typing sound, the finished lines moving up, starting again from the top when the
// text has run out. Any click or key leaves it: back, or out of the program when the
// menus opened on it.
#pragma once

#include <memory>

#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/credits/ui_text.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct MenuCursor;
struct TextField;

class CreditsScreen : public BoxScreen {
 public:
  static constexpr std::size_t kTextBytes = 10000;

  explicit CreditsScreen(const ScreenContext& context);
  ~CreditsScreen() override;

  // A click or a key let go leaves the screen unless the box takes it.
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // For tests.
  const CreditsScroller& scroller() const { return scroller_; }
  const char* text() const { return UiTextStart(text_.get()); }

 private:
  void Leave();
  // Starts typing the scroller's new line.
  void TypeLine();

  ScreenContext context_;
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<MenuCursor> cursor_;
  std::unique_ptr<TextField> typing_, lines_;
  std::unique_ptr<char[]> text_;
  CreditsScroller scroller_;
  bool active_ = true;
};
