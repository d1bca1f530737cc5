// The players' services that later work here replaces: the computer opponent, the
// split-screen layout and size, the cameras' per-frame update, the score table and
// the queries about the current game handed to the screen module. Until then these
// are minimal: the records hold what the engine and the console commands read and
// write, and every screen-module query answers "no game".
#pragma once

#include <cstdint>

#include "game/players/cameras/camera_list.h"
#include "game/players/cameras/joy_cam.h"
#include "game/players/game_session.h"
#include "game/players/players.h"
#include "game/players/strategy.h"
#include "interface/player.h"

// The computer opponent; it takes local slot 3 and registers itself as the one
// computer player.
class ComputerPlayer : public LocalPlayer {
 public:
  explicit ComputerPlayer(int slotIndex);
  ~ComputerPlayer() override;
  int IsHuman() const override { return 0; }
  // The rectangle of its camera view in the 640 x 480 screen (inclusive).
  void SetViewRect(int left, int top, int right, int bottom) override;

  std::int32_t attackMode = 3;     // 1..6
  std::uint8_t cameraShown = 0;    // its camera view is shown
  float cameraSize = 0.25f;        // of the screen width and height
  std::int32_t marginX = 8;        // view margins, 640 x 480 units
  std::int32_t marginY = 8;
  std::int32_t viewRect[4] = {};
  StrategyState strategy;
};

// A new local player in a free slot (colour 0..19 or 255, team 0..3 or 16); null
// when the slot is taken or out of range. The caller then lets it join.
LocalPlayer* LocalPlayerCreate(int slot, int colour, int team);
// The computer player in slot 3; null when the slot is taken or one exists.
ComputerPlayer* ComputerPlayerCreate(int slot);

// Lays the split screen out again after a local player came or went.
void SplitScreenLayout();
// The split-screen layout: 0 horizontal, 1 vertical split.
void SetViewLayout(int layout);
extern std::int32_t g_viewLayout;
// The view size in percent, clamped between prefs.min_window_scale and 100.
void SetViewSize(int percent);
extern std::uint8_t g_viewSize;


// The game's score table: 17 rows of 17 entries, entry (r, c) at 17 r + c.
extern std::int16_t g_scoreTable[17 * 17];

const char* HostParticipantName(int colour);
TeamList* HostTeamByIndex(int index);
TeamList* HostFirstTeam();
TeamList* HostNextTeam(TeamList* team);
int HostGameQuery(int query);
