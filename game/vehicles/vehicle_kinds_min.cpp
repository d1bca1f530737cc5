// Until each kind's class is built: a vehicle of that kind's type that holds its
// place in the roster (its pool index and its participant's field) but never goes
// into play, so that nobody drives an invisible vehicle. The tank, jeep and ASV
// stand-ins are ground vehicles on their class's drive block, as every vehicle of
// those types is. Each kind's own files replace its maker here.
#include <new>

#include "game/vehicles/vehicle_services.h"
#include "interface/model.h"
#include "interface/player.h"

namespace {

// The one-part look of a stand-in, in its participant's colours.
void HoldPlace(Vehicle* v, ModelInstanceOf<1>* record, Participant* owner, int index, std::uint32_t kind) {
  v->participant = owner;
  v->type = kind;
  v->poolIndex = std::uint8_t(index);
  record->layout = "*";
  record->colour = owner ? owner->colour : kNoColour;
  record->team = owner ? owner->team : 16;
  for (int i = 0; i < 9; ++i) record->parts[0].rot[i] = kMat34Identity[i];
}

class ReservedVehicle : public Vehicle {
 public:
  ReservedVehicle(Participant* owner, int index, std::uint32_t kind) { HoldPlace(this, &record, owner, index, kind); }
  ModelInstance* GetInstance() override { return record.instance(); }
  Vehicle* Activate() override { return nullptr; }

  ModelInstanceOf<1> record{};
};

class ReservedGroundVehicle : public GroundVehicle {
 public:
  ReservedGroundVehicle(Participant* owner, int index, std::uint32_t kind, GroundDriveParams* params)
      : GroundVehicle(reinterpret_cast<Mat34*>(record.parts[0].rot), params) {
    HoldPlace(this, &record, owner, index, kind);
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  Vehicle* Activate() override { return nullptr; }

  ModelInstanceOf<1> record{};
};

Vehicle* Make(Participant* p, int index, std::uint32_t kind) {
  return new (std::nothrow) ReservedVehicle(p, index, kind);
}

Vehicle* MakeGround(Participant* p, int index, std::uint32_t kind, GroundDriveParams* params) {
  return new (std::nothrow) ReservedGroundVehicle(p, index, kind, params);
}

}  // namespace

Vehicle* NewHeli(Participant* p, int index) { return Make(p, index, kObjectHeli); }
Vehicle* NewJet(Participant* p, int index) { return Make(p, index, kObjectJet); }
Vehicle* NewPtBoat(Participant* p, int index) { return Make(p, index, kObjectPtBoat); }
Vehicle* NewTank(Participant* p, int index) { return MakeGround(p, index, kObjectTank, TankDriveParams()); }
Vehicle* NewJeep(Participant* p, int index) { return MakeGround(p, index, kObjectJeep, JeepDriveParams()); }
Vehicle* NewAsv(Participant* p, int index) { return MakeGround(p, index, kObjectAsv, AsvDriveParams()); }
