// Object shadows: the caster table built from the vehicles' coarsest details, the
// cell test, and the shadow pieces clipped onto each terrain triangle.
#include "screen/core/world/shadows.h"

#include <cmath>
#include <utility>

#include "common/math/math3d.h"
#include "common/writers/model_layout.h"
#include "common/math/view_camera.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "screen/core/draw/clip.h"
#include "screen/core/module/device.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/render_models.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_passes.h"

namespace {

// Lays vehicle shadows onto the terrain as flat outlines: only x and z of the vehicle triangles
// are kept, and the height comes from the terrain triangle they land on. CollectShadowCasters has
// to fill the caster table before CellHasShadow or DrawTriangleShadows can find anything.
// DrawTriangleShadows clips each stored triangle against the terrain triangle in world x-z, takes
// the pieces back to camera space and draws them or hands them to the sink. The scratch vertices
// are shared, so each piece overwrites the one before and a sink must copy what it keeps.
struct ShadowState {
  ShadowCaster casters[kMaxShadowCasters];
  int count = 0;
  int switchOn = 1;
  // The vertices of one shadow piece and the list handed to the clipper.
  ClipVertex pieceVertices[kShadowClipPoints];
  ClipVertex* pieceList[kShadowClipPoints + 1];
  float clipped[kShadowClipPoints * 2];
  ShadowPieceSink sink = nullptr;
  void* sinkUser = nullptr;
};
ShadowState s_shadow;

bool ShadowsDrawn() { return s_shadow.switchOn && g_screen.detail.shadowLevel == 2; }

// Orientation of a triangle in the x-z plane; below zero for the kept winding.
float Orientation(float x0, float z0, float x1, float z1, float x2, float z2) {
  // Twice the signed area: (0,0), (0,1), (1,0) gives -1 and is the kept winding, while the reverse
  // order gives 1.
  return (x1 - x0) * (z2 - z1) - (z1 - z0) * (x2 - x1);
}

// The visitor of BuildCasterShadow: every part's coarsest detail, its opaque polygons
// above ground level, kept when they face the kept way in x-z.
int VisitCasterPart(ModelInstance*, char, ModelPart* node, const Mat34* world, void* user) {
  auto* caster = static_cast<ShadowCaster*>(user);
  if (caster->triangleCount >= kMaxShadowTriangles) return 0;
  const RModelPart* part = FindModelPart(ModelHandle(node->model & kModelHandleMask));
  if (!part || !part->detail[3]) return 1;
  const RModelDetail& d = *part->detail[3];
  const std::size_t n = d.vertices.size();
  // The bound protects the fixed points array below, which is static and therefore shared by all
  // calls.
  if (n == 0 || n > std::size_t(kMaxDetailVertices)) return 1;
  static Vec3 points[kMaxDetailVertices];
  TransformPoints(*world, points, d.vertices.data(), int(n));
  for (const RModelPolygon& poly : d.polygons) {
    const int kind = PolygonKindOf(poly.kind);
    if (kind != kPolyFlat && kind != kPolyTextured) continue;
    if (poly.a >= n || poly.b >= n || poly.c >= n) continue;
    const Vec3 &p0 = points[poly.a], &p1 = points[poly.b], &p2 = points[poly.c];
    if ((p0.y + p1.y + p2.y) / 3.0f <= 0.0f) continue;
    // The triangle is written into the next free slot before its winding is tested; the count
    // moves on only if it is kept, so a rejected one is overwritten.
    float* t = caster->triangles[caster->triangleCount];
    t[0] = p0.x, t[1] = p0.z, t[2] = p1.x, t[3] = p1.z, t[4] = p2.x, t[5] = p2.z;
    if (Orientation(t[0], t[1], t[2], t[3], t[4], t[5]) < -kShadowTolerance) {
      if (++caster->triangleCount >= kMaxShadowTriangles) return 0;  // full
    }
  }
  return 1;
}

void BuildCasterShadow(ShadowCaster* caster, ModelInstance* instance) {
  ObjectNodeWalk(instance, nullptr, VisitCasterPart, caster);
}

// The world position of a terrain vertex, from its camera-space position.
Vec3 WorldOf(ClipVertex& v) {
  const Vec3 cam{ClipCamX(v), ClipCamY(v), ClipCamZ(v)};
  Vec3 w{};
  FrameTransformPoint(g_currentView.camera->frame.matrix, &w, cam);
  return w;
}

}  // namespace

