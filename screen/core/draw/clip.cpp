// The polygon clipper and projection: Sutherland-Hodgman over pointer lists against
// the frustum planes in a fixed order, vertices made at plane crossings taken from a
// pool reset for every polygon, the projection with its 1/16-pixel snap, fan drawing,
// and the general vertex pool that polygon builders and the terrain's rows share.
#include "screen/core/draw/clip.h"

#include <cstring>

#include "screen/core/module/back_end.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_state.h"
#include "screen/core/module/views.h"

namespace {

constexpr int kClipPoolSize = 128;
// Each stage emits at most two entries per input vertex; the guard below keeps every
// list inside this size whatever the polygon.
constexpr int kListSize = 2 * kClipMaxPolygon + 8;

struct ClipperState {
  int mask = 0x3F;
  ClipInterpolator interpolate = nullptr;
  float projection[16] = {};
  float kx = 1.0f, ky = 1.0f, nearZ = 1.0f, farZ = 1.0e30f;
  ClipVertex pool[kClipPoolSize];
  int poolUsed = 0;
  ClipVertex* lists[2][kListSize];
  ClipVertex** result = nullptr;
} s_clip;

// The general pool and its world slots: one slot per polygon entry, the two row
// buffers with separate arrays.
ClipVertex s_general[kClipGeneralPoolSize];
float s_polygonWorld[kClipPolygonEntries][3];
float s_rowWorld[2][kClipRowEntries][3];

enum Plane { kNear, kFar, kLeft, kBottom, kRight, kTop };

bool Inside(Plane plane, ClipVertex& v) {
  const float x = ClipCamX(v), y = ClipCamY(v), z = ClipCamZ(v);
  switch (plane) {
    case kNear: return z >= s_clip.nearZ;
    case kFar: return z <= s_clip.farZ;
    case kLeft: return x >= -s_clip.kx * z;
    case kRight: return x <= s_clip.kx * z;
    case kBottom: return y >= -s_clip.ky * z;
    case kTop: return y <= s_clip.ky * z;
  }
  return true;
}

// The a and b of the edge p -> v for a plane: a / b is where the edge meets it.
void EdgeTerms(Plane plane, ClipVertex& p, ClipVertex& v, double* a, double* b) {
  const double px = ClipCamX(p), py = ClipCamY(p), pz = ClipCamZ(p);
  const double vx = ClipCamX(v), vy = ClipCamY(v), vz = ClipCamZ(v);
  const double kx = s_clip.kx, ky = s_clip.ky;
  switch (plane) {
    case kNear: *a = pz - s_clip.nearZ; *b = pz - vz; break;
    case kFar: *a = pz - s_clip.farZ; *b = pz - vz; break;
    case kLeft: *a = px + kx * pz; *b = (px - vx) - kx * (vz - pz); break;
    case kRight: *a = px - kx * pz; *b = (px - vx) + kx * (vz - pz); break;
    case kBottom: *a = py + ky * pz; *b = (py - vy) - ky * (vz - pz); break;
    case kTop: *a = py - ky * pz; *b = (py - vy) + ky * (vz - pz); break;
  }
}

// The crossing of edge p -> v with the plane. When the pool is used up (a polygon far
// beyond any the drawers build) the edge's start stands in for the crossing.
ClipVertex* Cross(Plane plane, ClipVertex* p, ClipVertex* v) {
  double a = 0.0, b = 0.0;
  EdgeTerms(plane, *p, *v, &a, &b);
  if (s_clip.poolUsed >= kClipPoolSize) return p;
  ClipVertex* n = &s_clip.pool[s_clip.poolUsed++];
  ClipInterpolator f = s_clip.interpolate ? s_clip.interpolate : InterpolateClipVertex;
  ClipVertex* out = f(n, p, v, a, b);
  return out ? out : p;
}

// One plane stage over the closed polygon, starting with the edge last -> first.
int ClipStage(Plane plane, ClipVertex** in, int count, ClipVertex** out) {
  int n = 0;
  ClipVertex* p = in[count - 1];
  bool pIn = Inside(plane, *p);
  for (int i = 0; i < count && n <= kListSize - 3; ++i) {
    ClipVertex* v = in[i];
    const bool vIn = Inside(plane, *v);
    if (pIn && vIn) {
      out[n++] = v;
    } else if (pIn) {
      out[n++] = Cross(plane, p, v);
    } else if (vIn) {
      out[n++] = Cross(plane, p, v);
      out[n++] = v;
    }
    p = v;
    pIn = vIn;
  }
  return n;
}

void DrawFan(ClipVertex** list, int n) {
  const ScreenDevice& dev = Device();
  for (int k = 1; k + 1 < n; ++k) {
    dev.DrawTriangle(list[0], list[k], list[k + 1]);
    ++g_screen.triangleCounter;
  }
}

// Camera space of a world point through the current view's world-to-camera matrix.
void ToCamera(const Mat34& m, const Vec3& p, ClipVertex& v) {
  ClipCamX(v) = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
  ClipCamY(v) = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
  ClipCamZ(v) = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
}

const Mat34& WorldToCamera() {
  static const Mat34 identity = kMat34Identity;
  return g_currentView.camera ? g_currentView.camera->frame.inverse : identity;
}

}  // namespace

