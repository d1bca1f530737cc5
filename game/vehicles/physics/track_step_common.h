// What the passes of the track physics step share: the mid-step velocity, the
// driver's force-feedback device, the computer player's vehicle and the
// truncations of the damage formulas.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/players/players.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/physics/tracked_body.h"
#include "interface/player.h"

struct Complex;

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

// The values the step reads from a class's settings section (the ASV's, the tank's
// or the jeep's).
template <typename Section>
TrackKeys KeysOf(const Section& s) {
  return {s.strength,
          s.runover_strength,
          s.ramming_strength,
          s.ramfactor,
          s.ground_crunch_speed,
          s.ground_smash_speed,
          s.ground_thump_speed,
          s.ground_thump_damage_factor,
          s.sunken_height,
          s.min_ramming_speed,
          s.min_delayed_collision_speed,
          s.vehicle_self_ramfactor,
          s.vehicle_other_ramfactor,
          s.ram_stopping_speed,
          s.downhill_ground_hit_avoidance,
          s.flat_ground_hit_avoidance,
          s.max_rise_angle_factor,
          s.min_ground_hit_speed,
          s.push_out_speed};
}

// Truncation toward zero, held inside the int range (a value that is not a number
// counts 0), for the damage formulas fed by database values.
inline int Trunc(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483520.0f) return std::numeric_limits<std::int32_t>::min();
  return int(x);
}

// The rules the contact passes of the tracks and the wheels share
// (track_ground_pass.cpp).

// The ground under one contact (a track point or a wheel) at its world matrix: the
// query's height plus lift (a wheel's radius), by the rules of the contacts: the last
// box of a bridge piece is no ground while the body rises, and buildings other than
// bunkers are never stood on (the collision pass deals with them); both take the
// terrain's height instead.
struct ContactSample {
  GroundInfo record;
  float height;
  float depth;  // height - the contact's height; in contact above 0
  bool onBridgeEnd;
  bool onBuilding;  // the record names a complex other than a bunker
};
ContactSample SampleContact(const GroundVehicle& v, const Mat34& world, const ModelBox& box, float lift);

// How much one contact of a class counts: its share of the ground contact (which is
// also its grip on a building part), its grip by the terrain surface kind 0..8 (kinds
// 9 and up grip nothing) and the number of contacts the normal is averaged over.
struct ContactShares {
  float share;
  const float* surfaceGrip;
  float contacts;
};

// The contact sums of the contacts in contact (and the bridge share of all).
struct ContactSums {
  explicit ContactSums(const ContactShares& s) : shares(s) {}
  void Count(const ContactSample& s);
  // Into the vehicle, the normal divided by contacts x ground contact: true when a
  // contact touches.
  bool StoreInto(GroundVehicle* v) const;

  const ContactShares& shares;
  float contact = 0.0f, grip = 0.0f, bridge = 0.0f;
  Vec3 normal{};
};

// A complex of the bunker kind: stood on like the ground, never rammed.
bool IsBunker(const Complex* c);

// Landing damage of a vehicle that has just touched down, on the ground normal and the
// mean velocity as they stand: twice the strength above the crunch speed into the
// ground or the smash speed along the forward axis (the death state crunchState); a
// thump above the thump speed (thumpState); then, unless either destroyed it or the
// crunch applied, twice the strength when it lies upside down (roofState). The death
// time is the game time when it dies. True when the damage destroyed it.
bool LandingDamage(GroundVehicle* v, const TrackKeys& keys, std::uint8_t crunchState, std::uint8_t thumpState,
                   std::uint8_t roofState);

// A contact that rose onto ground this steep, with the body's up axis this high, is a
// hard rise that the collision pass may stop.
bool RisesHard(const TrackKeys& keys, float normalY, float upY);

// The side and the lengthways friction of the first contact sampling, on the ground
// normal and grip as they stand, against the wheel or track spin. A slide starts under
// an acceleration past the static limit and stops (when simulated here) once the
// kinetic limit can cancel it within the tick. holdOnly (a floating jeep): the ground
// always holds and the sliding flags stay as they are.
void GroundFrictions(GroundVehicle* v, GroundContactState* state, bool holdOnly);

}  // namespace trackstep
