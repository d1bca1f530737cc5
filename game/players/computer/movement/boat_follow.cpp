// The PT boat's step: steer along the grid path (or the local point, a bridge's
// passage or the docking route), keep off land and carriers, hold still to shoot at
// an attack point or a target, and come home by its carrier's retrieve point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/home_routes.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/movement/movement_common.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/computer/strategy/targets.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/world/carriers/carrier.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "interface/vehicle.h"

using namespace cpmove;

namespace {

// A null complex or one without a kind gives the default kind, so callers can compare without a
// null test.
int KindOf(const Complex* c) { return c && c->kind ? c->kind->KindId() : kKindDefault; }

// Without a map the kind is 0, so everything counts as land.
bool Water(const MapData* map, float x, float z) {
  const std::uint8_t k = map ? TerrainSurfaceKind(map, x, z) : 0;
  return k == 3 || k == 4;
}

// The nearest carrier by the distance estimate (of the game's carrier manager, active
// ones and dormant ones), and that estimate.
GameObject* NearestCarrier(const Vec3& at, int* distance) {
  GameObject* best = nullptr;
  int bestD = std::numeric_limits<int>::max();
  ObjectManager* carriers = g_carrierManager;
  for (GameObject* c = carriers ? carriers->ManagerFirstObject() : nullptr; c; c = carriers->ManagerNextObject(c)) {
    const Vec3 p = PositionOf(c);
    // Only x and z count, cut to whole units; height is left out.
    const int d = ApproxDistance(int(p.x - at.x), int(p.z - at.z), 0);
    if (d < bestD) best = c, bestD = d;
  }
  *distance = bestD;
  // Without a carrier the result is null and the distance stays at the largest int.
  return best;
}

int TorpedoesLoaded(Vehicle* v) {
  auto* boat = dynamic_cast<PtBoat*>(v);
  return boat ? boat->torpedoesLoaded : 0;
}

}  // namespace

