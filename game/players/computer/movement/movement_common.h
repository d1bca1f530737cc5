// What the computer player's movement steps share: the steering law that turns a
// waypoint into side, ahead and a steering sign, the world point of a grid node, the
// last ground contact of a ground vehicle, the distance home and the abandoning of
// the head attack point.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/world/game_object.h"

class GameObject;
class Vehicle;
struct GroundContactState;

namespace cpmove {

// The strategy record of the brain's computer player (null without one).
StrategyState* StrategyOf(Brain* brain);
// The centre of the grid node's cell, at the height y.
Vec3 NodePoint(const PathNode* node, float y);
// The map cell that holds the point.
int CellOf(float coordinate);

// The steering toward a waypoint. `dist` is the distance to the waypoint; `dir`
// points at the aim point (the local point when one is current, else the waypoint),
// `aimDist` is the distance to it; `s` is -1 for an aim to the left, else +1.
struct Steering {
  Vec3 dir{0.0f, 0.0f, 1.0f};
  float dist = 0.0f;
  float aimDist = 0.0f;
  float side = 0.0f;
  float ahead = 0.0f;
  float s = 1.0f;
  bool finite = true;  // false: side or ahead is not a number; the step sends nothing
};
// The law for a waypoint and an aim point (both taken at the vehicle's height).
Steering SteerToward(const Mat34& m, const Vec3& waypoint, const Vec3& aim);

// The contact record the ground physics of the vehicle keeps (null for a vehicle
// without one).
GroundContactState* ContactOf(Vehicle* vehicle);
// The share of the contact points of the participant's current vehicle that stand on
// a bridge deck (0 without a ground vehicle).
float BridgeFraction(Brain* brain);
// The horizontal distance from the point to the participant's bunker (a very large
// value without one).
float BunkerDistance(Brain* brain, const Vec3& point);
// The team of the computer player.
int OwnTeam(Brain* brain);

// Takes the head attack point off the list as an abandoned one: a complex is marked
// recently attacked, an object may no longer be attacked, the attack clock stops.
void AbandonHead(StrategyState* s);
// Sends the brain's input record for 1000 ms.
void Send(Brain* brain);

}  // namespace cpmove
