// The medals screen after a game: every human player of the roster has the game's
// ribbons, medals and special medals worked out and counted into his career file
// once; one player at a time is shown with his rank on the chain of command, the
// awards of this game and his career totals. Quit and continue wait for the panels to
// slide back.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "common/list.h"
#include "game/frontend/records/awards.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct ImageButton;
struct MenuCursor;
struct Sound;
struct TextField;
struct ToolTip;

// The game results of the last construction, per player slot 0..15.
const GameAwards& MedalsGameResult(int slot);

class MedalsScreen : public BoxScreen {
 public:
  explicit MedalsScreen(const ScreenContext& context);
  ~MedalsScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnKeyUp(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // For tests: the roster colour of each place (-1 empty) and the place shown.
  const std::array<int, 16>& places() const { return places_; }
  int shown() const { return shown_; }
  const PlayerRecord& shownRecord() const { return record_; }
  bool tutorial() const { return tutorial_; }
  // The award named over a point of the shown player's award places: its string
  // number (0 none) and default text.
  int AwardNameAt(int x, int y, const char** defaultText) const;
  // The award name the hover tooltip shows; empty while none is named.
  std::string HoverName() const;

 private:
  enum class Leave { kNone, kQuit, kContinue };
  void ShowPlace(int place);
  void StepPlayer(int step);
  void StartLeaving(Leave how);
  void Text(int x, int y, const char* text);
  void Part(plat::Surface* picture, int x, int y, int left, int top, int width, int height);
  void DrawPage();
  int ShownSlot() const;

  ScreenContext context_;
  std::array<std::unique_ptr<ImageButton>, 4> panels_;
  std::unique_ptr<plat::Surface> background_, awards_, parts_;
  std::unique_ptr<TextField> text_;
  std::unique_ptr<MenuCursor> cursor_;
  std::unique_ptr<ToolTip> hover_;
  ListHead tips_;
  Sound* typing_ = nullptr;
  std::array<int, 16> places_{};
  int shown_ = 0;
  PlayerRecord record_{};
  bool tutorial_ = false;
  bool multiplayer_ = false;
  bool active_ = true;
  bool sliding_ = false;
  bool naming_ = false;
  Leave leave_ = Leave::kNone;
  bool posted_ = false;  // the leave's code, once nothing slides
};
