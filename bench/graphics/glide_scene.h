// The standard scene (bench/graphics/standard_scene.h) as the board stand-in draws it, in the
// modes the Glide module draws its world with: the scene's 64x64 texture in RGB 5:6:5
// with every mip level, filtered bilinearly (nearest level), wrapped; colour = texel x
// vertex colour (white), constant alpha, table fog from w 1 to 1000, depth test "less"
// into the w-buffer, opaque writes. Shared by the benchmark and the test that compares
// every build of the rasteriser with the reference pipeline on this scene.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/graphics/standard_scene.h"
#include "platform/glide/glide.h"

namespace bench {

inline constexpr float kGlideFogNear = 1.0f, kGlideFogFar = 1000.0f;
inline constexpr std::uint32_t kGlideFogColor = 0x00A8B4C8;
inline constexpr int kGlideSceneLevels = 7;  // 64x64 down to 1x1

inline std::uint16_t SceneTo565(unsigned r, unsigned g, unsigned b) {
  return std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The scene's texture with its mip levels, each the 2x2 average of the one above;
// every level, largest first, RGB 5:6:5.
inline std::vector<std::uint16_t> GlideSceneTexels() {
  std::vector<std::uint16_t> texels;
  int size = kSceneTexture;
  std::vector<std::uint32_t> level(std::size_t(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) level[std::size_t(y * size + x)] = SceneTexel(x, y);
  for (int lod = 0; lod < kGlideSceneLevels; ++lod) {
    for (std::uint32_t c : level) texels.push_back(SceneTo565((c >> 16) & 255, (c >> 8) & 255, c & 255));
    if (size == 1) break;
    const int half = size / 2;
    std::vector<std::uint32_t> next(std::size_t(half * half));
    for (int y = 0; y < half; ++y)
      for (int x = 0; x < half; ++x) {
        std::uint32_t sum[3] = {};
        for (int k = 0; k < 4; ++k) {
          const std::uint32_t c = level[std::size_t((2 * y + k / 2) * size + 2 * x + k % 2)];
          for (int ch = 0; ch < 3; ++ch) sum[ch] += (c >> (16 - 8 * ch)) & 255;
        }
        next[std::size_t(y * half + x)] = ((sum[0] / 4) << 16) | ((sum[1] / 4) << 8) | (sum[2] / 4);
      }
    level.swap(next);
    size = half;
  }
  return texels;
}

// The scene's triangles as the board's vertices, three a triangle.
inline std::vector<plat::Glide::Vertex> GlideSceneVertices(const std::vector<SceneTriangle>& scene) {
  std::vector<plat::Glide::Vertex> vertices;
  for (const SceneTriangle& tri : scene)
    for (const SceneVertex& s : tri.v) {
      plat::Glide::Vertex v{};
      v.x = s.x, v.y = s.y, v.r = v.g = v.b = 255, v.a = 255;
      v.oow = s.invW;
      // Texel units of the longer side's 0..256, divided by w.
      v.tmu[0] = {s.s * 256.0f * v.oow, s.t * 256.0f * v.oow, v.oow};
      vertices.push_back(v);
    }
  return vertices;
}

// The modes of the scene on an open board, with `texels` (GlideSceneTexels, kept alive
// by the caller) downloaded at address 0 and made the source.
inline void SetGlideSceneState(const std::vector<std::uint16_t>& texels) {
  namespace G = plat::Glide;
  G::RenderBuffer(G::kBufferBack);
  G::DepthBufferMode(G::kDepthWBuffer);
  G::DepthBufferFunction(G::kCmpLess);
  G::DepthMask(true);
  G::CullMode(G::kCullNegative);
  G::ColorCombineForm(G::kColorFormTextureTimesIterated);
  G::AlphaSource(G::kAlphaSourceConstant);
  G::AlphaBlendFunction(G::kBlendOne, G::kBlendZero, G::kBlendZero, G::kBlendZero);
  G::TexCombineFunction(0, G::kTexCombineDecal);
  G::TexInfo info = {G::kLod1, 2, G::kAspect1x1, G::kTexRgb565, texels.data()};  // 64x64 .. 1x1
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &info);
  G::TexSource(0, 0, G::kEvenOddBoth, &info);
  G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear);
  G::TexClampMode(0, G::kClampWrap, G::kClampWrap);
  G::TexMipMapMode(0, G::kMipMapNearestDither, false);
  static std::uint8_t fog[64];
  G::FogGenerateLinear(fog, kGlideFogNear, kGlideFogFar);
  G::FogTableSet(fog);
  G::FogColorValue(kGlideFogColor);
  G::FogMode(G::kFogWithTable);
}

// One frame: the clear, the triangles, the swap.
inline void DrawGlideScene(const std::vector<plat::Glide::Vertex>& vertices) {
  namespace G = plat::Glide;
  G::BufferClear(kGlideFogColor, 0, 0xFFFF);
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
    G::DrawTriangle(&vertices[i], &vertices[i + 1], &vertices[i + 2]);
  G::BufferSwap(1);
}

}  // namespace bench
