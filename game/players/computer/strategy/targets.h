// The computer player's targets, threats and retreat: the engage scan that picks an
// enemy vehicle, the retreat checks on strength, ammunition and fuel that the brain
// runs after every scan of a move, and the attack points the movement steps fill and
// work through. Each works on the strategy record of the computer player
// (g_computerPlayer->strategy). The calls the world makes (StrategyNoteDamage,
// StrategyNoteTurret, StrategyNearestThreat) are declared in game/players/strategy.h;
// the rules behind them in target_rules.h.
#pragma once

#include <cstdint>

class ObjectManager;
struct AttackPoint;
struct StrategyState;

// The computer player's marks in a complex's state flags: recently attacked (cleared
// by the 40 s re-arm) and picked (a known enemy flag tower, or a turret that the ASV
// and the PT boat may attack from afar).
inline constexpr std::uint8_t kComplexRecentlyAttacked = 0x10;
inline constexpr std::uint8_t kComplexPicked = 0x20;

// The engage scan, run by the brain before every plan and move: at most once per
// cp_ctrl.target_time ms (its clock starts at the first call), the first engageable
// vehicle of another team becomes the target; a ground pursuit of a ground vehicle
// may be locked.
void StrategyTargetScan(StrategyState* s);
// A locked pursuit ends max(rand mod pursue_max, pursue_min) seconds from now.
void StrategyPursuitDeadline(StrategyState* s);
// The retreat checks, in this order after every scan of a Move or MoveAgain event:
// each may set a retreat order (9, 10, 11) and post OrderDone; none while going home.
void StrategyCheckStrength(StrategyState* s);
void StrategyCheckAmmo(StrategyState* s);
void StrategyCheckFuel(StrategyState* s);

// Appends an attack point for each complex of the kind that the vehicle can hit from
// where it is (team, sub-type, range, marks, standing buildings, line of sight or, for
// the ASV and the PT boat at long range, a ballistic aim point); nothing while the list
// holds points or within 10 of the bunker.
void StrategyScanComplexes(StrategyState* s, int kind, float range, bool includeNeutral);
// Appends an attack point for each attackable object of the manager within the range
// and in sight.
void StrategyScanObjects(StrategyState* s, ObjectManager* manager, float range);
// The attack point was dealt with: its complex is marked recently attacked, or the
// first point's object may no longer be attacked; the attack clock stops.
void StrategyAttackPointDone(StrategyState* s, AttackPoint* node);
// Appends every enemy turret within the range (approximately, in x and z) that sees
// the vehicle to the turret list.
void StrategyScanTurretsAhead(StrategyState* s, float range);
// The vehicle is closer than the distance to its bunker (x and z).
bool StrategyVehicleNearBunker(const StrategyState* s, float distance);
