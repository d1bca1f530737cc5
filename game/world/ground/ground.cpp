/*
 * Answers what a point or a box touches: terrain, the parts of map complexes, an object's parts or
 * the carrier's hull. The height queries start from the terrain and let parts of nearby complexes
 * raise the result, while the collision queries stop at a contact. They narrow down in the same
 * way, from a coarse bound to the part's model box and then to the model's finer box list where it
 * has one. GroundInfo, where given, carries the surface kind, the box and its matrix back to the
 * caller. With crush set, a part that gives way is damaged and passed over as if it were not
 * there.
 */
#include "game/world/ground/ground.h"

#include "common/math/math3d.h"
#include "common/writers/model_layout.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/world/ground/model_boxes.h"
#include "game/world/map/complex.h"
#include "game/world/game_object.h"

// Replaces the model's own boxes for the complex named dewlaA1 in CollideBodyWithComplexes.
const ModelBox FixedPartBox = {{-2.3f, -2.65f, -14.75f}, {2.3f, 2.65f, 14.75f}};

namespace {

// The middle row is fixed at straight up, so a hull box can only be turned about the vertical.
// Three rows come first and the translation last, which is why element 10 of a matrix is its
// height.
constexpr Mat34 HullMatrix(Vec3 row0, Vec3 row2, Vec3 t) {
  return {{row0.x, row0.y, row0.z, 0.0f, 1.0f, 0.0f, row2.x, row2.y, row2.z, t.x, t.y, t.z}};
}

}  // namespace

// Boxes in the carrier's own frame. The order matters: SegmentHitsShipHull tests the first
// kCarrierHullProper entries, PointInShipHull the whole table. The last four share one unturned
// matrix and differ only in their boxes.
const CarrierHullBox CarrierHullBoxes[kCarrierHullBoxCount] = {
    {HullMatrix({0.617035f, 0, 0.78693575f}, {0.7660438f, 0, 0.6427884f}, {-6.16165f, -0.1039f, 71.11717f}),
     {{-8.168201f, -10.2f, -9.443306f}, {8.168201f, 10.2f, 9.443306f}}},
    {HullMatrix({0.7660438f, 0, 0.6427884f}, {0.617035f, 0, 0.78693575f}, {-5.86185f, -0.1039f, 71.11717f}),
     {{-9.443306f, -10.2f, -8.168201f}, {9.443306f, 10.2f, 8.168201f}}},
    {HullMatrix({0, 0, 1}, {1, 0, 0}, {-5.9886f, -0.1039f, -1.81365f}),
     {{-75.11375f, -10.2f, -12.2167f}, {75.11375f, 10.2f, 12.2167f}}},
    {HullMatrix({0.8746192f, 0, 0.4848106f}, {0.46533573f, 0, 0.8851343f}, {5.727275f, -0.1039f, -11.581125f}),
     {{-23.66254f, -10.2f, -12.417891f}, {23.66254f, 10.2f, 12.417891f}}},
    {HullMatrix({0, 0, 1}, {1, 0, 0}, {-22.3117f, -0.1039f, -47.053f}),
     {{-29.8744f, -10.2f, -4.1064f}, {29.8744f, 10.2f, 4.1064f}}},
    {HullMatrix({0.6018126f, 0, 0.79863733f}, {0.7986363f, 0, 0.6018139f}, {-10.258f, -0.1039f, -73.51965f}),
     {{-10.143916f, -10.2f, -11.977151f}, {10.143916f, 10.2f, 11.977151f}}},
    {HullMatrix({0.7808611f, 0, 0.62470466f}, {0.6018139f, 0, 0.7986364f}, {-11.474425f, -0.1039f, -73.69075f}),
     {{-11.977166f, -10.2f, -9.498328f}, {11.977166f, 10.2f, 9.498328f}}},
    {HullMatrix({1, 0, 0}, {0, 0, 1}, {-24.5f, 17.9374f, -50.3358f}),
     {{-4.71f, -7.68f, -26.71f}, {4.54f, -1.75f, 20.6f}}},
    {HullMatrix({1, 0, 0}, {0, 0, 1}, {-24.5f, 17.9374f, -50.3358f}),
     {{-5.59f, -1.4f, -23.57f}, {6.11f, 2.79f, -13.79f}}},
    {HullMatrix({1, 0, 0}, {0, 0, 1}, {-24.5f, 17.9374f, -50.3358f}),
     {{-5.76f, -1.57f, -1.05f}, {5.76f, 6.46f, 16.41f}}},
    {HullMatrix({1, 0, 0}, {0, 0, 1}, {-24.5f, 17.9374f, -50.3358f}),
     {{-2.44f, 6.4f, 1.92f}, {2.44f, 31.2f, 4.02f}}},
};

