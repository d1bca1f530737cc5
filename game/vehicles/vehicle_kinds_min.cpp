// A place-holder of a vehicle kind: a vehicle of that kind's type that holds its
// place in the roster (its pool index and its participant's field) but never goes
// into play, so that nobody drives an invisible vehicle. Every kind's class is now
// built; the computer player still passes over such place-holders, and the tests
// use one to stand for a kind that cannot be driven.
#include <new>
#include <typeinfo>

#include "game/vehicles/vehicle_services.h"
#include "interface/model.h"
#include "interface/player.h"

namespace {

class ReservedVehicle : public Vehicle {
 public:
  ReservedVehicle(Participant* owner, int index, std::uint32_t kind) : Vehicle(owner) {
    type = kind;
    poolIndex = std::uint8_t(index);
    record.layout = "*";
    record.colour = owner ? owner->colour : kNoColour;
    record.team = owner ? owner->team : 16;
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  Vehicle* Activate() override { return nullptr; }

  ModelInstanceOf<1> record{};
};

}  // namespace

Vehicle* NewReservedVehicle(Participant* p, int index, std::uint32_t kind) {
  return new (std::nothrow) ReservedVehicle(p, index, kind);
}

bool VehicleIsReserved(const Vehicle* vehicle) { return vehicle && typeid(*vehicle) == typeid(ReservedVehicle); }

