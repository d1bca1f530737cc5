// The rules the computer player's target and retreat decisions rest on: the retreat
// limits of each vehicle kind, the damage that makes a tank or ASV evade, whether its
// vehicle should engage an enemy vehicle and which enemy vehicle threatens it.
#pragma once

#include <cstdint>

class Vehicle;

// The retreat limits of a vehicle kind (object type 13..18), from the percentages of
// the database's cp_ctrl section applied to the kind's full values: a vehicle whose
// hit points or ammunition count are at most the limit, or whose fuel fraction is at
// most the fuel limit, turns back. Each limit is trunc(percentage x 0.01 x full value)
// with 0.01 as a single-precision constant: 1 hit point for every kind with the
// defaults (not 2), and the jeep's -1 % gives -7, so it never turns back for
// ammunition. Zeros for any other kind.
struct RetreatLimits {
  int strength = 0;
  int ammo = 0;
  float fuel = 0.0f;
};
RetreatLimits RetreatLimitsOf(std::uint32_t kind);

// The main weapon's ammunition count of a vehicle (tests may replace the query).
int CpVehicleAmmo(Vehicle* vehicle);
extern int (*g_cpAmmoHook)(Vehicle* vehicle);

// Whether a hit of `damage` that leaves a tank or ASV of full strength `strength`
// alive takes it from `before` below one of the marks 100, 80, 60, 40 and 20 percent
// of its strength (the integer parts).
bool DamageCrossesMark(int strength, int before, int damage);

// Whether the computer player's vehicle `own` should engage `target` at approximate
// distance d; *targetIsSurface (when given) is set for the kinds that say so.
bool TargetEngageable(Vehicle* own, Vehicle* target, int d, std::uint8_t* targetIsSurface);

// StrategyNearestThreat (game/players/strategy.h) is built here too: the other
// participants' vehicle nearest the computer player's (straight line) when it is near
// enough: without byKind a ground vehicle within 150 or another within 250; with
// byKind by that vehicle's kind (jet 200, PT boat 100, tank and ASV the shell range,
// helicopter the helicopter rocket range, jeep within 20 or the helicopter rocket
// range). Null otherwise or without a computer player.