namespace {

const Vec3 kUp = {0.0f, 1.0f, 0.0f};

// The model word carries more than the handle, so it is masked before any box lookup.
ModelHandle HandleOf(const ModelPart* part) { return ModelHandle(part->model & kModelHandleMask); }

// Parts the complex queries look at: a model, and a model part index below 3 (the
// higher parts are the damaged states' extras).
bool ComplexPartUsable(const ModelPart* part) {
  return HandleOf(part) != 0 && ModelPartOf(part->model) < 3;
}

// x and z of p in the frame of m (y is left to each query).
void LocalXZ(const Mat34& m, const Vec3& p, float* x, float* z) {
  // Dot products with the rows undo the rotation without inverting the matrix, which holds only
  // for rows of unit length at right angles.
  const Vec3 d = p - m.Translation();
  *x = Vec3Dot(m.Row(0), d);
  *z = Vec3Dot(m.Row(2), d);
}

Vec3 LocalPoint(const Mat34& m, const Vec3& p) {
  const Vec3 d = p - m.Translation();
  return {Vec3Dot(m.Row(0), d), Vec3Dot(m.Row(1), d), Vec3Dot(m.Row(2), d)};
}

// Ignores height, and counts a point on an edge as inside.
bool InColumn(const ModelBox& b, float x, float z) {
  return x >= b.min.x && x <= b.max.x && z >= b.min.z && z <= b.max.z;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool PrefixIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    // A text shorter than the prefix fails here, its terminator differing from the prefix's
    // letter, so nothing is read past its end.
    if (Lower(*text) != Lower(*prefix)) return false;
  }
  return true;
}

const MapData* Map() { return TerrainBoundMap(); }

// The crush test: 1 when the part's building is one a crushing body drives through;
// the building is then damaged (2, no attacker), at most once per query.
struct CrushLog {
  Building* damaged[32];
  int count = 0;
};

bool CrushPart(Complex* complex, int partIndex, CrushLog* log) {
  const MapData* map = Map();
  Building* building = ComplexPartBuilding(map, complex, partIndex);
  // A null map gives a null building, so map is not read through when there is none.
  if (!building || !map->buildingInfos || building->infoIndex >= map->buildingInfoCount) return false;
  const BuildingInfo& info = map->buildingInfos[building->infoIndex];
  // State 0 is judged by the intact hit points, any other state by the damaged ones. Only a value
  // of exactly 1 gives way.
  const std::uint8_t crushByte = building->state == 0 ? info.hitPoints : info.damagedHitPoints;
  if (crushByte != 1) return false;
  for (int i = 0; i < log->count; ++i) {
    // Another part of a building already crushed in this query gives way too, without a second
    // helping of damage.
    if (log->damaged[i] == building) return true;
  }
  if (log->count < 32) log->damaged[log->count++] = building;
  // The damage call takes the building's index within the complex, found as its distance from the
  // complex's first building.
  ComplexBuildingDamage(complex, int(building - MapObjectModel(&complex->object)), 2, kNoColour);
  return true;
}

