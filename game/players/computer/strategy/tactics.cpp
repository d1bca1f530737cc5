// The computer player's tactics of the three modes, the attack and flag-capture
// orders with their vehicle choice, the answer to an enemy jeep taking a flag, the
// pursuit and the raid route.
#include "game/players/computer/strategy/tactics.h"

#include <initializer_list>
#include <new>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/checks/checks.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/orders.h"
#include "game/players/computer/strategy/strategy_common.h"
#include "game/players/computer/strategy/vehicle_choice.h"
#include "game/players/participant.h"
#include "game/world/bases/flag.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "game/world/munitions/mines.h"

using namespace cpstrategy;

namespace {

// Turns the current mode into an order: a target cell posted to the brain through PlanTo, an order
// number, the busy mark and, where needed, a vehicle kind for the next launch. The raid follows a
// route of towers. The flag run goes for an uncovered flag, or else attacks what guards it. The
// attack mode either hunts enemy vehicles or, with its own flag known and enough jeeps left,
// defends that flag. Paths that leave busy clear are asked again on the next tick.
constexpr int kHeli = kObjectHeli, kJet = kObjectJet, kPt = kObjectPtBoat, kTank = kObjectTank,
              kJeep = kObjectJeep, kAsv = kObjectAsv;

// A preference list, best kind first, in the fixed six slots that the choice functions receive as
// a plain array. Unused slots stay 0, which is no vehicle kind, and entries past the sixth are
// dropped.
struct Kinds {
  int k[6] = {};
  Kinds(std::initializer_list<int> list) {
    int i = 0;
    for (int kind : list)
      if (i < 6) k[i++] = kind;
  }
};
// prefer: the first kind with two or more left (then any); choose: any left.
bool Prefer(StrategyState* s, Kinds kinds) { return ChooseVehicle(s, kinds.k); }
bool Choose(StrategyState* s, Kinds kinds) { return ChooseVehicleAny(s, kinds.k); }

const Kinds kPursuers{kJet, kHeli, kTank, kAsv, kPt};

float TurretReach() { return float(g_worldSettings.obj_turret.range) + 10.0f; }
float LowAltitude() { return g_worldSettings.obj_sam.floor - 10.0f; }

Vec3 BunkerOf(const Participant* p) { return PositionOf(p ? p->bunker : nullptr); }

// The current vehicle of the first other participant that has one.
Vehicle* FirstOtherVehicle(const StrategyState* s) {
  const Participant* own = StrategyParticipant(s);
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p))
    if (p != own && p->currentVehicle) return p->currentVehicle;
  return nullptr;
}

bool MineNear(const Vec3& point, float range) {
  for (ListNode* n = g_mines.active.first(); n->next; n = n->next)
    if (Distance3(PositionOf(n->Owner<GameObject>()), point) < range) return true;
  return false;
}

Vec3 PointOf(const AttackPoint* a) { return {a->x, a->y, a->z}; }

// Order 12 towards the cell of the point (masked), busy.
void Intercept(StrategyState* s, const Vec3& at) {
  // Masking keeps the low 8 bits of each cell value, so -1 becomes 255 and 260 becomes 4.
  s->order = kOrderPursueVehicle;
  s->busy = 1;
  PlanTo(s, CellOf(at, true));
}

// The enemy near home is pursued (order 12) with a kind that suits it.
void DefendHome(StrategyState* s, Vehicle* threat) {
  s->order = kOrderPursueVehicle;
  PlanTo(s, CellOf(PositionOf(threat), true));
  // Against a ground threat the first pass looks for a kind with two or more left, which spares
  // the last vehicle of a kind; against others the first kind with one left will do, aircraft
  // first.
  if (IsGroundKind(KindOf(threat)))
    Prefer(s, {kTank, kAsv, kHeli, kJet, kJeep, kPt});
  else
    Choose(s, {kJet, kHeli, kTank, kAsv, kJeep, kPt});
}

