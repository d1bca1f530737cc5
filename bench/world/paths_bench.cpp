// The computer player's route search over a generated 256 x 256 map priced for the tank:
// mixed ground kinds, lakes, solid rocks, walled compounds and mines; 20 start-goal pairs
// 100 to 250 cells apart, searched without a time limit. The growth benchmark builds the
// same kind of map at 64, 128 and 256 cells a side (rocks, compounds and mines as dense,
// pairs as far apart for the size) and searches it with the default node limit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/math/random.h"
#include "game/players/computer/paths/node_heap.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/paths/path_search.h"
#include "tests/support/map_builder.h"

namespace {

constexpr float kCell = 16.0f;

// The cost style drawn last when the program starts.
const int kPreviousCostStyle = g_previousCostStyle;

std::vector<Vec3> s_mines;
void BenchMines(std::vector<Vec3>* out) { *out = s_mines; }

struct BenchWorld {
  explicit BenchWorld(int size = 256) : builder(size, size, kCell), size(size) {
    RandomGenerator g(29);
    int entry[8];
    for (int k = 0; k < 8; ++k) entry[k] = builder.AddPlainTile(std::uint8_t(k), 0, std::uint8_t(k));
    for (int z = 0; z <= size; ++z)
      for (int x = 0; x <= size; ++x) builder.SetLevel(x, z, std::uint8_t(g.Next() % 3));
    // Patches of ground kinds, a few lakes and road lines.
    for (int z = 0; z < size; ++z)
      for (int x = 0; x < size; ++x) {
        const int patch = ((x / 12) * 7 + (z / 9) * 13) % 8;
        static constexpr int kPatchKind[8] = {1, 2, 1, 6, 3, 1, 2, 7};
        int k = kPatchKind[patch];
        const int lx = (x % 64) - 32, lz = (z % 64) - 40;
        if (lx * lx + lz * lz < 60) k = 4;
        if (x % 50 == 7 || z % 70 == 11) k = 0;
        builder.SetTile(x, z, entry[k]);
      }
    map = builder.Build();
    for (int i = 0; i < 300 * size * size / (256 * 256); ++i) {
      const int x = int(g.Next() % unsigned(size)), z = int(g.Next() % unsigned(size));
      world.rocks.push_back({Add(x, z), true});
    }
    for (int c = 0; c < std::max(1, 12 * size * size / (256 * 256)); ++c) {
      const int x0 = 10 + int(g.Next() % unsigned(size - 36)), z0 = 10 + int(g.Next() % unsigned(size - 36));
      for (int i = 0; i < 8; ++i) {
        world.walls.push_back(Add(x0 + i, z0));
        world.walls.push_back(Add(x0 + i, z0 + 8));
      }
    }
    const unsigned extent = unsigned(size) * unsigned(kCell);
    for (int i = 0; i < std::max(1, 60 * size * size / (256 * 256)); ++i)
      mines.push_back({float(g.Next() % extent), 0.0f, float(g.Next() % extent)});
    world.mines = BenchMines;
    const unsigned span = unsigned(size - 6);
    while (pairs.size() < 20) {
      const int x0 = int(g.Next() % span), y0 = int(g.Next() % span);
      const int x1 = int(g.Next() % span), y1 = int(g.Next() % span);
      const int d = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
      if (d < 100 * size / 256 || d > 250 * size / 256) continue;
      pairs.push_back({x0, y0, x1, y1});
    }
    Use();
  }
  // Makes this map the cost grid's (priced with the same draw of the cost style each
  // time) and fills the slope cache as the searches meet it: one round of the pairs
  // fills what they touch, so that the timing is of searches on a map in play.
  void Use() {
    s_mines = mines;
    CostGridAllocate(map, world);
    RandomSeed(1);  // the state the program starts with, and no style drawn before
    g_previousCostStyle = kPreviousCostStyle;
    BuildCostGrid(kPathClassTank);
    Pathfinder pf;
    PathfinderInit(&pf);
    PathfinderSetLimit(&pf, 1000);
    for (const Pair& p : pairs)
      FreePath(PathFind(&pf, std::uint8_t(p.x0), std::uint8_t(p.y0), std::uint8_t(p.x1), std::uint8_t(p.y1), 0xFFFFFFFFu));
  }
  Complex* Add(int x, int z) {
    auto c = std::make_unique<Complex>();
    std::memset(c.get(), 0, sizeof(Complex));
    c->object.position.x = std::int16_t(float(x) * kCell + kCell / 2);
    c->object.position.z = std::int16_t(float(z) * kCell + kCell / 2);
    c->box.min = {float(x) * kCell + 2, 0, float(z) * kCell + 2};
    c->box.max = {float(x + 1) * kCell - 2, 20, float(z + 1) * kCell - 2};
    complexes.push_back(std::move(c));
    return complexes.back().get();
  }