int ShadowCasterCount() { return s_shadow.count; }
const ShadowCaster* ShadowCasterAt(int index) {
  return index >= 0 && index < s_shadow.count ? &s_shadow.casters[index] : nullptr;
}
void SetShadowPieceSink(ShadowPieceSink sink, void* user) {
  s_shadow.sink = sink;
  // Removing the sink also drops its user pointer, and DrawTriangleShadows goes back to drawing on
  // the device.
  s_shadow.sinkUser = sink ? user : nullptr;
}
void SetShadowSwitch(int on) { s_shadow.switchOn = on ? 1 : 0; }
int ShadowSwitch() { return s_shadow.switchOn; }

void CollectShadowCasters() {
  if (!ShadowsDrawn()) return;
  s_shadow.count = 0;
  ScreenHost* host = g_screen.host;
  if (!host || !host->firstObjectOfType || !host->nextObjectOfType) return;
  for (GameObject* o = host->firstObjectOfType(kObjectVehicleList); o && s_shadow.count < kMaxShadowCasters;
       o = host->nextObjectOfType(o)) {
    // Only the six vehicle kinds are vehicles; anything else in the walk is skipped.
    if (o->type < kObjectHeli || o->type > kObjectAsv) continue;
    auto* vehicle = static_cast<Vehicle*>(o);
    if (!vehicle->CastsShadow()) continue;
    ModelInstance* instance = vehicle->GetInstance();
    const Mat34* m = vehicle->GetMatrix();
    if (!instance || !m) continue;
    ShadowCaster& c = s_shadow.casters[s_shadow.count];
    c.position = m->Translation();
    c.radius = instance->radius;
    // Slots are reused from one collection to the next and VisitCasterPart appends, so the count
    // has to start from zero.
    c.triangleCount = 0;
    BuildCasterShadow(&c, instance);
    ++s_shadow.count;
  }
}

// Returns 0 when a caster reaches the cell and 1 when none does. Corner a must hold the lowest x
// and z, b the highest x and c the highest z. Casters count as squares: one at x 12 with radius 3
// reaches 9 and so overlaps a cell spanning 0 to 10.
int CellHasShadow(ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex*) {
  if (!ShadowsDrawn() || s_shadow.count == 0 || !a || !b || !c || !g_currentView.camera) return 1;
  const Vec3 wa = WorldOf(*a), wb = WorldOf(*b), wc = WorldOf(*c);
  const float x0 = wa.x, x1 = wb.x, z0 = wa.z, z1 = wc.z;
  for (int i = 0; i < s_shadow.count; ++i) {
    const ShadowCaster& k = s_shadow.casters[i];
    if (k.position.x + k.radius > x0 && k.position.x - k.radius < x1 && k.position.z + k.radius > z0 &&
        k.position.z - k.radius < z1)
      return 0;
  }
  return 1;
}

