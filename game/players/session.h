// The running game and the local players as the engine reaches them, and the
// queries about the current game handed to the screen module. Until the game session
// and the players are built this is minimal: the records hold what the engine and
// the console commands read and write, the player slots are whatever was put into
// them, and every screen-module query answers "no game".
#pragma once

#include <cstdint>

#include "game/players/game_session.h"

#include "interface/player.h"

// The computer opponent; it takes local slot 3 and registers itself as the one
// computer player.
class ComputerPlayer : public LocalPlayer {
 public:
  explicit ComputerPlayer(int slotIndex);
  ~ComputerPlayer() override;
  int IsHuman() const override { return 0; }
  // The rectangle of its camera view in the 640 x 480 screen (inclusive).
  virtual void SetViewRect(int left, int top, int right, int bottom);

  std::int32_t attackMode = 3;     // 1..6
  std::uint8_t cameraShown = 0;    // its camera view is shown
  float cameraSize = 0.25f;        // of the screen width and height
  std::int32_t marginX = 8;        // view margins, 640 x 480 units
  std::int32_t marginY = 8;
  std::int32_t viewRect[4] = {};
};

inline constexpr int kLocalPlayerSlots = 4;
// The players of the split-screen slots 0..3 (null: slot empty).
extern LocalPlayer* g_localPlayerSlots[kLocalPlayerSlots];
// The computer player, null when none.
extern ComputerPlayer* g_computerPlayer;

// The local player of a slot (0..3; -1: the first used slot), or null.
LocalPlayer* LocalPlayerSlot(int slot);
// The participant of a local player (slot 0..3, -1 the first used), or null.
Participant* LocalPlayerParticipant(int slot);
// A new local player in a free slot (colour 0..19 or 255, team 0..3 or 16); null
// when the slot is taken or out of range. The caller then lets it join.
LocalPlayer* LocalPlayerCreate(int slot, int colour, int team);
// The computer player in slot 3; null when the slot is taken or one exists.
ComputerPlayer* ComputerPlayerCreate(int slot);
// Deletes every local player (the computer player too) and remembers how many there
// were (1..4) for the split-screen layout.
void RemoveLocalPlayers();
extern std::int32_t g_removedLocalPlayers;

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
