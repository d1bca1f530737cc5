// Polygon clipping and projection of the screen-module core: every 3D polygon is
// placed in camera space, clipped against the active planes of the current view's
// frustum, projected to pixels with reciprocal depth and perspective texture
// coordinates, and drawn as a fan.
//
// A ClipVertex is the device's vertex record; the fields the device does not read
// carry the core's own data: z the projected flag (0 camera space only, 1 projected),
// tmu[0].sow / tow the texture coordinates s, t in texels before projection (s/w, t/w
// after it), tmu[1] the camera-space position.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/math/view_camera.h"
#include "screen/core/module/device.h"

using ClipVertex = DeviceVertex;

inline float& ClipCamX(ClipVertex& v) { return v.tmu[1].sow; }
inline float& ClipCamY(ClipVertex& v) { return v.tmu[1].tow; }
inline float& ClipCamZ(ClipVertex& v) { return v.tmu[1].oow; }
inline bool ClipProjected(const ClipVertex& v) { return v.z != 0.0f; }
inline void ClipSetProjected(ClipVertex& v, bool on) { v.z = on ? 1.0f : 0.0f; }

// interpolate(new, from, to, a, b): the vertex at a / b of the edge from -> to;
// returns the vertex to use (normally new).
using ClipInterpolator = ClipVertex* (*)(ClipVertex* out, ClipVertex* from, ClipVertex* to, double a, double b);

// The camera whose frustum and projection the clipper uses.
void SetClipCamera(const ViewCamera& camera);
// The plane mask (kClipLeft .. kClipFar) and the interpolation (null: InterpolateClipVertex).
void SetClipPlanes(int mask, ClipInterpolator interpolate);
void SetClipInterpolator(ClipInterpolator interpolate);

// Clips the polygon (count 0: the list is null-terminated) against the active planes;
// the number of vertices left (below 3: nothing to draw). *result gets the clipped,
// null-terminated list; vertices made by clipping live until the next call.
int ClipPolygon(ClipVertex** list, int count, ClipVertex*** result);

// Projects a clipped vertex once with the camera's projection matrix P (screen x, y
// and 1/w) and scales its texture coordinates by 1/w.
void ProjectClipVertex(ClipVertex& v, const float* P);
// Projects every vertex not yet projected, then turns s and t into s/w and t/w and
// copies r into g and b. Callers set s and t afresh before projecting a shared vertex.
void ProjectClippedVertices(ClipVertex** list, int count);

// Camera position, shade, alpha, s and t interpolated; the new vertex not projected.
// When b is 0 the edge lies in the plane: `from` is returned and `out` left alone.
ClipVertex* InterpolateClipVertex(ClipVertex* out, ClipVertex* from, ClipVertex* to, double a, double b);

// Clips the polygon against the active planes, projects what is left and draws it as
// a fan of triangles (first, k, k + 1); the number of vertices drawn (0 below 3).
int DrawClippedFan(ClipVertex** list, int count);

// ---- The general vertex pool
// 1152 vertices, each with a world-position slot of three floats: entries 0 .. 639
// serve the callers that build polygons (the screen rectangle uses 0 .. 3, the
// terrain's subdivided cells 4 and up), entries 640 .. 895 and 896 .. 1151 are the
// terrain's two row buffers of 256 vertices. A vertex's world slot is found from its
// place in the pool.
inline constexpr int kClipGeneralPoolSize = 1152;
inline constexpr int kClipPolygonEntries = 640;
inline constexpr int kClipRowEntries = 256;
// The largest polygon ClipPolygon takes; a longer one is not drawn.
inline constexpr int kClipMaxPolygon = 256;

ClipVertex* ClipGeneralPool();
// The terrain's row buffer 0 or 1 (kClipRowEntries vertices) and its world positions.
ClipVertex* ClipRowBuffer(int which);
float (*ClipRowWorld(int which))[3];
// The world position slot of a general-pool vertex; null for any other vertex.
float* ClipWorldPosition(const ClipVertex* v);
// The vertex's index in the general pool, or -1.
int ClipPoolIndex(const ClipVertex* v);

// One polygon of world points with their (s, t) pairs in texels and a shade 0..255,
// through the current view's world-to-camera matrix: clipped, projected and drawn as
// a fan. Returns the vertices drawn, 0 when fewer than 3 remain (or count is outside
// 3 .. kClipPolygonEntries).
int DrawWorldPolygon(const Vec3* points, const float (*st)[2], int count, float shade);
// All `count` points go into the general pool once; then every polygon of the index
// string is drawn: a run of 2-byte entries (the first byte indexes both the point and
// its (s, t) pair) ended by 0xFF, the string ended by a further 0xFF. A polygon with
// an index at or past `count` is skipped. `shade` is every vertex's shade.
void DrawWorldPolygons(const Vec3* points, const float (*st)[2], int count, const std::uint8_t* indices,
                       float shade = 255.0f);
