// The submarine's launch records over arbitrary bytes: a count, then per launch a
// vehicle reference and a point. Nothing may be read outside the message (the private
// copy has exactly its length), the cursor stays inside it, and no record launches
// more missiles than it counts.
#include <cstdint>
#include <vector>

#include "game/net/transport/net_buffer.h"
#include "game/world/defences/submarine.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"

namespace {

bool BuildOnce() {
  if (BuildMissilePool(nullptr) != kResultOk || BuildSubmarine(nullptr) != kResultOk) __builtin_trap();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool built = BuildOnce();
  (void)built;
  for (GameObject* o; (o = g_missileManager->ManagerFirstObject()) != nullptr;) o->RemoveFromPlay();
  std::vector<std::uint8_t> copy(data, data + size);
  NetMessageBuffer in;
  NetBufferAttach(&in, copy.data(), std::uint32_t(copy.size()));
  g_submarines.ReadRecords(&in, 0);
  if (in.cursor < in.begin || in.cursor > in.begin + copy.size()) __builtin_trap();
  const std::size_t launched = g_missileManager->active.Count();
  if (size > 0 && launched > copy[0]) __builtin_trap();
  return 0;
}