bool OwnFlagTowerStands(const StrategyState* s) {
  const Participant* p = StrategyParticipant(s);
  for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c))
    if (p && c->object.team == p->team && !FlagTowerFallen(c)) return true;
  return false;
}

// A defended wall group exists and the flag lies within 200 of none of their centres.
bool DefendedAwayFromFlag(const Vec3& flag) {
  const float cs = CellSize();
  bool any = false;
  for (const WallGroupRect& r : g_costGrid.wallRects) {
    // DefendedCompound takes a list of groups, so each group is wrapped alone to get an answer for
    // it and not for the whole map.
    const std::vector<WallGroupRect> one{r};
    if (!DefendedCompound(one, nullptr)) continue;
    any = true;
    // The max cell is part of the group, hence the + 1 to reach its far edge. Cells 4 to 7 with a
    // cell size of 10 cover 40 to 80, and (4 + 7 + 1) / 2 * 10 gives the centre, 60.
    const float cx = (float(r.minX) + float(r.maxX) + 1.0f) / 2.0f * cs;
    const float cz = (float(r.minY) + float(r.maxY) + 1.0f) / 2.0f * cs;
    if (std::hypot(flag.x - cx, flag.z - cz) < kChangeVehicleRange) return false;
  }
  return any;
}

// The attack mode's play when its own flag is known and guarded by enough jeeps.
void DefendOwnFlag(StrategyState* s, Vehicle* threat) {
  // The caller must have checked ownFlag, which is read here without a test. The cases run from a
  // carried flag, through one whose tower stands, to one that lies exposed.
  Participant* p = StrategyParticipant(s);
  Vehicle* v = s->vehicle;
  const std::uint32_t kind = KindOf(v);
  const Vec3 flag = s->ownFlag->Position();
  const Vec3 bunker = BunkerOf(p);
  Vehicle* carrier = s->ownFlag->carrier;
  if (carrier) {
    if (v) {
      if (carrier->OwnerParticipant() == p) return;
      // A flag on a PT boat is followed only by another PT boat; other vehicles turn home. A jeep
      // carrier is handed to StrategyFlagTaken, which weighs the positions.
      if (carrier->type == kObjectPtBoat) {
        if (kind == kObjectPtBoat)
          StrategyGoToFlag(s, s->ownFlag);
        else
          StrategyHeadHome(s);
      }
      if (carrier->type == kObjectJeep) StrategyFlagTaken(s, carrier);
      return;
    }
    if (AirLeft(p)) {
      Choose(s, {kJet, kHeli});
      StrategyPursue(s);
      return;
    }
    // Without aircraft the plan is to cut the carrier off: the target is the bunker of the
    // carrier's participant, not the carrier's present place.
    Choose(s, {kTank, kAsv, kJeep});
    s->busy = 1;
    PlanTo(s, CellOf(BunkerOf(carrier->OwnerParticipant()), true));
    return;
  }
  const MapData* map = TerrainBoundMap();
  // With no map bound the surface counts as 0 and the defence goes on.
  const std::uint8_t surface = map ? TerrainSurfaceKind(map, flag.x, flag.z) : 0;
  if (surface == 3 || surface == 4) return;

  if (OwnFlagTowerStands(s)) {
    if (!v) {
      if (threat) {
        DefendHome(s, threat);
        return;
      }
      if (Left(p, kJeep) == 0) return;
      // With no counted turret in reach of the flag a jeep is sent straight away; otherwise the
      // jeep comes last, after the armed kinds.
      if (CountTurretsInRange(flag, TurretReach(), false) == 0)
        Choose(s, {kJeep});
      else
        Choose(s, {kHeli, kTank, kAsv, kJeep});
      StrategyGoToFlag(s, s->ownFlag);
      return;
    }
    if (IsAirKind(kind)) {
      StrategyHeadHome(s);
      return;
    }
    if (kind == kObjectPtBoat) StrategyGiveUpVehicle(s);
    // The bunker is measured flat in x and z, the flag in all three axes. Near both, both calls
    // run, the one for the flag last.
    const bool nearBunker = DistanceXZ(PositionOf(v), bunker) <= kGuardRange;
    const bool nearFlag = Distance3(PositionOf(v), flag) <= kGuardRange;
    if (nearBunker) StrategyHeadHome(s);
    if (nearFlag) StrategyGoToFlag(s, s->ownFlag);
    if (!nearBunker && !nearFlag) StrategyGiveUpVehicle(s);
    return;
  }

  // The flag lies exposed.
  if (Left(p, kJeep) > 0 && DefendedAwayFromFlag(flag)) {
    if (!v || kind == kObjectJeep) {
      if (threat) {
        DefendHome(s, threat);
      } else {
        Choose(s, {kJeep});
        StrategyGoToFlag(s, s->ownFlag);
        // Set after StrategyGoToFlag so that guarding is the order that stands, whichever one that
        // call left.
        s->order = kOrderGuardFlag;
      }
      return;
    }
    StrategyHeadHome(s);
  }
  if (IsAirKind(kind)) {
    StrategyPursue(s);
    return;
  }
  if (kind == kObjectJeep || kind == kObjectPtBoat) return;
  if (kind == kObjectTank || kind == kObjectAsv) {
    if (Distance3(PositionOf(v), flag) <= kGuardRange)
      StrategyGoToFlag(s, s->ownFlag);
    else
      StrategyGiveUpVehicle(s);
    return;
  }
  // The six vehicle kinds have all returned above, so what follows serves a participant without a
  // vehicle.
  Vehicle* enemy = FirstOtherVehicle(s);
  if (!enemy) return;
  if (IsGroundKind(enemy->type) || IsAirKind(enemy->type)) {
    Choose(s, {kJet, kHeli, kTank, kAsv, kJeep});
    StrategyPursue(s);
  } else if (enemy->type == kObjectPtBoat && (AirLeft(p) || Left(p, kPt) > 0)) {
    Choose(s, {kJet, kHeli, kPt});
    StrategyPursue(s);
  }
}

}  // namespace

