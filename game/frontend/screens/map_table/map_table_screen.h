// The map table: the maps of the chosen game mode one at a time with their aerial
// picture and title, the single-player missions a career has opened, the local
// players' colours on four swatches, and "Play" and "Back". The map shown is stored as
// the record's map name.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "common/list.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/screens/map_table/map_list.h"
#include "game/frontend/screens/screen_factory.h"
#include "platform/display/surface.h"

struct ImageButton;
struct MenuCursor;
struct TextField;

class MapTableScreen : public MenuScreen {
 public:
  explicit MapTableScreen(const ScreenContext& context);
  ~MapTableScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // For tests.
  const std::vector<MapListEntry>& list() const { return list_; }
  const MissionState& missions() const { return missions_; }
  MapMode mode() const { return mode_; }
  bool hasPicture() const { return picture_ != nullptr; }

  // The four 6 x 6 squares (top-left corners) of the hidden click sequence, in order:
  // the corners of the aerial picture's frame.
  static constexpr int kSecretSquares[4][2] = {{44, 42}, {395, 42}, {395, 361}, {44, 361}};

 private:
  void Release(int x, int y);
  void ShowEntry(int pauseSteps);
  void ShowMissionLabel(int pauseSteps);
  void ChangeColour(int swatch);
  void RefreshSwatches();
  void AdvanceSecret(int x, int y);

  ScreenContext context_;
  MapMode mode_ = MapMode::kSingle;
  int localPlayers_ = 1;
  std::vector<MapListEntry> list_;
  MissionState missions_;
  std::unique_ptr<TextField> title_, missionLabel_, noPicture_;
  std::array<std::unique_ptr<TextField>, 4> names_;
  std::unique_ptr<ImageButton> picture_;
  std::array<std::uint32_t, 4> swatchColours_{};
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<MenuCursor> cursor_;
  ListHead tips_;
  bool active_ = true;
  bool paletteShown_ = false;
  int secretStep_ = 0;
};
