// The statistics screen after a game: the players of the roster with six counters
// each, ranked, or each team with its totals and then its players; quit, new players
// (the name screen), back and the credits, each acting once the panel has slid back.
#pragma once

#include <memory>

#include "common/list.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct ImageButton;
struct MenuCursor;
struct Sound;
struct TextField;

class StatsScreen : public BoxScreen {
 public:
  enum Action { kNone = -1, kQuit = 0, kNewPlayers = 1, kBack = 2, kCredits = 3 };

  explicit StatsScreen(const ScreenContext& context);
  ~StatsScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // The action of a click at x, y (kNone outside the four areas).
  static Action ActionAt(int x, int y);
  // For tests.
  bool leaving() const { return leaving_; }
  Action action() const { return action_; }

 private:
  bool PanelSlides() const;
  void DrawList();
  void Print(const char* text, int x, int y);
  void Act();

  ScreenContext context_;
  std::unique_ptr<ImageButton> panel_;
  std::unique_ptr<plat::Surface> background_, parts_;
  std::unique_ptr<TextField> text_;
  std::unique_ptr<MenuCursor> cursor_;
  Sound* typingSound_ = nullptr;
  ListHead tips_;
  bool active_ = true;
  bool leaving_ = false;
  bool sliding_ = false;
  Action action_ = kNone;
};
