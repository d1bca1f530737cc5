// Least version of the polygon clipper and projection, as the model drawing needs
// them: the six frustum planes in their fixed order over pointer lists, a pool of
// vertices made at plane crossings, and the projection with the 1/16-pixel snap. The
// clipping and 2D drawing helpers replace this file.
#include "screen/core/clip.h"
#include "screen/core/draw2d.h"

namespace {

// One more slot than the pool would not do: the lists also hold the caller's own vertices beside
// the pool's, and end with a null pointer.
constexpr int kClipPoolSize = 128;
constexpr int kListSize = kClipPoolSize + 16;

// Shared by the setters, the clipper and the projection. There are two lists so that one plane can
// read the previous plane's output while it writes its own.
struct ClipperState {
  int mask = 0x3F;
  ClipInterpolator interpolate = nullptr;
  float projection[16] = {};
  float kx = 1.0f, ky = 1.0f, nearZ = 1.0f, farZ = 1.0e30f;
  ClipVertex pool[kClipPoolSize];
  int poolUsed = 0;
  ClipVertex* lists[2][kListSize];
} s_clip;

enum Plane { kNear, kFar, kLeft, kBottom, kRight, kTop };

// Points on a plane count as inside. The side planes open with depth: at kx = 1 and z = 10, x may
// run from -10 to 10.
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
  // Worked in doubles. For the near plane at 1, going from z = 3 to z = -1 gives a = 2 and b = 4,
  // so the crossing lies at 0.5, where z is 1.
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

ClipVertex* Cross(Plane plane, ClipVertex* p, ClipVertex* v) {
  double a = 0.0, b = 0.0;
  EdgeTerms(plane, *p, *v, &a, &b);
  // Checked before a slot is taken, so the index stays inside the pool.
  if (s_clip.poolUsed >= kClipPoolSize) return p;
  ClipVertex* n = &s_clip.pool[s_clip.poolUsed++];
  ClipInterpolator f = s_clip.interpolate ? s_clip.interpolate : InterpolateClipVertex;
  // Use the returned pointer, not n: InterpolateClipVertex hands back p itself when b is 0.
  return f(n, p, v, a, b);
}

}  // namespace

void SetClipCamera(const ViewCamera& camera) {
  // The values are copied, so a later change to the camera has no effect on clipping or projection
  // until this is called again.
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
  // The pool and both lists are reused, so a result must be consumed before the next call.
  s_clip.poolUsed = 0;
  if (count == 0)
    while (list[count]) ++count;
  ClipVertex** in = list;
  int which = 0;
  // order and bits are parallel arrays: the same index must name the same plane in both.
  const Plane order[6] = {kNear, kFar, kLeft, kBottom, kRight, kTop};
  const int bits[6] = {kClipNear, kClipFar, kClipLeft, kClipBottom, kClipRight, kClipTop};
  for (int s = 0; s < 6; ++s) {
    if (!(s_clip.mask & bits[s])) continue;
    ClipVertex** out = s_clip.lists[which];
    which ^= 1;
    int n = 0;
    // Starting from the last vertex makes the first edge the one that closes the polygon.
    ClipVertex* p = in[count - 1];
    bool pIn = Inside(order[s], *p);
    // A step can add two entries and the list still needs its null: n is at most 140 on entry, so
    // the null lands at index 142 of 144 at the latest.
    for (int i = 0; i < count && n < kListSize - 3; ++i) {
      ClipVertex* v = in[i];
      const bool vIn = Inside(order[s], *v);
      // A triangle with one vertex outside becomes a quad: one entry for the edge that stays
      // inside, one for the edge leaving, two for the edge entering.
      if (pIn && vIn) {
        out[n++] = v;
      } else if (pIn) {
        out[n++] = Cross(order[s], p, v);
      } else if (vIn) {
        out[n++] = Cross(order[s], p, v);
        out[n++] = v;
      }
      p = v;
      pIn = vIn;
    }
    count = n;
    in = out;
    // Here *result is left untouched, so the caller must test for a count below 3 before reading
    // it.
    if (count < 3) return count;
  }
  if (in == list) {
    // No plane ran: the caller's list is the result; copy it so it can be ended.
    ClipVertex** out = s_clip.lists[which];
    for (int i = 0; i < count && i < kListSize - 1; ++i) out[i] = list[i];
    in = out;
  }
  in[count] = nullptr;
  *result = in;
  return count;
}

void ProjectClipVertex(ClipVertex& v, const float* P) {
  // Neighbouring polygons may share a vertex; the flag keeps its position from being projected
  // twice.
  if (!ClipProjected(v)) {
    const float z = ClipCamZ(v);
    const float oow = 1.0f / (P[11] * z);
    v.oow = oow;
    v.tmu[0].oow = oow;
    v.x = SnapToGrid(oow * (z * P[8] + ClipCamX(v) * P[0]));
    v.y = SnapToGrid(oow * (ClipCamY(v) * P[5] + z * P[9]));
    ClipSetProjected(v, true);
  }
  // This runs even for a vertex already projected, so sow and tow must hold undivided values on
  // each call.
  v.tmu[0].sow *= v.oow;
  v.tmu[0].tow *= v.oow;
}

void ProjectClippedVertices(ClipVertex** list, int count) {
  const float* P = s_clip.projection;
  for (int i = 0; i < count; ++i) {
    ClipVertex& v = *list[i];
    ProjectClipVertex(v, P);
    // InterpolateClipVertex carries just r along an edge, so g and b are filled from it here.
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
  // A pool slot may still carry the flag of an earlier polygon, which would make ProjectClipVertex
  // skip the new position.
  ClipSetProjected(*out, false);
  return out;
}
