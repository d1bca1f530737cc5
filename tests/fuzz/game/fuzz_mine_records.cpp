// The mines' tick records (start and trigger entries) over arbitrary bytes, read into
// a pool of mines of which some are already in play. Nothing may be read outside the
// message (the private copy has exactly its length), and the cursor stays inside it.
#include <cstdint>
#include <vector>

#include "game/net/transport/net_buffer.h"
#include "game/world/munitions/mines.h"
#include "game/world/objects/object_table.h"

namespace {

bool BuildOnce() {
  if (BuildMinePool(nullptr) != kResultOk) __builtin_trap();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool built = BuildOnce();
  (void)built;
  // Two mines in play with known ids, one of them armed and asleep, so that trigger
  // entries find something.
  for (GameObject* o; (o = g_mines.ManagerFirstObject()) != nullptr;) o->RemoveFromPlay();
  if (Mine* m = static_cast<Mine*>(ManagerIdleObject(&g_mines))) m->Start(nullptr, {10, 0, 10}, 0x1001);
  if (Mine* m = static_cast<Mine*>(ManagerIdleObject(&g_mines))) {
    m->Start(nullptr, {20, 0, 20}, 0x0002);
    m->state = kMineArmed;
    ObjectSleep(m);
  }
  std::vector<std::uint8_t> copy(data, data + size);
  NetMessageBuffer in;
  NetBufferAttach(&in, copy.data(), std::uint32_t(copy.size()));
  g_mines.ReadRecords(&in, 1000);
  if (in.cursor < in.begin || in.cursor > in.begin + copy.size()) __builtin_trap();
  return 0;
}