  MapBuilder builder;
  int size;
  std::vector<Vec3> mines;
  MapData* map = nullptr;
  PathWorld world;
  std::vector<std::unique_ptr<Complex>> complexes;
  struct Pair {
    int x0, y0, x1, y1;
  };
  std::vector<Pair> pairs;
};

// A digest of the routes and expansion counts of one round of the pairs: shown as the
// label, so that a faster search can be seen to find the same routes.
[[gnu::noinline]] std::uint32_t RouteDigest(const BenchWorld& w, Pathfinder* pf) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint32_t v) { h = (h ^ v) * 16777619u; };
  for (const BenchWorld::Pair& p : w.pairs) {
    PathNode* r = PathFind(pf, std::uint8_t(p.x0), std::uint8_t(p.y0), std::uint8_t(p.x1), std::uint8_t(p.y1),
                           0xFFFFFFFFu);
    for (const PathNode* n = r; n; n = n->next) mix(std::uint32_t(n->x) << 8 | n->y);
    mix(0xFFFFFFFFu);
    mix(pf->expansions);
    FreePath(r);
  }
  return h;
}

// Searches the world's pairs in turn with the given node limit: the time of one search,
// the share that found a route and the nodes expanded.
void SearchPairs(benchmark::State& state, BenchWorld& w, int limit) {
  w.Use();
  Pathfinder pf;
  PathfinderInit(&pf);
  PathfinderSetLimit(&pf, limit);
  char label[32];
  std::snprintf(label, sizeof label, "routes %08x", unsigned(RouteDigest(w, &pf)));
  state.SetLabel(label);
  std::size_t i = 0;
  int found = 0;
  double expanded = 0;
  for (auto _ : state) {
    const BenchWorld::Pair& p = w.pairs[i++ % w.pairs.size()];
    PathNode* r = PathFind(&pf, std::uint8_t(p.x0), std::uint8_t(p.y0), std::uint8_t(p.x1), std::uint8_t(p.y1),
                           0xFFFFFFFFu);
    found += r != nullptr;
    expanded += double(pf.expansions);
    benchmark::DoNotOptimize(r);
    FreePath(r);
  }
  state.counters["found"] = benchmark::Counter(double(found) / double(state.iterations()));
  state.counters["expanded"] = benchmark::Counter(expanded / double(state.iterations()));
}

void BM_PathFindTank(benchmark::State& state) {
  static BenchWorld w;
  SearchPairs(state, w, int(state.range(0)));
}
BENCHMARK(BM_PathFindTank)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The growth with the map's size: arg 0 cells a side, the default node limit.
void BM_PathFindGrowth(benchmark::State& state) {
  static BenchWorld worlds[] = {BenchWorld(64), BenchWorld(128), BenchWorld(256)};
  for (BenchWorld& w : worlds)
    if (w.size == state.range(0)) SearchPairs(state, w, NodeHeap::kDefaultLimit);
}
BENCHMARK(BM_PathFindGrowth)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