void StrategyBuildRaidRoute(StrategyState* s) {
  FreePointList(s->raidRoute);
  s->raidRoute = s->raidPoint = nullptr;
  const Participant* p = StrategyParticipant(s);
  const int own = p ? p->team : kNoTeam;
  // tail addresses the pointer to fill next, so towers are appended in the order of the walk. If
  // an allocation fails, the shorter route is still properly ended by null.
  PathPoint** tail = &s->raidRoute;
  for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c)) {
    if (c->object.team == own || c->object.team == kNoTeam) continue;
    // The point is the max corner of the tower's box, not its centre.
    auto* point = new (std::nothrow) PathPoint{c->box.max.x, c->box.max.z, nullptr};
    if (!point) break;
    *tail = point;
    tail = &point->next;
  }
  s->raidPoint = s->raidRoute;
}

void StrategyRaidTactics(StrategyState* s) {
  const Participant* p = StrategyParticipant(s);
  if (Left(p, kJet) == 0) {
    // Without a jet the raid is over. Entries in knownTowers make StrategyReevaluate pass over the
    // raid mode, and clearing busy lets that choice happen on the next tick.
    s->raidDone = 1;
    StrategyKnowAllTowers(s);
    s->busy = 0;
    return;
  }
  if (!s->raidDone) {
    if (!s->raidPoint) StrategyBuildRaidRoute(s);
    if (s->raidPoint) {
      s->busy = 1;
      s->order = kOrderRaid;
      const WorldSettings& w = g_worldSettings;
      // A cloud height of 200 with under_clouds at 50 gives 200 - 50 + 25 = 175.
      s->desiredAltitude = w.world.cloud_height - w.obj_sam.under_clouds + 25.0f;
      PlanTo(s, CellOf({s->raidPoint->x, 0.0f, s->raidPoint->z}));
    }
  }
  if (!s->vehicle) Choose(s, {kJet});
}