Vec3 BodyPosition(const Mat34& m) { return m.Translation(); }

// --- GroundHeightAt's part visitor ---------------------------------------------------

struct HeightWalk {
  Vec3 point;
  float upper;  // point.y + reach
  float step;   // reach - bottomOffset
  // Starts at the terrain height and only rises as parts are visited.
  float best;
};

// A box must raise the best height to count, so of two equal tops the first stays. With the point
// at 2 and reach 3, upper is 5: a box from 4 to 6 is taken and the height becomes 6.
bool TakesTop(const HeightWalk& w, float originY, const ModelBox& b) {
  const float top = originY + b.max.y;
  return top > w.best && (originY + b.min.y < w.upper || b.min.y - w.best < w.step);
}

int HeightVisitor(ModelInstance*, char, ModelPart* part, const Mat34* m, void* user) {
  HeightWalk& w = *static_cast<HeightWalk*>(user);
  if (!ComplexPartUsable(part)) return 1;
  float x, z;
  LocalXZ(*m, w.point, &x, &z);
  // Height 0 in the part's frame means a box counts only if it also spans the part's origin
  // height. This is narrower than InColumn, which the other height queries use.
  const Vec3 local = {x, 0.0f, z};
  const ModelBox& modelBox = ModelBoxOf(HandleOf(part));
  if (!PointInBoxInclusive(local, modelBox)) return 1;
  const float oy = (*m)[10];
  int count;
  const ModelBox* list = ModelBoxListOf(HandleOf(part), &count);
  if (list) {
    // Each box is compared with the best so far, so the order of the list can decide which ones
    // still qualify.
    for (int i = 0; i < count; ++i) {
      if (PointInBoxInclusive(local, list[i]) && TakesTop(w, oy, list[i])) w.best = oy + list[i].max.y;
    }
  } else if (TakesTop(w, oy, modelBox)) {
    w.best = oy + modelBox.max.y;
  }
  return 1;
}

}  // namespace

// Compares the whole name without regard to case; a name that merely begins alike gives 0.
int ComplexNameIs(const Complex* complex, const char* name) {
  if (!complex) return 0;
  const char* a = ComplexName(complex);
  for (; *a && *name; ++a, ++name) {
    if (Lower(*a) != Lower(*name)) return 0;
  }
  return *a == '\0' && *name == '\0';
}

// Tests only the beginning of the name, so numbered or lettered variants count as bridges too.
int ComplexIsBridge(const Complex* complex) {
  if (!complex) return 0;
  const char* name = ComplexName(complex);
  return PrefixIgnoringCase(name, "brtopA1") || PrefixIgnoringCase(name, "brbasA");
}

// Part n, counted from 1, belongs to building n - 1, and part 0 or a part past the last building
// to the first one. With modelIndex 40 and three buildings, parts 0 and 1 give 40, part 2 gives
// 41, part 3 gives 42 and part 4 gives 40 again.
Building* ComplexPartBuilding(const MapData* map, Complex* complex, int partIndex) {
  if (!map || !map->buildings || !complex) return nullptr;
  int building = 0;
  if (partIndex >= 1 && partIndex - 1 < ComplexBuildingCount(complex)) {
    building = partIndex - 1;
  }
  const int index = int(complex->object.modelIndex) + building;
  if (index >= map->buildingCount) return nullptr;
  return &map->buildings[index];
}

