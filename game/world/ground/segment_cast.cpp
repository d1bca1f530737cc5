/*
 * Casts segments against the model part boxes of game objects and complexes, spreads blast damage
 * over the same parts, and fits a body's frame to the ground. A cast keeps its state in the
 * SegmentQuery, whose length shrinks with each accepted hit, so later tests accept only nearer
 * ones. Both visitors carry the segment or the blast centre down the part hierarchy level by
 * level, and rely on the walk giving a parent before its children. Blasts collect touched parts in
 * a BlastBuffer first and turn the distances into damage afterwards.
 */
#include "game/world/ground/segment_cast.h"

#include <cmath>

#include "common/math/math3d.h"
#include "common/writers/model_layout.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/world/ground/ground.h"
#include "game/world/ground/model_boxes.h"
#include "game/world/map/complex.h"
#include "game/world/game_object.h"

// Consulted only where BlastObjects runs without onlyLocal; the IsLocal passes of ApplyBlastEx do
// not look at it.
GameObject* g_blastExemptObject = nullptr;

namespace {

ModelHandle HandleOf(const ModelPart* part) { return ModelHandle(part->model & kModelHandleMask); }

// A point in a part's frame (the inverse of the part's matrix).
Vec3 IntoFrame(const ModelPart* part, const Vec3& p) {
  const Mat34& m = *ModelPartMatrix(part);
  Vec3 out;
  InverseRotateVector(m, &out, p - m.Translation());
  return out;
}

Vec3 DirectionIntoFrame(const ModelPart* part, const Vec3& d) {
  Vec3 out;
  InverseRotateVector(*ModelPartMatrix(part), &out, d);
  return out;
}

// The segment box from the origin to origin + direction * length.
void SetSegmentBounds(SegmentQuery* q) {
  const Vec3 end = *q->origin + q->length * *q->direction;
  q->boundsMin = Vec3Min(*q->origin, end);
  q->boundsMax = Vec3Max(*q->origin, end);
}

// Halves the current length, so it has to run again after a hit shortens the segment.
void SetMidpoint(SegmentQuery* q) {
  q->halfLength = q->length * 0.5f;
  q->midpoint = *q->origin + q->halfLength * *q->direction;
}

// The nested walk's part test of a segment cast.
int SegmentVisitor(ModelInstance*, char symbol, int level, ModelPart* const* parts, void* user) {
  SegmentQuery* q = static_cast<SegmentQuery*>(user);
  // The '*' part is the root: its matrix takes world coordinates directly, and numbering restarts
  // at 0 there. Other parts are numbered in walk order and start from their parent's cached frame.
  if (symbol == '*') {
    q->level = level;
    q->partNumber = 0;
    q->levelOrigin[level] = IntoFrame(parts[level], *q->origin);
    q->levelDirection[level] = DirectionIntoFrame(parts[level], *q->direction);
  } else {
    ++q->partNumber;
    // This part replaces the last one of its level: its frame and every deeper one are
    // stale; bring the frames down to this level up to date.
    if (q->level >= level) q->level = level - 1;
    for (int k = q->level + 1; k <= level; ++k) {
      q->levelOrigin[k] = IntoFrame(parts[k], q->levelOrigin[k - 1]);
      q->levelDirection[k] = DirectionIntoFrame(parts[k], q->levelDirection[k - 1]);
    }
    q->level = level;
  }
  const ModelPart* part = parts[level];
  // Skipped parts have already been counted, so hitPartNumber stays the index in the full walk.
  // Returning 1 lets the walk go on.
  if (ModelPartOf(part->model) >= 3) return 1;
  const ModelBox& modelBox = ModelBoxOf(HandleOf(part));
  // A box without extent on all three axes marks a part with nothing to hit, which includes the
  // empty box given for unknown models.
  if (modelBox.min.x == modelBox.max.x && modelBox.min.y == modelBox.max.y &&
      modelBox.min.z == modelBox.max.z) {
    return 1;
  }
  const Vec3& o = q->levelOrigin[level];
  const Vec3& d = q->levelDirection[level];
  const Vec3* face = nullptr;
  // The bounding box is a cheap first test. The distance found in the part's frame is compared
  // with the world length, which requires part matrices that rotate without scaling.
  float t = RayBox(o, d, q->length, modelBox, &face);
  if (t >= q->length) return 1;

  // A hit: the length, the part and the face normal carried up to world coordinates.
  auto record = [&](float at, const Vec3* faceNormal) {
    q->length = at;
    q->hitPart = const_cast<ModelPart*>(part);
    q->hitPartNumber = q->partNumber;
    Vec3 n = faceNormal ? *faceNormal : BoxFaceNormals[0];
    // The normal starts in the hit part's frame and is rotated by each matrix from this level up
    // to the root, whose matrix gives world axes.
    for (int k = level; k >= 0; --k) {
      Vec3 up;
      RotateVector(*ModelPartMatrix(parts[k]), &up, n);
      n = up;
    }
    q->normal = n;
  };
  int count;
  const ModelBox* list = ModelBoxListOf(HandleOf(part), &count);
  // Without a list the bounding box itself is the hit; with one, a segment that crosses the
  // bounding box but misses the listed boxes hits nothing.
  if (!list) {
    record(t, face);
    return t <= 0.0f ? 0 : 1;
  }
  for (int i = 0; i < count; ++i) {
    t = RayBox(o, d, q->length, list[i], &face);
    // With length 100, a box at 40 is recorded, a later one at 60 is refused and one at 25
    // replaces the first. A distance of 0 or less cannot be bettered, so the walk ends.
    if (t < q->length) {
      record(t, face);
      if (t <= 0.0f) return 0;
    }
  }
  return 1;
}

void SegmentStart(SegmentQuery* q, GameObject* ignore, const Vec3& origin, const Vec3& direction,
                  float length) {
  q->ignore = ignore;
  // The query keeps the addresses of origin and direction, so both vectors must outlive its use.
  // Length counts in multiples of direction.
  q->origin = &origin;
  q->direction = &direction;
  q->length = length;
  q->object = nullptr;
  q->complex = nullptr;
  q->hitPart = nullptr;
  q->hitPartNumber = 0;
  q->partNumber = 0;
  q->level = 0;
  q->normal = {0.0f, 0.0f, 0.0f};
  SetMidpoint(q);
  SetSegmentBounds(q);
}

void TestObject(SegmentQuery* q, GameObject* o) {
  if (!o || o == q->ignore) return;
  ModelInstance* instance = o->GetInstance();
  const Mat34* m = o->GetMatrix();
  if (!instance || !m) return;
  const float r = instance->radius;
  // The sphere around the whole instance rejects distant objects before their parts are walked.
  if (RaySphere(*q->origin, *q->direction, m->Translation(), r * r) > q->length) return;
  const float before = q->length;
  ObjectNodeWalkNested(instance, SegmentVisitor, q);
  // A shortened length is the only sign of a hit; the object then replaces a complex found farther
  // away.
  if (q->length < before) {
    q->object = o;
    q->complex = nullptr;
    SetMidpoint(q);
  }
}

void TestComplex(SegmentQuery* q, Complex* c) {
  // The null check matters: without it a cast that ignores nothing would skip complexes whose
  // boundObject is null.
  if (q->ignore && q->ignore == c->boundObject) return;
  const ModelBox segment = {q->boundsMin, q->boundsMax};
  if (!BoxesOverlap(c->box, segment)) return;
  const float before = q->length;
  ObjectNodeWalkNested(c->object.instance(), SegmentVisitor, q);
  if (q->length < before) {
    q->complex = c;
    q->object = nullptr;
    // Shrinking the bounds lets the box test above reject complexes that lie beyond this hit.
    SetSegmentBounds(q);
  }
}

// The managers in walk order: vehicles, wrecks, men, carriers, mines.
ObjectManager* ManagerAt(int i) {
  switch (i) {
    case 0: return g_vehicleRoster;
    case 1: return g_wreckManager;
    case 2: return g_manManager;
    case 3: return g_carrierManager;
    default: return g_mineManager;
  }
}
// The order must match the cases of ManagerAt, because the loops pass these values as its index.
enum { kVehicles, kWrecks, kMen, kCarriers, kMines, kManagerCount };

Complex* ComplexesNearSegment(SegmentQuery* q) {
  const ModelBox segment = {q->boundsMin, q->boundsMax};
  return ComplexGridQueryBox(nullptr, &segment);
}

// --- Blasts ---------------------------------------------------------------------------

int BlastVisitor(ModelInstance*, char symbol, int level, ModelPart* const* parts, void* user) {
  // Follows the same level scheme as SegmentVisitor, but carries a single point, the blast centre,
  // into each part's frame.
  BlastBuffer* b = static_cast<BlastBuffer*>(user);
  if (symbol == '*') {
    b->level = level;
    b->walkCounter = 0;
    b->levelCentre[level] = IntoFrame(parts[level], *b->centre);
  } else {
    ++b->walkCounter;
    if (b->level >= level) b->level = level - 1;
    for (int k = b->level + 1; k <= level; ++k) {
      b->levelCentre[k] = IntoFrame(parts[k], b->levelCentre[k - 1]);
    }
    b->level = level;
  }
  const ModelPart* part = parts[level];
  if (ModelPartOf(part->model) >= 3) return 1;
  const Vec3& local = b->levelCentre[level];
  if (!SphereTouchesBox(local, b->radius, ModelBoxOf(HandleOf(part)))) return 1;
  int count;
  const ModelBox* list = ModelBoxListOf(HandleOf(part), &count);
  // When a part has a list, the sphere must touch one of its boxes as well as the bounding box.
  if (list) {
    bool touched = false;
    for (int i = 0; i < count && !touched; ++i) touched = SphereTouchesBox(local, b->radius, list[i]) != 0;
    if (!touched) return 1;
  }
  // Distance runs from the blast centre to the part's origin, less the model's radius: 12 away
  // with radius 5 gives 7, and 3 away gives 0 rather than -2.
  float d = Vec3Length(local) - ModelRadiusOf(HandleOf(part));
  if (d < 0.0f) d = 0.0f;
  b->distance[b->count] = d;
  // Walk numbers are stored in a byte, so 300 is kept as 255.
  b->walkNumber[b->count] = std::uint8_t(b->walkCounter > 255 ? 255 : b->walkCounter);
  ++b->count;
  // The part is stored before the count is checked, so capacity must be at least 1 and no larger
  // than the buffer's arrays.
  return b->count < b->capacity ? 1 : 0;
}

void BlastWalk(BlastBuffer* b, ModelInstance* instance, const Vec3& centre, float radius, int capacity) {
  b->count = 0;
  b->capacity = capacity;
  b->radius = radius;
  b->level = 0;
  b->walkCounter = 0;
  b->centre = &centre;
  ObjectNodeWalkNested(instance, BlastVisitor, b);
}

// Here a is the inner radius and b the outer one; inner and edge are the damage at those two
// distances.
struct Blast {
  const Vec3& centre;
  float a, b;
  int inner, edge;
};

void BlastComplexes(const Blast& blast) {
  const MapData* map = TerrainBoundMap();
  const Vec3 r = {blast.b, blast.b, blast.b};
  // The grid is queried with the cube around the blast sphere, so complexes in the cube's corners
  // still need the sphere test below.
  const ModelBox cube = {blast.centre - r, blast.centre + r};
  for (Complex* c = ComplexGridQueryBox(nullptr, &cube); c; c = ComplexChainNext(c)) {
    if (!SphereTouchesBox(blast.centre, blast.b, c->box)) continue;
    BlastBuffer buffer;
    // At most 32 touched parts of a complex are collected, in walk order. Damage is applied per
    // part, so a building reached through two parts is damaged twice.
    BlastWalk(&buffer, c->object.instance(), blast.centre, blast.b, 32);
    for (int i = 0; i < buffer.count; ++i) {
      Building* building = ComplexPartBuilding(map, c, buffer.walkNumber[i]);
      if (!building) continue;
      ComplexBuildingDamage(c, int(building - MapObjectModel(&c->object)),
                            BlastDamage(buffer.distance[i], blast.a, blast.b, blast.inner, blast.edge),
                            g_lastAttackerColour);
    }
  }
}

// Damages the objects of one manager; onlyLocal asks each object's IsLocal instead of
// leaving out the exempt object.
void BlastObjects(const Blast& blast, ObjectManager* manager, bool onlyLocal) {
  if (!manager) return;
  for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o)) {
    ModelInstance* instance = o->GetInstance();
    const Mat34* m = o->GetMatrix();
    if (!instance || !m) continue;
    const float reachSq = instance->radius * instance->radius + blast.b * blast.b;
    if (!(Vec3LengthSq(m->Translation() - blast.centre) < reachSq)) continue;
    BlastBuffer buffer;
    // With capacity 1 the walk stops at the first touched part, and that part's distance, not the
    // nearest one's, sets the damage.
    BlastWalk(&buffer, instance, blast.centre, blast.b, 1);
    if (buffer.count == 0) continue;
    if (onlyLocal ? !o->IsLocal() : o == g_blastExemptObject) continue;
    o->TakeDamage(BlastDamage(buffer.distance[0], blast.a, blast.b, blast.inner, blast.edge), 0, nullptr);
  }
}

}  // namespace

