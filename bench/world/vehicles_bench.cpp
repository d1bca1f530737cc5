// One simulation tick of the vehicles of a full game on the sample map Sun: 16
// participants with six vehicles each in play at spread places (a game has at most 16
// in play; this puts 96 there to measure the worst case with room), driving with
// scripted throttle, steering, gun and fire inputs. One iteration is every vehicle's
// TickUpdate and WriteState into the tick message, then its frame update over the
// tick (one frame per tick) so that the vehicles move on. Target: under 0.5 ms on one
// core. Each participant's first vehicle is an ASV (launching missiles and laying
// mines), its second a helicopter in flight (airplane controls, firing rocket pairs
// and the machine gun), its third a PT boat afloat (firing its deck gun, its SAM
// launcher looking for aircraft), its fourth a jeep (its gun aiming and firing), its
// fifth a jet flying at full speed (full controls, locking on, firing missiles and the
// gun), the others tanks; each later vehicle kind swaps in 16 of its own.
// Run on Vast: TARVEX_BENCH_MAP=Vast build-rel/bench/vehicles_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/world/sun_map.h"
#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/object_records.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/asv/asv.h"
#include "game/vehicles/heli/heli.h"
#include "game/vehicles/jeep/jeep.h"
#include "game/vehicles/jet/jet.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/vehicles/tank/tank.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/game_object.h"
#include "game/world/munitions/mines.h"
#include "game/world/munitions/munitions.h"
#include "interface/player.h"

namespace {

// Every model the sample tank's body box (the buildings of the map as solid blocks
// of its size), the wheel 1 high.
const ModelBox kBody = {{-2.1204f, -1.151f, -1.97f}, {2.1204f, 0.8f, 2.17f}};
const ModelBox* Box(ModelHandle) { return &kBody; }
const ModelBox* BoxList(ModelHandle, int* count) {
  *count = 0;
  return nullptr;
}
float Radius(ModelHandle) { return 4.0f; }
const ModelBoxServices kBoxes = {Box, BoxList, Radius};

constexpr int kParticipants = 16;
constexpr int kPerParticipant = 6;

struct Game {
  // TARVEX_BENCH_MAP=Vast: the same on the sample map at the largest size.
  benchsun::SunMap sun{&kBoxes, std::getenv("TARVEX_BENCH_MAP") ? std::getenv("TARVEX_BENCH_MAP") : "Sun"};
  bool ok = false;
  GameSession session;
  std::vector<Vehicle*> vehicles;

