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

#include "common/view_camera.h"
#include "screen/core/device.h"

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

// Projects every vertex not yet projected, then turns s and t into s/w and t/w and
// copies r into g and b.
// Projects a clipped vertex once with the camera's projection matrix P (screen x, y
// and 1/w) and scales its texture coordinates by 1/w.
void ProjectClipVertex(ClipVertex& v, const float* P);
void ProjectClippedVertices(ClipVertex** list, int count);

// Camera position, shade, alpha, s and t interpolated; the new vertex not projected.
ClipVertex* InterpolateClipVertex(ClipVertex* out, ClipVertex* from, ClipVertex* to, double a, double b);