// Cuts triangle s by the three edges of t in turn, each pass reading one buffer and writing the
// other. t must have the kept winding, or the outside would be kept. out needs room for
// kShadowClipPoints pairs and is written only when at least 3 points remain.
int ClipShadowTriangle(const float s[6], const float t[6], float* out) {
  float buffers[2][kShadowClipPoints * 2];
  float* in = buffers[0];
  int n = 3;
  for (int i = 0; i < 6; ++i) in[i] = s[i];
  // Edges last corner to first, then 0 to 1, then 1 to 2; the inside lies where side
  // is at most the tolerance, as for the kept winding.
  const int from[3] = {2, 0, 1}, to[3] = {0, 1, 2};
  for (int e = 0; e < 3; ++e) {
    const float ax = t[2 * from[e]], az = t[2 * from[e] + 1];
    const float bx = t[2 * to[e]], bz = t[2 * to[e] + 1];
    auto side = [&](const float* v) { return (bx - ax) * (v[1] - az) - (bz - az) * (v[0] - ax); };
    float* o = (in == buffers[0]) ? buffers[1] : buffers[0];
    int m = 0;
    const float* prev = in + 2 * (n - 1);
    float sp = side(prev);
    // One step can add two points, the previous vertex and a crossing, so the loop stops while
    // there is still room for both.
    for (int i = 0; i < n && m + 2 <= kShadowClipPoints; ++i) {
      const float* cur = in + 2 * i;
      const float sc = side(cur);
      if (sp <= kShadowTolerance) {
        o[2 * m] = prev[0], o[2 * m + 1] = prev[1];
        ++m;
      }
      // A crossing needs both ends clearly off the edge; an end within the tolerance is itself
      // kept as the corner, which avoids a near-duplicate point.
      if ((sp > kShadowTolerance && sc < -kShadowTolerance) || (sp < -kShadowTolerance && sc > kShadowTolerance)) {
        const float ap = std::fabs(sp), ac = std::fabs(sc);
        // Each end is weighted by the other's distance: with sp -1 and sc 3, x values 0 and 8 meet
        // at 2.
        o[2 * m] = (ac * prev[0] + ap * cur[0]) / (ap + ac);
        o[2 * m + 1] = (ac * prev[1] + ap * cur[1]) / (ap + ac);
        ++m;
      }
      prev = cur;
      sp = sc;
    }
    n = m;
    in = o;
    // Leaving here also keeps the next pass from reading a last vertex of an empty polygon.
    if (n < 3) return n;
  }
  for (int i = 0; i < 2 * n; ++i) out[i] = in[i];
  return n;
}

void InterpolateOnTriangle(const float c[3][5], float x, float z, float* y, float* s, float* t) {
  // The plane through the three corners, in barycentric form over x and z.
  const float ex1 = c[1][0] - c[0][0], ez1 = c[1][2] - c[0][2];
  const float ex2 = c[2][0] - c[0][0], ez2 = c[2][2] - c[0][2];
  const float det = ex1 * ez2 - ez1 * ex2;
  float u = 0.0f, v = 0.0f;
  // A triangle with no area in x-z leaves u and v at 0, so the first corner's values are used.
  // Otherwise, for corners (0,0), (10,0), (0,10) the point (2,5) gives u 0.2, v 0.5 and w 0.3;
  // heights 1, 2, 4 then give 2.7.
  if (std::fabs(det) > kShadowTolerance) {
    const float px = x - c[0][0], pz = z - c[0][2];
    u = (px * ez2 - pz * ex2) / det;
    v = (ex1 * pz - ez1 * px) / det;
  }
  const float w = 1.0f - u - v;
  *y = w * c[0][1] + u * c[1][1] + v * c[2][1];
  *s = w * c[0][3] + u * c[1][3] + v * c[2][3];
  *t = w * c[0][4] + u * c[1][4] + v * c[2][4];
}

