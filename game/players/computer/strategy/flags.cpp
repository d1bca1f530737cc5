// The computer player's flags and flag towers, its marks in complexes, its answer to a
// fallen bridge, the opening of a flag tower and the aircraft's attack route.
#include "game/players/computer/strategy/flags.h"

#include <algorithm>
#include <new>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/checks/checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/strategy/strategy_common.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/participant.h"
#include "game/world/bases/flag.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "interface/map_data.h"

using namespace cpstrategy;

namespace {

// Without a participant the answer is kNoTeam, which matches no real team, so callers then treat
// each team's objects as foreign.
int OwnTeam(const StrategyState* s) {
  const Participant* p = StrategyParticipant(s);
  return p ? p->team : kNoTeam;
}

bool TeamCaptured(const StrategyState* s, int team) {
  for (std::uint8_t t : s->capturedTeams)
    if (t == team) return true;
  return false;
}

// An enemy flag tower that may become known: of another team (not 16), of no
// captured team, and not yet picked.
bool TowerToLearn(const StrategyState* s, const Complex* c) {
  const int team = c->object.team;
  return team != OwnTeam(s) && team != kNoTeam && !TeamCaptured(s, team) && !(c->flags & kComplexPicked);
}

// The picked mark is set only once the node exists, so a failed allocation leaves the tower open
// to be learned by a later call. After that the mark keeps TowerToLearn from accepting the complex
// again, which prevents duplicates in the list. New nodes go to the tail, so knownTowers keeps the
// order of discovery.
void Learn(StrategyState* s, Complex* c) {
  auto* node = new (std::nothrow) AttackPoint;
  if (!node) return;
  c->flags |= kComplexPicked;
  const Vec3 at = ComplexWorldPosition(c);
  node->x = at.x;
  node->y = at.y;
  node->z = at.z;
  node->complex = c;
  AttackPoint** tail = &s->knownTowers;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
}

// Removes every node of the list that the test picks.
template <typename F>
void RemoveTowers(AttackPoint** head, F&& drop) {
  // `link` points at the pointer that leads to the current node, so the head needs no special
  // case. After a removal it stays where it is, because it already leads to the next node; moving
  // it as well would skip that one. The node is unlinked before it is deleted, and the complex
  // keeps its picked mark, so a removed tower is not learned again through TowerToLearn.
  for (AttackPoint** link = head; *link;) {
    AttackPoint* node = *link;
    if (drop(node)) {
      *link = node->next;
      delete node;
    } else {
      link = &node->next;
    }
  }
}

// Compares addresses only and does not read through `flag`, so it can be asked about a pointer
// whose flag may have left the list. The loop ends at the node without a successor, which is the
// list's end marker and owns no flag.
bool FlagInPlay(const Flag* flag) {
  for (ListNode* n = g_flags.active.first(); n->next; n = n->next)
    if (n->Owner<Flag>() == flag) return true;
  return false;
}

// Home of the aircraft: the participant's carrier, else its bunker.
Vec3 HomePosition(const StrategyState* s) {
  const Participant* p = StrategyParticipant(s);
  if (!p) return {};
  return PositionOf(p->carrier ? p->carrier : p->bunker);
}

float FlatLength(float x, float z) { return std::hypot(x, z); }

}  // namespace

void StrategyChooseFlags(StrategyState* s) {
  if (!s || (s->enemyFlag && s->ownFlag)) return;
  const int team = OwnTeam(s);
  // The first flag of another team and the first of the own team win; a choice made earlier is
  // kept, since only empty slots are filled.
  for (ListNode* n = g_flags.active.first(); n->next; n = n->next) {
    Flag* f = n->Owner<Flag>();
    if (f->Team() != team) {
      if (!s->enemyFlag) s->enemyFlag = f;
    } else if (!s->ownFlag) {
      s->ownFlag = f;
    }
  }
  // This check runs after the choice, so once a flag has been forgotten its replacement is picked
  // by the next call, not this one. The turret list goes with the flag.
  if (s->enemyFlag && !FlagInPlay(s->enemyFlag)) {
    s->enemyFlag = nullptr;
    FreeAttackPoints(&s->turretList);
  }
}

