// The gun readings of the vehicles whose reticle follows their gun: the vehicle's own
// answer (ReticleGunSubject) when its class gives one.
#include "interface/reticle_gun.h"
#include "interface/vehicle.h"
#include "interface/world_settings.h"
#include "screen/core/crosshair.h"
#include "screen/core/module_state.h"

namespace {
ReticleGunSubject* GunOf(Vehicle* vehicle) { return dynamic_cast<ReticleGunSubject*>(vehicle); }
}  // namespace

float AsvGunPitch(Vehicle* asv) {
  if (ReticleGunSubject* gun = GunOf(asv)) return gun->ReticleGunPitch();
  return g_screen.world ? g_screen.world->obj_asv.gun_pitch_max : 0.0f;
}

int AsvModeByte(Vehicle* asv) {
  ReticleGunSubject* gun = GunOf(asv);
  return gun ? gun->ReticleModeByte() : 0;
}
