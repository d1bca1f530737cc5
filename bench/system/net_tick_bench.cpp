// The network game's tick messages on the sample map Sun: 16 machines with a tank each,
// as a seventeenth machine sees them. One iteration builds each machine's tick message
// (the type, the game time and its tank's record, as its machine writes it) and
// applies it as received (TickStreamApply, the sender checked against the colour it
// plays). Targets: a message under 100 bytes, built and applied under 20 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/world/sun_map.h"
#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/game/net_game_session.h"
#include "game/net/game/tick_records.h"
#include "game/net/object_records.h"
#include "game/net/transport/net_buffer.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/tank/tank.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "game/world/munitions/munitions.h"
#include "interface/player.h"

namespace {

const ModelBox kBody = {{-2.1204f, -1.151f, -1.97f}, {2.1204f, 0.8f, 2.17f}};
const ModelBox* Box(ModelHandle) { return &kBody; }
const ModelBox* BoxList(ModelHandle, int* count) {
  *count = 0;
  return nullptr;
}
float Radius(ModelHandle) { return 4.0f; }
const ModelBoxServices kBoxes = {Box, BoxList, Radius};

constexpr int kMachines = 16;
constexpr std::uint32_t kFirstMachine = 100;

struct Game {
  benchsun::SunMap sun{&kBoxes};
  bool ok = false;
  std::unique_ptr<NetGameSession> session;
  std::vector<Tank*> tanks;

  Game() {
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 100000;
    ok = sun.ok && BuildRocketPool(nullptr) == kResultOk && BuildMissilePool(nullptr) == kResultOk &&
         BuildMortarShellPool(nullptr) == kResultOk && NetMessageBuffersInit() == kResultOk;
    if (!ok) return;
    session = std::make_unique<NetGameSession>();
    g_currentGame = session.get();
    g_roster.firstSlot = g_objectTable.nextSlot;
    g_managerList.AddTail(&g_roster.listLink);
    g_vehicleRoster = &g_roster;
    ObjectTypeTableBuild();
    const MapData* map = TerrainBoundMap();
    const float size = float(map->width) * map->cellSize;
    int spot = 0;
    for (int c = 0; c < kMachines; ++c) {
      Participant& p = session->participants[c];
      p.colour = std::uint8_t(c);
      p.team = std::uint8_t(c % 2);
      auto* tank = new Tank(&p, c);
      g_roster.AddObject(tank);
      p.currentVehicle = nullptr;
      tank->Launch(nullptr);
      for (;; ++spot) {
        const float x = size * (0.5f + float(spot % 12)) / 12.0f, z = size * (0.5f + float(spot / 12 % 12)) / 12.0f;
        const float ground = TerrainHeight(map, x, z);
        if (ground > 1.0f || spot >= 1000) {
          tank->bodyMatrix->SetTranslation({x, ground + tank->wheelOffset, z});
          for (float& h : tank->body.contactHeights) h = ground;
          ++spot;
          break;
        }
      }
      tank->GetInstance()->colour = p.colour;
      tank->GetInstance()->team = p.team;
      // Every tank is simulated by a machine of its own.
      g_colourMachineTable[c] = kFirstMachine + std::uint32_t(c);
      tanks.push_back(tank);
    }
  }
  ~Game() {
    for (std::uint32_t& e : g_colourMachineTable) e = 0;
    session.reset();
    g_currentGame = nullptr;
    FreeAllObjects();
    NetMessageBuffersFree();
  }
};

void BM_NetTickMessages(benchmark::State& state) {
  static Game game;
  if (!game.ok) {
    state.SkipWithError("the sample map Sun did not load (build the sample data set)");
    return;
  }
  std::vector<std::uint8_t> received(kGameBufferCapacity + 1);
  std::uint32_t largest = 0;
  for (auto _ : state) {
    g_worldSettings.gameTimeMs += 125;
    const std::uint32_t time = g_worldSettings.gameTimeMs;
    for (int c = 0; c < kMachines; ++c) {
      // The machine's message, as its tick writes it.
      NetBufferBegin(&g_GameBuffer, 14);
      NetWriteU32(&g_GameBuffer, time);
      TickRecordsBegin();
      game.tanks[std::size_t(c)]->WriteState(&g_GameBuffer);
      const std::uint32_t length = NetBufferLength(&g_GameBuffer);
      largest = std::max(largest, length);
      // As the receiver's tick queue holds it: a copy with a 0 behind.
      std::copy_n(g_GameBuffer.begin, length, received.begin());
      received[length] = 0;
      NetMessageBuffer in;
      NetBufferAttach(&in, received.data(), length + 1);
      in.sender = kFirstMachine + std::uint32_t(c);
      in.cursor = in.begin + 5;
      benchmark::DoNotOptimize(TickStreamApply(game.session.get(), &in, std::int32_t(time)));
    }
  }
  if (g_netRefusedRecords != 0) state.SkipWithError("a tick record was refused");
  state.counters["largest_bytes"] = largest;
  // Seconds per message (Google Benchmark prints it scaled, e.g. "1.2us").
  state.counters["per_message"] = benchmark::Counter(double(state.iterations()) * kMachines,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NetTickMessages)->Unit(benchmark::kMicrosecond);

}  // namespace