void SetClipCamera(const ViewCamera& camera) {
  for (int i = 0; i < 16; ++i) s_clip.projection[i] = camera.projection[i];
  s_clip.kx = camera.kx;
  s_clip.ky = camera.ky;
  s_clip.nearZ = camera.near;
  s_clip.farZ = camera.far;
}

void SetClipPlanes(int mask, ClipInterpolator interpolate) {
  s_clip.mask = mask;
  s_clip.interpolate = interpolate;
}

void SetClipInterpolator(ClipInterpolator interpolate) { s_clip.interpolate = interpolate; }

int ClipPolygon(ClipVertex** list, int count, ClipVertex*** result) {
  s_clip.poolUsed = 0;
  if (count == 0)
    while (count <= kClipMaxPolygon && list[count]) ++count;
  if (count < 3 || count > kClipMaxPolygon) {
    s_clip.lists[0][0] = nullptr;
    s_clip.result = s_clip.lists[0];
    if (result) *result = s_clip.result;
    return count > kClipMaxPolygon ? 0 : count;
  }
  ClipVertex** in = list;
  int which = 0;
  static const Plane kOrder[6] = {kNear, kFar, kLeft, kBottom, kRight, kTop};
  static const int kBits[6] = {kClipNear, kClipFar, kClipLeft, kClipBottom, kClipRight, kClipTop};
  for (int s = 0; s < 6; ++s) {
    if (!(s_clip.mask & kBits[s])) continue;
    ClipVertex** out = s_clip.lists[which];
    which ^= 1;
    count = ClipStage(kOrder[s], in, count, out);
    in = out;
    if (count < 3) return count;
  }
  if (in == list) {
    // No plane ran: the caller's list is the result; copy it so that it can be ended.
    ClipVertex** out = s_clip.lists[which];
    std::memcpy(out, list, sizeof(ClipVertex*) * std::size_t(count));
    in = out;
  }
  in[count] = nullptr;
  s_clip.result = in;
  if (result) *result = in;
  return count;
}

void ProjectClipVertex(ClipVertex& v, const float* P) {
  if (!ClipProjected(v)) {
    const float z = ClipCamZ(v);
    const float oow = 1.0f / (P[11] * z);
    v.oow = oow;
    v.tmu[0].oow = oow;
    v.x = SnapToGrid(oow * (z * P[8] + ClipCamX(v) * P[0]));
    v.y = SnapToGrid(oow * (ClipCamY(v) * P[5] + z * P[9]));
    ClipSetProjected(v, true);
  }
  if (BackEnd().vertexDepthInAlpha) v.a = ClipCamZ(v);
  v.tmu[0].sow *= v.oow;
  v.tmu[0].tow *= v.oow;
}

void ProjectClippedVertices(ClipVertex** list, int count) {
  const float* P = s_clip.projection;
  for (int i = 0; i < count; ++i) {
    ClipVertex& v = *list[i];
    ProjectClipVertex(v, P);
    v.g = v.b = v.r;
  }
}

