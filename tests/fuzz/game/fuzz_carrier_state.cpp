// The carriers' state records over arbitrary bytes, as the manager reads a record of
// the tick message: a count, then per carrier its pool index and its state (position,
// heading, speed byte, buoy index, sunk bit), replayed from the record's age. The first
// input byte is the age in ticks, the second and later ones the record. Nothing may be
// read outside the message, the cursor stays inside it, the step comes back, every
// carrier keeps a finite position and a buoy of the map (or none).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/world/carriers/carrier.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"

namespace {

// Three buoys of colours 0 and 1 on a map of 64 cells of 32 units: two carriers.
const Buoy kBuoys[3] = {{300, 1800, 1, 1, 0, 0}, {900, 1800, 0, 255, 1, 0}, {1500, 1800, 1, 1, 255, 0}};

bool BuildOnce() {
  static MapData map{};
  map.width = map.height = 64;
  map.cellSize = 32.0f;
  map.buoys = kBuoys;
  map.buoyCount = 3;
  TerrainSetMap(&map);
  g_worldSettings.tickMs = 125;
  if (BuildCarriers(nullptr) != kResultOk || g_carriers.count != 2) __builtin_trap();
  // Both simulated elsewhere: their records are taken.
  g_colourMachineTable[0] = g_colourMachineTable[1] = 9;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool built = BuildOnce();
  (void)built;
  if (size < 1) return 0;
  g_worldSettings.gameTimeMs = 100000;
  SetTickTime(40);
  std::vector<std::uint8_t> copy(data + 1, data + size);
  // At most four records per input: each replays up to 32 s of ticks.
  if (!copy.empty() && copy[0] > 4) copy[0] = 4;
  NetMessageBuffer in;
  NetBufferAttach(&in, copy.data(), std::uint32_t(copy.size()));
  g_carriers.ReadRecords(&in, 100000 - int(data[0]) * 125);
  if (in.cursor < in.begin || in.cursor > in.begin + copy.size()) __builtin_trap();
  if (g_worldSettings.stepMs != 40) __builtin_trap();
  for (int i = 0; i < g_carriers.count; ++i) {
    Carrier* c = CarrierByPoolIndex(i);
    if (!c) __builtin_trap();
    const Vec3 p = c->Position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
    if (c->buoy && (c->buoy < kBuoys || c->buoy >= kBuoys + 3)) __builtin_trap();
    if (c->live != 1) __builtin_trap();
  }
  return 0;
}