// Answers quickly rather than exactly: the object search ends with the first object hit in manager
// order, and the complex search with the first complex that betters it.
int SegmentCast(SegmentQuery* query, GameObject* ignore, const Vec3& origin, const Vec3& direction,
                float length) {
  SegmentStart(query, ignore, origin, direction, length);
  for (int i = 0; i < kManagerCount && !query->object; ++i) {
    ObjectManager* manager = ManagerAt(i);
    if (!manager) continue;
    for (GameObject* o = manager->ManagerFirstObject(); o && !query->object;
         o = manager->ManagerNextObject(o)) {
      TestObject(query, o);
    }
  }
  // An object hit closer than 1 is final. One at 30 still lets a complex at 20 take its place.
  if (query->length > 0.0f && (!query->object || query->length >= 1.0f)) {
    for (Complex* c = ComplexesNearSegment(query); c && !query->complex; c = ComplexChainNext(c)) {
      TestComplex(query, c);
    }
  }
  return (query->object || query->complex) ? 1 : 0;
}

// Unlike SegmentCast, this tests all complexes near the segment first, then the objects, with the
// shrinking length keeping the nearest hit among those tested.
int SegmentCastAll(SegmentQuery* query, GameObject* ignore, const Vec3& origin,
                   const Vec3& direction, float length) {
  SegmentStart(query, ignore, origin, direction, length);
  for (Complex* c = ComplexesNearSegment(query); c; c = ComplexChainNext(c)) TestComplex(query, c);
  for (int i = 0; i < kManagerCount; ++i) {
    ObjectManager* manager = ManagerAt(i);
    if (!manager) continue;
    // Men and mines are searched only until some object is held, so a vehicle hit earlier ends
    // both lists before their first test.
    const bool untilHit = i == kMen || i == kMines;
    for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o)) {
      if (untilHit && query->object) break;
      TestObject(query, o);
    }
  }
  if (query->object) query->complex = nullptr;
  return (query->object || query->complex) ? 1 : 0;
}

