// The name screen, the first of the menus and the bottom of their history: up to four
// players at this machine type their names; the arrows and the monitor choose how many
// play here; three buttons leave by three routes (single play, network play, the
// set-up), each of which first loads the first player's file of choices. Also checks
// the names, derives the default game name from the first, saves the choices when it
// opens and offers quitting.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/list.h"
#include "game/frontend/screens/box_screen.h"
#include "game/frontend/screens/screen_factory.h"
#include "game/frontend/widgets/image_button.h"
#include "platform/display/surface.h"

struct GlyphField;
struct MenuCursor;
struct Sound;

// A player name of the menus: 1 to 4 letters or digits.
bool PlayerNameValid(const char* name);

class NameScreen : public BoxScreen {
 public:
  explicit NameScreen(const ScreenContext& context);
  ~NameScreen() override;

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

  // Checks the names of the used rows (an empty or bad one is made current and asked
  // for again), stores the names and the count, and names the game after the first
  // player while it has the default name. 1 valid, 0 not.
  int ValidatePlayerNames();

  // For tests.
  int currentRow() const { return row_; }
  int playersLess1() const { return n_; }
  GlyphField* field(int row) const { return fields_[std::size_t(row)].get(); }

 private:
  enum Spot { kMore, kFewer, kLeft, kMiddle, kRight, kMonitor0, kPlate = kMonitor0 + 4, kRow0, kQuit = kRow0 + 4, kSpots };

  void Play(Sound* sound);
  void SetRow(int row);
  void PlacePlate();
  void ChangeCount(int step);
  void HideCursorAndRedraw();
  void AskQuit();
  int Ask(int string, const char* text, bool yesNo);
  const char* FirstName() const;
  void LeftRoute();
  void MiddleRoute();
  void RightRoute();

  ScreenContext context_;
  std::array<std::unique_ptr<GlyphField>, 4> fields_;
  int row_ = 0, n_ = 0;
  Sound* buttonSound_ = nullptr;
  Sound* upDownSound_ = nullptr;
  std::unique_ptr<plat::Surface> background_, glyphs_, left_, middle_, right_, monitors_, plate_;
  std::array<HotSpot, kSpots> spots_;
  std::unique_ptr<MenuCursor> cursor_;
  ListHead tips_;  // the screen's tooltips
  bool active_ = true;
  bool paletteShown_ = false;
  plat::WParam lastKey_ = 0;
};