void StrategyNoteCapturedFlag(StrategyState* s, Flag* flag) {
  if (!s || !flag) return;
  // The own flag coming back is handled first and returns early, so the own team is not entered
  // among the captured ones.
  if (flag == s->ownFlag) {
    s->ownFlag = nullptr;
    s->mode = kModeFlagRun;
    return;
  }
  // The captured flag's own team is noted (not the colour of the jeep that carried
  // it): that team's towers are then forgotten and never learned again.
  const int team = flag->Team();
  // kNoCapturedTeam marks a free slot. When no slot is free the function stops before the removal
  // below, so that team's towers stay known.
  std::uint8_t* slot = std::find(std::begin(s->capturedTeams), std::end(s->capturedTeams), kNoCapturedTeam);
  if (slot == std::end(s->capturedTeams)) {
    CpDebugPrint("Error: Flag list full");
    return;
  }
  *slot = std::uint8_t(team);
  RemoveTowers(&s->knownTowers, [team](AttackPoint* n) { return n->complex && n->complex->object.team == team; });
}

void StrategyDiscoverTowers(StrategyState* s) {
  const std::uint32_t now = CpGameTime();
  if (float(g_cpRun.discoverTowers.Elapsed(now)) < g_worldSettings.cp_ctrl.think_time) return;
  // The timer is global, not part of the strategy state, and restarts before the vehicle is
  // checked. A call without a vehicle therefore uses up the interval too, and the next look comes
  // a full think time later.
  g_cpRun.discoverTowers.Restart(now);
  if (!s || !s->vehicle) return;
  const Vec3 v = PositionOf(s->vehicle);
  for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c)) {
    if (!TowerToLearn(s, c)) continue;
    const Vec3 t = ComplexWorldPosition(c);
    if (ApproxDistance(int(t.x) - int(v.x), 0, int(t.z) - int(v.z)) < kTowerDiscoveryRange) Learn(s, c);
  }
}

// Unlike StrategyDiscoverTowers this has no range test and no timer. Repeating it adds nothing for
// towers already learned, because Learn has marked them as picked.
void StrategyKnowAllTowers(StrategyState* s) {
  for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c))
    if (TowerToLearn(s, c)) Learn(s, c);
}

bool FlagTowerFallen(Complex* tower) {
  const int count = ComplexBuildingCount(tower);
  // With five or more buildings index 4 decides, with fewer index 0: a tower of 5 is judged by its
  // last building, a tower of 4 by its first.
  const Building* b = ComplexBuilding(tower, count >= 5 ? 4 : 0);
  return b && b->state == 3;
}

void StrategyPruneTowers(StrategyState* s) {
  const std::uint32_t now = CpGameTime();
  if (float(g_cpRun.pruneTowers.Elapsed(now)) < g_worldSettings.cp_ctrl.think_time) return;
  // Pruning has a timer of its own, so it does not delay the discovery of towers or get delayed by
  // it.
  g_cpRun.pruneTowers.Restart(now);
  if (!s) return;
  RemoveTowers(&s->knownTowers, [](AttackPoint* n) { return n->complex && FlagTowerFallen(n->complex); });
}

void StrategyMarkTurrets(StrategyState* s) {
  const int team = OwnTeam(s);
  int index = 0;
  for (Complex* c = ComplexFirstOfKind(kKindTurret); c; c = ComplexNextOfKind(c)) {
    if (c->object.team == team) continue;
    // The index advances for turrets of other teams only, because own ones are skipped above. Of
    // 11 such turrets those with index 0, 5 and 10 are marked; a single one is marked as well.
    if (index++ % 5 == 0) c->flags |= kComplexPicked;
  }
}

void StrategyCellChanged(StrategyState* s, const Vec3& point) {
  Brain* brain = s ? s->brain : nullptr;
  if (!brain || !brain->gridPathHead || !brain->gridPath || !IsGroundKind(KindOf(s->vehicle))) return;
  const Cell c = CellOf(point);
  auto inCell = [c](const PathNode* n) { return n->x == c.x && n->y == c.z; };
  bool onPath = false;
  // The whole path is searched from its head first, so a change in a cell that is not on it costs
  // nothing more and leaves the orders alone.
  for (const PathNode* n = brain->gridPathHead; n && !onPath; n = n->next) onPath = inCell(n);
  if (!onPath) return;
  for (const PathNode* n = brain->gridPathHead; n; n = n->next) {
    // Walking from the head, whichever comes first decides: the node being driven to, or the
    // changed cell. The current node is tested first, so a change in exactly that cell counts as
    // ahead. The target is saved before the orders and the brain are reset and put back before the
    // plan event is posted, because planning needs it.
    if (n == brain->gridPath) {
      // The fallen cell lies ahead: plan again at once towards the same target.
      const int tx = brain->targetCellX, tz = brain->targetCellZ;
      StrategyClearOrders(s);
      BrainReset(brain);
      brain->targetCellX = tx;
      brain->targetCellZ = tz;
      BrainPostEvent(brain, kBrainEventPlan);
      return;
    }
    if (inCell(n)) break;
  }
  // Already passed: the path may not be driven back, unless it leads home anyway.
  const Participant* p = StrategyParticipant(s);
  const Cell home = CellOf(PositionOf(p ? p->bunker : nullptr));
  // repathBehind makes StrategyReturnToBunker search a new route instead of reversing the old one
  // over the changed cell. With no participant or no bunker the target cannot be recognised as
  // home, so the mark is set.
  if (!(p && p->bunker && brain->targetCellX == home.x && brain->targetCellZ == home.z)) s->repathBehind = 1;
}

