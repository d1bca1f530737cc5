// The network game's tick messages on the sample map Sun: 16 machines with a tank each,
// as a seventeenth machine sees them. One iteration builds each machine's tick message
// (the type, the game time and its tank's record, as its machine writes it) and
// applies it as received (TickStreamApply, the sender checked against the colour it
// plays). Targets: a message under 100 bytes, built and applied under 20 us.
//
// The host's message is measured apart: besides its tank's record it carries what only
// the host sends, at the most one tick holds: its colour's vehicle counts, a cell of
// the score trickle and a complex sync record full of building changes (8 brought down,
// 8 hit: the limits of one record).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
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
#include "game/net/net_session.h"
#include "game/net/connection/net_connection.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/players/participant.h"
#include "game/players/session/session.h"
#include "game/world/map/complex.h"
#include "interface/complex_head.h"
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

// One game for both benchmarks: the map and the pools are the program's own globals.
Game& TheGame() {
  static Game game;
  return game;
}

// The message in g_GameBuffer applied as received from `sender`: a copy with a 0
// behind, as the receiver's tick queue holds it, read behind the game time.
void ApplyAsReceived(NetGameSession* session, std::uint32_t sender, std::uint32_t time,
                     std::vector<std::uint8_t>* received) {
  const std::uint32_t length = NetBufferLength(&g_GameBuffer);
  std::copy_n(g_GameBuffer.begin, length, received->begin());
  (*received)[length] = 0;
  NetMessageBuffer in;
  NetBufferAttach(&in, received->data(), length + 1);
  in.sender = sender;
  in.cursor = in.begin + 5;
  benchmark::DoNotOptimize(TickStreamApply(session, &in, std::int32_t(time)));
}

void BM_NetTickMessages(benchmark::State& state) {
  Game& game = TheGame();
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
      largest = std::max(largest, NetBufferLength(&g_GameBuffer));
      ApplyAsReceived(game.session.get(), kFirstMachine + std::uint32_t(c), time, &received);
    }
  }
  if (g_netRefusedRecords != 0) state.SkipWithError("a tick record was refused");
  state.counters["largest_bytes"] = largest;
  // Seconds per message (Google Benchmark prints it scaled, e.g. "1.2us").
  state.counters["per_message"] = benchmark::Counter(double(state.iterations()) * kMachines,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The buildings a host's complex sync names: the first ones of the map's complexes
// that the record can name (building numbers below 32).
struct SyncedBuilding {
  std::uint16_t complex;
  std::uint8_t building;
  Building* record;
  Building start;
};
std::vector<SyncedBuilding> BuildingsToSync(int wanted) {
  std::vector<SyncedBuilding> out;
  const MapData* map = TerrainBoundMap();
  for (int c = 0; map && c < map->complexCount && int(out.size()) < wanted; ++c) {
    Complex* complex = &map->complexes[c];
    for (int k = 0; k < ComplexBuildingCount(complex) && k < 32 && int(out.size()) < wanted; ++k)
      if (Building* b = ComplexBuilding(complex, k); b && b->hitPoints > 1)
        out.push_back({std::uint16_t(c), std::uint8_t(k), b, *b});
  }
  return out;
}

void BM_NetHostTickMessage(benchmark::State& state) {
  Game& game = TheGame();
  if (!game.ok) {
    state.SkipWithError("the sample map Sun did not load (build the sample data set)");
    return;
  }
  constexpr int kDestroys = 8, kDamages = 8;
  const std::vector<SyncedBuilding> synced = BuildingsToSync(kDestroys + kDamages);
  if (int(synced.size()) < kDestroys + kDamages) {
    state.SkipWithError("Sun has too few buildings for a full complex sync record");
    return;
  }
  // The host plays colour 0; it sends the score cell of colour 0's kills of colour 1.
  NetGameSession* s = game.session.get();
  s->serverPlayer = kFirstMachine;
  g_netConnection.isHost = 1;
  g_scoreTable[kScoreColumns * 0 + 16] = 3;
  g_scoreTable[kScoreColumns * 0 + 1] = 3;
  std::vector<std::uint8_t> received(kGameBufferCapacity + 1);
  std::uint32_t largest = 0;
  const std::uint32_t refusedBefore = g_netRefusedRecords;
  for (auto _ : state) {
    // The buildings as they stood before the changes the record carries.
    for (const SyncedBuilding& b : synced) *b.record = b.start;
    for (int i = 0; i < kDestroys + kDamages; ++i) {
      auto* c = new BuildingChange;
      c->complex = synced[std::size_t(i)].complex;
      c->building = synced[std::size_t(i)].building;
      c->queuedDamage = 0;
      c->hitPoints = 1;
      c->newDamage = std::int8_t(i < kDestroys ? 1 : -1);
      s->buildingChanges.AddTail(&c->link);
    }
    g_worldSettings.gameTimeMs += 125;
    const std::uint32_t time = g_worldSettings.gameTimeMs;
    NetBufferBegin(&g_GameBuffer, kNetMsgHostTick);
    NetWriteU32(&g_GameBuffer, time);
    TickRecordsBegin();
    game.tanks[0]->WriteState(&g_GameBuffer);
    std::uint8_t counts[kVehicleCountBytes];
    ParticipantWriteCounts(&s->participants[0], counts);
    TickRecordsBegin();
    NetWriteU8(&g_GameBuffer, kVehicleCountsRecord);
    NetWriteU8(&g_GameBuffer, 0);
    NetWriteBytes(&g_GameBuffer, counts, kVehicleCountBytes);
    ComplexSyncWrite(s);
    largest = std::max(largest, NetBufferLength(&g_GameBuffer));
    ApplyAsReceived(s, kFirstMachine, time, &received);
  }
  g_netConnection.isHost = 0;
  for (const SyncedBuilding& b : synced) *b.record = b.start;
  if (g_netRefusedRecords != refusedBefore) state.SkipWithError("a record of the host's message was refused");
  state.counters["largest_bytes"] = largest;
  state.counters["per_message"] = benchmark::Counter(double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Keeps each reported run's largest message and time a message (the median of the
// repetitions when there are several) for the targets printed at the end.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double bytes = 0, seconds = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || !r.counters.count("largest_bytes") || !r.counters.count("per_message")) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      if (r.run_type == Run::RT_Iteration && figures.count(r.run_name.function_name) && medians.count(r.run_name.function_name))
        continue;
      Figures f{r.counters.at("largest_bytes").value, r.counters.at("per_message").value};
      figures[r.run_name.function_name] = f;
      if (median) medians[r.run_name.function_name] = true;
    }
  }
  std::map<std::string, Figures> figures;
  std::map<std::string, bool> medians;
};

void Say(const char* what, const TargetReporter::Figures& f) {
  const bool met = f.bytes < 100 && f.seconds < 20e-6;
  std::printf("%s: largest %.0f bytes, %.2f us a message built and applied (targets under 100 bytes, under 20 us: %s)\n",
              what, f.bytes, f.seconds * 1e6, met ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("NetTickMessages", BM_NetTickMessages)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("NetHostTickMessage", BM_NetHostTickMessage)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.figures.count("NetTickMessages")) Say("16 machines' tick messages", reporter.figures["NetTickMessages"]);
  if (reporter.figures.count("NetHostTickMessage")) Say("the host's tick message", reporter.figures["NetHostTickMessage"]);
  benchmark::Shutdown();
  return 0;
}
