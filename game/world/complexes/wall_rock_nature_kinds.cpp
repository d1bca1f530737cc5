// Walls that fall over in quarter turns, rocks that lean with the ground, and nature
// that the detail setting thins.
#include <cmath>
#include <new>
#include <type_traits>

#include "common/ascii.h"
#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kEighthTurn = 0.7853982f;
constexpr float kWallQuadrantLimit = 2.5307274f;  // 145 degrees

bool Overlap3(const ModelBox& a, const ModelBox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// The const is cast away because WallKind::ComplexBuildingDamage writes firstDestruction for the
// length of one hit; that caller tests the answer for null.
BuildingInfo* FirstBuildingInfo(Complex* complex) {
  return const_cast<BuildingInfo*>(BuildingInfoOf(ComplexBuilding(complex, 0)));
}

// The quadrant of a heading: 0 within 45 degrees of 0, 1 from there to 145 degrees, 3
// the same on the negative side, 2 beyond 145 degrees either way.
int Quadrant(float a) {
  // Exactly 45 degrees still counts as 0 and exactly 145 as 1 or 3. A heading of 1.57 gives 1,
  // -1.57 gives 3 and 3.14 gives 2.
  if (a >= -kEighthTurn && a <= kEighthTurn) return 0;
  if (a > kEighthTurn && a <= kWallQuadrantLimit) return 1;
  if (a >= -kWallQuadrantLimit && a < -kEighthTurn) return 3;
  return 2;
}

// The quarter turn a wall falls to, away from the box; -1 when a corner wall stays.
int FallDirection(const Complex* wall, const ModelBox& box, int q) {
  const char* name = ComplexName(wall);
  // The length test keeps name[4] inside the string; a shorter name counts as a corner wall.
  const bool straight = std::char_traits<char>::length(name) >= 5 && name[4] == 's';
  const float x = MapObjectX(&wall->object), z = MapObjectZ(&wall->object);
  if (straight) {
    // Quadrants 0 and 2 are decided along x, 1 and 3 along z, by the box's minimum corner and not
    // its centre. For a wall at x 10 in quadrant 0, a box with min.x 8 gives 2 and one with min.x
    // 12 gives 0.
    if (q % 2 == 0) return box.min.x <= x ? 2 : 0;
    return box.min.z <= z ? 1 : 3;
  }
  int d;
  if (box.min.x <= x)
    d = box.min.z <= z ? 3 : 0;
  else
    d = box.min.z <= z ? 2 : 1;
  // A corner wall falls only along the axis it already faces. A box lower on both axes gives 3, so
  // a wall in quadrant 1 falls to 3 while one in quadrant 0 stays.
  return d % 2 == q % 2 ? d : -1;
}

WallKind* Walls() { return static_cast<WallKind*>(ComplexKindById(kKindWall)); }

}  // namespace

// ---- Walls --------------------------------------------------------------------------

Result WallKind::KindAttach(Complex* complex) {
  complex->object.flags |= kInstanceKeepFarAxes | kInstanceDecalPart3;
  return ComplexKind::KindAttach(complex);
}

int WallKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.wall; }

int WallKind::ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) {
  // While WallsFallNear runs, info stays null and firstDestruction is left alone. Otherwise the
  // flag is 1 just for the base call and 0 afterwards.
  BuildingInfo* info = falling ? nullptr : FirstBuildingInfo(complex);
  if (info) info->firstDestruction = 1;
  ComplexKind::ComplexBuildingDamage(complex, building, damage, attackerColour);
  if (info) info->firstDestruction = 0;
  return 0;
}

void WallsFallNear(const ModelBox& box) {
  WallKind* kind = Walls();
  if (!kind) return;
  kind->falling = 1;
  for (Complex *c = kind->first, *next = nullptr; c; c = next) {
    // The successor is read first because MoveToSecondList below can relink c.
    next = c->nextOfKind;
    if (!Overlap3(c->box, box)) continue;
    const int q = Quadrant(MapObjectHeadingAngle(&c->object));
    const int d = FallDirection(c, box, q);
    if (d < 0) continue;
    Building* b = ComplexBuilding(c, 0);
    if (!b) continue;
    // A standing wall is turned before it is damaged, by exactly the hit points it has left, with
    // no attacker colour. Direction 2 sets a heading of 3.14.
    if (!(c->flags & kWallFallen) && b->hitPoints > 0) {
      MapObjectSetHeading(&c->object, float(d) * kQuarterTurn);
      kind->ComplexBuildingDamage(c, 0, b->hitPoints, kNoColour);
      c->flags |= kWallFallen;
    } else if (q != d) {
      // A wall that is already down and faces another quadrant than the new direction gets one hit
      // point back, so that the damage of 255 has something to destroy. With q equal to d it is
      // left as it lies.
      b->hitPoints = 1;
      kind->ComplexBuildingDamage(c, 0, 255, kNoColour);
      kind->MoveToSecondList(c);
    }
  }
  kind->falling = 0;
}