void StrategyOpenFlagTower(GameObject* object) {
  if (!object) return;
  const Vec3 at = PositionOf(object);
  for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c)) {
    if (Distance3(ComplexWorldPosition(c), at) >= kOpenTowerRange) continue;
    const int count = ComplexBuildingCount(c);
    for (int i = 0; i < 4; ++i) {
      // Indices past the building count fall back to 0: with two buildings the loop visits 0, 1,
      // 0, 0. The repeats do no harm, since a building already at one hit point gets a damage of
      // 0. Index 4, which FlagTowerFallen reads in larger towers, is not touched here.
      const int k = count <= i ? 0 : i;
      const Building* b = ComplexBuilding(c, k);
      // Buildings with no hit points are skipped, as the subtraction would otherwise go below
      // zero.
      if (b && b->hitPoints != 0) ComplexBuildingDamage(c, k, b->hitPoints - 1, kNoColour);
    }
  }
}

PathPoint* PlanAttackApproach(StrategyState* s, int kind, int, int, int targetX, int targetZ) {
  const CostGridState& grid = g_costGrid;
  // Candidates stay on the grid (the last column and row are width - 1 and height - 1).
  const int maxX = std::max(grid.width - 1, 0), maxZ = std::max(grid.height - 1, 0);
  const int d = kApproachCells, e = kApproachDiagonalCells;
  // Eight cells in a ring around the target. The diagonal offset of 7 keeps the ring nearly round:
  // 7 cells both ways is about 9.9 cells, close to the straight 10. Clamping at the map's edge can
  // make candidates coincide with each other or with the target.
  const int offsets[8][2] = {{0, d}, {e, e}, {d, 0}, {e, -e}, {0, -d}, {-e, -e}, {-d, 0}, {-e, e}};
  Cell cand[8];
  for (int i = 0; i < 8; ++i)
    cand[i] = {std::clamp(targetX + offsets[i][0], 0, maxX), std::clamp(targetZ + offsets[i][1], 0, maxZ)};

  // Nearest the home first; equal distances keep their order.
  const Vec3 home = HomePosition(s);
  int dist[8];
  for (int i = 0; i < 8; ++i) {
    const Vec3 c = CellCentre(cand[i].x, cand[i].z);
    dist[i] = ApproxDistance(int(c.x) - int(home.x), 0, int(c.z) - int(home.z));
  }
  // A bubble sort that moves distances and cells together. Seven passes suffice for eight entries,
  // and the strict comparison leaves equal ones in place.
  for (int pass = 0; pass < 7; ++pass)
    for (int i = 0; i < 7 - pass; ++i)
      if (dist[i] > dist[i + 1]) {
        std::swap(dist[i], dist[i + 1]);
        std::swap(cand[i], cand[i + 1]);
      }

  const float a = kind == int(kObjectHeli) ? kHeliApproachHeight : kJetApproachHeight;
  const MapData* map = TerrainBoundMap();
  auto ground = [map](const Vec3& p) { return map ? TerrainHeight(map, p.x, p.z) : 0.0f; };
  Vec3 target = CellCentre(targetX, targetZ);
  target.y = ground(target) + a;
  int chosen = -1;
  for (int i = 0; i < 8 && chosen < 0; ++i) {
    Vec3 p = CellCentre(cand[i].x, cand[i].z);
    p.y = ground(p) + a;
    const Vec3 in = target - p;
    const float len = Vec3Length(in);
    // A candidate clamped onto the target itself, as with a target in a map corner, has no
    // direction and would divide by zero below.
    if (!(len > 0.0f)) continue;
    const Vec3 out = target + in * (kApproachOvershoot / len);
    // Both legs must be clear: the run in to the target and 150 units beyond it on the same line.
    // As the candidates are sorted, the first that passes is the one nearest home.
    if (TerrainLineClear(p, target) && TerrainLineClear(target, out)) chosen = i;
  }
  // No clear line anywhere: any of the eight is taken, so an attack still gets a route.
  if (chosen < 0) chosen = Random() % 8;

  const Vec3 from = CellCentre(cand[chosen].x, cand[chosen].z), to = CellCentre(targetX, targetZ);
  // The target point is made first because the approach point links to it. If the second
  // allocation fails, the first point is released here; otherwise both pass to BuildApproachPath,
  // which returns them at the end of its list.
  auto* last = new (std::nothrow) PathPoint{to.x, to.z, nullptr};
  auto* first = last ? new (std::nothrow) PathPoint{from.x, from.z, last} : nullptr;
  if (!first) {
    delete last;
    return nullptr;
  }
  return BuildApproachPath(s, first);
}

