// One frame's pyro work: the update pass over 300 mixed effects (explosions of three
// kinds, drifting smoke and flame sparks, all alive for the whole run) and the draw
// pass of one view that sees them all.
#include <benchmark/benchmark.h>

#include <new>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/blasts/smoke_pyros.h"

namespace {

ViewCamera s_camera{};
ViewCamera* BenchCamera(View*) { return &s_camera; }

void BM_PyroFrame(benchmark::State& state) {
  g_screenApi.ViewGetMVView = BenchCamera;
  s_camera.frame.matrix = kMat34Identity;
  g_pUiData->pyroDetail = 100;
  g_worldSettings.gameTimeMs = 1000;
  g_worldSettings.frameMs = 16;
  PyroListFree();
  PyroListCreate(400);
  constexpr int kLong = 100000000;  // ms: nothing ends during the run
  for (int i = 0; i < 300; ++i) {
    const Vec3 at{float(i % 20) * 5.0f - 50.0f, float(i % 7), 20.0f + float(i / 20) * 4.0f};
    Pyro* p = nullptr;
    switch (i % 6) {
      case 0: p = new PyroFireExplosion(at, 1.0f, kLong, nullptr); break;
      case 1: p = new PyroFlak(at, 1.0f, kLong, nullptr); break;
      case 2: p = new PyroDust(at, 1.0f, kLong, nullptr); break;
      case 3:
      case 4: p = new PyroSmoke(at, 1.0f, kLong, 0, 255, 0, 5.0f, nullptr); break;
      default: p = new PyroFlameSpark(at, 1.0f, 3.0f, kLong, 0, 255, 0, 0, 1, 0, 2.0f); break;
    }
    PyroListAdd(p);
  }
  const ModelBox area{{-1000, -1000, -1000}, {1000, 1000, 1000}};
  for (auto _ : state) {
    g_worldSettings.gameTimeMs += 16;
    PyroListUpdate();
    benchmark::DoNotOptimize(PyroListDraw(g_pyroList, nullptr, &area, nullptr));
  }
  state.counters["pyros"] = g_pyroList->count;
  PyroListFree();
}
BENCHMARK(BM_PyroFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