// ---- Rocks --------------------------------------------------------------------------

// A rock's own matrix record: one spare word, then the 3 x 4 matrix, no pointers.
static_assert(sizeof(ModelPart) == 52 && std::is_trivially_copyable_v<ModelPart>);

Result RockKind::KindAttach(Complex* complex) {
  complex->object.colour = kNoColour;
  complex->object.team = kNoColour;
  // Without memory the rock is still attached, but without a lean or a matrix of its own.
  if (ModelPart* record = new (std::nothrow) ModelPart{}) {
    MapObject& o = complex->object;
    const Mat34* placed = MapObjectMatrix(&o);
    // Elements 9 and 11 are x and z of the matrix's translation row. The placed height is not
    // used: the terrain height h replaces it.
    const float x = (*placed)[9], z = (*placed)[11];
    Vec3 n = {0.0f, 1.0f, 0.0f}, onGround{};
    const float h = TerrainHeightNormal(TerrainBoundMap(), x, z, nullptr, &onGround, &n);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0.0f && std::isfinite(len)) n = n / len;
    // A level normal's zero components may carry a sign, which would turn atan2 half
    // round: flat ground leans nowhere.
    n.x += 0.0f;
    n.z += 0.0f;
    const float t = -std::atan2(n.y, std::sqrt(n.z * n.z + n.x * n.x));
    // With both arguments +0 this is 0. The additions above turn -0 into +0, so they must not be
    // optimised away as having no effect.
    const float a = std::atan2(n.x, n.z);
    // The lean matrix below itself turns by a, so a is taken out of the heading here, before
    // HeadingMatrixAt is read.
    MapObjectSetHeading(&o, -MapObjectHeadingAngle(&o) - a);
    const float s = std::sin(t + kQuarterTurn), c = std::cos(t + kQuarterTurn);
    const float ca = std::cos(a), sa = std::sin(a);
    Mat34 heading = *ModelPartMatrix(HeadingMatrixAt(&o));
    heading.SetTranslation({0.0f, 0.0f, 0.0f});
    Mat34 lean;
    lean.SetRow(0, {ca, 0.0f, -sa});
    // This row is the ground normal, the rock's new up axis. On flat ground t is minus a quarter
    // turn, so s is 0, c is 1 and the lean is no rotation; a slope of 30 degrees gives s 0.5 and c
    // 0.87.
    lean.SetRow(1, {sa * s, c, ca * s});
    lean.SetRow(2, {sa * c, -s, ca * c});
    lean.SetRow(3, {x, h, z});
    MatrixMultiply(ModelPartMatrix(record), heading, lean);
    // The complex owns the record from here on, and the flag tells KindClear to delete it.
    complex->ownMatrix = record;
    complex->flags |= kComplexOwnMatrix;
  }
  return ComplexKind::KindAttach(complex);
}

void RockKind::KindClear() {
  for (Complex* c = ComplexKindFirst(); c; c = ComplexNextOfKind(c)) {
    if (!(c->flags & kComplexOwnMatrix)) continue;
    delete c->ownMatrix;
    c->ownMatrix = nullptr;
    // Pointer and flag are cleared together, so a second clear does not delete the record again.
    c->flags &= std::uint8_t(~kComplexOwnMatrix);
  }
  KindReset();
}

int RockKind::ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) {
  return DamageBuilding(complex, building, damage, attackerColour, false, false);
}

bool RockKind::RockBlocksAll(const Complex* complex) const {
  const char* name = ComplexName(complex);
  // The length is tested first because the view reads five characters; longer names match by their
  // beginning.
  return std::char_traits<char>::length(name) >= 5 && EqualsIgnoringCase(std::string_view(name, 5), "drroc");
}

// ---- Nature -------------------------------------------------------------------------

Result NatureKind::KindAttach(Complex* complex) {
  complex->object.colour = kNoColour;
  complex->object.team = kNoColour;
  // Doubled before the base attach, which therefore sees the larger radius.
  complex->object.radius *= 2.0f;
  return ComplexKind::KindAttach(complex);
}

int NatureKind::ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) {
  return DamageBuilding(complex, building, damage, attackerColour, false, false);
}

int (*g_natureThinHook)(int percent) = nullptr;

int NatureThin(int percent) {
  if (g_natureThinHook) return g_natureThinHook(percent);
  int taken = 0;
  for (Complex* c = ComplexFirstOfKind(kKindNature); c; c = ComplexNextOfKind(c)) {
    // Each call draws anew for every complex, so one taken out earlier can come back, and the
    // count includes those that were already out. With detail 70 percent is 30: draws 0 to 29 take
    // out, 30 to 99 put in.
    if (Random() % 100 < percent) {
      ComplexGridRemove(c);
      ++taken;
    } else {
      ComplexGridInsert(c);
    }
  }
  return taken;
}
