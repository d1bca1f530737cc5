// The computer player's order operations and the three order-completion steps.
#include "game/players/computer/strategy/orders.h"

#include <new>

#include "game/core/data/db_schema.h"
#include "game/players/computer/checks/checks.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/strategy_common.h"
#include "game/players/computer/strategy/tactics.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/world/bases/flag.h"

using namespace cpstrategy;

namespace {

// The flying height of the way home after a raid: just under the SAM cover below
// the clouds.
float RaidHomeAltitude() {
  const WorldSettings& w = g_worldSettings;
  return w.world.cloud_height - w.obj_sam.under_clouds + 25.0f;
}

Vec3 BunkerPosition(const StrategyState* s) {
  const Participant* p = StrategyParticipant(s);
  return PositionOf(p ? p->bunker : nullptr);
}

// The local path becomes one point; MoveAgain drives it.
void DriveStraightTo(StrategyState* s, float x, float z, float radius) {
  Brain* b = s->brain;
  if (!b) return;
  // The old points are freed before both pointers move to the new one. The head and the current
  // point are the same node, as the path has just one.
  BrainFreePoints(&b->localPath, &b->localPathHead);
  b->localPath = b->localPathHead = new (std::nothrow) PathPoint{x, z, nullptr};
  b->arrivalRadius = radius;
  BrainPostEvent(b, kBrainEventMoveAgain);
}

// A flag carried by a vehicle other than the computer player's.
bool CarriedByAnother(const StrategyState* s, const Flag* f) {
  // A flag that nobody carries gives false, so a flag lying on the ground or standing at its base
  // does not count.
  return f && f->carrier && f->carrier != s->vehicle;
}

}  // namespace

void StrategyGiveUpVehicle(StrategyState* s) {
  if (g_currentGame) g_currentGame->GameSessionRequestVehicle(StrategyParticipant(s), kGiveUpVehicleKind);
}

// The carrier's position is read anew at each call, and the order-done steps call this again while
// the order stands, so the route follows a carrier that has moved. A participant without a carrier
// has nowhere to land, and the vehicle is given up.
void StrategyGoHome(StrategyState* s) {
  s->busy = 1;
  s->order = kOrderGoHome;
  const Participant* p = StrategyParticipant(s);
  if (p && p->carrier) {
    PlanTo(s, CellOf(PositionOf(p->carrier)));
    return;
  }
  StrategyGiveUpVehicle(s);
}

// Aircraft and PT boats go to the carrier, ground vehicles to the bunker. For other kinds nothing
// happens, and the order and busy mark stay as they were.
void StrategyHeadHome(StrategyState* s) {
  const std::uint32_t kind = KindOf(s->vehicle);
  if (IsAirKind(kind) || kind == kObjectPtBoat)
    StrategyGoHome(s);
  else if (IsGroundKind(kind))
    StrategyReturnToBunker(s);
}

void StrategyReturnToBunker(StrategyState* s) {
  s->busy = 1;
  s->order = kOrderReturnToBunker;
  const Participant* p = StrategyParticipant(s);
  const Vec3 bunker = BunkerPosition(s);
  const std::uint32_t kind = KindOf(s->vehicle);
  // Far from home while an enemy flag is known, a vehicle of which more are left is
  // given up rather than driven back (never the jeep); the route home is still set.
  if (s->enemyFlag && s->vehicle && DistanceXZ(PositionOf(s->vehicle), bunker) > kReturnGiveUpRange &&
      kind != kObjectJeep && Left(p, int(kind)) > 1)
    StrategyGiveUpVehicle(s);
  Brain* b = s->brain;
  if (!b) return;
  const Cell home = CellOf(bunker);
  // If the grid path began in the bunker's cell, it is turned round and driven back, which saves a
  // search. This is refused when repathBehind is set, because a cell already passed has changed
  // since.
  if (b->gridPathHead && !s->repathBehind && b->gridPathHead->x == home.x && b->gridPathHead->y == home.z) {
    BrainReverseGridPath(b);
    b->arrivalRadius = kind == kObjectJeep ? kJeepHomeArrivalRadius : kHomeArrivalRadius;
    BrainPostEvent(b, kBrainEventMoveAgain);
    return;
  }
  PlanTo(s, CellOf(bunker, true));
  BrainPostEvent(b, kBrainEventMoveAgain);
}

void StrategyEnterBunker(StrategyState* s) {
  s->busy = 1;
  if (!s->vehicle) return;
  const Vec3 bunker = BunkerPosition(s);
  const float d = Distance3(PositionOf(s->vehicle), bunker);
  // Only between the two distances is a straight drive set. Nearer than the minimum the vehicle
  // has arrived, and beyond the maximum no straight line is tried. The order is left unchanged, so
  // the order-done steps come back here when the drive ends.
  if (d > kEnterBunkerMin && d < kEnterBunkerMax) DriveStraightTo(s, bunker.x, bunker.z, 0.0f);
}

