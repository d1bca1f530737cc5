// A stub flag carrier until the jeep and the PT boat carry flags themselves: a test
// vehicle of the jeep or PT boat type whose AttachFlag takes a flag aboard as those
// classes do (refusing a second one; a jeep gives the flag its own colour, a PT boat
// keeps the flag's) and whose DropFlag is the vehicles' own.
#pragma once

#include "game/core/data/db_schema.h"
#include "game/world/bases/flag.h"
#include "tests/vehicles/test_vehicle.h"

namespace testsupport {

class StubFlagCarrier : public vehicletest::TestVehicle {
 public:
  explicit StubFlagCarrier(Participant* owner, std::uint32_t kind = kObjectJeep) : TestVehicle(owner, kind) {}
  int AttachFlag(Flag* flag) override {
    ++attachCalls;
    if (carriedFlag) return 0;
    carriedFlag = flag;
    const bool jeep = type == kObjectJeep;
    FlagTakeAboard(flag, this, jeep ? g_worldSettings.obj_jeep.flag_offset : g_worldSettings.obj_ptboat.flag_offset,
                   jeep ? GetInstance()->colour : -1);
    return 1;
  }
  int attachCalls = 0;
};

}  // namespace testsupport
