// The computer player: the controller of one participant that the game itself drives,
// the opponent of a player at one machine. There is at most one (g_computerPlayer). It
// is a LocalPlayer in local slot 3 named "FOE" without a view of its own; every tick
// the strategy decides what it wants and the brain turns that into paths, vehicle
// requests and launches. The console's "cpcam" gives it a small view at the top right
// of the screen with a chase camera on its vehicle.
#pragma once

#include <cstdint>

#include "game/players/computer/brain.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "interface/player.h"

// The local slot the console puts the computer player in.
inline constexpr int kComputerPlayerSlot = 3;
// The colour entry and team its local-player part is built with.
inline constexpr int kComputerColourEntry = 4;
inline constexpr int kComputerTeam = 16;
// Its small view: margins from the right and the top of the 640 x 480 screen, its size
// as a fraction of the screen (at most 0.93), its depth and its backdrop.
inline constexpr std::int32_t kComputerViewMargin = 16;
inline constexpr float kComputerViewSize = 0.237f;
inline constexpr float kComputerViewSizeMax = 0.93f;
inline constexpr int kComputerViewDepth = 1010;
inline constexpr char kComputerViewBackdrop[] = "DWaterD1";
inline constexpr int kComputerViewBackdropSize = 64;
// The debug class of its console lines.
inline constexpr std::uint32_t kComputerDebugClass = 0x20;

class ComputerPlayer : public LocalPlayer {
 public:
  // A bare record in a slot (tests): no view, no cost grid, nothing registered; the
  // brain and the strategy are built and linked.
  explicit ComputerPlayer(int slotIndex);
  // The construction of ComputerPlayerCreate: the local-player part for the slot with
  // colour entry 4, any team and the computer flag ("FOE"), its view and camera then
  // released; the cost grid of the loaded map allocated; g_computerPlayer set.
  ComputerPlayer(int slot, int colourEntry, int team);
  // ComputerPlayerDestroy.
  ~ComputerPlayer() override;

  void OnEnterVehicle(std::uint32_t vehicleHandle, int vehicleType) override;
  void TickControl() override;
  Joystick* InputDevice() override;
  int IsPlayedHere() const override { return 1; }
  int IsHuman() const override { return 0; }

  std::int32_t viewShown = 0;       // 1 while the small view exists
  std::int32_t landRequest = 0;     // the jet's final landing asked for
  std::int32_t attackCondition = 3; // when the strategy switches to attack mode, 1..6
  std::int32_t viewMargin[2] = {kComputerViewMargin, kComputerViewMargin};  // right, top
  float viewSize = kComputerViewSize;
  std::int32_t pathFailures = 0;    // path-search failures since the last reset
  Brain brain;
  StrategyState strategy;
};

// The computer player in a local slot; null when the slot is outside 0..3, taken, or
// a computer player exists. Its state tells whether the local-player part was made.
ComputerPlayer* ComputerPlayerCreate(int slot);
// "cpcam": shows the small view (with a chase camera on the current vehicle) or
// removes it.
void ComputerPlayerToggleView(ComputerPlayer* cp);
// "cpcamsize": the new size (at most 0.93) and the view's rectangle
// {640 - 640 size - mx, my, 640 - mx, my + 480 size}.
void ComputerPlayerSetViewSize(ComputerPlayer* cp, float size);
// A console line only while the computer player's debug class (0x20) is on.
void CpDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The current game's clock in ms.
std::uint32_t CpGameTime();
