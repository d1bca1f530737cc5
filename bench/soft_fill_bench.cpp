// Fill rate of the software rasteriser: the standard scene's triangles through the
// fillers into an 8-bit 640x480 surface, with depth test, fog and the perspective
// hint as the module draws its world.
#include <benchmark/benchmark.h>

#include "bench/standard_scene.h"
#include "common/bmp_writer.h"
#include "platform/surface.h"
#include "screen/core/draw_state.h"
#include "screen/soft/bmp_reader.h"
#include "screen/soft/fillers.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/sample_palette.h"

namespace {

struct SoftScene {
  std::vector<bench::SceneTriangle> triangles = bench::StandardScene();
  BmpReader texture;

  SoftScene() {
    RasterUseSurface(plat::Surface::Create(bench::kSceneWidth, bench::kSceneHeight, 8));
    plat::PaletteEntries entries{};
    const auto& p = SoftSamplePalette();
    for (int i = 0; i < 256; ++i) entries[i] = {std::uint8_t(p[i] >> 16), std::uint8_t(p[i] >> 8), std::uint8_t(p[i]), 0};
    BuildShadeTables(entries);
    SetFogColorPacked(0x00A8B4C8);
    SetDetailDistanceScale(1.0f);
    BmpPicture picture;
    picture.Resize(bench::kSceneTexture, bench::kSceneTexture, 8);
    for (int y = 0; y < bench::kSceneTexture; ++y)
      for (int x = 0; x < bench::kSceneTexture; ++x) picture.SetIndex(x, y, SoftSamplePaletteIndex(bench::SceneTexel(x, y)));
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
    for (const auto& tri : triangles) {
      RasterBegin(kGlTriangles);
      for (const auto& v : tri.v) {
        RasterTexCoord(v.s, v.t);
        RasterInvW(v.invW);
        RasterVertex(v.x, v.y, v.depth);
      }
      RasterEnd();
    }
    ClearDepthBuffer();
  }
};

void BM_SoftFillStandardScene(benchmark::State& state) {
  SoftScene scene;
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::DoNotOptimize(g_display.drawing->Describe().pixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * bench::kSceneTriangles);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftFillStandardScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
