// The computer player: its construction without a view, its destruction, its tick
// (the strategy, then the brain), its vehicle changes and the small view of "cpcam".
#include "game/players/computer/computer_player.h"

#include <cstdarg>
#include <new>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/cameras/chase_camera.h"
#include "game/players/cameras/stage_camera.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/paths/path_search.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/tactics.h"
#include "game/players/session/game_session.h"
#include "game/players/local/local_player.h"
#include "game/players/local/split_screen.h"
#include "game/players/players.h"
#include "game/players/strategy.h"
#include "game/world/bases/bunker.h"
#include "game/world/units/units.h"
#include "interface/vehicle.h"

namespace {

// The cells whose slope tests a tick that does not plan makes ahead: about a tenth of a
// millisecond; the 4096 cells of a 64 x 64 map within the first 8 s of a game, the
// largest map's within about two minutes.
constexpr int kSlopeCellsPerTick = 64;

// The team the cost grid counts enemy turrets against.
int ComputerTeam() {
  const Participant* p = g_computerPlayer ? g_computerPlayer->participant : nullptr;
  return p ? p->team : kNoTeam;
}

// The player's camera goes: the one it made is deleted (a stage camera's view stops
// drawing through it first), a lent one only let go.
void ReleaseCamera(ComputerPlayer* cp) {
  Camera* made = cp->madeCamera;
  cp->camera = nullptr;
  cp->madeCamera = nullptr;
  DeleteCamera(made);
}

void SetBackdrop(View* view) {
  if (view && g_screenApi.ViewSetBackdrop)
    g_screenApi.ViewSetBackdrop(view, kComputerViewBackdrop, kComputerViewBackdropSize, kComputerViewBackdropSize, 0);
}

// A fresh chase camera in mode 2 on the vehicle, the border command, and the inside
// view for a PT boat.
void AttachChaseCamera(ComputerPlayer* cp, std::uint32_t handle, int kind) {
  cp->camera = cp->madeCamera = new (std::nothrow) ChaseCamera(cp->view, handle, kChaseChase);
  if (g_screenApi.ViewSetData) g_screenApi.ViewSetData(cp->view, "*B2", nullptr);
  if (kind == kObjectPtBoat) cp->LocalPlayerSetCameraMode(kChaseInside);
}

void BuildParts(ComputerPlayer* cp) {
  cp->attackCondition = g_worldSettings.cp_ctrl.def_mode;
  cp->brain.owner = cp;
  StrategyInit(&cp->strategy);
  cp->strategy.owner = cp;
  cp->strategy.brain = &cp->brain;
}

}  // namespace

std::uint32_t CpGameTime() { return g_worldSettings.gameTimeMs; }

void CpDebugPrint(const char* format, ...) {
  if (!(g_debugClassMask & kComputerDebugClass)) return;
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(format, args);
  va_end(args);
}

ComputerPlayer::ComputerPlayer(int slotIndex) : LocalPlayer(slotIndex) { BuildParts(this); }

ComputerPlayer::ComputerPlayer(int slot, int colourEntry, int team) : LocalPlayer(slot, colourEntry, team, true) {
  // It plays without a view of its own until "cpcam" makes one.
  ReleaseCamera(this);
  if (view && ownsView && g_screenApi.ViewRelease) g_screenApi.ViewRelease(view);
  view = nullptr;
  ownsView = 0;
  BuildParts(this);
  viewMargin[0] = viewMargin[1] = kComputerViewMargin;
  viewSize = kComputerViewSize;
  viewShown = 0;
  pathFailures = 0;
  g_pathComputerTeamHook = ComputerTeam;
  CostGridAllocate(const_cast<MapData*>(TerrainBoundMap()), CollectPathWorld());
  PathfinderInit(&brain.pathfinder);
  g_computerPlayer = this;
  SplitScreenLayout();
}

ComputerPlayer::~ComputerPlayer() {
  ReleaseCamera(this);
  SetBackdrop(view);
  if (g_computerPlayer == this) g_computerPlayer = nullptr;
  StrategyClearOrders(&strategy);
  StrategyFreeLists(&strategy);
  // The brain's destructor frees its lists and queue and the path finder; the
  // local-player part then releases the view.
}

ComputerPlayer* ComputerPlayerCreate(int slot) {
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayers[slot] || g_computerPlayer) return nullptr;
  return new (std::nothrow) ComputerPlayer(slot, kComputerColourEntry, kComputerTeam);
}

