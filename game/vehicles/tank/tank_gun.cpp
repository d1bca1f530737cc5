// What the tank does besides driving: aiming the gun up and down, firing a pair of
// shells with recoil, the frame update that moves the body between ticks and animates
// the tracks and the gun, and the dying sequence that burns the tank out and leaves a
// wreck.
#include <cmath>
#include <cstdint>

#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/physics/tracked_dying.h"
#include "game/vehicles/tank/tank.h"
#include "game/world/bases/bunker.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/game_object.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace tank_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }


bool IsComputerPlayers(const Vehicle& v) {
  return g_computerPlayer && v.participant && g_computerPlayer->participant == v.participant;
}

}  // namespace

// A turn about the x axis, in which a positive pitch lowers the muzzle: at 0.1 the forward row is
// about (0, -0.1, 0.995).
void Tank::SetGunRotation() {
  const float c = std::cos(gunPitch), s = std::sin(gunPitch);
  float* r = instance.head.parts[kTankGun].rot;
  r[0] = 1.0f, r[1] = 0.0f, r[2] = 0.0f;
  r[3] = 0.0f, r[4] = c, r[5] = s;
  r[6] = 0.0f, r[7] = -s, r[8] = c;
}

void Tank::WreckLook() {
  SelectBodyPart(kTankWreckPart);
  bodyBox = ModelBoxOf(ModelHandle(std::uint32_t(K().model_body) | (kTankWreckPart << 16)));
  box = bodyBox;
  instance.head.layout = kTankWreckLayout;
}

void Tank::GunControl() {
  const float dt = g_worldSettings.stepSeconds, rate = g_worldSettings.stepRate;
  const std::int32_t now = Now();
  const float y = participant ? participant->input.y : 0.0f;
  const float throttle = participant ? participant->input.throttle : 0.0f;
  const float speed = K().gun_pitch_speed;
  const float target = y >= 0.0f ? K().gun_pitch_max * y : K().gun_pitch_min * std::fabs(y);
  const bool rateMode = participant && participant->gunMode != 0;
  // The computer player's y names a wanted angle even in rate mode, so the pitch moves here
  // directly, and the rate is zeroed to keep FrameUpdate from adding to it.
  if (rateMode && IsComputerPlayers(*this)) {
    ApproachValue(&gunPitch, target, speed, dt);
    gunPitchRate = 0.0f;
    return;
  }
  // Here the stick position is itself the wanted angle. gunPitch is not touched, only the rate
  // that FrameUpdate applies: a move from 0.10 to 0.12 with a stepRate of 10 gives 0.2 per second.
  if (!rateMode) {
    float pitch = gunPitch;
    ApproachValue(&pitch, target, speed, dt);
    gunPitchRate = (pitch - gunPitch) * rate;
    return;
  }
  // Inside this band the stick does not move the gun, and beyond it the rate grows from zero,
  // without a jump at the edge: with s at 0.2, a y of 0.6 gives 0.4 / 0.8, half of speed.
  const float s = K().gun_pitch_stickiness;
  if (y < -s) {
    gunPitchRate = (s + y) * speed / (1.0f - s);
    lastAimTime = now;
  } else if (y > s) {
    gunPitchRate = (y - s) * speed / (1.0f - s);
    lastAimTime = now;
  } else {
    // With the stick at rest, the gun levels itself only after the throttle has been out of
    // neutral for longer than recenter_time; a neutral throttle restarts the wait, so a standing
    // tank keeps its aim.
    gunPitchRate = 0.0f;
    const float band = K().neutral_throttle;
    if (-band < throttle && throttle < band)
      lastAimTime = now;
    else if (now - lastAimTime > K().recenter_time)
      ApproachValue(&gunPitch, 0.0f, speed, dt);
  }
  // Cuts the rate so that the step ends on the limit: at 0.28 with a maximum of 0.30 and a
  // stepRate of 10, the rate becomes 0.2.
  const float next = gunPitch + gunPitchRate * dt;
  if (next > K().gun_pitch_max)
    gunPitchRate = (K().gun_pitch_max - gunPitch) * rate;
  else if (next < K().gun_pitch_min)
    gunPitchRate = (K().gun_pitch_min - gunPitch) * rate;
}