// Between the radii damage changes linearly. With radii 10 and 30 and damage 100 to 20, distance
// 20 gives 100 - 40 = 60. Truncation works on the change: at 15.1 it is -20.4, cut to -20, giving
// 80.
int BlastDamage(float d, float innerRadius, float outerRadius, int innerDamage, int edgeDamage) {
  if (d > outerRadius) return 0;
  if (d < innerRadius) return innerDamage;
  const float span = outerRadius - innerRadius;
  if (!(span > 0.0f)) return innerDamage;  // no ring between the radii: all inner damage
  const double fall = double((d - innerRadius) / span * float(edgeDamage - innerDamage));
  return innerDamage + int(std::trunc(fall));
}

int ApplyBlast(const Vec3& centre, float innerRadius, float outerRadius, int innerDamage,
               int edgeDamage, std::uint8_t colour) {
  // The colour is global only while the blast runs: building damage reads it, and TakeDamage is
  // passed no attacker. It must be reset before returning so that later damage is not credited to
  // it.
  g_lastAttackerColour = colour;
  const Blast blast{centre, innerRadius, outerRadius, innerDamage, edgeDamage};
  BlastComplexes(blast);
  for (int i = 0; i < kManagerCount; ++i) BlastObjects(blast, ManagerAt(i), false);
  g_lastAttackerColour = kNoColour;
  return 0;
}

