// What the passes of the track physics step share: the mid-step velocity, the
// driver's force-feedback device, the computer player's vehicle and the
// truncations of the damage formulas.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/players/players.h"
#include "game/players/session.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "interface/player.h"

namespace trackstep {

inline float Dt() { return g_worldSettings.stepSeconds; }
inline float InvDt() { return g_worldSettings.stepRate; }

// M = V + I + 0.5 dt (A + B): the mean velocity of the coming tick as the fields now
// stand.
inline Vec3 MidVelocity(const GroundVehicle& v) {
  return v.trueVelocity + v.velocityKick + (0.5f * Dt()) * (v.forceAccel + v.contactAccel);
}

// The force-feedback device of the participant's controller; null without one.
inline Joystick* InputDeviceOf(const GroundVehicle& v) {
  Player* controller = v.participant ? v.participant->player : nullptr;
  return controller ? controller->InputDevice() : nullptr;
}

// The computer player's own vehicle is never pushed by slopes nor stopped by rises.
inline bool IsComputerPlayers(const GroundVehicle& v) {
  return g_computerPlayer && v.participant && g_computerPlayer->participant == v.participant;
}

// Truncation toward zero, held inside the int range (a value that is not a number
// counts 0), for the damage formulas fed by database values.
inline int Trunc(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483520.0f) return std::numeric_limits<std::int32_t>::min();
  return int(x);
}

}  // namespace trackstep
