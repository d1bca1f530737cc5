// The vehicle roster: the object manager (type 12) that owns every vehicle of a game.
// At game start it makes each participant's vehicles and stores them in the
// participant record; every tick it runs the vehicles this machine simulates and
// replays the state received for the others. Its queries answer the defences',
// munitions' and vehicles' questions about enemy vehicles; every query walks the
// vehicles in play, awake or asleep, never the idle ones.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"

class Vehicle;
struct Participant;

class VehicleRoster : public ObjectManager {
 public:
  VehicleRoster();
  // Each vehicle this machine simulates: its tick (and in a network game its state
  // into the tick message); each other vehicle: the replay of its last state.
  void TickAll() override;

  // Within this squared distance a vehicle reveals objects to its team.
  float sightRadiusSq;
};

// The program's one roster.
extern VehicleRoster g_roster;

// 1 only while the roster replays the state of a vehicle simulated at another
// machine: the buildings that vehicle hits are reported by its own machine.
extern std::uint8_t g_applyingRemoteState;

inline constexpr float kVehicleSightRadius = 1536.0f;

// Makes the vehicles of every participant in use, in the order helicopter, PT boat,
// tank, jeep, ASV, jet (only the jet in the jet-only modes), with pool indexes
// counted from 0 over all of them, and joins the manager list. 0; or 0x8007000E when
// a vehicle cannot be made, with the roster empty, unlisted and the participants'
// vehicle fields cleared.
Result RosterCreateVehicles();
// The squared sight radius.
float VehicleRosterSightRadiusSq();
// The roster's vehicle with that pool index, or null.
Vehicle* RosterVehicleByPoolIndex(int poolIndex);

// The queries. An enemy is a vehicle whose instance team differs from `team`; with
// `aircraftOnly` only helicopters and jets count; positions are the translations of
// the vehicles' matrices. An out value is written only when a vehicle is answered.

// The nearest enemy in 3D, without range limit; the first of equally near ones.
Vehicle* FindNearestEnemyToPoint(std::uint8_t team, const Vec3& point, float* outDistance);
// The nearest enemy closer than `range` whose height lies within point.y + floor ..
// ceiling (both inclusive).
Vehicle* FindNearestEnemyVehicle(std::uint8_t team, int aircraftOnly, const Vec3& point, float range,
                                 float floorOffset, float ceiling, float* outDistance);
// Scaled range: the target's height is scaled by range / heightScale before the
// distance is taken, so a target heightScale above the point counts as `range` away.
// The nearest enemy in the band (distance below `range`, height as above); the
// within-inner flag says whether it is closer than `inner`.
Vehicle* FindNearestEnemyScaledRange(std::uint8_t team, int aircraftOnly, const Vec3& point, float range,
                                     float heightScale, float inner, float floorOffset, float ceiling,
                                     int* outWithinInner, float* outDistance);
// The scaled-range test of one vehicle: 1 when it is in the band (distance at most
// `range`) and at most `inner` away. The in-band flag and the distance are written
// whenever asked for.
int VehicleInScaledRange(const Vec3& point, Vehicle* vehicle, float range, float heightScale, float inner,
                         float floorOffset, float ceiling, int* outInBand, float* outDistance);
// A target inside the searcher's sight cone (pitch and yaw strictly inside the
// limits, closer than `range`): the current target while it stays inside, else the
// last qualifying enemy of the roster walk.
Vehicle* FindVehicleInCone(Vehicle* current, std::uint8_t team, int aircraftOnly, const Mat34& frame,
                           float maxPitch, float maxYaw, float range, float* outDistance);
// The last enemy of the walk, not a helicopter or jet, whose lowest point is below
// height 0.5, inside the yaw arc and closer than `range`.
Vehicle* FindLowVehicleInArc(std::uint8_t team, const Mat34& frame, float maxYaw, float range,
                             float* outDistance);
