// The local player: construction into a slot with its view, the per-frame state
// machine from the wait for a game to the result, the bunker with its stage camera,
// the launch through the lift, the driving view with its chase camera and the
// bindings of its joystick.
#include "game/players/local/local_player.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/math/view_camera.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/input/control_bindings.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/joystick.h"
#include "game/core/input/key_bindings.h"
#include "game/core/sound/music.h"
#include "game/core/screen/screen_binding.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/cameras/camera_list.h"
#include "game/players/cameras/chase_camera.h"
#include "game/players/cameras/stage_camera.h"
#include "game/players/session/game_session.h"
#include "game/players/local/split_screen.h"
#include "game/players/players.h"
#include "game/world/objects/object_table.h"
#include "platform/system/clock.h"

namespace {

constexpr int kFirstKind = 13;
constexpr int kTankKind = 16;
constexpr int kJetKind = 14;
constexpr std::uint32_t kTextColour = 0xFF101010;
constexpr char kWaitingText[] = "Waiting for game to start.";

// The result text each local slot shows.
std::string s_resultText[kLocalPlayerSlots];
std::string* ResultText(const LocalPlayer* p) {
  return p && p->localSlot >= 0 && p->localSlot < kLocalPlayerSlots ? &s_resultText[p->localSlot] : nullptr;
}

// The view as the player's text console (1024 bytes, five lines of 8 x 8 characters,
// no input line, the panel style) showing `text`, or empty.
void ShowConsoleText(View* view, const char* text) {
  if (!view || !g_screenApi.ViewSetText) return;
  if (g_screenApi.ViewSetText(view, 1024, 5, 8, 8, nullptr, 1, kTextColour) != kResultOk) return;
  if (text && g_screenApi.ViewSendText) g_screenApi.ViewSendText(view, text);
}

void ReleaseView(View*& view) {
  if (view && g_screenApi.ViewRelease) g_screenApi.ViewRelease(view);
  view = nullptr;
}

// The player lets its camera go, deleting it when it made it. A stage's draw callback
// holds its camera: the view stops being a stage before the camera goes, so that no
// frame draws through a deleted camera.
void ReleaseCamera(LocalPlayer* p) {
  Camera* camera = p->camera;
  p->camera = nullptr;
  if (!camera || camera != p->madeCamera) return;
  p->madeCamera = nullptr;
  DeleteCamera(camera);
}

// The result view, the camera and the view go (each released when the player made it).
void ReleaseParts(LocalPlayer* p) {
  ReleaseView(p->resultView);
  ReleaseCamera(p);
  delete p->madeCamera;  // made, then swapped for a lent one
  p->madeCamera = nullptr;
  if (p->ownsView) ReleaseView(p->view);
  p->view = nullptr;
  p->ownsView = 0;
}

// The player's camera as a stage camera, made when it has none (and a view); another
// kind of camera is deleted first.
StageCamera* EnsureStageCamera(LocalPlayer* p, bool* made) {
  *made = false;
  if (p->camera && !dynamic_cast<StageCamera*>(p->camera)) ReleaseCamera(p);
  if (!p->camera && p->view) {
    p->camera = p->madeCamera = new (std::nothrow) StageCamera(p, p->view);
    *made = p->camera != nullptr;
  }
  return dynamic_cast<StageCamera*>(p->camera);
}

// The axes of a vehicle: x in its direction, y, throttle and rudder reversed.
void BindDrivingAxes(LocalPlayer* p, Joystick* j) {
  JoystickSetAxisMap(j, nullptr);
  JoystickBindAxis(j, kOutputX, &p->input.x, 1);
  JoystickBindAxis(j, kOutputY, &p->input.y, 0);
  JoystickBindAxis(j, kOutputThrottle, &p->input.throttle, 0);
  JoystickBindAxis(j, kOutputRudder, &p->input.rudder, 0);
}

// The vehicle's controls: the axes, the player's bindings for the kind, the joystick's
// owner.
void BindVehicleControls(LocalPlayer* p, int kind) {
  Joystick* j = LocalPlayerJoystick(p);
  if (j) BindDrivingAxes(p, j);
  LocalPlayerApplyBindings(p, p->localSlot + 1, kind);
  if (j) j->owner = p;
}

std::int32_t RealTimeIn(std::int32_t ms) { return std::int32_t(g_worldSettings.frameRealTimeMs + std::uint32_t(ms)); }

}  // namespace

bool RealTimePast(std::int32_t timer) {
  return timer == 0 || std::int32_t(g_worldSettings.frameRealTimeMs - std::uint32_t(timer)) > 0;
}

namespace {
void PlayThroughSoundManager(Sound* sound) {
  if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAt(sound);
}
}  // namespace
void (*g_playPlayerSound)(Sound* sound) = PlayThroughSoundManager;