// Gives the height of the terrain or of a higher complex part that the visitor accepts. info may
// be null; when it is filled, complex names the last one that raised the height.
float GroundHeightAt(const Vec3& point, float bottomOffset, float reach, GroundInfo* info) {
  Vec3 normal = kUp, onGround;
  const float h = TerrainHeightNormal(Map(), point.x, point.z, info ? &info->surface : nullptr,
                                      &onGround, &normal);
  HeightWalk w{point, point.y + reach, reach - bottomOffset, h};
  if (info) {
    info->complex = nullptr;
    info->kind = kGroundTerrain;
  }
  for (Complex* c = ComplexGridQueryPoint(nullptr, point); c; c = ComplexChainNext(c)) {
    const ModelBox& b = c->box;
    // A complex whose top is not above the best height so far cannot raise it, so its parts are
    // not walked.
    if (!(point.x >= b.min.x && point.x <= b.max.x && point.z >= b.min.z && point.z <= b.max.z &&
          w.best < b.max.y)) {
      continue;
    }
    const float before = w.best;
    ObjectNodeWalk(c->object.instance(), nullptr, HeightVisitor, &w);
    // The visitor does not say whether it took a box, so a changed height is the sign that this
    // complex did.
    if (w.best != before && info) {
      info->complex = c;
      info->kind = kGroundComplex;
    }
  }
  // Standing on a complex counts as standing level: the terrain's slope applies only where the
  // terrain itself is highest.
  if (w.best != h) normal = kUp;
  if (info) info->normal = normal;
  return w.best;
}

// Finds a surface within a window around the point, from point.y + below to point.y + above. The
// result is never lower than the window's bottom.
float SupportHeightAt(const Vec3& point, float below, float above) {
  float best = TerrainHeight(Map(), point.x, point.z);
  // Terrain below height 0 counts as 0.
  if (best < 0.0f) best = 0.0f;
  for (Complex* c = ComplexGridQueryPoint(nullptr, point); c; c = ComplexChainNext(c)) {
    if (!(best < c->box.max.y) || !InColumn(c->box, point.x, point.z)) continue;
    PartIterator it;
    for (PartIteratorStart(&it, c->object.instance(), nullptr); it.part; PartIteratorNext(&it)) {
      if (!ComplexPartUsable(it.part)) continue;
      const Mat34& m = it.combined;
      float x, z;
      LocalXZ(m, point, &x, &z);
      const ModelBox& modelBox = ModelBoxOf(HandleOf(it.part));
      if (!InColumn(modelBox, x, z)) continue;
      const float oy = m[10];
      // The window is worked out anew at each call, because best moves it. With the point at 10,
      // below -2 and above 1, it is 8 to 11. A box from 5 to 9 reaches into it and sets best to 9,
      // after which a box must reach 9 to 11.
      auto reachesWindow = [&](const ModelBox& b) {
        const float floor = best > point.y + below ? best : point.y + below;
        const float ceiling = best > point.y + above ? best : point.y + above;
        return oy + b.max.y >= floor && oy + b.min.y <= ceiling;
      };
      if (!reachesWindow(modelBox)) continue;
      int count;
      const ModelBox* list = ModelBoxListOf(HandleOf(it.part), &count);
      if (list) {
        for (int i = 0; i < count; ++i) {
          // Only some part of the box must lie in the window, so its top, and with it the result,
          // may be above the ceiling.
          if (InColumn(list[i], x, z) && reachesWindow(list[i])) best = oy + list[i].max.y;
        }
      } else {
        best = oy + modelBox.max.y;
      }
    }
  }
  const float lowest = point.y + below;
  // With nothing in the window the answer is its bottom, 8 in the example above. A best that is
  // not a number gives the bottom too.
  return best > lowest ? best : (best == lowest ? best : lowest);
}

