// The launcher readings of the ASV for its reticle, from the record its instance
// starts (interface/asv_instance.h).
#include "interface/asv_instance.h"
#include "interface/vehicle.h"
#include "screen/core/crosshair.h"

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