  Game() {
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 100000;
    ok = sun.ok && BuildRocketPool(nullptr) == kResultOk && BuildMissilePool(nullptr) == kResultOk &&
         BuildMinePool(nullptr) == kResultOk && BuildMortarShellPool(nullptr) == kResultOk &&
         NetMessageBuffersInit() == kResultOk;
    if (!ok) return;
    g_currentGame = &session;
    // Nobody runs out of fuel or ammunition, and nothing is destroyed: every vehicle
    // keeps driving for as long as the benchmark runs.
    session.unlimitedFuel = session.unlimitedAmmo = 1;
    g_roster.firstSlot = g_objectTable.nextSlot;
    g_managerList.AddTail(&g_roster.listLink);
    g_vehicleRoster = &g_roster;
    const MapData* map = TerrainBoundMap();
    const float size = float(map->width) * map->cellSize;
    int spot = 0, water = 0;
    for (int c = 0; c < kParticipants; ++c) {
      Participant& p = session.participants[c];
      p.colour = std::uint8_t(c);
      p.team = std::uint8_t(c % 2);
      p.godMode = 1;
      p.gunMode = 1;
      p.mines = 255;
      for (int k = 0; k < kPerParticipant; ++k) {
        if (k == 1) {
          auto* h = new Heli(&p, int(vehicles.size()));
          g_roster.AddObject(h);
          p.currentVehicle = nullptr;
          h->Launch(nullptr);
          // In the air over the middle of its column of places, rotor running.
          const float x = size * (0.5f + float(c % 12)) / 12.0f, z = size * 0.5f;
          h->body->SetTranslation({x, TerrainHeight(map, x, z) + 60.0f, z});
          h->rotorSpin = h->rotorSpinTarget;
          vehicles.push_back(h);
          continue;
        }
        if (k == 4) {
          auto* j = new Jet(&p, int(vehicles.size()));
          g_roster.AddObject(j);
          p.currentVehicle = nullptr;
          j->Launch(nullptr);
          // Flying at full speed 150 over the middle of its row of places, heading +z.
          const float x = size * 0.5f, z = size * (0.5f + float(c % 12)) / 12.0f;
          j->body->SetTranslation({x, TerrainHeight(map, x, z) + 150.0f, z});
          j->flightState = kJetFlying;
          j->speed = g_worldSettings.obj_jet.speed_max;
          vehicles.push_back(j);
          continue;
        }
        if (k == 2) {
          auto* b = new PtBoat(&p, int(vehicles.size()));
          g_roster.AddObject(b);
          p.currentVehicle = nullptr;
          b->Launch(nullptr);
          // Afloat on a grid of 12 x 12 places over water, the keel a unit deep.
          for (;; ++water) {
            const float x = size * (0.5f + float(water % 12)) / 12.0f, z = size * (0.5f + float(water / 12 % 12)) / 12.0f;
            const std::uint8_t kind = TerrainSurfaceKind(map, x, z);
            if (kind == 3 || kind == 4 || water >= 1000) {
              b->hull()->SetTranslation({x, 1.5384f, z});
              ++water;
              break;
            }
          }
          vehicles.push_back(b);
          continue;
        }
        GroundVehicle* t = nullptr;
        float* heights = nullptr;
        int points = kTrackPoints;
        // The jeep stands on its four wheels: their contact is a wheel radius up.
        float lift = 0.0f;
        if (k == 3) {
          auto* j = new Jeep(&p, int(vehicles.size()));
          g_roster.AddObject(j);
          p.currentVehicle = nullptr;
          j->Launch(nullptr);
          t = j, heights = j->body.contactHeights, points = kWheels;
          lift = 0.5f * j->wheelDiameter;
        } else if (k == 0) {
          auto* a = new Asv(&p, int(vehicles.size()));
          g_roster.AddObject(a);
          p.currentVehicle = nullptr;
          a->Launch(nullptr);
          t = a, heights = a->body.contactHeights;
        } else {
          auto* tank = new Tank(&p, int(vehicles.size()));
          g_roster.AddObject(tank);
          p.currentVehicle = nullptr;
          tank->Launch(nullptr);
          t = tank, heights = tank->body.contactHeights;
        }
        // Spread over dry ground on a grid of 12 x 12 places.
        for (;; ++spot) {
          const float x = size * (0.5f + float(spot % 12)) / 12.0f, z = size * (0.5f + float(spot / 12 % 12)) / 12.0f;
          const float ground = TerrainHeight(map, x, z);
          if (ground > 1.0f || spot >= 1000) {
            t->bodyMatrix->SetTranslation({x, ground + lift + t->wheelOffset, z});
            for (int i = 0; i < points; ++i) heights[i] = ground + lift;
            ++spot;
            break;
          }
        }
        vehicles.push_back(t);
      }
    }
  }
  ~Game() {
    g_currentGame = nullptr;
    FreeAllObjects();
    NetMessageBuffersFree();
  }

  // The scripted inputs of tick n: each participant drives its own pattern.
  void Inputs(int n) {
    for (int c = 0; c < kParticipants; ++c) {
      ParticipantInput& in = session.participants[c].input;
      const int phase = (n / 8 + c * 3) % 24;
      in.throttle = phase < 18 ? 1.0f : -0.6f;
      in.x = phase % 8 < 4 ? 0.0f : (phase % 8 < 6 ? 0.7f : -0.7f);
      in.y = phase % 6 < 3 ? 0.6f : -0.4f;
      // The fire button pressed for a tick every second (the ASV launches on the
      // release), the mine button held now and then.
      in.fireBits = ((n + c) % 8 == 0 ? 3u : 0u) | ((n + c) % 40 < 2 ? 4u : 0u);
      // The helicopter's rudder; its climb buttons (2 and 3) now and then.
      in.rudder = phase % 12 < 6 ? 0.0f : 0.5f;
      in.fireBits |= phase % 12 == 3 ? 0x10u : phase % 12 == 9 ? 0x40u : 0u;
    }
  }
};

void BM_VehiclesTick(benchmark::State& state) {
  static Game game;
  if (!game.ok) {
    state.SkipWithError("the sample map Sun did not load (build the sample data set)");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    game.Inputs(n++);
    g_worldSettings.gameTimeMs += 125;
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
    for (Vehicle* t : game.vehicles) {
      if (!t->activeLink.linked()) continue;
      t->TickUpdate();
      t->WriteState(&g_GameBuffer);
    }
    for (Vehicle* t : game.vehicles)
      if (t->activeLink.linked()) t->FrameUpdate();
    benchmark::DoNotOptimize(g_GameBuffer.cursor);
  }
  int inPlay = 0;
  for (Vehicle* t : game.vehicles) inPlay += t->activeLink.linked();
  state.counters["in_play"] = inPlay;
  state.counters["bytes"] = double(NetBufferLength(&g_GameBuffer));
}
BENCHMARK(BM_VehiclesTick)->Unit(benchmark::kMicrosecond);

}  // namespace