void StrategyGoToFlag(StrategyState* s, Flag* flag) {
  // Without a flag to go to, pending brain events are dropped first, so that they do not act on
  // the route home that is set next.
  if (!flag) {
    if (s->brain) BrainClearEvents(s->brain);
    StrategyHeadHome(s);
    return;
  }
  const Vec3 at = flag->Position();
  const bool near = s->vehicle && Distance3(PositionOf(s->vehicle), at) < kFlagReach;
  // Close by and with empty hands, the vehicle drives straight at the flag instead of searching a
  // route. The order is not changed here, so finishing this drive leads to the same order-done
  // case as before.
  if (s->vehicle && !s->vehicle->carriedFlag && near) {
    s->busy = 1;
    DriveStraightTo(s, at.x, at.z, kFlagArrivalRadius);
    return;
  }
  // Carrying any flag ends the errand, whichever flag was asked for.
  if (s->vehicle && s->vehicle->carriedFlag) {
    if (s->brain) BrainClearEvents(s->brain);
    StrategyHeadHome(s);
    return;
  }
  if (near) return;
  s->busy = 1;
  s->order = kOrderGoToFlag;
  PlanTo(s, CellOf(at, true));
  // The towers around the flag are weakened as soon as the trip is ordered, not on arrival.
  StrategyOpenFlagTower(flag);
}

// Leaves s->order alone: what happens on arrival depends on the order the caller has set.
void StrategyGoToPoint(StrategyState* s, float x, float z) {
  s->busy = 1;
  PlanTo(s, CellOf({x, 0.0f, z}, true));
}

void StrategyGoToDefendedRegion(StrategyState* s) {
  const WallGroupRect* r = DefendedCompound(g_costGrid.wallRects, nullptr);
  if (!r) {
    StrategyHeadHome(s);
    return;
  }
  s->busy = 1;
  s->order = kOrderDefendedRegion;
  // Aims at the middle of the compound, rounded down: columns 40 to 51 give 45. The mask keeps
  // each coordinate within the 8 bits a path cell has.
  PlanTo(s, {((r->minX + r->maxX) / 2) & 0xFF, ((r->minY + r->maxY) / 2) & 0xFF});
}

void StrategyJeepAbort(StrategyState* s) {
  if (!s || s->chosenKind != int(kObjectJeep) || KindOf(s->vehicle) != kObjectJeep) return;
  const Participant* p = StrategyParticipant(s);
  // The jeep turns back only while a helicopter, jet, tank or ASV is left to take over; PT boats
  // do not count. As the last vehicle it carries on, and one already on its way home is not given
  // a new order.
  const bool otherLeft = Left(p, kObjectHeli) || Left(p, kObjectJet) || Left(p, kObjectTank) || Left(p, kObjectAsv);
  if (!otherLeft || s->order == kOrderGoHome || s->order == kOrderReturnToBunker) return;
  if (CarriedByAnother(s, s->enemyFlag)) StrategyReturnToBunker(s);
  if (CarriedByAnother(s, s->ownFlag)) StrategyReturnToBunker(s);
}

void StrategyRaidOrderDone(StrategyState* s) {
  switch (s->order) {
    case kOrderRaid:
      // Steps to the next raid point. While one remains the order stays kOrderRaid and nothing
      // else is done here; after the last one the altitude is set before the way home is ordered.
      if (s->raidPoint) s->raidPoint = s->raidPoint->next;
      if (s->raidPoint) return;
      s->desiredAltitude = RaidHomeAltitude();
      StrategyHeadHome(s);
      return;
    case kOrderGoHome: StrategyGoHome(s); return;
    case kOrderReturnToBunker: StrategyEnterBunker(s); return;
    default: return;
  }
}

void StrategyFlagRunOrderDone(StrategyState* s) {
  switch (s->order) {
    case kOrderGoHome: StrategyGoHome(s); return;
    case kOrderReturnToBunker: StrategyEnterBunker(s); return;
    case kOrderAttack: {
      // Towers are attacked only while the enemy flag is still unknown and there is a known tower
      // to attack. Once the flag is found, or the list is empty, the vehicle goes home.
      if (s->enemyFlag || !s->knownTowers) {
        StrategyHeadHome(s);
        return;
      }
      StrategyAttackTowers(s);
      // A helicopter or PT boat goes home after every attack.
      const std::uint32_t kind = KindOf(s->vehicle);
      // This comes after StrategyAttackTowers, so the way home replaces the order that call may
      // have set.
      if (kind == kObjectHeli || kind == kObjectPtBoat) StrategyHeadHome(s);
      return;
    }
    // In a flag run the flag to fetch is the enemy's; StrategyAttackOrderDone uses the own flag
    // for the same order.
    case kOrderGoToFlag: StrategyGoToFlag(s, s->enemyFlag); return;
    case kOrderGuardFlag: return;
    case kOrderRetreatStrength:
    case kOrderRetreatAmmo:
    case kOrderRetreatFuel:
    case kOrderPursueVehicle: StrategyHeadHome(s); return;
    default: return;
  }
}

void StrategyAttackOrderDone(StrategyState* s) {
  switch (s->order) {
    case kOrderGoHome: StrategyGoHome(s); return;
    case kOrderReturnToBunker: StrategyEnterBunker(s); return;
    case kOrderAttack: StrategyAttackTactics(s); return;
    case kOrderRetreatStrength:
    case kOrderRetreatAmmo:
    case kOrderRetreatFuel: StrategyHeadHome(s); return;
    case kOrderGoToFlag: StrategyGoToFlag(s, s->ownFlag); return;
    // Guarding ends in a trip to the defended compound. When that order is done, the next case
    // sets dropFlag and sends the vehicle home. If there is no compound,
    // StrategyGoToDefendedRegion heads home at once and dropFlag is not set.
    case kOrderGuardFlag: StrategyGoToDefendedRegion(s); return;
    case kOrderPursueVehicle: StrategyPursue(s); return;
    case kOrderDefendedRegion:
      s->dropFlag = 1;
      StrategyHeadHome(s);
      return;
    default: return;
  }
}