void StrategyFlagRunTactics(StrategyState* s) {
  if (s->rechooseVehicle) {
    // Cleared before the choice, so the request counts once; if no pursuer is left, the usual
    // tactics follow.
    s->rechooseVehicle = 0;
    if (Choose(s, kPursuers)) {
      StrategyPursue(s);
      return;
    }
  }
  if (IsAirKind(KindOf(s->vehicle))) {
    StrategyHeadHome(s);
    return;
  }
  if (s->enemyFlag && CountTurretsInRange(s->enemyFlag->Position(), TurretReach(), false) == 0) {
    StrategyFlagRun(s);
    return;
  }
  StrategyAttackTowers(s);
}

void StrategyAttackTowers(StrategyState* s) {
  s->busy = 1;
  s->order = kOrderAttack;
  Brain* b = s->brain;
  if (b) {
    // Later lines win: the brain's present target is the fallback, a known tower replaces it, and
    // the enemy flag replaces both.
    Cell target{b->targetCellX, b->targetCellZ};
    if (s->knownTowers) target = CellOf(PointOf(s->knownTowers), true);
    if (s->enemyFlag) target = CellOf(s->enemyFlag->Position(), true);
    // The alternative cell starts equal to the target; NearestDeepWater may move it below, when a
    // vehicle is still to be chosen.
    b->altCellX = target.x;
    b->altCellZ = target.z;
    PlanTo(s, target);
  }
  const int r = Random();
  if (s->vehicle) return;
  const Participant* p = StrategyParticipant(s);
  if (!s->enemyFlag) {
    const Vec3 tower = s->knownTowers ? PointOf(s->knownTowers) : Vec3{};
    if (s->knownTowers && SamSiteNear(tower, nullptr)) {
      // Under SAM cover the tower is attacked from the ground (or the water).
      if (b) NearestDeepWater(tower, &b->altCellX, &b->altCellZ);
      // Mines near the tower put the ASV ahead of the tank.
      if (MineNear(tower, kTowerMineRange))
        Prefer(s, {kAsv, kTank, kHeli, kPt, kJet});
      else
        Prefer(s, {kTank, kAsv, kHeli, kPt, kJet});
      s->desiredAltitude = LowAltitude();
    } else if (r % 100 < 90) {
      // Taken for rolls 0 to 89. Without bombs the jet drops from first choice to last.
      if (p && p->bombs == 0)
        Prefer(s, {kHeli, kTank, kAsv, kPt, kJet});
      else
        Prefer(s, {kJet, kHeli, kTank, kAsv, kPt});
      s->desiredAltitude = LowAltitude();
    } else if (!Prefer(s, {kTank, kAsv, kHeli, kPt, kJet})) {
      // If the preferred list gives nothing, this second try also admits the jeep.
      Choose(s, {kTank, kAsv, kHeli, kPt, kJeep, kJet});
    }
    return;
  }
  const Vec3 flag = s->enemyFlag->Position();
  if (b) NearestDeepWater(flag, &b->altCellX, &b->altCellZ);
  // Only the first known tower is measured, with a circle of twice the turret range; no known
  // tower counts as light defence.
  const bool lightlyDefended =
      !s->knownTowers ||
      CountTurretsInRange(PointOf(s->knownTowers), 2.0f * float(g_worldSettings.obj_turret.range), false) <=
          kHeliTurretLimit;
  if (!SamSiteNear(flag, nullptr) && lightlyDefended)
    Prefer(s, {kHeli, kTank, kAsv, kPt, kJet});
  else if (r % 100 < 70)
    Prefer(s, {kTank, kAsv, kHeli, kPt, kJet});
  else
    Prefer(s, {kAsv, kTank, kHeli, kPt, kJet});
}

