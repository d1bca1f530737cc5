// The strategy record's life, its per-tick update, the mode choice, the stuck check
// and the 40 s re-arm of the targets.
#include "game/players/computer/strategy/strategy_state.h"

#include <cmath>
#include <cstddef>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/air/jet_flight.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/tactics.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/world/bases/flag.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "game/world/munitions/mines.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "interface/vehicle.h"

// Drives the computer player's planning once per tick. StrategyUpdate renews targets and tidies
// the lists of known objects, checks for a stuck vehicle and, when no order is busy, picks the
// flags, then the mode, then runs that mode's tactics. The mode choice weighs known towers, the
// enemy flag, the jeeps left and the owner's attack condition. Each record owns its lists, while
// the clocks sit in the shared g_cpRun and so run per game, not per record.
CpRunState g_cpRun;

namespace {

// Offset of the jeeps each side gets in the map's MAP chunk (a signed byte).
constexpr std::size_t kMapJeepCount = 0x38;
// Nearness of an enemy vehicle to an own flag tower (condition 5).
constexpr float kNearFlagTower = 500.0f;
// Own turrets that keep the own flag covered (condition 4).
constexpr int kFlagGuardTurrets = 5;

float Distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec3 ComplexPosition(const Complex* c) {
  Vec3 at{};
  MapObjectPosition(&c->object, &at);
  return at;
}

// The current vehicles of the other participants, in participant order.
template <typename F>
void ForEachOtherVehicle(const Participant* own, F&& f) {
  // f returns true to end the walk. The conditions below assign holds inside f, so stopping at the
  // first match keeps a later vehicle from setting it back to false.
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p))
    if (p != own && p->currentVehicle && f(p->currentVehicle)) return;
}

// The attack condition of the computer player holds.
bool AttackConditionHolds(const StrategyState* s, const Participant* p) {
  const int condition = s->owner ? s->owner->attackCondition : 1;
  bool holds = false;
  switch (condition) {
    case 2:
      holds = s->ownFlag && s->ownFlag->carrier && s->ownFlag->carrier->OwnerParticipant() != p;
      break;
    case 3:
      if (s->ownFlag)
        ForEachOtherVehicle(p, [&](Vehicle* v) { return holds = v->type == kObjectJeep; });
      break;
    case 4:
      if (s->ownFlag) {
        const float range = float(g_worldSettings.obj_turret.range) + 10.0f;
        // Four turrets make the condition true; with five the flag counts as covered.
        holds = CountTurretsInRange(s->ownFlag->Position(), range, 1) < kFlagGuardTurrets;
      }
      break;
    case 5:
      for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c && !holds; c = ComplexNextOfKind(c)) {
        if (c->object.team != p->team) continue;
        const Vec3 tower = ComplexPosition(c);
        ForEachOtherVehicle(p, [&](Vehicle* v) { return holds = Distance(PositionOf(v), tower) < kNearFlagTower; });
      }
      break;
    case 6:
      if (s->vehicle) {
        const Vec3 own = PositionOf(s->vehicle);
        const float far = g_worldSettings.cp_ctrl.mode_attack_far;
        ForEachOtherVehicle(p, [&](Vehicle* v) { return holds = Distance(PositionOf(v), own) < far; });
      }
      break;
    default:  // 1, and anything outside 2..6: never
      break;
  }
  return holds;
}

// The turret no longer stands: its first building is not intact.
bool TurretFallen(AttackPoint* node) {
  if (!node->complex) return false;
  const Building* first = ComplexBuilding(node->complex, 0);
  return first && first->state != 0;
}

}  // namespace

void FreeAttackPoints(AttackPoint** head) {
  AttackPoint* n = *head;
  *head = nullptr;
  while (n) {
    AttackPoint* next = n->next;
    delete n;
    n = next;
  }
}

