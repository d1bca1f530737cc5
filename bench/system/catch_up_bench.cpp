// A late joiner's catch-up in a running network game: the host builds the world
// records that bring a machine entering the game up to date (200 mines in play, 4
// carriers, 40 destroyed complexes, 1,000 changed buildings) and the joiner applies
// them as it receives them (the session's dispatch, the tick queue, the world-record
// reader). Target: built and applied under 1 ms.
//
// The world is a fixture of its own: a 64 x 64-cell map of 32-unit cells with 1,200
// buildings (1,000 of them damaged or destroyed), 250 complexes (40 destroyed), one buoy
// of each of four colours (a carrier each) and a mine pool of 200 (the game's own pool
// holds 128: the fixture's holds the count the target names). Host and joiner run
// in one process on one world: between the two halves of a round the world is put back
// as the joiner had it at its start (no mine in play, nothing destroyed), and the
// joiner's half leaves it as the host had it. The halves are timed in the thread's
// processor time, so the machine's load does not count.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/connection/net_connection.h"
#include "game/net/game/catch_up.h"
#include "game/net/game/net_game_session.h"
#include "game/net/game/tick_queue.h"
#include "game/net/game/tick_records.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/world/carriers/carrier.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/munitions/mines.h"
#include "game/world/objects/object_table.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "tests/support/map_builder.h"

namespace {

constexpr int kMines = 200;
constexpr int kCarriers = 4;
constexpr int kComplexes = 250;
constexpr int kDestroyedComplexes = 40;
constexpr int kBuildings = 1200;
constexpr int kChangedBuildings = 1000;
constexpr std::uint8_t kBuildingHitPoints = 60;
constexpr std::uint32_t kHost = 0x101, kJoiner = 0x202;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One buoy per carrier colour, each its own chain's end, spread along the map's middle.
const Buoy kBuoys[kCarriers] = {
    {300, 1000, 1, 255, 0, 0}, {800, 1000, 1, 255, 1, 0}, {1300, 1000, 1, 255, 2, 0}, {1800, 1000, 1, 255, 3, 0}};

struct World {
  MapBuilder builder{64, 64, 32.0f};
  MapData* map = nullptr;
  ComplexKind kind;  // the default kind: a destroyed complex is only marked
  std::vector<Complex> complexes = std::vector<Complex>(kComplexes);
  std::unique_ptr<NetGameSession> session;
  MachineData* joiner = nullptr;
  // Where each mine lies and which id it has, as the host laid it.
  std::vector<std::uint16_t> mineIds;
  std::vector<Vec3> minePoints;
  bool ok = false;

  World() {
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 600000;
    const int info = builder.AddBuildingInfo(kBuildingHitPoints, 30);
    for (int i = 0; i < kBuildings; ++i) builder.AddBuilding(1, info);
    map = builder.Build();
    map->complexes = complexes.data();
    map->complexCount = kComplexes;
    map->buoys = kBuoys;
    map->buoyCount = kCarriers;
    TerrainSetMap(map);
    for (Complex& c : complexes) c.kind = &kind;
    if (NetMessageBuffersInit() != kResultOk) return;

    session = std::make_unique<NetGameSession>();
    session->serverPlayer = kHost;
    for (int c = 0; c < kMaxParticipants; ++c) session->participants[c].colour = std::uint8_t(c);
    g_currentGame = session.get();
    // Connected without a session layer: what is sent is kept in the recording.
    g_netConnection.isConnected = 1;
    g_netConnection.isHost = 1;
    g_netConnection.localPlayer = kHost;
    // The carriers are the host's: on the joiner they take the states it is sent.
    for (int c = 0; c < kCarriers; ++c) g_colourMachineTable[c] = kHost;
    if (BuildCarriers(nullptr) != kResultOk || g_carriers.count != kCarriers) return;
    if (ObjectPoolBuild(&g_mines, kMines, [](int index, void*) -> GameObject* { return new (std::nothrow) Mine(index); },
                        nullptr) != kResultOk)
      return;
    g_mineManager = &g_mines;
    for (int i = 0; i < kMines; ++i) {
      mineIds.push_back(std::uint16_t(((i % kCarriers) << kMineNumberBits) | (i / kCarriers + 1)));
      minePoints.push_back({float(40 + (i % 20) * 90), 0.0f, float(40 + (i / 20) * 180)});
    }

    joiner = new (std::nothrow) MachineData;
    if (!joiner || NetBufferInit(&joiner->buffer, kMachineBufferBytes) != kResultOk) return;
    joiner->buffer.cursor = joiner->buffer.begin;
    joiner->buffer.receiver = kJoiner;
    joiner->playerId = kJoiner;
    SetHostWorld();
    ok = true;
  }
  ~World() {
    delete joiner;
    for (std::uint32_t& e : g_colourMachineTable) e = 0;
    g_netConnection.isConnected = g_netConnection.isHost = 0;
    g_netConnection.localPlayer = 0;
    g_netSendLog.clear();
    FreeAllObjects();
    session.reset();
    g_currentGame = nullptr;
    NetMessageBuffersFree();
    TerrainSetMap(nullptr);
  }

