// How the computer player judges the map around a point: the aim point of a ballistic
// shot from its ASV or PT boat, where a dropped bomb lands, the nearest enemy SAM site,
// the nearest deep water, how far a route from home runs over water or land, how many
// turrets and SAM sites cover a point and which walled compound its own turrets defend.
#pragma once

#include <cstdint>
#include <vector>

#include "common/math/math_types.h"
#include "game/players/computer/paths/cost_grid.h"

struct Complex;
struct Participant;
class Vehicle;

// The one computer player as these scans see it: its participant, the vehicle of its
// strategy record and its team (16 without a computer player).
Participant* CpParticipant();
Vehicle* CpVehicle();
int CpTeam();

// The position of a complex.
Vec3 ComplexWorldPosition(const Complex* complex);
// The complex's first building stands (state 0); false when it has none.
bool FirstBuildingIntact(Complex* complex);

// --- Aiming -------------------------------------------------------------------------

// The ballistic shot: launched from `launch` at a pitch searched by bisection from
// `startPitch` (step = startPitch), flying `reach` units straight and then falling from
// `speed` under gravity. Returns the point where the straight leg ends when the search
// reaches the target's horizontal distance within 1 unit and both legs clear the
// terrain; else (0, 0, 0): out of reach at the start pitch, a start pitch of 0, no
// solution of the fall, or a blocked leg.
Vec3 BallisticAimPoint(const Vec3& launch, float startPitch, float reach, float speed, const Vec3& target);
// The same from the computer player's ASV (missile) or PT boat (rocket); (0, 0, 0) for
// any other vehicle or none.
Vec3 AimArc(Vehicle* vehicle, const Mat34& target);
Vec3 AimArc(const Mat34& target);

// Where a bomb dropped now from the computer player's vehicle meets the height
// groundY: its position plus its forward row times the fall distance; (0, 0, 0) when
// it is not above that height.
Vec3 BombImpactPoint(float groundY);

// The first enemy SAM site (list order) whose approximate distance in x and z is below
// trunc(obj_sam.target_range); its position into *out when given.
bool SamSiteNear(const Vec3& point, Vec3* out);

// The deep-water cell (surface kind 4 at its centre) found by rings growing from the
// point's cell, the last one of the first ring that holds any; only within 500 units
// of the point. False when none qualifies (the cells are then left alone).
bool NearestDeepWater(const Vec3& point, int* cellX, int* cellY);

// Cells walked from home to the cell's centre plus the points over land on the way.
int SeaRouteScore(std::uint8_t cellX, std::uint8_t cellY);
// Points from the bunker towards the target, one per cell length: 5 over water, 1
// over land.
int LandRouteScore(const Vec3& target);

// Turrets that cover the point within `range` (3D): own ones with a clear terrain line
// to it, or (ownTeam false) the other teams' ones whose line to it passes over every
// building top (their own buildings aside).
int CountTurretsInRange(const Vec3& point, float range, bool ownTeam);
// SAM sites of other teams within the radius (3D).
int CountEnemySams(const Vec3& point, float radius);

// The first wall-group rectangle that more than 4 intact own turrets defend (within
// trunc(1.5 x obj_turret.range) of its centre); with a vehicle given, only one whose
// centre lies within 200 units of it (x and z). Null when none.
const WallGroupRect* DefendedCompound(const std::vector<WallGroupRect>& rects, Vehicle* vehicle);

// Another participant's vehicle near the computer player's bunker: a ground vehicle
// closer than 150, any other closer than 250 (x and z). Null when none.
Vehicle* EnemyNearHome();