const char* JoinFailureText(int code) {
  switch (code) {
    case 1: return "Cannot join game, no player slots.";
    case 2: return "Cannot join game, can't join a team.";
    default: return "Cannot join game, Reason unknown.";
  }
}

Joystick* LocalPlayerJoystick(LocalPlayer* p) {
  if (!p) return nullptr;
  const int slot = p->localSlot;
  p->joystick = slot >= 0 && slot < kJoystickSlots && slot < g_joystickCount ? g_joysticks[slot] : nullptr;
  return p->joystick;
}

LocalPlayer* LocalPlayerCreate(int slot, int colourEntry, int team) {
  return new (std::nothrow) LocalPlayer(slot, colourEntry, team, false);
}

// ---------------------------------------------------------------------------
// Construction and destruction

LocalPlayer::LocalPlayer(int slot, int colourEntry, int team, bool isComputer) {
  requestedTeam = std::uint8_t(team);
  requestedColourEntry = std::uint8_t(colourEntry);
  state = kLocalNoSlot;
  if (slot < 0) slot = FirstFreeLocalSlot();
  // A slot someone holds is as good as none free: its player keeps it.
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayers[slot]) return;

  const char* given = isComputer ? "FOE" : g_lobbyPlayerName[0] ? g_lobbyPlayerName : LocalPlayerName(slot);
  std::memset(name, 0, sizeof name);
  std::memcpy(name, given, strnlen(given, 4));
  if (!isComputer && g_lobbyPlayerName[0]) std::memset(g_lobbyPlayerName, 0, sizeof g_lobbyPlayerName);

  g_localPlayers[slot] = this;
  localSlot = slot;
  memberByte = std::uint8_t(slot);
  state = kLocalConstructing;

  view = g_screenApi.ViewCreate ? g_screenApi.ViewCreate(0, 0, 640, 480, 0) : nullptr;
  // The computer player releases the view at once: it plays without one.
  if (!view && !isComputer) return;
  ownsView = view ? 1 : 0;
  if (view && g_screenApi.ViewOn) g_screenApi.ViewOn(view, 1);
  LocalPlayerJoystick(this);
  participant = nullptr;
  vehicle = 0;
  vehicleType = 0;
  ShowConsoleText(view, kWaitingText);
  timer = 0;
  state = kLocalWaitingForGame;
  cameraMode = kChaseSky;
  resultView = nullptr;
  SplitScreenLayout();
}

LocalPlayer::~LocalPlayer() {
  if (Joystick* j = LocalPlayerJoystick(this)) {
    // Only the outputs still bound to this player's input: another user (the
    // joystick camera) may hold the others.
    const float* ours[] = {&input.x, &input.y, &input.throttle, &input.rudder};
    bool unbound = false;
    for (int axis : {kOutputX, kOutputY, kOutputThrottle, kOutputRudder})
      for (const float* target : ours)
        if (j->outputs[axis].output == target) {
          JoystickBindAxis(j, axis, nullptr, 1);
          unbound = true;
        }
    if (unbound) JoystickSetAxisMap(j, nullptr);
    if (j->owner == this) j->owner = nullptr;
  }
  ReleaseParts(this);
  if (std::string* text = ResultText(this)) text->clear();
}

// ---------------------------------------------------------------------------
// Virtual operations

void LocalPlayer::SetViewRect(int x0, int y0, int x1, int y1) {
  const int rect[4] = {x0, y0, x1, y1};
  if (view && g_screenApi.ViewSetRect) g_screenApi.ViewSetRect(view, rect);
}

void LocalPlayer::JoinGame() {
  if (!g_currentGame || state >= kLocalJoinFailed) return;
  state = kLocalJoining;
  g_currentGame->GameSessionJoinPlayer(this, requestedTeam, requestedColourEntry);
  if (participant) LocalPlayerEnterBunker(this);
  if (state == kLocalJoining) {
    // The answer comes later (a network game): ask again every 200 real ms.
    ShowConsoleText(view, nullptr);
    timer = RealTimeIn(kJoinRetryMs);
  }
}

void LocalPlayer::SetParticipant(Participant* p) {
  if (!participant || participant == p) Player::SetParticipant(p);
}

void LocalPlayer::JoinFailed(int code) {
  ShowConsoleText(view, JoinFailureText(code));
  timer = 0;
  state = kLocalJoinFailed;
}

void LocalPlayer::EnterBunker() {
  if (state >= kLocalInBunker && state <= kLocalLaunching) LocalPlayerEnterBunker(this);
}

void LocalPlayer::PlayBunkerSequence(int kind) {
  if (state != kLocalInBunker && state != kLocalRequesting) return;
  bunkerSequence = kind;
  LocalPlayerStartLaunch(this);
}