// Finds the surface under a body at the matrix's position, using ownBox for its vertical extent.
// info may be null, ownBox may not. Crushable parts are damaged and do not carry the body when
// crush is set.
float GroundContact(const Mat34& matrix, const ModelBox* ownBox, GroundInfo* info,
                    int recordLast, int crush) {
  const Vec3 t = BodyPosition(matrix);
  Vec3 terrainNormal = kUp;
  float h;
  if (info) {
    Vec3 onGround;
    h = TerrainHeightNormal(Map(), t.x, t.z, &info->surface, &onGround, &terrainNormal);
    // The fallback keeps the normal at unit length even if the terrain yields a zero vector.
    terrainNormal = Vec3NormalizeOr(terrainNormal, kUp);
    info->complex = nullptr;
    info->part = -1;
    info->kind = kGroundTerrain;
    info->terrainHeight = h;
  } else {
    h = TerrainHeight(Map(), t.x, t.z);
  }
  float best = h;
  CrushLog crushLog;
  for (Complex* c = ComplexGridQueryPoint(nullptr, t); c; c = ComplexChainNext(c)) {
    // The dewlaA1 complex gives no support here; it acts only as an obstacle in
    // CollideBodyWithComplexes.
    if (best >= c->box.max.y || !InColumn(c->box, t.x, t.z) || ComplexNameIs(c, "dewlaA1")) continue;
    const bool bridge = ComplexIsBridge(c) != 0;
    PartIterator it;
    int partIndex = 0;
    for (PartIteratorStart(&it, c->object.instance(), nullptr); it.part;
         PartIteratorNext(&it), ++partIndex) {
      if (!ComplexPartUsable(it.part)) continue;
      const Mat34& m = it.combined;
      float x, z;
      LocalXZ(m, t, &x, &z);
      const ModelBox& modelBox = ModelBoxOf(HandleOf(it.part));
      if (!InColumn(modelBox, x, z)) continue;
      // The window is the body's own height range, lifted to best where that is higher. A part
      // wholly above the body or below the surface already found is passed over.
      const float floor = best > t.y + ownBox->min.y ? best : t.y + ownBox->min.y;
      const float ceiling = best > t.y + ownBox->max.y ? best : t.y + ownBox->max.y;
      const float oy = m[10];
      if (!(oy + modelBox.max.y >= floor && oy + modelBox.min.y <= ceiling)) continue;
      int count;
      const ModelBox* list = ModelBoxListOf(HandleOf(it.part), &count);
      const ModelBox* contact = nullptr;
      if (list) {
        for (int i = 0; i < count; ++i) {
          // The first box in the column that reaches the floor is used and the loop ends, so the
          // order in a model's box list matters. The ceiling was tested for the model box only.
          if (!InColumn(list[i], x, z) || !(oy + list[i].max.y >= floor)) continue;
          if (bridge) {
            best = oy + list[i].max.y;
            if (info) {
              // The last box in a bridge's list gets a kind of its own. Its complex and part are
              // recorded only on request; otherwise those two fields keep what they held before.
              const bool more = i + 1 < count;
              info->kind = more ? kGroundBridge : kGroundBridgeLast;
              if (more || recordLast) {
                info->complex = c;
                info->part = partIndex;
              }
              info->partMatrix = m;
              // For a bridge the whole model box is reported, not the list box whose top was used.
              info->box = modelBox;
            }
          } else {
            contact = &list[i];
          }
          break;
        }
        // A bridge with a list has been dealt with above and must not reach the crush test.
        if (bridge || !contact) continue;
      } else {
        contact = &modelBox;
      }
      // Tested before best is raised, so a crushed part leaves the height and info as they were.
      if (crush && CrushPart(c, partIndex, &crushLog)) continue;
      best = oy + contact->max.y;
      if (info) {
        info->kind = kGroundComplex;
        info->complex = c;
        info->part = partIndex;
        info->partMatrix = m;
        info->box = *contact;
      }
    }
  }
  // Only kGroundBridge is level. The last bridge box and ordinary complexes report the terrain's
  // normal.
  if (info) info->normal = info->kind == kGroundBridge ? kUp : terrainNormal;
  // A body in the air gets its own bottom back: at height 10 with min.y -1, ground at 3 returns 9,
  // while ground at 9.5 returns 9.5. info still describes the surface found, so contact has to be
  // told from the height.
  const float bottom = t.y + ownBox->min.y;
  return best > bottom ? best : bottom;
}

