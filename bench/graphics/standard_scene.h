// The standard benchmark scene of the screen back ends: one 640x480 frame of 2,000
// textured, fogged, depth-tested triangles covering the screen about three times,
// at depths from near to far, and the 64x64 texture they use. The same scene for
// every back end, so that their fill rates compare.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct SceneVertex {
  float x, y;      // screen pixels
  float depth;     // 1..1000
  float s, t;      // texture coordinates, 1.0 = the picture once
  float invW;      // 1 / depth
};

struct SceneTriangle {
  SceneVertex v[3];
};

inline constexpr int kSceneWidth = 640, kSceneHeight = 480, kSceneTriangles = 2000, kSceneTexture = 64;

// Right triangles of about 460 pixels (2,000 x 460 = 3 x 640 x 480), each with its
// own depth, spread evenly over the screen by a fixed generator. Each triangle faces
// the eye squarely (one depth at its three corners); `slanted` gives its corners
// depths 10 % apart instead, so that w changes over every triangle as it does over
// a world seen in perspective.
inline std::vector<SceneTriangle> StandardScene(bool slanted = false) {
  std::uint32_t seed = 0x5EED;
  auto next = [&](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  std::vector<SceneTriangle> scene;
  scene.reserve(kSceneTriangles);
  const float side = 30.3f;  // legs of a right triangle of 460 pixels
  for (int i = 0; i < kSceneTriangles; ++i) {
    const float x = float(next(kSceneWidth - 31)), y = float(next(kSceneHeight - 31));
    const float depth = 1.0f + float(next(999));
    const float s0 = float(next(64)) / 64.0f, t0 = float(next(64)) / 64.0f;
    const float w = 1.0f / depth;
    SceneTriangle tri;
    // Front facing (clockwise on the screen), alternating the corner.
    if (i & 1) {
      tri.v[0] = {x, y, depth, s0, t0, w};
      tri.v[1] = {x + side, y, depth, s0 + 0.5f, t0, w};
      tri.v[2] = {x, y + side, depth, s0, t0 + 0.5f, w};
    } else {
      tri.v[0] = {x + side, y, depth, s0 + 0.5f, t0, w};
      tri.v[1] = {x + side, y + side, depth, s0 + 0.5f, t0 + 0.5f, w};
      tri.v[2] = {x, y + side, depth, s0, t0 + 0.5f, w};
    }
    if (slanted)
      for (int k = 1; k < 3; ++k) {
        SceneVertex& v = tri.v[k];
        v.depth = depth * (1.0f + 0.1f * float(k));
        v.invW = 1.0f / v.depth;
      }
    scene.push_back(tri);
  }
  return scene;
}

// Texel (x, y) of the scene's texture as 0x00RRGGBB: a brick pattern.
inline std::uint32_t SceneTexel(int x, int y) {
  const bool mortar = (y % 16) == 0 || ((x + ((y / 16) % 2) * 16) % 32) == 0;
  return mortar ? 0xA8A8A8 : (((x * 7 + y * 3) & 16) ? 0xA35353 : 0x8B3A2A);
}

}  // namespace bench
