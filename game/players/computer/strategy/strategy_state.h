// The computer player's strategy record and its per-tick update. The strategy decides
// what the computer player wants at two levels: the mode, the long-term aim chosen
// again every 5 s (1 raid, 2 flag run, 3 attack), and the order, the current task
// inside the mode, given by the mode's tactics whenever no order runs (`busy` clear),
// carried out by the brain and the movement steps, and ended by an OrderDone event.
//
// The clocks and switches that the strategy and the movement steps share for a whole
// run live in g_cpRun; each game start resets them (ComputerPlayerRunReset), since
// every game's clock starts at 0 again.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/players/computer/paths/local_path.h"
#include "interface/game_object.h"

class Brain;
class ComputerPlayer;
class Flag;
class Vehicle;
struct Complex;
struct Participant;

// Strategy modes (`mode`); -1 before the first choice.
enum StrategyMode : std::int32_t {
  kModeNone = -1,
  kModeRaid = 1,
  kModeFlagRun = 2,
  kModeAttack = 3,
};

// Orders (`order`).
enum StrategyOrder : std::int32_t {
  kOrderNone = 0,
  kOrderRaid = 1,              // fly the raid route
  kOrderGoHome = 3,            // an aircraft or PT boat heads for its carrier
  kOrderReturnToBunker = 4,    // a ground vehicle drives back into its bunker
  kOrderAttack = 5,            // head for the known flag towers or the enemy flag
  kOrderGoToFlag = 7,
  kOrderGuardFlag = 8,
  kOrderRetreatStrength = 9,
  kOrderRetreatAmmo = 10,
  kOrderRetreatFuel = 11,
  kOrderPursueVehicle = 12,    // pursue or intercept an enemy vehicle
  kOrderDefendedRegion = 13,   // go to a defended wall group
};

// A node of the attack-point lists (`attackPoints`, `knownTowers`, `turretList`): the
// point, the complex it belongs to (or null), the handle of the object it belongs to
// (or 0), a flag byte, the next node.
struct AttackPoint {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  Complex* complex = nullptr;
  ObjectHandle handle = 0;
  std::uint8_t flag = 0;
  AttackPoint* next = nullptr;
};
// Frees a list of attack points from its head and clears the head.
void FreeAttackPoints(AttackPoint** head);
int CountAttackPoints(const AttackPoint* head);

// Entries of `capturedTeams` that hold no team.
inline constexpr std::uint8_t kNoCapturedTeam = 16;
inline constexpr int kCapturedTeamEntries = 16;
// The flying height the orders ask of an aircraft at the start.
inline constexpr float kStartAltitude = 100.0f;

struct StrategyState {
  ComputerPlayer* owner = nullptr;
  Brain* brain = nullptr;
  Vehicle* vehicle = nullptr;         // the participant's current vehicle, copied every tick
  std::uint32_t attackStart = 0;      // game ms the current attack point was taken up; 0 none
  std::uint32_t stuckCheckTime = 0;   // game ms of the last stuck check
  std::uint32_t flightClock = 0;      // game ms the jet's loiter check started; 0 none
  Vec3 stuckCheckPos{};               // vehicle position at the last stuck check
  Vec3 flightPos{};                   // jet position at the start of the loiter check
  PathPoint* raidRoute = nullptr;     // head of the raid route
  PathPoint* raidPoint = nullptr;     // its current node
  std::int32_t chosenKind = 0;        // vehicle kind 13..18 that the next launch takes
  std::uint8_t busy = 0;              // 1 while an order runs
  std::uint8_t raidDone = 0;          // 1 once no jet was left for the raid
  std::int32_t order = kOrderNone;
  std::int32_t mode = kModeNone;
  float desiredAltitude = kStartAltitude;
  std::uint8_t dockingStarted = 0;    // the final approach home has begun
  std::uint8_t evade = 0;             // evade request from damage
  std::uint8_t repathBehind = 0;      // a bridge behind on the path fell: no reverse drive
  AttackPoint* attackPoints = nullptr;  // of the current target; freed with the orders
  AttackPoint* knownTowers = nullptr;   // enemy flag towers known as targets
  AttackPoint* turretList = nullptr;    // enemy turrets near the vehicle
  std::uint8_t rechooseVehicle = 0;   // its jeep died with an enemy in reach
  std::uint8_t pursuitLocked = 0;     // a ground pursuit that may not be broken off
  std::uint32_t pursuitUntil = 0;     // game ms at which a locked pursuit ends
  Flag* enemyFlag = nullptr;          // the enemy flag the flag run aims at
  Flag* ownFlag = nullptr;
  std::uint8_t dropFlag = 0;          // set when an order 13 ended
  Vehicle* targetVehicle = nullptr;   // the enemy vehicle being engaged
  std::uint8_t targetIsSurface = 0;   // 1: it moves on land or water, 0: it flies
  std::uint8_t capturedTeams[kCapturedTeamEntries] = {16, 16, 16, 16, 16, 16, 16, 16,
                                                      16, 16, 16, 16, 16, 16, 16, 16};
  // Set by a missile that homes on its aircraft (the world's missiles warn it).
  std::uint8_t missileIncoming = 0;
};

