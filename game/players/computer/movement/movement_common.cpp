// The steering law and the small queries the movement steps share.
#include "game/players/computer/movement/movement_common.h"

#include <cmath>
#include <limits>

#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/targets.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/vehicles/physics/wheel_set.h"
#include "game/world/game_object.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace cpmove {

StrategyState* StrategyOf(Brain* brain) { return brain && brain->owner ? &brain->owner->strategy : nullptr; }

Vec3 NodePoint(const PathNode* node, float y) {
  const float cs = g_costGrid.cellSize;
  // Half a cell is added because x * cs is the cell's edge: with a cell size of 16, node 3 gives
  // 48 + 8 = 56.
  return {float(node->x) * cs + cs * 0.5f, y, float(node->y) * cs + cs * 0.5f};
}

int CellOf(float coordinate) {
  const float cs = g_costGrid.cellSize;
  // Written as a negated test so that a NaN cell size is refused too, before the division and the
  // cast to int.
  if (!(cs > 0.0f) || !std::isfinite(coordinate)) return -1;
  // floor, not a plain cast, keeps points just below zero out of cell 0: with a cell size of 16,
  // -3 falls in cell -1.
  return int(std::floor(coordinate / cs));
}

Steering SteerToward(const Mat34& m, const Vec3& waypoint, const Vec3& aim) {
  Steering st;
  const Vec3 at = m.Translation();
  const Vec3 toWaypoint{waypoint.x - at.x, 0.0f, waypoint.z - at.z};
  const Vec3 toAim{aim.x - at.x, 0.0f, aim.z - at.z};
  st.dist = Vec3Length(toWaypoint);
  st.aimDist = Vec3Length(toAim);
  // A point on the vehicle itself gives no direction: the world's forward axis then.
  st.dir = st.aimDist == 0.0f ? Vec3{0.0f, 0.0f, 1.0f} : toAim / st.aimDist;
  // Both are projections of a unit vector, so they stay within -1 to 1: on level ground an aim 30
  // degrees to the right gives side 0.5 and ahead about 0.87.
  st.side = Vec3Dot(st.dir, m.Row(0));
  st.ahead = Vec3Dot(st.dir, m.Row(2));
  st.finite = std::isfinite(st.side) && std::isfinite(st.ahead);
  // An aim dead ahead or straight behind counts as right, so a turn always has a sign; the
  // followers scale it down near the centre.
  st.s = st.side < 0.0f ? -1.0f : 1.0f;
  return st;
}

GroundContactState* ContactOf(Vehicle* vehicle) {
  auto* g = dynamic_cast<GroundVehicle*>(vehicle);
  if (!g) return nullptr;
  if (g->tracks) return g->tracks;
  return g->wheels;
}

float BridgeFraction(Brain* brain) {
  Participant* p = brain && brain->owner ? brain->owner->participant : nullptr;
  auto* g = dynamic_cast<GroundVehicle*>(p ? p->currentVehicle : nullptr);
  return g ? g->wetFraction : 0.0f;
}

float BunkerDistance(Brain* brain, const Vec3& point) {
  Participant* p = brain && brain->owner ? brain->owner->participant : nullptr;
  // The huge value fails every "nearer than" test, so without a bunker ReturnToBunker neither
  // slows nor stops the vehicle.
  if (!p || !p->bunker) return std::numeric_limits<float>::max();
  const Vec3 b = PositionOf(p->bunker);
  return std::hypot(point.x - b.x, point.z - b.z);
}

int OwnTeam(Brain* brain) {
  Participant* p = brain && brain->owner ? brain->owner->participant : nullptr;
  return p ? p->team : CpTeam();
}

void AbandonHead(StrategyState* s) {
  AttackPoint* head = s ? s->attackPoints : nullptr;
  if (!head) return;
  StrategyAttackPointDone(s, head);
  // The list moves on before the delete; callers holding the old head must read attackPoints
  // again, as AttackHead does.
  s->attackPoints = head->next;
  delete head;
}

void Send(Brain* brain) { BrainSendInput(brain); }

}  // namespace cpmove