// Returns 1 at the first part hit, which need not be the nearest or deepest. A return of 0 can
// still come with kGroundBridgeLast in hit, so callers have to look at the kind as well.
int CollideBodyWithComplexes(const Mat34& matrix, const ModelBox* box, const Vec3& velocity,
                             GroundInfo* hit, int crush) {
  // The body's world box: its corners rotated, their bounds, moved by its position.
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose max or min for x, y and z: corner 5 is max x, min y, max z.
    corners[i] = {(i & 1) ? box->max.x : box->min.x, (i & 2) ? box->max.y : box->min.y,
                  (i & 4) ? box->max.z : box->min.z};
  }
  RotateVectors(matrix, corners, corners, 8);
  ModelBox world = {corners[0], corners[0]};
  for (int i = 1; i < 8; ++i) {
    world.min = Vec3Min(world.min, corners[i]);
    world.max = Vec3Max(world.max, corners[i]);
  }
  const Vec3 t = BodyPosition(matrix);
  world.min += t;
  world.max += t;
  if (hit) {
    hit->complex = nullptr;
    hit->kind = kGroundTerrain;
    hit->part = -1;
  }
  CrushLog crushLog;
  auto report = [&](std::uint32_t kind, Complex* c, int part, const Mat34& m, const ModelBox& b) {
    if (!hit) return;
    hit->kind = kind;
    hit->complex = c;
    hit->part = part;
    hit->partMatrix = m;
    hit->box = b;
  };
  for (Complex* c = ComplexGridQueryPoint(nullptr, t); c; c = ComplexChainNext(c)) {
    // The upright world box is a cheap first test; the exact one between turned boxes follows for
    // each part.
    if (!BoxesOverlap(c->box, world)) continue;
    const bool fixedBox = ComplexNameIs(c, "dewlaA1") != 0;
    const bool bridge = ComplexIsBridge(c) != 0;
    PartIterator it;
    int partIndex = 0;
    for (PartIteratorStart(&it, c->object.instance(), nullptr); it.part;
         PartIteratorNext(&it), ++partIndex) {
      if (!ComplexPartUsable(it.part)) continue;
      const Mat34& m = it.combined;
      if (fixedBox) {
        Mat34 turned = m;
        // 2.3561945 radians is 135 degrees. The part's own matrix is turned on a copy, and the
        // turned copy is what hit receives.
        MatrixRotateYaw(&turned, 2.3561945f);
        if (ObbIntersects(FixedPartBox, turned, *box, matrix)) {
          report(kGroundComplex, c, partIndex, turned, FixedPartBox);
          return 1;
        }
        // The model's own boxes and the crush test are skipped for this complex.
        continue;
      }
      const ModelBox& modelBox = ModelBoxOf(HandleOf(it.part));
      if (!ObbIntersects(modelBox, m, *box, matrix)) continue;
      int count;
      const ModelBox* list = ModelBoxListOf(HandleOf(it.part), &count);
      const ModelBox* contact = nullptr;
      if (list && bridge) {
        for (int i = 0; i < count; ++i) {
          if (!ObbIntersects(list[i], m, *box, matrix)) continue;
          const bool last = i + 1 == count;
          // A rising body is stopped by any box of the bridge. One that is level or falling is
          // stopped by the boxes before the last, while the last only carries it.
          if (!last || velocity.y > 0.0f) {
            report(velocity.y > 0.0f ? kGroundBridgeRising : kGroundBridge, c, partIndex, m, list[i]);
            return 1;
          }
          if (hit) {  // resting on the last box: marked, and the walk goes on
            // complex and part stay null and -1 here, and a later part that blocks the body
            // overwrites the mark.
            hit->partMatrix = m;
            hit->box = list[i];
            hit->kind = kGroundBridgeLast;
          }
        }
        continue;
      }
      if (list) {
        for (int i = 0; i < count && !contact; ++i) {
          // Any overlapping box is enough, so the search ends at the first.
          if (ObbIntersects(list[i], m, *box, matrix)) contact = &list[i];
        }
        if (!contact) continue;
      } else {
        contact = &modelBox;
      }
      // A crushed part does not stop the body, and the walk goes on to whatever stands behind it.
      if (crush && CrushPart(c, partIndex, &crushLog)) continue;
      report(kGroundComplex, c, partIndex, m, *contact);
      return 1;
    }
  }
  return 0;
}