void ComputerPlayer::OnEnterVehicle(std::uint32_t vehicleHandle, int type) {
  if (vehicleHandle == vehicle && state == kLocalDriving) return;
  vehicle = vehicleHandle;
  weapon = 0;
  input.fireBits = 0;
  vehicleType = type;
  if (!view) return;
  // The small view follows the new vehicle with a fresh chase camera; a result text
  // left over in it goes.
  if (resultView && g_screenApi.ViewRelease) g_screenApi.ViewRelease(resultView);
  resultView = nullptr;
  ReleaseCamera(this);
  SetBackdrop(view);
  AttachChaseCamera(this, vehicleHandle, type);
}

void ComputerPlayer::TickControl() {
  GameSession* game = g_currentGame;
  if (!game || game->endState != kSessionRunning) return;
  // A tick that will not plan makes some of the route search's slope tests ahead, so
  // that a search (the plan ticks') seldom has to make them itself.
  if (!(brain.events.head && brain.events.head->code == kBrainEventPlan)) PathFillSlopes(kSlopeCellsPerTick);
  if (g_cpRun.firstTick) {
    g_cpRun.firstTick = 0;
    StrategyMarkTurrets(&strategy);
  }
  Vehicle* current = participant ? participant->currentVehicle : nullptr;
  brain.vehicle = current;
  strategy.vehicle = current;
  if (participant) {
    const Bunker* bunker = AsBunker(participant->bunker);
    if (bunker && bunker->liftState != kLiftIdle) return;
    if (participant->carrier && !CarrierIsIdle(participant->carrier)) return;
  }
  if (g_worldSettings.cp_ctrl.brain) StrategyUpdate(&strategy);
  brain.BrainThink();
}

Joystick* ComputerPlayer::InputDevice() { return LocalPlayer::InputDevice(); }

void ComputerPlayerToggleView(ComputerPlayer* cp) {
  if (!cp) return;
  if (cp->viewShown) {
    ReleaseCamera(cp);
    if (cp->view && g_screenApi.ViewRelease) g_screenApi.ViewRelease(cp->view);
    cp->view = nullptr;
    cp->ownsView = 0;
    cp->viewShown = 0;
    return;
  }
  const int w = int(cp->viewSize * 640.0f);
  const int h = int(cp->viewSize * 480.0f);
  const int x = 640 - cp->viewMargin[0] - w;
  const int y = cp->viewMargin[1];
  cp->view = g_screenApi.ViewCreate ? g_screenApi.ViewCreate(x, y, w, h, kComputerViewDepth) : nullptr;
  cp->ownsView = cp->view ? 1 : 0;
  if (cp->view && g_screenApi.ViewOn) g_screenApi.ViewOn(cp->view, 1);
  SetBackdrop(cp->view);
  const Vehicle* current = cp->participant ? cp->participant->currentVehicle : nullptr;
  if (cp->view && current) {
    cp->state = kLocalDriving;
    AttachChaseCamera(cp, current->handle, int(current->type));
  }
  cp->viewShown = 1;
}

void ComputerPlayerSetViewSize(ComputerPlayer* cp, float size) {
  if (!cp) return;
  const float s = size < kComputerViewSizeMax ? size : kComputerViewSizeMax;
  cp->viewSize = s;
  const int mx = cp->viewMargin[0], my = cp->viewMargin[1];
  cp->SetViewRect(int(640.0f - 640.0f * s - float(mx)), my, 640 - mx, int(float(my) + 480.0f * s));
}

// What the vehicles and the world objects call: on the one computer player.
void BrainReset() {
  if (g_computerPlayer) BrainReset(&g_computerPlayer->brain);
}

void BrainPostEvent(int code) {
  if (g_computerPlayer) BrainPostEvent(&g_computerPlayer->brain, code);
}

void StrategyClearOrders() {
  if (g_computerPlayer) StrategyClearOrders(&g_computerPlayer->strategy);
}

void StrategyClearField() {
  if (g_computerPlayer) StrategyClearField(&g_computerPlayer->strategy);
}

void StrategyNoteCapturedFlag(Flag* flag) {
  if (g_computerPlayer) StrategyNoteCapturedFlag(&g_computerPlayer->strategy, flag);
}

void StrategyCellChanged(const Vec3& point) {
  if (g_computerPlayer) StrategyCellChanged(&g_computerPlayer->strategy, point);
}

void StrategyFlagTaken(Vehicle* carrier) {
  if (!g_computerPlayer || !carrier) return;
  StrategyState& s = g_computerPlayer->strategy;
  Vehicle* own = g_computerPlayer->participant ? g_computerPlayer->participant->currentVehicle : nullptr;
  if (own && carrier != own) {
    s.vehicle = own;
    StrategyFlagTaken(&s, carrier);
  }
}
