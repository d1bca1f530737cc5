// The gun readings of the ASV and the PT boat for their reticles, from the records
// their instances start (interface/asv_instance.h, interface/ptboat_instance.h).
#include "interface/asv_instance.h"
#include "interface/ptboat_instance.h"
#include "interface/vehicle.h"
#include "screen/core/hud/crosshair.h"

namespace {
const AsvInstanceRecord* RecordOf(Vehicle* asv) {
  if (!asv || asv->type != kObjectAsv) return nullptr;
  return AsvRecordOf(asv->GetInstance());
}
}  // namespace

float AsvGunPitch(Vehicle* asv) {
  const AsvInstanceRecord* r = RecordOf(asv);
  return r ? r->gunPitch : 0.0f;
}

int AsvModeByte(Vehicle* asv) {
  const AsvInstanceRecord* r = RecordOf(asv);
  return r ? r->launcherState : 5;
}

float PtBoatGunPitch(Vehicle* boat) {
  if (!boat || boat->type != kObjectPtBoat) return 0.0f;
  const PtBoatInstanceRecord* r = PtBoatRecordOf(boat->GetInstance());
  return r ? r->gunPitch : 0.0f;
}