void StrategyFlagRun(StrategyState* s) {
  s->busy = 1;
  s->order = kOrderGoToFlag;
  const Participant* p = StrategyParticipant(s);
  if (Left(p, kJeep) == 0) {
    // Stays set until ComputerPlayerRunReset, and StrategyReevaluate tests it before everything
    // else, so the flag run is not chosen again in this game.
    g_cpRun.noJeepForFlagRun = 1;
    s->mode = kModeAttack;
    return;
  }
  // Turrets near the vehicle come before the flag, and a threat near home comes next; each returns
  // before the flag is targeted.
  if (s->turretList) {
    PlanTo(s, CellOf(PointOf(s->turretList), true));
    if (!s->vehicle) Choose(s, {kHeli, kTank, kAsv, kPt, kJeep, kJet});
    return;
  }
  if (Vehicle* threat = EnemyNearHome()) {
    s->order = kOrderPursueVehicle;
    PlanTo(s, CellOf(PositionOf(threat), true));
    if (!s->vehicle) {
      if (IsGroundKind(threat->type))
        Prefer(s, {kTank, kAsv, kHeli, kJet, kJeep, kPt});
      else
        Choose(s, {kJet, kHeli, kTank, kAsv, kJeep, kPt});
    }
    return;
  }
  if (!s->enemyFlag) return;
  if (Vehicle* carrier = s->enemyFlag->carrier) {
    if (carrier != s->vehicle) Choose(s, kPursuers);
    StrategyPursue(s);
    return;
  }
  PlanTo(s, CellOf(s->enemyFlag->Position(), true));
  StrategyOpenFlagTower(s->enemyFlag);
  if (!s->vehicle) Choose(s, {kJeep});
}

void StrategyAttackTactics(StrategyState* s) {
  Vehicle* threat = EnemyNearHome();
  Participant* p = StrategyParticipant(s);
  if (s->rechooseVehicle) {
    s->rechooseVehicle = 0;
    if (Choose(s, kPursuers)) {
      StrategyPursue(s);
      return;
    }
  }
  // A ratio that is not a number (no jeeps on the map) is not above the threshold.
  if (!s->ownFlag || !(StrategyJeepRatio(s) > g_worldSettings.cp_ctrl.min_def_jeeps)) {
    if (!s->vehicle) {
      Choose(s, {kJet, kHeli, kTank, kAsv, kJeep});
      StrategyPursue(s);
      return;
    }
    Vehicle* enemy = FirstOtherVehicle(s);
    if (!enemy) return;
    const std::uint32_t own = KindOf(s->vehicle);
    // Close to its bunker a ground vehicle can be swapped cheaply, so it goes in for an aircraft,
    // unless a SAM site covers the enemy.
    if (IsGroundKind(own) && DistanceXZ(PositionOf(s->vehicle), BunkerOf(p)) < kChangeVehicleRange &&
        !SamSiteNear(PositionOf(enemy), nullptr) && AirLeft(p)) {
      StrategyHeadHome(s);  // to change to an aircraft
      return;
    }
    // Pursuit needs a fitting pair: ground against ground, PT boat against PT boat, or an aircraft
    // against anything. A tank facing a jet goes home.
    if ((IsGroundKind(own) && IsGroundKind(enemy->type)) || IsAirKind(own) ||
        (own == kObjectPtBoat && enemy->type == kObjectPtBoat))
      StrategyPursue(s);
    else
      StrategyHeadHome(s);
    return;
  }
  DefendOwnFlag(s, threat);
}

