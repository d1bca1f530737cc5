// The game's reads of a map's MAP chunk (counts, player count, team order) and the
// vehicle counts that come from other machines, over damaged or short bytes: the
// first byte chooses how many of the rest form the chunk, the rest are read as it
// and as a received counts record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/players/participant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = std::size_t(data[0]) * 2 <= size - 1 ? std::size_t(data[0]) * 2 : size - 1;
  // A copy of exactly the chunk's bytes, so that any read past them is seen.
  std::vector<std::uint8_t> header(data + 1, data + 1 + chunk);
  const SideCounts c = MapSideCounts(header.empty() ? nullptr : header.data(), header.size());
  volatile int sum = c.bombs + c.mines + c.torpedoes + MapPlayerCount(header.data(), header.size()) +
                     int(MapRandomTeamOrder(header.data(), header.size()));
  for (std::uint8_t v : c.vehicles) sum = sum + v;

  std::vector<std::uint8_t> received(data + 1 + chunk, data + size);
  std::uint8_t counts[kVehicleCountKinds];
  std::memcpy(counts, c.vehicles, sizeof counts);
  const std::uint8_t before[kVehicleCountKinds] = {counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]};
  const bool merged = VehicleCountsMerge(counts, received.data(), received.size());
  if (!merged && std::memcmp(before, counts, sizeof counts) != 0) __builtin_trap();
  for (int i = 0; i < kVehicleCountKinds; ++i)
    if (counts[i] > before[i]) __builtin_trap();  // a message never raises a count
  return 0;
}
