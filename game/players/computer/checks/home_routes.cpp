/*
 * Computes short lists of points on the x-z plane and installs them in a brain. The route
 * functions work from matrices or path nodes alone and hand a fresh list to the caller; the Build
 * functions fetch the home, the vehicle or the cell size and pass the result to SetList, which
 * owns the exchange of the old list for the new. Docking and the home approach fill the local
 * list, the corner curve and the escape point the approach list.
 */
#include "game/players/computer/checks/home_routes.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "game/core/data/db_schema.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/cost_grid.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace {

struct XZ {
  float x, z;
};

// A list of the points in order, all or nothing.
PathPoint* PointList(std::initializer_list<XZ> points) {
  PathPoint* head = nullptr;
  // tail is the address of the link to fill next, at first head itself, so the first point needs
  // no special case.
  PathPoint** tail = &head;
  for (const XZ& p : points) {
    PathPoint* n = new (std::nothrow) PathPoint{p.x, p.z, nullptr};
    if (!n) {
      // Each node is linked with a null next, so the partial list is properly ended and can be
      // freed whole.
      FreePointList(head);
      return nullptr;
    }
    *tail = n;
    tail = &n->next;
  }
  return head;
}

XZ Flat(const Vec3& v) { return {v.x, v.z}; }

}  // namespace

int DockingCandidate(const Mat34& home, const Vec3& vehicle) {
  const Vec3 pos = home.Translation(), ax = home.Row(0), az = home.Row(2);
  // DockingRoute switches on these indices, so the order must stay. With the home at the origin on
  // the world axes and the vehicle at (190, 0, 0) the distances are about 314, 10, 390 and 314,
  // which gives 1.
  const Vec3 candidates[4] = {pos + az * 250.0f, pos + ax * 200.0f, pos - ax * 200.0f, pos - az * 250.0f};
  int best = 0;
  float bestDistance = Vec3Length(candidates[0] - vehicle);
  for (int i = 1; i < 4; ++i) {
    const float d = Vec3Length(candidates[i] - vehicle);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

PathPoint* DockingRoute(const Mat34& home, const Vec3& vehicle, const float retrieve[3]) {
  const Vec3 pos = home.Translation(), ax = home.Row(0), az = home.Row(2);
  const XZ entry = Flat(pos + ax * (retrieve[0] + 20.0f) + az * retrieve[2]);
  switch (DockingCandidate(home, vehicle)) {
    // From ahead the boat passes the right side and then goes behind the home; from a side it only
    // goes behind; from behind it makes straight for the entry.
    case 0:
      return PointList({Flat(pos + ax * 150.0f), Flat(pos - az * 200.0f), entry});
    case 1:
    case 2:
      return PointList({Flat(pos - az * 250.0f), entry});
    default:
      return PointList({entry});
  }
}

PathPoint* HomeApproachRoute(const Mat34& home, float distance) {
  const Vec3 pos = home.Translation(), az = home.Row(2);
  return PointList({Flat(pos - az * distance), Flat(pos - az * 20.0f)});
}

bool RouteTurnsAt(const PathNode* node) {
  if (!node || !node->prev || !node->next) return false;
  const PathNode* a = node->prev;
  const PathNode* b = node->next;
  // Cells (4,5), (5,5), (5,6) turn; (4,5), (5,5), (6,5) do not, since the last shares y with the
  // first.
  return (a->x == node->x || a->y == node->y) && b->x != a->x && b->y != a->y;
}

PathPoint* CornerCurveRoute(const PathNode* node, float cellSize) {
  if (!RouteTurnsAt(node)) return nullptr;
  const XZ centre{(float(node->x) + 0.5f) * cellSize, (float(node->y) + 0.5f) * cellSize};
  // 18 units from the centre towards a neighbouring cell: along z (the grid's y) when
  // it shares the node's x, else along x.
  auto towards = [&](const PathNode* n) {
    XZ p = centre;
    if (n->x == node->x)
      p.z += n->y > node->y ? 18.0f : (n->y < node->y ? -18.0f : 0.0f);
    else
      p.x += n->x > node->x ? 18.0f : -18.0f;
    return p;
  };
  const XZ first = towards(node->prev), third = towards(node->next);
  // With the centre at (50, 50), the cell before on the -x side and the one after on the +z side,
  // the points are (32, 50), (41, 59) and (50, 68), which cuts the corner.
  return PointList({first, {(first.x + third.x) / 2.0f, (first.z + third.z) / 2.0f}, third});
}

PathPoint* EscapeRoute(const Mat34& m) {
  float dx = m[0] + m[6], dz = m[2] + m[8];
  const float h = std::hypot(dx, dz);
  // When the two rows cancel out horizontally there is no direction, and the point is the position
  // itself.
  if (h > 0.0f) dx /= h, dz /= h;
  else dx = dz = 0.0f;
  return PointList({{m[9] + 150.0f * dx, m[11] + 150.0f * dz}});
}

namespace {

GameObject* HomeOf(const Brain* brain) {
  const Participant* p = brain && brain->owner ? brain->owner->participant : nullptr;
  if (!p) return nullptr;
  return p->carrier ? p->carrier : p->bunker;
}

void SetList(PathPoint** current, PathPoint** head, PathPoint* list) {
  if (!list) return;
  // current moves on as points are reached while head keeps the start, so freeing needs both.
  BrainFreePoints(current, head);
  *current = *head = list;
}

}  // namespace

void BuildDockingPath(Brain* brain) {
  GameObject* home = HomeOf(brain);
  Vehicle* v = brain ? brain->owner->strategy.vehicle : nullptr;
  if (!home || !v) return;
  SetList(&brain->localPath, &brain->localPathHead,
          DockingRoute(*home->GetMatrix(), v->GetMatrix()->Translation(), g_worldSettings.obj_carrier.retrieve_loc));
}

void BuildHomeApproach(Brain* brain, float distance) {
  GameObject* home = HomeOf(brain);
  if (!home) return;
  SetList(&brain->localPath, &brain->localPathHead, HomeApproachRoute(*home->GetMatrix(), distance));
}

void BuildCornerCurve(Brain* brain, const PathNode* node) {
  if (!brain || !RouteTurnsAt(node)) return;
  SetList(&brain->approachPath, &brain->approachPathHead, CornerCurveRoute(node, g_costGrid.cellSize));
}

void BuildEscapePoint(Brain* brain, const Mat34& matrix) {
  if (!brain) return;
  SetList(&brain->approachPath, &brain->approachPathHead, EscapeRoute(matrix));
}
