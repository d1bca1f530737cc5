// The standard scene set up for the software module's fillers: an 8-bit 640x480
// surface, the sample palette's shade and fog tables, the scene's texture as an
// 8-bit BMP, depth test, fog and the perspective hint as the module draws its
// world (fog on the far triangles' affine path; the near ones' perspective path
// draws none, as the module's fillers do). A frame is what the module does for its
// world view: the backdrop's clear, the triangles, the present (the drawing copied
// into the back buffer) and the depth buffer's clear after it. Shared by the
// fillers' benchmark and the board stand-in's, which prints the two side by side.
#pragma once

#include <memory>
#include <vector>

#include "bench/graphics/standard_scene.h"
#include "common/writers/bmp_writer.h"
#include "platform/display/surface.h"
#include "screen/core/draw/draw_state.h"
#include "screen/soft/bmp_reader.h"
#include "screen/soft/fillers.h"
#include "screen/soft/overlay.h"
#include "screen/soft/pictures.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/sample_palette.h"

namespace bench {

struct SoftScene {
  std::vector<SceneTriangle> triangles = StandardScene();
  BmpReader texture;
  std::unique_ptr<plat::Surface> backBuffer = plat::Surface::Create(kSceneWidth, kSceneHeight, 8);

  SoftScene() {
    RasterUseSurface(plat::Surface::Create(kSceneWidth, kSceneHeight, 8));
    plat::PaletteEntries entries{};
    const auto& p = SoftSamplePalette();
    for (int i = 0; i < 256; ++i) entries[i] = {std::uint8_t(p[i] >> 16), std::uint8_t(p[i] >> 8), std::uint8_t(p[i]), 0};
    BuildShadeTables(entries);
    SetFogColorPacked(0x00A8B4C8);
    SetDetailDistanceScale(1.0f);
    BmpPicture picture;
    picture.Resize(kSceneTexture, kSceneTexture, 8);
    for (int y = 0; y < kSceneTexture; ++y)
      for (int x = 0; x < kSceneTexture; ++x) picture.SetIndex(x, y, SoftSamplePaletteIndex(SceneTexel(x, y)));
    const auto bytes = EncodeBmp(picture);
    BmpReaderInit(&texture);
    BmpReaderLoadBytes(&texture, bytes.data(), bytes.size());
    RasterEnable(kGlTexture2d);
    RasterEnable(kGlDepthTest);
    RasterEnable(kGlFog);
    RasterEnable(kGlCullFace);
    Hint(kGlPerspectiveCorrectionHint, kGlNicest);
    Hint(kGlFogHint, kGlNicest);
    SetTextureObject(BmpReaderTextureObject(&texture));
  }

  void DrawFrame() {
    ClearRect(0, 0, kSceneWidth, kSceneHeight);
    for (const auto& tri : triangles) {
      RasterBegin(kGlTriangles);
      for (const auto& v : tri.v) {
        RasterTexCoord(v.s, v.t);
        RasterInvW(v.invW);
        RasterVertex(v.x, v.y, v.depth);
      }
      RasterEnd();
    }
    UnlockSurface();
    const plat::SurfaceRect all{0, 0, kSceneWidth, kSceneHeight};
    backBuffer->BltFast(0, 0, g_display.drawing.get(), &all, plat::kBltWait);
    ClearDepthBuffer();
  }

  const std::uint8_t* Pixels() const { return g_display.drawing->Describe().pixels; }
};

}  // namespace bench
