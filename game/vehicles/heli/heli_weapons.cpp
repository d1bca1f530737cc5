// The helicopter's rocket pod (rockets in pairs from the two missile points), its
// machine gun, and its explosion. The triggers of the flying step only set the action
// bits; the shots are made where the bits are acted on, so that every machine makes
// them in the same tick.
#include <cstdint>

#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/heli/heli.h"
#include "game/world/game_object.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace heli_settings;
// Turns the pending action bits into shots and produces the visible and audible side of the
// helicopter's death. ActOnBits is the entry for both weapons: it fires a rocket pair when asked
// and steps the gun burst on each call. FireRockets sets nextRocketTime, which the flying step
// checks before it asks again, and both weapons draw down counts the flying step reads. Explode is
// separate; the tick calls it when hit points run out and again when the falling body hits
// something.
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

Joystick* DeviceOf(const Vehicle& v) {
  Player* controller = v.participant ? v.participant->player : nullptr;
  return controller ? controller->InputDevice() : nullptr;
}

// With no current game, ammunition counts as limited.
bool UnlimitedAmmo() { return g_currentGame && g_currentGame->unlimitedAmmo; }

}  // namespace

// Gives a playing sound the position of its helicopter. The argument is an object handle carried
// in a pointer, looked up on each call, so a helicopter that is gone yields 0 instead of a stale
// address.
int HeliRocketSoundPosition(float* position, void* handle) {
  Heli* h = AsHeli(ObjectByHandle(ObjectHandle(reinterpret_cast<std::uintptr_t>(handle))));
  if (!h) return 0;
  const Vec3 p = BodyPointToWorld(*h->body, g_heliClass.missileMidpoint);
  position[0] = p.x, position[1] = p.y, position[2] = p.z;
  return 1;
}

void Heli::FireRockets() {
  // Rockets inherit the full motion of the helicopter: travel, climb and slide.
  const Vec3 v = travelVelocity + climbVelocity + slipVelocity;
  const Vec3 forward = body->Row(2);
  for (const Vec3& local : {V(K().loc_missile_pt1), V(K().loc_missile_pt2)}) {
    const Vec3 p = BodyPointToWorld(*body, local);
    LaunchRocket(g_rocketManager, p, forward, this, kRocketHeli, v, IsLocal(), 16);
    SpawnLaunchSmokePyro(p, 0.25f, 2.0f, 400, -forward.x, -forward.y, -forward.z, 10.0f, this);
  }
  // One rocket left still fires a pair.
  if (rockets < 2) rockets = 0;
  else if (!UnlimitedAmmo()) rockets = std::int16_t(rockets - 2);
  nextRocketTime = std::int32_t(g_worldSettings.gameTimeMs) + K().rocket_fire_rate;
  if (Sound* sound = g_worldSettings.sfx.rocket_heli_fire)
    if (SoundManager* sm = SoundManager::Current())
      sm->PlaySoundTracked(sound, HeliRocketSoundPosition, reinterpret_cast<void*>(std::uintptr_t(handle)));
  if (Joystick* device = DeviceOf(*this)) JoystickJolt(device, 0.0f, 5000);
}

void Heli::ActOnBits(std::uint8_t bits) {
  if (bits & kHeliRocketPending) FireRockets();
  // Called without the firing bit too, so the burst also learns that the trigger is up. Recoil and
  // the bullet count follow its result, not the bit.
  if (MachineGunBurstStep(&gun, (bits & kHeliGunFiring) ? 1 : 0)) {
    if (Joystick* device = DeviceOf(*this)) JoystickJolt(device, 0.0f, 3000);
    if (!UnlimitedAmmo() && bullets > 0) --bullets;
  }
}

void Heli::Explode() {
  const Vec3 p = body->Translation();
  const float at[3] = {p.x, p.y, p.z};
  if (Sound* sound = g_worldSettings.sfx.explosion_large)
    if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAtPoint(sound, at);
  SpawnFireExplosionPyro(p, 7.0f, 1300, this);
  SpawnSmokePyro(p, 5.5f, 1500, 128, 0, 5.0f, this);
  // Lasts as long as DyingStep waits before it leaves a wreck.
  SpawnGlowPyro(p, 3.0f, K().watch_dead_time, this);
  // Switches the drawn body to its wreck part; DyingStep later passes this same part to the hulk.
  SelectBodyPart(kHeliWreckPart);
  instance.head.layout = kHeliWreckLayout;

  const Vec3 up = body->Row(1), forward = body->Row(2), right = body->Row(0);
  // Debris takes a unit direction and a speed separately, so the full velocity is split in two.
  // For a level helicopter at rest, the first piece leaves up and forward at about 4.2.
  const Vec3 d1 = 3.0f * (up + forward) + velocity;
  const Vec3 d2 = 2.0f * (0.4f * up - 0.2f * right - forward) + velocity;
  SpawnDebrisPyro(p + forward, Vec3Normalize(d1), 1.0f, Vec3Length(d1), kObjectHeli);
  SpawnDebrisPyro(p - forward, Vec3Normalize(d2), 1.0f, Vec3Length(d2), kObjectHeli);
}
