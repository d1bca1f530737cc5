// Fill rate of the software rasteriser: the standard scene's triangles through the
// fillers into an 8-bit 640x480 surface, with depth test, fog and the perspective
// hint as the module draws its world.
#include <benchmark/benchmark.h>

#include "bench/soft_scene.h"

namespace {

void BM_SoftFillStandardScene(benchmark::State& state) {
  bench::SoftScene scene;
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::DoNotOptimize(scene.Pixels()[0]);
  }
  state.SetItemsProcessed(state.iterations() * bench::kSceneTriangles);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftFillStandardScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