ClipVertex* InterpolateClipVertex(ClipVertex* out, ClipVertex* from, ClipVertex* to, double a, double b) {
  if (b == 0.0) return from;
  const float t = float(a / b);
  ClipCamX(*out) = ClipCamX(*from) + t * (ClipCamX(*to) - ClipCamX(*from));
  ClipCamY(*out) = ClipCamY(*from) + t * (ClipCamY(*to) - ClipCamY(*from));
  ClipCamZ(*out) = ClipCamZ(*from) + t * (ClipCamZ(*to) - ClipCamZ(*from));
  out->r = from->r + t * (to->r - from->r);
  out->a = from->a + t * (to->a - from->a);
  out->tmu[0].sow = from->tmu[0].sow + t * (to->tmu[0].sow - from->tmu[0].sow);
  out->tmu[0].tow = from->tmu[0].tow + t * (to->tmu[0].tow - from->tmu[0].tow);
  ClipSetProjected(*out, false);
  return out;
}

int DrawClippedFan(ClipVertex** list, int count) {
  ClipVertex** result = nullptr;
  const int n = ClipPolygon(list, count, &result);
  if (n < 3) return 0;
  ProjectClippedVertices(result, n);
  DrawFan(result, n);
  return n;
}

// ---- General pool

ClipVertex* ClipGeneralPool() { return s_general; }

ClipVertex* ClipRowBuffer(int which) {
  return &s_general[kClipPolygonEntries + (which ? kClipRowEntries : 0)];
}

float (*ClipRowWorld(int which))[3] { return s_rowWorld[which ? 1 : 0]; }

int ClipPoolIndex(const ClipVertex* v) {
  // Compared as addresses, so that any pointer may be asked about.
  const auto at = reinterpret_cast<std::uintptr_t>(v);
  const auto first = reinterpret_cast<std::uintptr_t>(&s_general[0]);
  const auto end = reinterpret_cast<std::uintptr_t>(&s_general[kClipGeneralPoolSize]);
  if (at < first || at >= end || (at - first) % sizeof(ClipVertex) != 0) return -1;
  return int((at - first) / sizeof(ClipVertex));
}

float* ClipWorldPosition(const ClipVertex* v) {
  const int i = ClipPoolIndex(v);
  if (i < 0) return nullptr;
  if (i < kClipPolygonEntries) return s_polygonWorld[i];
  const int r = i - kClipPolygonEntries;
  return s_rowWorld[r / kClipRowEntries][r % kClipRowEntries];
}

int DrawWorldPolygon(const Vec3* points, const float (*st)[2], int count, float shade) {
  if (!points || !st || count < 3 || count > kClipPolygonEntries || count > kClipMaxPolygon) return 0;
  const Mat34& m = WorldToCamera();
  ClipVertex* list[kClipMaxPolygon + 1];
  for (int i = 0; i < count; ++i) {
    ClipVertex& v = s_general[i];
    float* world = s_polygonWorld[i];
    world[0] = points[i].x, world[1] = points[i].y, world[2] = points[i].z;
    ToCamera(m, points[i], v);
    v.tmu[0].sow = st[i][0];
    v.tmu[0].tow = st[i][1];
    v.r = shade;
    ClipSetProjected(v, false);
    list[i] = &v;
  }
  list[count] = nullptr;
  return DrawClippedFan(list, count);
}

void DrawWorldPolygons(const Vec3* points, const float (*st)[2], int count, const std::uint8_t* indices,
                       float shade) {
  if (!points || !st || !indices || count <= 0 || count > kClipPolygonEntries) return;
  const Mat34& m = WorldToCamera();
  for (int i = 0; i < count; ++i) {
    ClipVertex& v = s_general[i];
    float* world = s_polygonWorld[i];
    world[0] = points[i].x, world[1] = points[i].y, world[2] = points[i].z;
    ToCamera(m, points[i], v);
    v.r = shade;
    ClipSetProjected(v, false);
  }
  const std::uint8_t* p = indices;
  while (*p != 0xFF) {
    ClipVertex* list[kClipMaxPolygon + 1];
    int n = 0;
    bool valid = true;
    for (; *p != 0xFF; p += 2) {
      const int index = *p;
      if (index >= count || n >= kClipMaxPolygon) {
        valid = false;
        continue;
      }
      ClipVertex& v = s_general[index];
      // s and t afresh for every polygon: the projection turns them into s/w, t/w.
      v.tmu[0].sow = st[index][0];
      v.tmu[0].tow = st[index][1];
      list[n++] = &v;
    }
    ++p;  // the polygon's 0xFF
    if (valid && n >= 3) {
      list[n] = nullptr;
      DrawClippedFan(list, n);
    }
  }
}
