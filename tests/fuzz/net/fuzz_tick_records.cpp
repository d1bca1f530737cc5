// Tick records over arbitrary bytes: a message of manager records (a type byte
// choosing one of three pools through the type table, then the manager's record)
// read until it fails or ends. Each object's state is a fixed field list. Nothing
// may be read past the message, no object outside a pool may be named, and once the
// buffer has failed no object reads again.
#include <cstdint>
#include <vector>

#include "game/net/transport/net_buffer.h"
#include "game/world/objects/object_table.h"
#include "interface/model.h"

namespace {

bool s_failedSeen = false;

class StateObject : public GameObject {
 public:
  explicit StateObject(std::uint32_t t) {
    type = t;
    record.layout = "*";
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  void ReadState(NetMessageBuffer* buffer, int tick) override {
    if (s_failedSeen || NetBufferFailed(buffer)) __builtin_trap();
    if (!manager || poolIndex >= manager->count) __builtin_trap();
    position[0] = NetReadF32(buffer);
    position[1] = NetReadF32(buffer);
    heading = NetReadU16(buffer);
    flags = NetReadU8(buffer);
    hits = NetReadU32(buffer);
    lastTick = tick;
  }
  ModelInstanceOf<1> record{};
  float position[2] = {};
  std::uint16_t heading = 0;
  std::uint8_t flags = 0;
  std::uint32_t hits = 0;
  int lastTick = 0;
};

class StateManager : public ObjectManager {
 public:
  explicit StateManager(std::uint32_t t) { type = t; }
};

StateManager s_managers[3] = {StateManager(7), StateManager(8), StateManager(11)};

bool Build() {
  const int sizes[3] = {5, 1, 40};
  for (int i = 0; i < 3; ++i) {
    if (ObjectPoolBuild(&s_managers[i], sizes[i],
                        [](int, void* m) -> GameObject* { return new StateObject(static_cast<StateManager*>(m)->type); },
                        &s_managers[i]) != kResultOk)
      return false;
  }
  ObjectTypeTableBuild();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool built = Build();
  if (!built) __builtin_trap();
  // A private copy of exactly `size` bytes, so that any over-read is caught.
  std::vector<std::uint8_t> message(data, data + size);
  NetMessageBuffer buffer;
  NetBufferAttach(&buffer, message.data(), std::uint32_t(message.size()));
  s_failedSeen = false;
  while (!NetBufferFailed(&buffer) && buffer.cursor < buffer.begin + buffer.size) {
    const int type = NetReadU8(&buffer);
    ObjectManager* manager = type < kObjectTypeTableSize ? g_objectTypeTable[type] : nullptr;
    if (!manager) break;
    manager->ReadRecords(&buffer, 42);
  }
  s_failedSeen = NetBufferFailed(&buffer);
  if (buffer.cursor > buffer.begin + buffer.size) __builtin_trap();
  // After a failure every further read answers 0 and nothing more is applied.
  if (s_failedSeen) {
    if (NetReadU32(&buffer) != 0) __builtin_trap();
    s_managers[2].ReadRecords(&buffer, 43);
  }
  return 0;
}