// A clock of the computer player in game ms that starts at its first use.
struct CpClock {
  std::uint32_t start = 0;
  std::uint8_t started = 0;
  // The ms since the start; the first use starts the clock at `now` (and answers 0).
  std::uint32_t Elapsed(std::uint32_t now) {
    if (!started) Restart(now);
    return now - start;
  }
  void Restart(std::uint32_t now) {
    start = now;
    started = 1;
  }
};

// The clocks and switches of the computer player that last a run of the game. Each
// game start resets them (a new game's clock starts at 0 again).
struct CpRunState {
  CpClock rearm;           // the 40 s re-arm of the targets
  CpClock reevaluate;      // the 5 s re-evaluation of the mode
  CpClock discoverTowers;  // the two think-time clocks of the flag towers
  CpClock pruneTowers;
  CpClock targetScan;      // the engage scan
  // The first tick of a computer player in this game marks every fifth enemy turret.
  std::uint8_t firstTick = 1;
  // A flag run found no jeep left: attack mode for the rest of the game.
  std::uint8_t noJeepForFlagRun = 0;
};
extern CpRunState g_cpRun;
// Puts every clock and switch of g_cpRun (and the movement steps' own, through
// MovementRunReset) back to its start; run at each game start.
void ComputerPlayerRunReset();

// Game ms between re-evaluations, between re-arms, and of the stuck check.
inline constexpr std::uint32_t kReevaluateMs = 5000;
inline constexpr std::uint32_t kRearmMs = 40000;
inline constexpr std::uint32_t kStuckCheckMs = 60000;
// A vehicle that moved less than this in a stuck-check period is given up.
inline constexpr float kStuckDistance = 30.0f;
// The kind that gives the vehicle up (GameSessionRequestVehicle).
inline constexpr int kGiveUpVehicleKind = 12;

// All pointers, lists, times and bytes 0; mode -1; altitude 100; no captured team.
void StrategyInit(StrategyState* s);
// Ends the current order: clears busy, the target, the attack points, the flight and
// attack clocks, docking, the stuck position, dropFlag, pursuitLocked, evade and
// repathBehind, and restarts the stuck clock. Keeps mode, order, chosenKind, the flags
// and the lists of known objects. Also the record's destruction.
void StrategyClearOrders(StrategyState* s);
// Forgets the enemy flag.
void StrategyClearField(StrategyState* s);
// Frees every list of the record (its destruction, with StrategyClearOrders).
void StrategyFreeLists(StrategyState* s);
// The per-tick update, before the brain takes its event.
void StrategyUpdate(StrategyState* s);
// The mode choice.
void StrategyReevaluate(StrategyState* s);
// Gives up a vehicle that moved less than 30 units in 60 s.
void StrategyStuckCheck(StrategyState* s);
// Every 40 s: the recently-attacked marks cleared, every mine attackable again.
void StrategyRearmTargets(StrategyState* s);

// The participant's jeeps left over the jeeps the map gives each side, as floats
// (0 / 0 is not a number).
float StrategyJeepRatio(const StrategyState* s);
// The participant of the record's computer player, or null.
Participant* StrategyParticipant(const StrategyState* s);