int DrawTriangleShadows(ClipVertex* a, ClipVertex* b, ClipVertex* c) {
  if (!ShadowsDrawn() || s_shadow.count == 0 || !a || !b || !c || !g_currentView.camera) return 0;
  const ScreenDevice& dev = Device();
  const ViewCamera& cam = *g_currentView.camera;
  const ShadowPieceSink sink = s_shadow.sink;
  if (!sink) dev.DepthBiasLevel(g_screen.depthBias[kBiasShadow]);
  ClipVertex* corners[3] = {a, b, c};
  float T[3][5];
  for (int i = 0; i < 3; ++i) {
    const Vec3 w = WorldOf(*corners[i]);
    ClipVertex& v = *corners[i];
    // Texture coordinates in texels, whether or not the vertex was projected already.
    const float q = ClipProjected(v) && v.oow != 0.0f ? 1.0f / v.oow : 1.0f;
    T[i][0] = w.x, T[i][1] = w.y, T[i][2] = w.z, T[i][3] = v.tmu[0].sow * q, T[i][4] = v.tmu[0].tow * q;
  }
  float t2[6] = {T[0][0], T[0][2], T[1][0], T[1][2], T[2][0], T[2][2]};
  // The clip keeps the inside of the kept winding; a triangle wound the other way is
  // clipped with two corners swapped (the same area).
  if (Orientation(t2[0], t2[1], t2[2], t2[3], t2[4], t2[5]) > 0.0f) {
    // Only the clip copy is reordered; T keeps the original corners, and interpolation on them
    // works for either winding.
    std::swap(t2[2], t2[4]);
    std::swap(t2[3], t2[5]);
  }
  float minX = t2[0], maxX = t2[0], minZ = t2[1], maxZ = t2[1];
  for (int i = 1; i < 3; ++i) {
    minX = std::fmin(minX, t2[2 * i]), maxX = std::fmax(maxX, t2[2 * i]);
    minZ = std::fmin(minZ, t2[2 * i + 1]), maxZ = std::fmax(maxZ, t2[2 * i + 1]);
  }
  const float shade = g_moduleLight.ambient * kShadowShade;
  for (int k = 0; k < s_shadow.count; ++k) {
    const ShadowCaster& caster = s_shadow.casters[k];
    for (int j = 0; j < caster.triangleCount; ++j) {
      const float* S = caster.triangles[j];
      const float sMinX = std::fmin(S[0], std::fmin(S[2], S[4])), sMaxX = std::fmax(S[0], std::fmax(S[2], S[4]));
      const float sMinZ = std::fmin(S[1], std::fmin(S[3], S[5])), sMaxZ = std::fmax(S[1], std::fmax(S[3], S[5]));
      if (sMaxX < minX || sMinX > maxX || sMaxZ < minZ || sMinZ > maxZ) continue;
      const int n = ClipShadowTriangle(S, t2, s_shadow.clipped);
      if (n < 3) continue;
      for (int i = 0; i < n; ++i) {
        ClipVertex& v = s_shadow.pieceVertices[i];
        v = ClipVertex{};
        const float x = s_shadow.clipped[2 * i], z = s_shadow.clipped[2 * i + 1];
        float y = 0.0f, s = 0.0f, t = 0.0f;
        InterpolateOnTriangle(T, x, z, &y, &s, &t);
        v.r = v.g = v.b = shade;
        v.a = 255.0f;
        v.tmu[0].sow = s;
        v.tmu[0].tow = t;
        Vec3 cp{};
        FrameTransformPoint(cam.frame.inverse, &cp, Vec3{x, y, z});
        ClipCamX(v) = cp.x, ClipCamY(v) = cp.y, ClipCamZ(v) = cp.z;
        // Only the camera-space position is set so far, so the vertex must not pass as already
        // projected.
        ClipSetProjected(v, false);
        s_shadow.pieceList[i] = &v;
      }
      s_shadow.pieceList[n] = nullptr;
      if (sink) {
        sink(s_shadow.pieceList, n, s_shadow.sinkUser);
        continue;
      }
      ClipVertex** list = nullptr;
      const int m = ClipPolygon(s_shadow.pieceList, n, &list);
      if (m < 3 || !list) continue;
      ProjectClippedVertices(list, m);
      // The clipped polygon is drawn as a fan around its first vertex: 5 points give triangles
      // 0-1-2, 0-2-3 and 0-3-4.
      for (int f = 1; f + 1 < m; ++f) {
        dev.DrawTriangle(list[0], list[f], list[f + 1]);
        ++g_screen.triangleCounter;
      }
    }
  }
  // The device is left at the map's bias, not at whatever level it had on entry; with a sink it is
  // not touched at all.
  if (!sink) dev.DepthBiasLevel(g_screen.depthBias[kBiasMap]);
  return 0;
}