int TankGunSoundPosition(float* position, void* context) {
  // The context is the handle FireShells packed, not an address. It is looked up on each call, so
  // a tank removed while the sound plays gives 0 instead of a stale pointer.
  const auto handle = ObjectHandle(reinterpret_cast<std::uintptr_t>(context));
  GameObject* object = ObjectByHandle(handle);
  if (!object || !position) return 0;
  const Vec3 p = BodyPointToWorld(*object->GetMatrix(), g_tankClass.gunMidpoint);
  position[0] = p.x, position[1] = p.y, position[2] = p.z;
  return 1;
}

void Tank::FireShells() {
  if (!(pendingBits & kTankFirePending)) return;
  // Cleared first, so one pending bit gives one pair of shells whichever caller gets here.
  pendingBits &= std::uint8_t(~kTankFirePending);
  const Mat34& m = *bodyMatrix;
  // The aim comes from gunPitch and not from the gun part, whose rotation is renewed in
  // FrameUpdate and can lag behind a pitch the caller has just set.
  const float c = std::cos(gunPitch), s = std::sin(gunPitch);
  // The gun's forward row (0, -sin p, cos p), through the turret (the identity) onto
  // the body.
  const Vec3 w = BodyDirectionToWorld(m, {0.0f, -s, c});
  for (const Vec3& point : {V(K().loc_gun_pt1), V(K().loc_gun_pt2)}) {
    const Vec3 onGun{point.x, point.y * c - point.z * s, point.y * s + point.z * c};
    const Vec3 muzzle = BodyPointToWorld(m, onGun + V(K().loc_gun) + V(K().loc_turret));
    LaunchRocket(g_rocketManager, muzzle, w, this, kRocketShell, velocity, IsLocal(), 16);
    SpawnGlowPyro(muzzle, 0.2f, 1000, this);
    SpawnSmallBlastPyro(muzzle + w, 1.0f, 300, this);
  }
  nextFireTime = Now() + K().fire_speed;
  if (shells < 2)
    shells = 0;
  else if (!(g_currentGame && g_currentGame->unlimitedAmmo))
    shells = std::int16_t(shells - 2);
  if (Sound* sound = g_worldSettings.sfx.rocket_shell_fire)
    if (SoundManager* sm = SoundManager::Current())
      sm->PlaySoundTracked(sound, TankGunSoundPosition, reinterpret_cast<void*>(std::uintptr_t(handle)));
  // Comes after both launches, so the second shell is handed the same velocity as the first.
  velocity -= K().recoil_force * w;
  if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 4000);
}

void Tank::FrameUpdate() {
  const float dt = g_worldSettings.stepSeconds;
  ModelInstanceOf<3>& h = instance.head;
  if (RideLift(BottomOffset(), h.layout, g_tankClass.liftLayout, g_tankClass.layout)) return;
  TakeDueImpulse(std::int32_t(g_worldSettings.stepMs));

  // The tracks: each runs at the ground speed of its side, blurred when fast.
  TrackedTreadStep(this, treadPhase, &h.parts[kTankBody].model, dt, K().tread_speed, K().tread_blur,
                   K().tread_length, TreadBlurRule::kEachTread);

  gunPitch += gunPitchRate * dt;
  SetGunRotation();
  MoveBodyOverFrame(dt);
}

void Tank::TankMotionStep() {
  // The shared dying step works on a GroundVehicle, so the wreck's look is passed in as a
  // callback; the downcast holds because the vehicle handed over is this Tank.
  TrackedDyingStep(this, K().watch_dead_time, instance.head.parts[kTankBody], K().hulk_strength,
                   [](GroundVehicle* v) { static_cast<Tank*>(v)->WreckLook(); });
}
