// The local player's operations besides its virtual ones (interface/player.h): the
// bunker, the launch through the lift, the driving view, the vehicle choice's
// highlight, the control bindings of its joystick, and the result at the game's end.
//
// The game cycle of one player (Player::Update once a frame, TickControl once a tick):
//   1 waiting for a game -> 2 join asked -> 3 in the bunker, choosing a vehicle
//   -> 4 asking the game for it -> 5 the lift, then the launch -> 6 driving
//   -> back to 3 when the vehicle is lost; 7 at the game's end; 9 a refused join,
//   deleted 5000 game ms later.
#pragma once

#include <cstdint>

#include "interface/player.h"

// The row of the vehicle choice, left to right: tank, ASV, jeep, jet, helicopter, PT boat.
inline constexpr int kVehicleChoiceRow[6] = {16, 18, 17, 14, 13, 15};
// Real ms between two moves of the highlight while the stick is held.
inline constexpr std::int32_t kChoiceRepeatMs = 800;
// Real ms between two join requests while the answer is pending.
inline constexpr std::int32_t kJoinRetryMs = 200;
// Game ms a refused or unfinished player is kept before it is deleted.
inline constexpr std::int32_t kFailedPlayerMs = 5000;
// Game ms the input handed over in a tick stays valid.
inline constexpr std::int32_t kInputValidMs = 1000;

// A new local player of this machine ("player" command): slot 0..3 (negative: the
// first free one), colour entry 0..19 or above 20 for any, team 0..3 or 16 for any.
// Null only when it cannot be allocated; otherwise its state tells whether it was
// made (1) or not (10 no free slot, 11 no view).
LocalPlayer* LocalPlayerCreate(int slot, int colourEntry, int team);

// Back in the bunker: the bunker music when it comes from another state, a stage camera
// with the idle sequence, state 3 with no kind chosen, buttons 1..4 of its joystick
// bound to its fire buttons, and the tank's control bindings for the stick.
void LocalPlayerEnterBunker(LocalPlayer* player);
// From state 4 to 5: the chosen kind's lift sequence on the stage camera; timer = the
// ms until the sequence reaches its return frame.
void LocalPlayerStartLaunch(LocalPlayer* player);
// The driving view: a chase camera on the vehicle in the requested mode, the
// vehicle's handle handed to the view's instruments; state 6.
void LocalPlayerEnterDriving(LocalPlayer* player);
// Moves the highlighted kind of the vehicle choice one place left (-1) or right (+1)
// along kVehicleChoiceRow, without wrapping; a kind not in the row starts at the tank.
void LocalPlayerMoveHighlight(LocalPlayer* player, int direction);
// Runs the player's control bindings for the vehicle class of `kind` (13..18) and sets
// its joystick's axis map, scales and mouse sources; centres the mouse when an axis
// takes it. `playerNumber` is slot + 1.
void LocalPlayerApplyBindings(LocalPlayer* player, int playerNumber, int kind);
// The joystick record of the player's slot as the joystick list holds it now (the
// list is made again whenever the menus run); null without one.
Joystick* LocalPlayerJoystick(LocalPlayer* player);

// The game is over for the player: state 7 with the view delay as its countdown, and,
// when a text is given, the text centred in its view.
void LocalPlayerShowResult(LocalPlayer* player, const char* text);
// The text of the player's last LocalPlayerShowResult ("" when none).
const char* LocalPlayerResultText(const LocalPlayer* player);

// The last frame's real time (the clock the join retry and the choice's repeat run
// on) has passed `timer`; a timer of 0 has always passed.
bool RealTimePast(std::int32_t timer);
// A sound of the settings played for the player (none: nothing): through the sound
// manager, unless a test put its recorder here.
struct Sound;
extern void (*g_playPlayerSound)(Sound* sound);
inline void PlayPlayerSound(Sound* sound) {
  if (sound) g_playPlayerSound(sound);
}
inline bool IsVehicleKind(int kind) { return kind >= 13 && kind <= 18; }

// The join-failure reason of a code: 0 and unknown codes "Cannot join game, Reason
// unknown.", 1 no player slots, 2 can't join a team.
const char* JoinFailureText(int code);
