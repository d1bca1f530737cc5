// Short routes of world points the computer player's movement controllers drive: the
// PT boat's way round its home to the retrieval point, the aircraft's approach from
// behind the home, the curve that rounds a corner of a ground route and the point a
// jet escapes to. Each builder answers a new point list (free it with FreePointList),
// or null when memory ran out, so that the caller keeps its old list then.
#pragma once

#include "common/math/math_types.h"
#include "game/players/computer/paths/local_path.h"
#include "game/players/computer/paths/path_search.h"

// The candidate around the home (0..3: ahead, right, left, behind) nearest (3D) to
// the vehicle; the first on ties.
int DockingCandidate(const Mat34& home, const Vec3& vehicle);
// The PT boat's route to the retrieval point of the home with matrix `home`
// (`retrieve`: the retrieval point in the home's frame; its y is not used), chosen by
// the candidate nearest to the vehicle.
PathPoint* DockingRoute(const Mat34& home, const Vec3& vehicle, const float retrieve[3]);
// Two points behind the home along its forward axis: `distance` and 20 units.
PathPoint* HomeApproachRoute(const Mat34& home, float distance);
// Whether the route turns at the node: it has cells before and after, the one before
// shares x or y with it and the one after differs from the one before in both.
bool RouteTurnsAt(const PathNode* node);
// Three points at the node's cell centre that round the route's turn there, 18 units
// towards the cells before and after it; null when the route does not turn there.
PathPoint* CornerCurveRoute(const PathNode* node, float cellSize);
// One point 150 units from the matrix's position along the horizontal direction of
// its right and forward rows added.
PathPoint* EscapeRoute(const Mat34& matrix);

class Brain;

// The brain's lists from these routes (the old list is freed when the new one exists;
// out of memory the old one stays).
// The local list: the PT boat's docking route round the home (carrier, else bunker)
// from the vehicle's position, to the home's obj_carrier.retrieve_loc.
void BuildDockingPath(Brain* brain);
// The local list: the aircraft's approach from behind the home.
void BuildHomeApproach(Brain* brain, float distance);
// The approach list: the curve round the turn at the node (nothing when the route
// does not turn there).
void BuildCornerCurve(Brain* brain, const PathNode* node);
// The approach list: the escape point ahead of the matrix.
void BuildEscapePoint(Brain* brain, const Mat34& matrix);