int CountAttackPoints(const AttackPoint* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

void ComputerPlayerRunReset() {
  g_cpRun = CpRunState{};
  MovementRunReset();
  AirFlightRunReset();
  JetFlightRunReset();
}

Participant* StrategyParticipant(const StrategyState* s) {
  return s && s->owner ? s->owner->participant : nullptr;
}

float StrategyJeepRatio(const StrategyState* s) {
  const Participant* p = StrategyParticipant(s);
  std::size_t size = 0;
  const std::uint8_t* header = LoadedMapHeader(&size);
  // The byte is signed, and 3 jeeps left of 4 gives 0.75. A short or absent header gives 0 here,
  // so the quotient is infinity with jeeps left and not a number with none.
  const int perSide = header && size > kMapJeepCount ? int(std::int8_t(header[kMapJeepCount])) : 0;
  const int left = p ? p->vehiclesLeft[kCountJeep] : 0;
  return float(left) / float(perSide);
}

// Overwrites the list heads without freeing them, so a used record must go through
// StrategyFreeLists first.
void StrategyInit(StrategyState* s) { *s = StrategyState{}; }

void StrategyClearOrders(StrategyState* s) {
  if (!s) return;
  s->busy = 0;
  s->targetVehicle = nullptr;
  FreeAttackPoints(&s->attackPoints);
  s->flightClock = 0;
  s->attackStart = 0;
  s->stuckCheckTime = CpGameTime();
  s->dockingStarted = 0;
  // With the position back at the origin, the next stuck check measures from (0, 0, 0). Unless the
  // vehicle stands within 30 of that point, the check just records where it is, and giving it up
  // takes a second period of 60 s.
  s->stuckCheckPos = Vec3{};
  s->dropFlag = 0;
  s->pursuitLocked = 0;
  s->evade = 0;
  s->repathBehind = 0;
}

void StrategyClearField(StrategyState* s) {
  if (s) s->enemyFlag = nullptr;
}

void StrategyFreeLists(StrategyState* s) {
  FreeAttackPoints(&s->attackPoints);
  FreeAttackPoints(&s->knownTowers);
  FreeAttackPoints(&s->turretList);
  FreePointList(s->raidRoute);
  // raidPoint points into the route just freed, so both must be cleared together.
  s->raidRoute = s->raidPoint = nullptr;
}

void StrategyUpdate(StrategyState* s) {
  StrategyRearmTargets(s);
  StrategyDiscoverTowers(s);
  StrategyPruneTowers(s);
  // link addresses the pointer that leads to the node, so the head needs no special case. After a
  // removal it stays put, because it already leads to the next node to test.
  for (AttackPoint** link = &s->turretList; *link;) {
    AttackPoint* node = *link;
    if (TurretFallen(node)) {
      *link = node->next;
      delete node;
    } else {
      link = &node->next;
    }
  }
  StrategyStuckCheck(s);
  const std::uint32_t now = CpGameTime();
  if (g_cpRun.reevaluate.Elapsed(now) >= kReevaluateMs) {
    g_cpRun.reevaluate.Restart(now);
    // Attack mode is not revised while its order runs; it is chosen anew below once busy is clear.
    // For the other modes a switch to attack here can clear busy, so the new tactics start in this
    // same tick.
    if (s->mode != kModeAttack) StrategyReevaluate(s);
  }
  if (s->busy) return;
  // The flags come before the mode because StrategyReevaluate reads enemyFlag.
  StrategyChooseFlags(s);
  StrategyReevaluate(s);
  switch (s->mode) {
    case kModeRaid: StrategyRaidTactics(s); break;
    case kModeFlagRun: StrategyFlagRunTactics(s); break;
    case kModeAttack: StrategyAttackTactics(s); break;
    default: break;
  }
}

void StrategyReevaluate(StrategyState* s) {
  const int towers = CountAttackPoints(s->knownTowers);
  if (g_cpRun.noJeepForFlagRun) {
    s->mode = kModeAttack;
    s->busy = 0;
    return;
  }
  const Participant* p = StrategyParticipant(s);
  // A ratio that is not a number (no jeeps on the map: 0 / 0) fails the comparison.
  if (p && StrategyJeepRatio(s) >= g_worldSettings.cp_ctrl.min_def_jeeps && AttackConditionHolds(s, p)) {
    s->mode = kModeAttack;
    s->busy = 0;
    return;
  }
  s->mode = !s->enemyFlag && towers == 0 ? kModeRaid : kModeFlagRun;
  // Unlike the two early returns above, this leaves busy alone, so a running order is not cut
  // short.
  if (!p || p->vehiclesLeft[kCountJeep] == 0) s->mode = kModeAttack;
}

void StrategyStuckCheck(StrategyState* s) {
  const std::uint32_t now = CpGameTime();
  if (!s->vehicle) {
    // Keeping the clock at now while there is no vehicle gives the next one a full period before
    // it is judged.
    s->stuckCheckTime = now;
    return;
  }
  if (now - s->stuckCheckTime < kStuckCheckMs) return;
  const Vec3 at = PositionOf(s->vehicle);
  // This is the straight distance between two samples, not the way driven: a vehicle that circled
  // and came back to within 30 is given up too.
  if (Distance(at, s->stuckCheckPos) < kStuckDistance) {
    if (g_currentGame) g_currentGame->GameSessionRequestVehicle(StrategyParticipant(s), kGiveUpVehicleKind);
    CpDebugPrint("Vehicle suicided");
  } else {
    s->stuckCheckPos = at;
  }
  s->stuckCheckTime = now;
}

void StrategyRearmTargets(StrategyState*) {
  const std::uint32_t now = CpGameTime();
  // The first call starts the clock and reads 0, so the first re-arm comes more than 40 s after
  // it.
  if (g_cpRun.rearm.Elapsed(now) <= kRearmMs) return;
  g_cpRun.rearm.Restart(now);
  for (int kind : {kKindTurret, kKindSam, kKindFlagTower, kKindGunTower, kKindGate})
    for (Complex* c = ComplexFirstOfKind(kind); c; c = ComplexNextOfKind(c))
      c->flags &= std::uint8_t(~kComplexRecentlyAttacked);
  for (ListNode* n = g_mines.active.first(); n->next; n = n->next) n->Owner<GameObject>()->mayBeAttacked = 1;
}
