// The world objects' per-tick work: a tick and a frame pass over a full table of
// objects (1,200 in 16 managers) with empty updates while 100 objects leave play and
// 100 enter it, and a trigger-zone test that the early skip in x answers alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/math/random.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/model.h"

namespace {

class EmptyObject : public GameObject {
 public:
  explicit EmptyObject(std::uint32_t t) {
    type = t;
    record.layout = "*";
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  void TickUpdate() override {}
  void FrameUpdate() override {}
  ModelInstanceOf<1> record{};
};

class EmptyManager : public ObjectManager {
 public:
  EmptyManager() { type = 7; }
};

// 1,200 objects in 16 pools of 75, all but 100 in play.
struct FullTable {
  EmptyManager managers[16];
  std::vector<GameObject*> inPlay;
  FullTable() {
    for (EmptyManager& m : managers)
      ObjectPoolBuild(&m, 75, [](int, void*) -> GameObject* { return new EmptyObject(7); }, nullptr);
    for (EmptyManager& m : managers)
      for (int i = 0; i < 68; ++i) inPlay.push_back(Enter(&m));
    for (int i = 0; i < 12; ++i) inPlay.push_back(Enter(&managers[i]));
  }
  ~FullTable() {
    FreeAllObjects();
    ActiveObjectListReset();
  }
  static GameObject* Enter(ObjectManager* m) {
    GameObject* o = ManagerIdleObject(m);
    if (o) ObjectEnterPlay(o);
    return o;
  }
};

void BM_TickAndFramePass(benchmark::State& state) {
  FullTable table;
  RandomGenerator g(3);
  for (auto _ : state) {
    // 100 objects in play leave, and each time the object of its pool idle longest
    // enters in its place.
    for (int k = 0; k < 100; ++k) {
      GameObject*& o = table.inPlay[std::size_t(g.Next()) % table.inPlay.size()];
      ObjectManager* m = o->manager;
      o->RemoveFromPlay();
      o = FullTable::Enter(m);
    }
    TickAllObjects();
    FrameAllObjects();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1100);
}
BENCHMARK(BM_TickAndFramePass)->Unit(benchmark::kMicrosecond);

int Touch(void*, void*, std::uint8_t) { return 1; }

// 500 zones east of the tested sphere: the early skip passes them all.
void BM_TriggerZonesSkipped(benchmark::State& state) {
  TriggerZonesClear();
  for (int i = 0; i < 500; ++i) {
    const float x = 1000.0f + float(i) * 10.0f;
    TriggerZoneAdd(nullptr, ModelBox{{x, 0, 0}, {x + 8, 8, 8}}, Touch, 0x05, 0, 0);
  }
  const Vec3 centre{100, 0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(TriggerZonesTest(centre, 15.0f, nullptr, 0x55));
  TriggerZonesClear();
}
BENCHMARK(BM_TriggerZonesSkipped)->Unit(benchmark::kNanosecond);

}  // namespace