// Fills the input record for one step and posts the event for what follows: move again while
// points remain, order done when both lists are used up. The waypoint is overwritten in rising
// priority: grid node, local point, attack point, target vehicle, and last the home's retrieval
// point once the docking list is used up. Steering and throttle are then derived from it, with
// later assignments overriding earlier ones, so the order of the blocks matters.
void CPUMoveTo(Brain* b) {
  StrategyState* s = StrategyOf(b);
  Vehicle* v = b ? b->vehicle : nullptr;
  if (!s || !v) return;
  const WorldSettings& ws = g_worldSettings;
  const std::uint32_t now = CpGameTime();
  const MapData* map = TerrainBoundMap();
  // The step goes on after the event, since a local point, an attack point or a target can still
  // give a waypoint.
  if (!b->gridPath) {
    CpDebugPrint("CPUMoveTo has no path");
    BrainPostEvent(b, kBrainEventMoveFailed);
  }
  // Cleared first because the fire bits are only ORed in below; old ones would otherwise stay set.
  b->input = ParticipantInput{};

  StrategyScanComplexes(s, kKindSam, 650.0f, true);
  StrategyScanComplexes(s, kKindFlagTower, 650.0f, false);
  StrategyScanComplexes(s, kKindPower, 650.0f, false);
  StrategyScanComplexes(s, kKindRadar, 650.0f, false);

  // The head attack point is given up after 30 s, or once it is hit.
  if (AttackPoint* head = s->attackPoints) {
    // Zero means that the clock for this attack has not started yet.
    if (!s->attackStart) s->attackStart = now;
    bool done = now - s->attackStart > 30000;
    if (Complex* c = head->complex) {
      // A flag tower counts as hit only when its building, number 4 if there are more than four
      // and else the first, is in state 3; for other kinds a first building in a non-zero state is
      // enough.
      if (KindOf(c) == kKindFlagTower) {
        const Building* tower = ComplexBuilding(c, ComplexBuildingCount(c) > 4 ? 4 : 0);
        done = done || (tower && tower->state == 3);
      } else {
        const Building* first = ComplexBuilding(c, 0);
        done = done || (first && first->state != 0);
      }
    }
    if (done) AbandonHead(s);
  }

  const Mat34 m = *v->GetMatrix();
  const Vec3 at = m.Translation();
  if (Vehicle* t = s->targetVehicle) {
    const Vec3 q = PositionOf(t);
    // Dropped here, before the target can set the waypoint or hold the boat in place.
    if (!TargetEngageable(v, t, int(Vec3Length(q - at)), nullptr)) s->targetVehicle = nullptr;
  }

  // Under a bridge: a point half a cell aside, on the water side.
  if (!b->localPath && b->gridPath) {
    if (Complex* bridge = BridgeAtCell(b->gridPath->x, b->gridPath->y)) {
      const float half = g_costGrid.cellSize * 0.5f;
      Vec3 c = NodePoint(b->gridPath, at.y);
      // The longer side of the bridge's box decides the axis of the shift. With 20 unit cells the
      // point lies 10 units to the plus side if that is water, else 10 to the minus side.
      const bool alongX = bridge->box.max.x - bridge->box.min.x > bridge->box.max.z - bridge->box.min.z;
      Vec3 shifted = c;
      (alongX ? shifted.x : shifted.z) += half;
      if (!Water(map, shifted.x, shifted.z)) {
        shifted = c;
        (alongX ? shifted.x : shifted.z) -= half;
      }
      // If memory runs out the local list stays empty and the boat steers for the grid node
      // instead.
      if (auto* point = new (std::nothrow) PathPoint{shifted.x, shifted.z, nullptr})
        b->localPath = b->localPathHead = point;
    }
  }

  // The waypoint and the distance at which it counts as reached.
  bool haveWaypoint = b->gridPath || b->localPath;
  Vec3 waypoint = at;
  if (b->localPath)
    waypoint = {b->localPath->x, at.y, b->localPath->z};
  else if (b->gridPath)
    waypoint = NodePoint(b->gridPath, at.y);
  float advance = 75.0f;
  bool turnLeft = false, turnRight = false;
  const Vec3 fwd = m.Row(2), right = m.Row(0);
  const Vec3 p10 = at + fwd * 10.0f, p20 = at + fwd * 20.0f;
  // Both samples must be water. Near land the reach distance drops from 75 to 5, so a grid node is
  // not ticked off from afar.
  if (!(Water(map, p10.x, p10.z) && Water(map, p20.x, p20.z))) {
    const Vec3 r = at + right * 20.0f;
    (Water(map, r.x, r.z) ? turnLeft : turnRight) = true;
    advance = 5.0f;
  }
  if (AttackPoint* head = s->attackPoints) {
    waypoint = {head->x, at.y, head->z};
    haveWaypoint = true;
    advance = 5.0f;
  }
  int carrierD = 0;
  GameObject* carrier = NearestCarrier(at, &carrierD);
  // Within missile range of another team's carrier the target is let go.
  if (carrier && float(carrierD) < ws.obj_missile.carrier_range &&
      carrier->GetInstance()->team != OwnTeam(b))
    s->targetVehicle = nullptr;
  if (Vehicle* t = s->targetVehicle) {
    const Vec3 q = PositionOf(t);
    waypoint = {q.x, at.y, q.z};
    haveWaypoint = true;
  }
  Participant* p = b->owner ? b->owner->participant : nullptr;
  GameObject* home = p ? (p->carrier ? p->carrier : p->bunker) : nullptr;
  Vec3 homePoint = at;
  if (home) {
    const Mat34& hm = *home->GetMatrix();
    // Turns the retrieval point from the home's frame into world space; its height is replaced by
    // the boat's, so the steering stays level.
    homePoint = hm.Translation() + hm.Row(0) * ws.obj_carrier.retrieve_loc[0] + hm.Row(2) * ws.obj_carrier.retrieve_loc[2];
    homePoint.y = at.y;
    if (s->order == kOrderGoHome && s->dockingStarted && !b->localPath) {
      waypoint = homePoint;
      haveWaypoint = true;
    }
  }

  const Steering st = SteerToward(m, waypoint, waypoint);
  if (!st.finite) {
    BrainPostEvent(b, kBrainEventMoveAgain);
    return;
  }
  if (!haveWaypoint) {
    // Nowhere to steer for: the record is cleared and the order ends.
    b->input = ParticipantInput{};
    BrainPostEvent(b, kBrainEventOrderDone);
    return;
  }
  const float side = std::fabs(st.side);

  // f is the share of top speed to hold: 1 on a straight, 0.5 near a turn or without a grid path,
  // 0 when well off the heading or attacking.
  float f = 1.0f;
  if (!StraightAhead(b->gridPath)) f = 0.5f;
  if (side > 0.2f) f = 0.0f;
  if (s->attackPoints) f = 0.0f;
  if (home && s->order == kOrderGoHome && !s->dockingStarted &&
      std::hypot(homePoint.x - at.x, homePoint.z - at.z) < 500.0f) {
    // Freed before building, so old points do not linger when no route can be made. dockingStarted
    // keeps this from running again at each step.
    BrainFreePoints(&b->localPath, &b->localPathHead);
    BuildDockingPath(b);
    b->arrivalRadius = 25.0f;
    s->dockingStarted = 1;
  }
  const float speed = v->Speed();
  const float speedMax = ws.obj_ptboat.speed_max > 0.0f ? ws.obj_ptboat.speed_max : 20.0f;
  // With a top speed of 20 and f at 0.5, a speed of 8 gives full ahead and 12 gives full astern.
  // Below 5 the push is halved, a boat moving backwards gets 0.2, and docking overrides all of it
  // with 0.4.
  float throttle = speed / speedMax < f ? 1.0f : -1.0f;
  if (std::fabs(speed) < 5.0f) throttle *= 0.5f;
  if (speed < 0.0f) throttle = 0.2f;
  if (s->dockingStarted) throttle = 0.4f;

  float x = st.s;
  if (side < 0.4f) x = 0.3f * st.s;
  // The ahead test matters because a waypoint directly astern also has a small side value, and
  // there the boat must keep turning.
  if (side < 0.005f && st.ahead > 0.0f) x = 0.0f;
  if (!s->attackPoints && !s->targetVehicle) {
    if (turnRight) x = 1.0f, throttle = -1.0f;
    if (turnLeft) x = -1.0f, throttle = -1.0f;
  }

  // The deck gun's pitch for the attack point or the target.
  float targetBoatDistance = 0.0f;
  if (s->attackPoints || s->targetVehicle) {
    Vec3 aim = s->attackPoints ? Vec3{s->attackPoints->x, s->attackPoints->y, s->attackPoints->z} : at;
    if (Vehicle* t = s->targetVehicle) {
      aim = PositionOf(t);
      if (t->type == kObjectPtBoat) {
        targetBoatDistance = Vec3Length(aim - at);
        // Beyond rocket range only torpedoes are of use against another boat, so without any
        // loaded the target is given up.
        if (!TorpedoesLoaded(v) && targetBoatDistance > ws.obj_rocket.ptboat_range) s->targetVehicle = nullptr;
      }
    }
    const Vec3 a = aim - at;
    const float len = Vec3Length(a);
    const Vec3 d = len > 0.0f ? a / len : Vec3{0.0f, 0.0f, 1.0f};
    // The angle of the aim above the boat's own deck plane. Rounding can push the dot product just
    // past 1, where asin has no result.
    const float e = std::asin(std::clamp(Vec3Dot(d, m.Row(1)), -1.0f, 1.0f));
    float mPitch = -ws.obj_ptboat.gun_pitch_min;
    if (mPitch == 0.0f) mPitch = 0.0001f;
    float y = 0.0f;
    if (e > 0.0f)
      y = -e / mPitch;
    else if (e < 0.0f && targetBoatDistance >= ws.obj_rocket.ptboat_range)
      y = 0.1f;
    // With gun_pitch_min at -0.5, an angle of 0.25 gives y = -0.5, while 0.6 gives -1.2, out of
    // the gun's reach, and the attack point is abandoned. The negated test catches NaN as well.
    if (!(y >= -1.0f && y <= 1.0f)) AbandonHead(s);
    // Comes after the reach test, so a point out of reach is given up even while the boat still
    // turns towards it.
    if (side > 0.2f) y = 0.0f;
    b->input.y = std::clamp(y, -1.0f, 1.0f);
  }

  // Keep clear of the nearest carrier.
  if (carrier && s->order != kOrderGoHome && carrierD < 200) {
    if (PointInShipHull(at + fwd * 100.0f, carrier) || PointInShipHull(at + fwd * 25.0f, carrier)) {
      // Pushes against the present motion with the rudder centred.
      throttle = speed > 0.0f ? -1.0f : 1.0f;
      x = 0.0f;
    }
    if (b->gridPath) {
      const Vec3 to = waypoint - at;
      // Two samples per unit of way, so 30 units give 60. A zero length gives none and the
      // division below is not reached.
      const int samples = int(2.0f * Vec3Length(Vec3{to.x, 0.0f, to.z}));
      for (int i = 1; i <= samples; ++i) {
        const Vec3 q = at + to * (float(i) / float(samples));
        if (PointInShipHull(q, carrier)) {
          // The way to this waypoint crosses the hull, so the current grid node is skipped and the
          // step is made anew.
          b->gridPath = b->gridPath->next;
          BrainPostEvent(b, kBrainEventMoveAgain);
          return;
        }
      }
    }
  }

  if ((s->attackPoints && side < 0.1f) || s->targetVehicle) {
    // Holding still to shoot must not pass for being stuck, so the time is renewed.
    s->stuckCheckTime = now;
    b->input.fireBits |= 1;
    // The distance is non-zero only for a PT boat target, so torpedoes are kept for boats.
    if (targetBoatDistance != 0.0f && TorpedoesLoaded(v)) b->input.fireBits |= 4;
  }
  // Overrides every throttle set above: brake while moving forward, else 0.8 ahead, which keeps
  // the boat about in place.
  if (s->attackPoints || s->targetVehicle) throttle = speed > 0.0f ? -1.0f : 0.8f;

  if (b->gridPath && st.dist < advance) b->gridPath = b->gridPath->next;
  if (b->localPath && st.dist < b->arrivalRadius) b->localPath = b->localPath->next;
  // Once the last point is passed, the head still holds the whole list, which is freed here.
  if (!b->localPath) BrainFreePoints(&b->localPath, &b->localPathHead);

  b->input.x = std::clamp(x, -1.0f, 1.0f);
  b->input.throttle = throttle;
  if (!b->gridPath && !b->localPath) {
    // A blank record is still sent below, so the boat does not keep its last throttle after the
    // order ends.
    b->input = ParticipantInput{};
    BrainFreePaths(b);
    BrainPostEvent(b, kBrainEventOrderDone);
  } else {
    BrainPostEvent(b, kBrainEventMoveAgain);
  }
  Send(b);
}