  // The world as the joiner has it on entering: no mine in play, nothing destroyed or
  // damaged.
  void SetJoinerWorld() {
    while (GameObject* o = g_mines.ManagerFirstObject()) o->RemoveFromPlay();
    for (Complex& c : complexes) c.flags = 0;
    for (int i = 0; i < map->buildingCount; ++i) {
      map->buildings[i].state = 0;
      map->buildings[i].hitPoints = kBuildingHitPoints;
    }
  }
  // The host's world: every mine laid, every fifth complex destroyed (the first 40),
  // the first 1,000 buildings brought down a step or hit.
  void SetHostWorld() {
    SetJoinerWorld();
    for (int i = 0; i < kMines; ++i)
      if (auto* m = static_cast<Mine*>(ManagerIdleObject(&g_mines))) m->Start(nullptr, minePoints[std::size_t(i)], mineIds[std::size_t(i)]);
    for (int i = 0; i < kDestroyedComplexes; ++i) complexes[std::size_t(i) * 5].flags |= kComplexDestroyed;
    for (int i = 0; i < kChangedBuildings; ++i) {
      Building& b = map->buildings[i];
      b.state = std::uint8_t(i % 4);
      b.hitPoints = b.state == 3 ? 0 : std::uint8_t(10 + i % 40);
    }
  }

  // The host's half: the catch-up from its start to its end, every batch sent.
  void Build() {
    CatchUpStart(joiner);
    while (joiner->catchUpPhase != 0) CatchUpStep(joiner, 1 << 20);
  }
  // The joiner's half: each sent batch received from the host, queued and applied.
  void Apply() {
    for (const NetSendRecord& r : g_netSendLog) {
      std::copy(r.bytes.begin(), r.bytes.end(), g_GameBuffer.begin);
      NetBufferReceived(&g_GameBuffer, std::uint32_t(r.bytes.size()), kHost, 0);
      session->NetGameSessionDispatch(&g_GameBuffer);
    }
    TickQueueApply(session.get(), std::int32_t(g_worldSettings.gameTimeMs));
  }

  // Whether the joiner's world is the host's again.
  bool JoinerCaughtUp() const {
    int mines = 0;
    for (GameObject* o = g_mines.ManagerFirstObject(); o; o = g_mines.ManagerNextObject(o)) ++mines;
    int destroyed = 0;
    for (const Complex& c : complexes) destroyed += (c.flags & kComplexDestroyed) ? 1 : 0;
    for (int i = 0; i < kChangedBuildings; ++i) {
      const Building& b = map->buildings[i];
      if (b.state != i % 4 || (b.state < 3 && b.hitPoints != 10 + i % 40)) return false;
    }
    return mines == kMines && destroyed == kDestroyedComplexes;
  }
};

void BM_LateJoinerCatchUp(benchmark::State& state) {
  static World world;
  if (!world.ok) {
    state.SkipWithError("the fixture world could not be built");
    return;
  }
  double buildSeconds = 0, applySeconds = 0;
  std::size_t messages = 0, bytes = 0;
  bool caughtUp = true;
  for (auto _ : state) {
    g_netSendLog.clear();
    const double t0 = ThreadSeconds();
    world.Build();
    const double t1 = ThreadSeconds();
    world.SetJoinerWorld();
    const double t2 = ThreadSeconds();
    world.Apply();
    const double t3 = ThreadSeconds();
    caughtUp = caughtUp && world.JoinerCaughtUp();
    buildSeconds += t1 - t0;
    applySeconds += t3 - t2;
    state.SetIterationTime((t1 - t0) + (t3 - t2));
    messages = g_netSendLog.size();
    bytes = 0;
    for (const NetSendRecord& r : g_netSendLog) bytes += r.bytes.size();
  }
  if (!caughtUp) state.SkipWithError("the joiner's world did not come out as the host's");
  if (g_netRefusedRecords != 0) state.SkipWithError("a catch-up record was refused");
  const double n = double(state.iterations());
  state.counters["build_us"] = buildSeconds / n * 1e6;
  state.counters["apply_us"] = applySeconds / n * 1e6;
  state.counters["messages"] = double(messages);
  state.counters["bytes"] = double(bytes);
  state.counters["total_us"] = (buildSeconds + applySeconds) / n * 1e6;
}

// Keeps the total of each reported run (not of the runs that only find the iteration
// count) and prints the median against the target at the end.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        if (const auto it = r.counters.find("total_us"); it != r.counters.end()) totals.push_back(it->second.value);
  }
  std::vector<double> totals;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("LateJoinerCatchUp", BM_LateJoinerCatchUp)->UseManualTime()->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.totals.empty()) {
    std::vector<double> t = reporter.totals;
    std::sort(t.begin(), t.end());
    const double median = t[t.size() / 2];
    std::printf("catch-up of %d mines, %d carriers, %d destroyed complexes and %d changed buildings, built and "
                "applied: %.3f ms (median of %zu runs; target 1 ms: %s)\n",
                kMines, kCarriers, kDestroyedComplexes, kChangedBuildings, median / 1e3, t.size(),
                median < 1e3 ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