void StrategyFlagTaken(StrategyState* s, Vehicle* carrier) {
  Vehicle* v = s ? s->vehicle : nullptr;
  if (!v || !carrier) return;
  Participant* p = StrategyParticipant(s);
  const std::uint32_t kind = v->type;
  const Vec3 P = PositionOf(v), B = BunkerOf(p), C = PositionOf(carrier);
  const Vec3 E = BunkerOf(carrier->OwnerParticipant());
  if (kind == kObjectJeep) {
    // A jeep is given up only far from the bunker and with another one left; the last jeep is
    // driven back instead.
    if (Distance3(P, B) >= kJeepGiveUpRange && Left(p, kJeep) > 1)
      StrategyGiveUpVehicle(s);
    else
      StrategyReturnToBunker(s);
    return;
  }
  if (((kind == kObjectTank || kind == kObjectAsv) && AirLeft(p)) ||
      ((IsAirKind(kind) || kind == kObjectPtBoat) && Left(p, kHeli) > 0)) {
    StrategyGiveUpVehicle(s);
    Choose(s, {kJet, kHeli});
    StrategyPursue(s);
  }
  // Where P stands against the carrier's way home, in x and z.
  const float cex = E.x - C.x, cez = E.z - C.z;
  // Example with the carrier C at (0, 0) and its bunker E at (100, 0). P at (-30, 40) gives -3000
  // in the first test: region 1, behind the carrier, d = 50. P at (120, 0) gives -2000 in the
  // second: region 2, beyond the bunker, d = 20. P at (50, 30) passes both: region 3, beside the
  // route, d = 3000 / 100 = 30.
  float d;
  int region;
  if ((P.x - C.x) * cex + (P.z - C.z) * cez < 0.0f) {
    region = 1;
    d = Distance3(P, C);
  } else if ((P.x - E.x) * -cex + (P.z - E.z) * -cez < 0.0f) {
    region = 2;
    d = Distance3(P, E);
  } else {
    region = 3;
    const float len = std::hypot(cex, cez);
    // A carrier right at its bunker's x and z makes both products 0 and lands here with len 0, so
    // the plain distance replaces the division.
    d = len > 0.0f ? std::fabs((P.x - C.x) * cez - (P.z - C.z) * cex) / len : DistanceXZ(P, C);
  }
  if (IsAirKind(kind)) {
    StrategyPursue(s);
    return;
  }
  if (kind == kObjectPtBoat) {
    StrategyGiveUpVehicle(s);
    if (!AirLeft(p)) {
      Choose(s, {kTank, kAsv, kJeep});
      Intercept(s, E);
    } else {
      Choose(s, {kJet, kHeli});
      StrategyPursue(s);
    }
    return;
  }
  const float carrierToHome = Distance3(E, C);
  // Beside the route the vehicle must also be nearer to the line than to the carrier itself.
  if ((region == 1 && d <= kBehindCarrierReach) || (region == 3 && d < kBesideRouteReach && d < Distance3(P, C))) {
    StrategyPursue(s);
    return;
  }
  // Beyond the bunker, waiting there works if the vehicle has less way to it than the carrier.
  if (region == 2 && d < kBeyondHomeReach && d < carrierToHome) {
    Intercept(s, E);
    return;
  }
  if (AirLeft(p)) {
    StrategyGiveUpVehicle(s);
    Choose(s, {kJet, kHeli});
    StrategyPursue(s);
  } else if (Distance3(P, E) <= Distance3(B, E)) {
    // The present vehicle is kept when it is no farther from the enemy bunker than a new one
    // starting from its own bunker would be.
    Intercept(s, E);
  } else {
    StrategyGiveUpVehicle(s);
    Choose(s, {kTank, kAsv, kJeep});
    Intercept(s, E);
  }
}

void StrategyPursue(StrategyState* s) {
  const Participant* own = StrategyParticipant(s);
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (p == own || !p->currentVehicle) continue;
    PlanTo(s, CellOf(PositionOf(p->currentVehicle)));
    s->order = kOrderPursueVehicle;
    // The height follows chosenKind, the kind for the next launch, so a caller that wants a new
    // vehicle must choose it before calling this.
    s->desiredAltitude = s->chosenKind == kJet ? kJetPursuitAltitude : kPursuitAltitude;
    s->busy = 1;
    return;
  }
  // Reached when no other participant has a vehicle to chase.
  StrategyHeadHome(s);
}
