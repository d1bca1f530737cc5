// The PT boat's deck gun, which fires rockets along its pitch, and its two torpedo
// tubes. Both fire from pending bits that the tick's triggers set: at the end of the
// same tick, or in a network game at the start of the next one, after the record
// that carries them went out.
#include <cmath>
#include <cstdint>

#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/torpedoes.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace ptboat_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }


bool UnlimitedAmmo() { return g_currentGame && g_currentGame->unlimitedAmmo; }

// The deck-gun part's frame on the hull: its pitch rotation at loc_gun.
Mat34 GunFrame(const ModelPart& gun) {
  Mat34 m;
  for (int i = 0; i < 9; ++i) m[i] = gun.rot[i];
  m.SetTranslation({gun.pos[0], gun.pos[1], gun.pos[2]});
  return m;
}

}  // namespace

void PtBoat::FirePending(bool received) {
  const std::uint8_t bits = pendingBits;
  pendingBits &= std::uint8_t(~(kPtGunPending | kPtTorpedoPending));
  if (bits & kPtGunPending) {
    if (received) SetGunPitch(netGunPitch);
    FireGun();
  }
  if (bits & kPtTorpedoPending) FireTorpedo(torpedoesLoaded);
}

void PtBoat::FireGun() {
  const Mat34& m = *hull();
  const Mat34 gun = GunFrame(instance.head.parts[kPtGun]);
  const Vec3 muzzle = BodyPointToWorld(m, BodyPointToWorld(gun, V(K().gun_pt)));
  const Vec3 direction = BodyDirectionToWorld(m, gun.Row(2));
  LaunchRocket(nullptr, muzzle, direction, this, kRocketPtBoat, velocity, IsLocal(), kNoColour);
  nextGunTime = Now() + K().gun_fire_speed;
  SpawnLaunchSmokePyro(muzzle, 0.1f, 1.5f, 300, direction.x, direction.y, direction.z, Vec3Length(velocity) + 5.0f,
                       this);
  SpawnSmallBlastPyro(muzzle + direction, 1.0f, 300, this);
  if (Sound* sound = g_worldSettings.sfx.rocket_ptboat_fire)
    if (SoundManager* sm = SoundManager::Current())
      sm->PlaySoundTracked(sound, PtBoatGunSoundPosition, reinterpret_cast<void*>(std::uintptr_t(handle)));
  if (rockets > 0 && !UnlimitedAmmo()) --rockets;
  if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 4000);
}

void PtBoat::FireTorpedo(int n) {
  // Only a torpedo that left its tube counts: with none idle in the pool the boat
  // keeps its load.
  if (n < 1 || n > 2) return;
  if (!LaunchTorpedo(nullptr, this, std::uint8_t(n), ObjectByHandle(targetHandle))) return;
  torpedoesLoaded = std::uint8_t(n - 1);
  nextTorpedoTime = Now() + K().torpedo_fire_speed;
  if (UnlimitedAmmo() && torpedoesLoaded == 0) torpedoesLoaded = 2;
  if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 4500);
}

int PtBoatGunSoundPosition(float* position, void* context) {
  const auto handle = ObjectHandle(reinterpret_cast<std::uintptr_t>(context));
  GameObject* object = ObjectByHandle(handle);
  if (!object || !position) return 0;
  const Vec3 p = BodyPointToWorld(*object->GetMatrix(), V(g_worldSettings.obj_ptboat.loc_gun));
  position[0] = p.x, position[1] = p.y, position[2] = p.z;
  return 1;
}