// Tells whether the point lies in a part of the object. Every part with a model is tested, the
// damaged states' extras included, unlike in the complex queries.
int PointInObjectParts(const Vec3& point, GameObject* object) {
  if (!object) return 0;
  ModelInstance* instance = object->GetInstance();
  const Mat34* om = object->GetMatrix();
  if (!instance || !om) return 0;
  // A quick rejection by the instance's radius around the object's origin, compared in squares to
  // spare the root.
  if (!(Vec3LengthSq(point - om->Translation()) < instance->radius * instance->radius)) return 0;
  PartIterator it;
  for (PartIteratorStart(&it, instance, nullptr); it.part; PartIteratorNext(&it)) {
    if (HandleOf(it.part) == 0) continue;
    const Vec3 local = LocalPoint(it.combined, point);
    if (!PointInBoxInclusive(local, ModelBoxOf(HandleOf(it.part)))) continue;
    int count;
    const ModelBox* list = ModelBoxListOf(HandleOf(it.part), &count);
    // Without a finer list the model box is the final word; with one, a point in a gap between its
    // boxes is outside.
    if (!list) return 1;
    for (int i = 0; i < count; ++i) {
      if (PointInBoxInclusive(local, list[i])) return 1;
    }
  }
  return 0;
}

// Tests a turned box, not a thin line, against the object's parts. offset shifts the object for
// the test alone, so it can be tried at another place without being moved.
int SegmentHitsObjectParts(const Mat34& matrix, const ModelBox* box, GameObject* object,
                           GroundInfo* hit, const Vec3& offset) {
  // Reset before the early returns, so a miss reads as terrain even for a null object.
  if (hit) {
    hit->kind = kGroundTerrain;
    hit->object = nullptr;
  }
  if (!object) return 0;
  ModelInstance* instance = object->GetInstance();
  const Mat34* om = object->GetMatrix();
  if (!instance || !om) return 0;
  const float a = Vec3Length(box->min), b = Vec3Length(box->max);
  // The farther of the two extreme corners plus the object's radius: a corner at (3, 4, 0) and a
  // radius of 10 give 15.
  const float reach = (a > b ? a : b) + instance->radius;
  const Vec3 centre = om->Translation() + offset;
  if (!(Vec3LengthSq(BodyPosition(matrix) - centre) < reach * reach)) return 0;
  PartIterator it;
  for (PartIteratorStart(&it, instance, nullptr); it.part; PartIteratorNext(&it)) {
    if (HandleOf(it.part) == 0) continue;
    Mat34 moved = it.combined;
    // The shift goes on a copy of the part's matrix, and hit gets that shifted copy.
    moved.SetTranslation(moved.Translation() + offset);
    const ModelBox& modelBox = ModelBoxOf(HandleOf(it.part));
    if (!ObbIntersects(modelBox, moved, *box, matrix)) continue;
    int count;
    const ModelBox* list = ModelBoxListOf(HandleOf(it.part), &count);
    const ModelBox* contact = list ? nullptr : &modelBox;
    for (int i = 0; list && i < count && !contact; ++i) {
      if (ObbIntersects(list[i], moved, *box, matrix)) contact = &list[i];
    }
    if (!contact) continue;
    if (hit) {
      hit->kind = kGroundObjectPart;
      // Stays null even on a hit; the caller already knows which object it passed.
      hit->object = nullptr;
      hit->box = *contact;
      hit->partMatrix = moved;
    }
    return 1;
  }
  return 0;
}