void LocalPlayer::OnEnterVehicle(std::uint32_t vehicleHandle, int type) {
  if (vehicleHandle == vehicle && state == kLocalDriving) return;
  vehicle = vehicleHandle;
  LocalPlayerEnterDriving(this);
  weapon = 0;
  input.fireBits = 0;
  firePressedSinceTick = fireReleaseAtTick = 0;
  if (IsVehicleKind(type)) {
    BindVehicleControls(this, type);
    vehicleType = type;
    vehicle = vehicleHandle;
  } else {
    vehicle = 0;
    vehicleType = 0;
  }
}

Joystick* LocalPlayer::InputDevice() { return LocalPlayerJoystick(this); }

void LocalPlayer::Update() {
  GameSession* game = g_currentGame;
  if (!game && state != kLocalWaitingForGame) {
    participant = nullptr;
    vehicle = 0;
    vehicleType = 0;
    // The camera belonged to the game's views; the view becomes the text console.
    ReleaseCamera(this);
    ShowConsoleText(view, kWaitingText);
    timer = 0;
    state = kLocalWaitingForGame;
  }
  const std::int32_t frameMs = std::int32_t(g_worldSettings.frameMs);
  switch (state) {
    case kLocalIdle:
      break;
    case kLocalWaitingForGame:
      if (game) JoinGame();
      break;
    case kLocalJoining:
      if (participant)
        LocalPlayerEnterBunker(this);
      else if (RealTimePast(timer))
        JoinGame();
      break;
    case kLocalInBunker: {
      if (game->JetOnly())
        bunkerSequence = kJetKind;  // the jet modes have no choice
      else if (bunkerSequence < kFirstKind)
        break;
      const int kind = bunkerSequence;
      LocalPlayerEnterBunker(this);
      bunkerSequence = kind;
      state = kLocalRequesting;
      timer = 0;
    }
      [[fallthrough]];
    case kLocalRequesting:
      if (game->GameSessionRequestVehicle(participant, bunkerSequence))
        LocalPlayerStartLaunch(this);
      else
        LocalPlayerEnterBunker(this);  // refused: the choice starts again
      break;
    case kLocalLaunching: {
      // Until the participant's tick has activated the vehicle and OnEnterVehicle came.
      const auto* stage = dynamic_cast<const StageCamera*>(camera);
      if (!camera || camera->mode != kStageCameraMode || !stage || StageCameraSequenceDone(stage))
        game->GameSessionLaunchVehicle(participant);
      break;
    }
    case kLocalDriving:
      if (!camera) break;
      if (camera->state == 2)
        LocalPlayerEnterBunker(this);  // the vehicle was lost and the camera froze
      else if (camera->state == 0)
        LocalPlayerEnterDriving(this);
      break;
    case kLocalGameOver:
      if (timer != 0) {
        timer -= frameMs;
        if (timer <= 0) {
          timer = 0;
          ReleaseParts(this);
        }
      }
      break;
    case kLocalDelete:
      break;
    default:
      timer += frameMs;
      if (timer > kFailedPlayerMs) state = kLocalDelete;
      break;
  }
}

void LocalPlayer::LocalPlayerSetCameraMode(int mode) {
  if (!vehicle || !ObjectByHandle(vehicle)) return;
  cameraMode = mode;
  if (auto* chase = dynamic_cast<ChaseCamera*>(camera)) chase->requestedMode = mode;
  UpdateAllCameras();
}

// ---------------------------------------------------------------------------
// The bunker, the launch and the driving view

void LocalPlayerEnterBunker(LocalPlayer* p) {
  if (!p) return;
  if (p->state != kLocalInBunker) MusicBegin();
  bool made = false;
  StageCamera* stage = EnsureStageCamera(p, &made);
  if (stage && !made) StageCameraPlaySequence(stage, kSequenceIdle, 0);
  p->state = kLocalInBunker;
  p->bunkerSequence = kSequenceIdle;
  p->timer = 0;
  if (p->localSlot < 0 || p->localSlot >= kLocalPlayerSlots) return;
  // Buttons 1..4 of joystick n fire buttons 1..4 of player n.
  const int n = p->localSlot + 1;
  for (int button = 1; button <= 4; ++button) {
    char line[64];
    std::snprintf(line, sizeof line, "jbind %d %d \"+fire %d %d\"", n, button, n, button);
    ExecuteCommandLine(line);
  }
  // The bunker steers with the tank's bindings; the stick's y moves the highlight.
  LocalPlayerApplyBindings(p, n, kTankKind);
  if (Joystick* j = LocalPlayerJoystick(p)) {
    JoystickSetAxisMap(j, nullptr);
    JoystickBindAxis(j, kOutputY, &p->input.y, 0);
  }
}

