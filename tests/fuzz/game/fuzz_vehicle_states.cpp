// Vehicle state records over arbitrary bytes: the first byte chooses a vehicle of
// the roster (one of every kind the roster makes, and the tests' vehicle), the rest
// is that vehicle's state record, then the same bytes as a whole tick record of the
// roster. Nothing may be read past the message, and a replay of whatever was read
// must hold. Each vehicle class is covered as soon as the roster makes it.
#include <cstdint>
#include <vector>

#include "game/net/transport/net_buffer.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"
#include "tests/vehicles/test_vehicle.h"

namespace {

Participant s_owner;
std::vector<Vehicle*> s_vehicles;

bool Build() {
  s_owner.colour = 1;
  s_owner.team = 1;
  g_roster.firstSlot = g_objectTable.nextSlot;
  const VehicleMaker makers[] = {NewHeli, NewPtBoat, NewTank, NewJeep, NewAsv, NewJet};
  int index = 0;
  for (VehicleMaker make : makers) {
    Vehicle* v = make(&s_owner, index++);
    if (!v || !g_roster.AddObject(v)) return false;
    s_vehicles.push_back(v);
  }
  auto* test = new vehicletest::TestVehicle(&s_owner);
  test->poolIndex = std::uint8_t(index);
  if (!g_roster.AddObject(test)) return false;
  s_vehicles.push_back(test);
  return true;
}

void Replay(Vehicle* v) {
  g_applyingRemoteState = 1;
  v->ApplyState();
  g_applyingRemoteState = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool built = Build();
  if (!built) __builtin_trap();
  if (size == 0) return 0;
  // A private copy of exactly the record's bytes, so that any over-read is caught.
  std::vector<std::uint8_t> record(data + 1, data + size);
  Vehicle* v = s_vehicles[data[0] % s_vehicles.size()];
  NetMessageBuffer buffer;
  NetBufferAttach(&buffer, record.data(), std::uint32_t(record.size()));
  v->ReadState(&buffer, 42);
  if (buffer.cursor > buffer.begin + record.size()) __builtin_trap();
  Replay(v);

  // The same bytes as the roster's tick record: count, then pool index and state.
  std::vector<std::uint8_t> message(data, data + size);
  NetMessageBuffer whole;
  NetBufferAttach(&whole, message.data(), std::uint32_t(message.size()));
  g_roster.ReadRecords(&whole, 43);
  if (whole.cursor > whole.begin + message.size()) __builtin_trap();
  for (Vehicle* each : s_vehicles) Replay(each);
  return 0;
}