PathPoint* BuildApproachPath(StrategyState* s, PathPoint* defaultRoute) {
  if (!defaultRoute) return nullptr;
  const Vec3 home = HomePosition(s);
  float sx, sz, gx, gz;
  if (s && s->vehicle) {
    const Vec3 v = PositionOf(s->vehicle);
    sx = v.x, sz = v.z, gx = home.x, gz = home.z;
  } else {
    sx = home.x, sz = home.z, gx = defaultRoute->x, gz = defaultRoute->z;
  }
  const float stopAt = g_worldSettings.obj_sam.range + kApproachGoalMargin;
  float length = FlatLength(gx - sx, gz - sz);
  // A twentieth of the length is the number of 20-unit steps on a straight walk, and the budget is
  // twice that. A length of 1000 gives 50, so 100 steps; the spare half pays for detours. The
  // range test also keeps the conversion to int from overflowing.
  const float budgetLength = length * 0.05f;
  // A start and goal far off any map would give no sensible budget: the default route.
  const int budget = std::isfinite(budgetLength) && budgetLength < 1.0e6f ? 2 * int(budgetLength) : 0;
  float stepX = 0.0f, stepZ = 0.0f;
  // Sets the step and also `length`, which the walk's loop condition reads, so each new aim renews
  // the distance allowed. A zero length gives a zero step instead of a division by zero.
  auto aim = [&](float px, float pz) {
    length = FlatLength(gx - px, gz - pz);
    stepX = length > 0.0f ? (gx - px) / length * kApproachStep : 0.0f;
    stepZ = length > 0.0f ? (gz - pz) / length * kApproachStep : 0.0f;
  };
  aim(sx, sz);
  PathPoint* built = nullptr;
  PathPoint** tail = &built;
  // Gives up the detour: the points made so far are freed, and the default route, not yet linked
  // to them, is returned intact.
  auto fallBack = [&]() {
    CpDebugPrint("BuildApproachPath error: using default path");
    FreePointList(built);
    return defaultRoute;
  };
  float px = sx, pz = sz, walked = 0.0f;
  int n = 0;
  while (FlatLength(px - gx, pz - gz) > stopAt && walked < length) {
    if (n >= budget) return fallBack();
    Vec3 sam{};
    if (SamSiteNear({px, 0.0f, pz}, &sam)) {
      // One unit straight away from the site, a point there, and aim at the goal again.
      const float dx = px - sam.x, dz = pz - sam.z, away = FlatLength(dx, dz);
      if (away > 0.0f) {
        px += dx / away;
        pz += dz / away;
      }
      auto* point = new (std::nothrow) PathPoint{px, pz, nullptr};
      if (!point) return fallBack();
      *tail = point;
      tail = &point->next;
      aim(px, pz);
      // Distance is counted from the last detour point, to match the `length` that aim has just
      // renewed. The step count `n` is not reset, so repeated detours still run into the budget.
      walked = 0.0f;
    }
    px += stepX;
    pz += stepZ;
    ++n;
    walked += kApproachStep;
  }
  // A walk that ends exactly on its last permitted step also counts as over budget. The test for n
  // > 0 lets a walk that needed no step pass, even when the budget is 0.
  if (n >= budget && n > 0) return fallBack();
  // No detour point was needed, so the default route is returned as it came. Otherwise it is hung
  // on the last detour point, and the caller gets one list to free.
  if (!built) return defaultRoute;
  *tail = defaultRoute;
  return built;
}
