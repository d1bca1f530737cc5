// Fill rate of the software rasteriser: the standard scene's triangles through the
// fillers into an 8-bit 640x480 surface, with depth test, fog and the perspective
// hint as the module draws its world; with the span loops of the processor's best
// instruction set and, beside them, with the AVX2 ones (the dispatch forced, as on a
// processor without AVX-512) and the portable ones they are tested against. The
// program prints each build's frame time against the portable loops' (medians of the
// repetitions, all in one run).
//
// Run: build/bench/soft_fill_bench --benchmark_repetitions=10
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/ratio_reporter.h"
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter;  // milliseconds, the benchmarks' unit
  benchmark::RunSpecifiedBenchmarks(&reporter);
  static const char* const kPathNames[] = {"portable", "AVX2", "AVX-512"};
  const double portable = reporter.Time("BM_SoftFillStandardScene/portable");
  const double avx2 = reporter.Time("BM_SoftFillStandardScene/avx2");
  const double best = reporter.Time("BM_SoftFillStandardScene/best");
  if (portable > 0 && avx2 > 0)
    std::printf("AVX2 span loops: %.3f ms a frame against the portable loops' %.3f ms, %.2f times as fast "
                "(target: faster) %s\n",
                avx2, portable, portable / avx2, avx2 < portable ? "met" : "not met");
  if (portable > 0 && best > 0)
    std::printf("best span loops here (%s): %.3f ms a frame, %.2f times as fast as the portable loops\n",
                kPathNames[spans::BestPath()], best, portable / best);
  benchmark::Shutdown();
  return 0;
}