int ApplyBlastEx(const Vec3& centre, float innerRadius, float outerRadius, int innerDamage,
                 int edgeDamage, int local, std::uint8_t colour) {
  g_lastAttackerColour = colour;
  const Blast blast{centre, innerRadius, outerRadius, innerDamage, edgeDamage};
  // Complexes, wrecks and men are damaged only when local is set; vehicles, carriers and mines are
  // always walked, but only those whose IsLocal holds are damaged.
  if (local) {
    BlastComplexes(blast);
    BlastObjects(blast, g_wreckManager, false);
    BlastObjects(blast, g_manManager, false);
  }
  BlastObjects(blast, g_vehicleRoster, true);
  BlastObjects(blast, g_carrierManager, true);
  BlastObjects(blast, g_mineManager, true);
  g_lastAttackerColour = kNoColour;
  return 0;
}

float SweepObjects(const Vec3& position, const ModelBox* box, float out[12]) {
  Mat34 m = kMat34Identity;
  m.SetTranslation(position);
  ModelBox lowered = *box;
  // Extends the box one unit downwards so that the contact query also covers ground just below the
  // body.
  lowered.min.y -= 1.0f;
  GroundInfo info{};
  const float h = GroundContact(m, &lowered, &info, 1, 0);
  // On a complex the frame keeps its identity rotation; only terrain tilts the body. The support
  // height is the return value and is not written into the matrix here.
  if (!info.complex) {
    const MapData* map = TerrainBoundMap();
    const float x = position.x, z = position.z;
    const Vec3 c = {x, h, z};
    // The corners go round the footprint, so neighbouring indices, with 3 and 0 closing the ring,
    // share an edge.
    Vec3 p[4] = {{x + box->min.x, 0, z + box->min.z},
                 {x + box->max.x, 0, z + box->min.z},
                 {x + box->max.x, 0, z + box->max.z},
                 {x + box->min.x, 0, z + box->max.z}};
    for (Vec3& corner : p) corner.y = TerrainHeight(map, corner.x, corner.z);
    // The plane through C and two neighbouring corners, facing up.
    auto planeNormal = [&](int i, int j) {
      Vec3 n = Vec3Normalize(Vec3Cross(p[i] - c, p[j] - c));
      if (n.y < 0.0f) n = -n;
      return n;
    };
    auto above = [&](const Vec3& n, const Vec3& q) {
      if (!(n.y > 0.0f)) return true;  // a vertical plane holds nothing up
      // Solves the plane equation for y at the corner's x and z; the check above keeps n.y from
      // being a zero divisor.
      const float planeY = (Vec3Dot(n, c) - n.x * q.x - n.z * q.z) / n.y;
      return q.y > planeY;
    };
    // The plane over edge 3-0 is the fallback. Edges 0-1, 1-2 and 2-3 are tried in turn, and the
    // first whose two opposite corners do not rise above its plane wins; for edge 1-2 those are
    // corners 3 and 0.
    Vec3 n = planeNormal(3, 0);
    for (int i = 0; i < 3; ++i) {
      const Vec3 candidate = planeNormal(i, i + 1);
      if (!above(candidate, p[(i + 2) & 3]) && !above(candidate, p[(i + 3) & 3])) {
        n = candidate;
        break;
      }
    }
    // Written as a negated comparison so that a NaN normal also becomes straight up.
    if (!(n.y > 0.0f)) n = {0.0f, 1.0f, 0.0f};
    n = Vec3NormalizeOr(n, {0.0f, 1.0f, 0.0f});
    FrameFromUp(&m, n);
  }
  for (int i = 0; i < 12; ++i) out[i] = m[i];
  return h;
}
