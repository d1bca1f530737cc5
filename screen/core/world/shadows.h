// Object shadows: the silhouettes of the vehicles dropped straight down onto the
// terrain, drawn on every terrain triangle they fall on as a darker, ambient-lit copy
// of that terrain pushed in front of it with the shadow depth bias. The world content
// gathers the casters before the terrain (CollectShadowCasters, world_passes.h); the
// terrain drawer asks CellHasShadow per cell and hands the triangles of touched cells
// to DrawTriangleShadows.
#pragma once

#include "common/math/math_types.h"

inline constexpr int kMaxShadowCasters = 20;
inline constexpr int kMaxShadowTriangles = 300;
// Points the clip of one shadow triangle may hold.
inline constexpr int kShadowClipPoints = 400;
inline constexpr float kShadowTolerance = 1e-6f;
inline constexpr float kShadowShade = 0.9f;

struct ShadowCaster {
  Vec3 position;
  float radius;
  int triangleCount;
  float triangles[kMaxShadowTriangles][6];  // three (x, z) points in world units
};

// The caster table of the world view being drawn.
int ShadowCasterCount();
const ShadowCaster* ShadowCasterAt(int index);

// The shadow switch (on at start).
void SetShadowSwitch(int on);
int ShadowSwitch();

// Clips the shadow triangle s (three x, z points) by the three edges of the terrain
// triangle t (three x, z points), in the x-z plane; writes the points of the piece
// (x, z pairs) to out, which holds kShadowClipPoints points, and answers how many
// (below 3: no piece).
int ClipShadowTriangle(const float s[6], const float t[6], float* out);

// Height, s and t of the plane through the terrain triangle's corners (x, y, z, s, t
// each) at (x, z).
void InterpolateOnTriangle(const float corners[3][5], float x, float z, float* y, float* s, float* t);
