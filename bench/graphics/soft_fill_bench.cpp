// Fill rate of the software rasteriser: the standard scene's triangles through the
// fillers into an 8-bit 640x480 surface, with depth test, fog and the perspective
// hint as the module draws its world; with the span loops of the processor's best
// instruction set and, beside them, with the portable ones they are tested against.
#include <benchmark/benchmark.h>

#include "bench/graphics/soft_scene.h"
#include "screen/soft/spans/spans.h"

namespace {

void BM_SoftFillStandardScene(benchmark::State& state, spans::Path path) {
  static bench::SoftScene scene;
  if (!spans::UsePath(path)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::DoNotOptimize(scene.Pixels()[0]);
  }
  spans::UsePath(spans::BestPath());
  state.SetItemsProcessed(state.iterations() * bench::kSceneTriangles);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_SoftFillStandardScene, best, spans::BestPath())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoftFillStandardScene, avx2, spans::kAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoftFillStandardScene, portable, spans::kPortable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
