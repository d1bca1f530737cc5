// The host set-up screen (code 108): the game this machine starts, over the network as
// its host or in split screen with several local players. Game name and map (the map
// light says whether the map suits the game kind), Rogue, Team or Duel, the player
// limit, flags to win, number of teams, minutes to join, a computer player and its
// strength, team assignment and the launch switch. Every action and key stores the
// choices in the menus' record and, while this machine hosts, publishes them for the
// game browsers elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/list.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/menu/sprite_animator.h"
#include "game/frontend/screens/host_setup/host_setup_rules.h"
#include "game/frontend/screens/screen_factory.h"
#include "game/frontend/widgets/slider.h"
#include "platform/display/surface.h"

struct DropList;
struct ImageButton;
struct MenuCursor;
struct Sound;
struct TextField;

class HostSetupScreen : public MenuScreen {
 public:
  explicit HostSetupScreen(const ScreenContext& context);
  ~HostSetupScreen() override;

  std::uint32_t OnLButtonDown(WParam, LParam) override;
  std::uint32_t OnLButtonUp(WParam, LParam) override;
  std::uint32_t OnKeyDown(WParam, LParam) override;
  std::uint32_t OnChar(WParam, LParam) override;
  std::uint32_t OnActivateApp(WParam active, LParam) override;
  std::uint32_t OnMouseMove(WParam, LParam) override;
  std::uint32_t OnMouseWheel(WParam, LParam) override;
  std::uint32_t Draw(WParam, LParam) override;
  std::uint32_t OnTimer(WParam, LParam) override;
  std::uint32_t OnSysKeyDown(WParam, LParam) override;

  // The lights, the lists and the fields, for tests.
  enum Light { kLightRogue, kLightTeam, kLightDuel, kLightLaunch, kLightMap, kLightComputer, kLightAssign, kLights };
  enum List { kListMaxPlayers, kListFlags, kListTeams, kListMinutes, kLists };
  bool Lit(int light) const { return lights_[std::size_t(light)] && lights_[std::size_t(light)]->IsLit(); }
  DropList* list(int which) const { return lists_[std::size_t(which)].get(); }
  TextField* mapField() const { return mapField_.get(); }
  TextField* gameNameField() const { return gameName_.get(); }
  const std::string& addressText() const { return address_; }
  bool mapCheckPending() const { return mapCheckPending_; }
  // Hidden lists are neither drawn nor clicked: the teams list outside a Team game,
  // the flags list in a duel, the player limit and the minutes to join in split screen.
  bool ListShown(int list) const;

 private:
  void Publish();
  void CheckMap();
  void ChooseKind(std::int32_t kind);
  void FillFlags(std::int32_t kind, int select);
  void ToggleLight(int light);
  void Act(int area);
  void Play();

  ScreenContext context_;
  UiData* ui_ = nullptr;
  bool active_ = true;
  bool mapCheckPending_ = false;
  int pressed_ = hostsetup::kAreaNone;
  std::string address_;
  Sound* buttonSound_ = nullptr;
  std::unique_ptr<plat::Surface> background_;
  std::unique_ptr<MenuCursor> cursor_;
  std::array<std::unique_ptr<ImageButton>, 4> panels_;  // left, right, bottom, top
  std::array<std::unique_ptr<IndicatorLight>, kLights> lights_;
  std::unique_ptr<TextField> gameName_, mapField_;
  std::unique_ptr<TextField> gameNameCaption_, maxPlayersCaption_, flagsCaption_, teamsCaption_, minutesCaption_,
      mapCaption_, assignCaption_, teamsWordCaption_, addressCaption_, addressText_;
  std::array<std::unique_ptr<DropList>, kLists> lists_;
  Slider skill_{};
  ListHead tips_, tcpTips_;
};