void LocalPlayerStartLaunch(LocalPlayer* p) {
  if (!p) return;
  bool made = false;
  StageCamera* stage = EnsureStageCamera(p, &made);
  MusicSetVehicle(p->bunkerSequence);
  // The lift starts late by the real time one step of the music took.
  const std::uint32_t before = plat::TimeMs();
  MusicUpdate();
  const int spent = int(plat::TimeMs() - before);
  p->timer = stage ? StageCameraPlaySequence(stage, p->bunkerSequence, spent) : 0;
  p->state = kLocalLaunching;
}

void LocalPlayerEnterDriving(LocalPlayer* p) {
  if (!p) return;
  ReleaseCamera(p);
  ChaseCamera* chase = nullptr;
  if (p->view) p->camera = p->madeCamera = chase = new (std::nothrow) ChaseCamera(p->view, p->vehicle, kChaseChase);
  if (ObjectByHandle(p->vehicle)) {
    if (chase) chase->requestedMode = p->cameraMode;
    UpdateAllCameras();
  }
  // The view's instruments show this vehicle.
  if (p->view && g_screenApi.ViewSetData) g_screenApi.ViewSetData(p->view, "*v", &p->vehicle);
  p->state = kLocalDriving;
}

// ---------------------------------------------------------------------------
// Control bindings

void LocalPlayerApplyBindings(LocalPlayer* p, int playerNumber, int kind) {
  if (!p || !IsVehicleKind(kind)) return;
  std::uint8_t axisMap[kJoystickOutputs], sources[kJoystickOutputs] = {};
  float mouseScales[kJoystickOutputs], axisScales[kJoystickOutputs];
  for (int i = 0; i < kJoystickOutputs; ++i) {
    axisMap[i] = std::uint8_t(i);
    mouseScales[i] = axisScales[i] = 1.0f;
  }
  ApplyControlBindings(playerNumber, kind - kFirstKind, axisMap, sources, mouseScales, axisScales);
  Joystick* j = LocalPlayerJoystick(p);
  if (!j) return;
  JoystickSetAxisMap(j, axisMap);
  bool mouse = false;
  for (int i = 0; i < kJoystickOutputs; ++i) {
    JoystickSetAxisScale(j, i, axisScales[i]);
    JoystickSetMouseAxisScale(j, i, mouseScales[i]);
    const std::uint32_t source = sources[i] == kSourceMouseX   ? kAxisMouseX
                                 : sources[i] == kSourceMouseY ? kAxisMouseY
                                                               : 0u;
    JoystickSetAxisSource(j, i, source);
    mouse = mouse || source != 0;
  }
  if (mouse) MouseCenter();
}

void LocalPlayerRebindControls(LocalPlayer* p) {
  if (p && p->state == kLocalDriving && IsVehicleKind(p->vehicleType)) BindVehicleControls(p, p->vehicleType);
}

// ---------------------------------------------------------------------------
// The end of the game

void LocalPlayerShowResult(LocalPlayer* p, const char* text) {
  if (!p) return;
  p->timer = g_worldSettings.prefs.game_end_view_delay;
  p->state = kLocalGameOver;
  if (std::string* shown = ResultText(p)) *shown = text ? text : "";
  if (!text) return;
  ReleaseView(p->resultView);
  const ViewCamera* vc = p->view && g_screenApi.ViewGetMVView ? g_screenApi.ViewGetMVView(p->view) : nullptr;
  if (!vc || !g_screenApi.ViewCreate) return;
  // The view's rectangle is in pixels, a new view's in the 640 x 480 virtual units.
  const int sw = g_screenHost.screenWidth > 0 ? g_screenHost.screenWidth : 640;
  const int sh = g_screenHost.screenHeight > 0 ? g_screenHost.screenHeight : 480;
  const int left = int(std::int64_t(vc->left) * 640 / sw), right = int(std::int64_t(vc->right) * 640 / sw);
  const int top = int(std::int64_t(vc->top) * 480 / sh), bottom = int(std::int64_t(vc->bottom) * 480 / sh);
  const int length = int(strnlen(text, 1023));
  const int width = 8 * length;
  const int x = left + (right - left + 1 - width) / 2;
  const int y = top + (bottom - top + 1 - 8) / 2;
  p->resultView = g_screenApi.ViewCreate(x, y, width, 18, g_worldSettings.console.pri);
  if (!p->resultView || !g_screenApi.ViewSetText ||
      g_screenApi.ViewSetText(p->resultView, 1024, 1, 8, 8, nullptr, 0, kTextColour) != kResultOk)
    return;
  if (g_screenApi.ViewSetData) g_screenApi.ViewSetData(p->resultView, "S", nullptr);
  if (g_screenApi.ViewOn) g_screenApi.ViewOn(p->resultView, 1);
  if (g_screenApi.ViewSendText) g_screenApi.ViewSendText(p->resultView, text);
}

const char* LocalPlayerResultText(const LocalPlayer* p) {
  const std::string* text = ResultText(p);
  return text ? text->c_str() : "";
}