int PointInShipHull(const Vec3& point, GameObject* carrier) {
  const Mat34* cm = carrier ? carrier->GetMatrix() : nullptr;
  if (!cm) return 0;
  for (const CarrierHullBox& entry : CarrierHullBoxes) {
    Mat34 world;
    // The entry's matrix comes first, then the carrier's: from box to ship to world.
    MatrixMultiply(&world, entry.matrix, *cm);
    if (PointInBoxInclusive(LocalPoint(world, point), entry.box)) return 1;
  }
  return 0;
}

int SegmentHitsShipHull(const Mat34& matrix, const ModelBox* box, GameObject* carrier,
                        GroundInfo* hit) {
  // On a miss only the kind is reset; the other fields of hit keep their old values.
  if (hit) hit->kind = kGroundTerrain;
  const Mat34* cm = carrier ? carrier->GetMatrix() : nullptr;
  if (!cm) return 0;
  // The entries beyond kCarrierHullProper do not stop a box, though PointInShipHull counts a point
  // in them as inside.
  for (int i = 0; i < kCarrierHullProper; ++i) {
    Mat34 world;
    MatrixMultiply(&world, CarrierHullBoxes[i].matrix, *cm);
    if (!ObbIntersects(CarrierHullBoxes[i].box, world, *box, matrix)) continue;
    if (hit) {
      hit->kind = kGroundHull;
      hit->object = carrier;
      hit->box = CarrierHullBoxes[i].box;
      hit->partMatrix = world;
    }
    return 1;
  }
  return 0;
}

// Gives the direction, in A's own frame, from A's origin to the estimated point of contact. It
// does not test whether the boxes meet, so the caller must have established that first.
Vec3 ObjectBoxesOverlap(const Mat34& matrixA, const ModelBox* boxA, const Vec3& velocityA,
                        const Mat34& matrixB, const ModelBox* boxB) {
  Mat34 inverseA, inverseB, aInB, bInA;
  MatrixInvertRigidInto(&inverseA, matrixA);
  MatrixInvertRigidInto(&inverseB, matrixB);
  // Takes A's points to the world and on into B's frame, where B's box is upright and the two can
  // be intersected axis by axis.
  MatrixMultiply(&aInB, matrixA, inverseB);
  // Starts inside out, so the first corner sets both bounds.
  ModelBox bounds = {{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner = {(i & 1) ? boxA->max.x : boxA->min.x, (i & 2) ? boxA->max.y : boxA->min.y,
                         (i & 4) ? boxA->max.z : boxA->min.z};
    const Vec3 p = Vec3Transform(corner, aInB);
    bounds.min = Vec3Min(bounds.min, p);
    bounds.max = Vec3Max(bounds.max, p);
  }
  const ModelBox common = BoxIntersect(bounds, *boxB);
  // The centre of the shared region stands for the contact and is then carried back into A's
  // frame.
  Vec3 c = (common.min + common.max) * 0.5f;
  MatrixMultiply(&bInA, matrixB, inverseA);
  c = Vec3Transform(c, bInA);
  // A body that hardly moves has no usable direction, and a point outside A's box has no way out
  // of it to follow. In both cases the centre is used as it is.
  if (Vec3Length(velocityA) > 0.001f && PointInBoxInclusive(c, *boxA)) {
    Vec3 local;
    InverseRotateVector(matrixA, &local, velocityA);
    const Vec3 d = Vec3Normalize(local);
    const float exit = RayExitDistance(*boxA, c, d);
    // Pushes the point along the motion to the face where it leaves the box. With half sizes (5,
    // 1, 4), motion along z and a point at (3, 0, 1), the exit is 3 away at (3, 0, 4), and the
    // result is (0.6, 0, 0.8).
    if (exit < kFloatMax) c += exit * d;
  }
  return Vec3Normalize(c);
}
