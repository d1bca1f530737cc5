// Flag records over arbitrary bytes: the first byte chooses the flag (of two), whether
// this machine hosts and whether the flag is on the field first; the rest is the flag's
// record. Nothing may be read past the record, a refused record must change nothing,
// and the carrier colour must stay an index of the colour-machine table.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/world/bases/flag.h"
#include "game/world/objects/object_table.h"

namespace {

bool Build() {
  return ObjectPoolBuild(
             &g_flags, 2, [](int i, void*) -> GameObject* { return new (std::nothrow) Flag(i, i); }, nullptr) ==
         kResultOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool built = Build();
  if (!built) __builtin_trap();
  if (size == 0) return 0;
  Flag* flag = FlagOfTeam(data[0] & 1);
  if (!flag) __builtin_trap();
  g_netConnection.isHost = (data[0] & 2) ? 1 : 0;
  if (data[0] & 4) FlagPlaceInPlay(flag, {10.0f, 0.0f, 20.0f});
  const Vec3 before = flag->Position();
  const std::uint8_t colourBefore = flag->carrierColour, awakeBefore = flag->awake;

  std::vector<std::uint8_t> record(data + 1, data + size);
  NetMessageBuffer buffer;
  NetBufferAttach(&buffer, record.data(), std::uint32_t(record.size()));
  g_worldSettings.gameTimeMs += 125;
  flag->ReadState(&buffer, std::int32_t(g_worldSettings.gameTimeMs) - 250);
  if (buffer.cursor > buffer.begin + record.size()) __builtin_trap();
  if (flag->carrierColour >= kColourMachineEntries) __builtin_trap();
  const bool refused = record.empty() || (record[0] > kNoColour && record[0] < kFlagLeftField) ||
                       record[0] > kFlagLeftField + kNoColour || (record[0] <= kNoColour && record.size() < 10);
  if (refused && (flag->carrierColour != colourBefore || flag->awake != awakeBefore ||
                  std::memcmp(&before, &flag->instance.parts[0].pos, sizeof before) != 0))
    __builtin_trap();
  // Back out of play for the next input.
  if (flag->awake) flag->RemoveFromPlay();
  return 0;
}
