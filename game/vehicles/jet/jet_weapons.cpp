// The jet's weapons (missiles from two mounts at a locked target, the machine gun, the
// bomb), the frame update that moves and turns it, its engine flames, and the effects of
// a torn-off wing, a crash and an explosion. The triggers only set the action bits; the
// shots are made where the bits are acted on, so that every machine makes them in the
// same tick.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/core/carrier_services.h"
#include "game/vehicles/core/height_above_ground.h"
#include "game/vehicles/jet/jet.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/game_object.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace jet_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

bool UnlimitedAmmo() { return g_currentGame && g_currentGame->unlimitedAmmo; }
bool JetOnlyGame() { return GameIsJetOnly(g_currentGame); }
bool ComputersVehicle(const Vehicle& v) {
  return g_computerPlayer && v.participant && g_computerPlayer->participant == v.participant;
}

// The mount's point on the jet the handle names: 1 when it names one.
int MountPosition(float* position, void* context, const float (&mount)[3]) {
  Jet* j = AsJet(ObjectByHandle(ObjectHandle(reinterpret_cast<std::uintptr_t>(context))));
  if (!j) return 0;
  const Vec3 p = BodyPointToWorld(*j->body, V(mount));
  position[0] = p.x, position[1] = p.y, position[2] = p.z;
  return 1;
}

void PlayAt(Sound* sound, const Vec3& p) {
  const float at[3] = {p.x, p.y, p.z};
  if (sound)
    if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAtPoint(sound, at);
}

}  // namespace

int JetMissilePoint1Position(float* position, void* handle) { return MountPosition(position, handle, K().loc_missile_pt1); }
int JetMissilePoint2Position(float* position, void* handle) { return MountPosition(position, handle, K().loc_missile_pt2); }

void Jet::SpawnFlames(float mainScale) {
  SpawnEngineFlamePyro(BodyPointToWorld(*body, V(K().loc_jet_flame)), mainScale, 0, this, &jetFlameScale);
  SpawnEngineFlamePyro(BodyPointToWorld(*body, V(K().loc_left_flame)), 1.0f, 1, this, &downFlameScale);
  SpawnEngineFlamePyro(BodyPointToWorld(*body, V(K().loc_right_flame)), 1.0f, 1, this, &downFlameScale);
}

const Vec3& Jet::BombPosition() {
  GameObject* shell = droppedBomb ? ObjectByHandle(droppedBomb) : nullptr;
  if (shell && shell->GetMatrix()) bombPosition = shell->GetMatrix()->Translation();
  return bombPosition;
}

void Jet::WeaponTriggers() {
  const std::uint32_t fire = participant ? participant->input.fireBits : 0u;
  // The bomb camera: button 2 pressed and changed in the same tick.
  const bool cameraButton = (fire & 0x30u) == 0x30u;
  if (bombCamera == 0) {
    if (Upright() && bomb != 0 && cameraButton) bombCamera = 1;
  } else if (cameraButton) {
    bombCamera = 0;
  }
  // The bomb: a drop that waits for the jet to be upright, button 3, or the fire
  // buttons through the bomb camera.
  if (bomb == kJetBombWaiting) DropBomb();
  else if (bomb != 0 && ((fire & 0xC0u) || (bombCamera && (fire & 0x05u)))) DropBomb();

  LockOnStep();

  if (bombCamera == 0 && (fire & 0x03u)) {
    if (missiles == 0) {
      nextMissileTime[1] = VehicleAmmoClick(this);
    } else if (missiles & 1) {
      if (nextMissileTime[1] <= Now()) pendingBits |= kJetMissile2;
    } else if (nextMissileTime[0] <= Now()) {
      pendingBits |= kJetMissile1;
    }
  }
  if (bullets != 0 && (fire & 0x04u)) pendingBits |= kJetGunFiring;
}

void Jet::LockOnStep() {
  const std::int32_t now = Now();
  GameObject* locked = ObjectByHandle(lock.ref.target);
  Vehicle* current = locked && IsVehicleType(locked->type) ? static_cast<Vehicle*>(locked) : nullptr;
  // Every jet but the computer player's locks aircraft only.
  const int aircraftOnly = ComputersVehicle(*this) ? 0 : 1;
  Vehicle* t = FindVehicleInCone(current, instance.head.team, aircraftOnly, *body, lock.halfAngle, lock.halfAngle,
                                 g_worldSettings.obj_missile.jet_range, nullptr);
  if (!t) {
    lock.ref.lockTime = now + K().lockon_time;
    LockOnRefSetObject(&lock.ref, nullptr);
  } else if (t != current) {
    // A helicopter low over the ground cannot be locked.
    if (t->type == kObjectHeli && HeightAboveGround(t) < K().lockon_heli_altitude) t = nullptr;
    lock.ref.lockTime = now + K().lockon_time;
    LockOnRefSetObject(&lock.ref, t);
  } else if (now <= lock.ref.lockTime && lock.ref.lockTime < now + std::int32_t(g_worldSettings.stepMs)) {
    // The lock completes in this tick: the tone, for a human flying here.
    Player* controller = participant ? participant->player : nullptr;
    if (controller && controller->IsPlayedHere() && !ComputersVehicle(*this)) {
      ++lockTones;
      if (Sound* alert = g_worldSettings.sfx.alert)
        if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAt(alert);
    }
  }
}

void Jet::ActOnBits(std::uint8_t bits) {
  // One bit a tick is set here, but a received record may carry both: the second
  // mount then fires (there are two mounts, never a third).
  const int n = bits & 3;
  if (n != 0) LaunchJetMissile(n == 1 ? 0 : 1, lock.ref.lockTime <= Now() ? lock.ref.target : 0);
  if (MachineGunBurstStep(&gun, (bits & kJetGunFiring) ? 1 : 0)) {
    if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 3000);
    if (bullets > 0 && !UnlimitedAmmo() && !JetOnlyGame()) --bullets;
  }
}

void Jet::LaunchJetMissile(int side, ObjectHandle target) {
  const std::int32_t now = Now();
  const int other = side == 0 ? 1 : 0;
  const Vec3 start = BodyPointToWorld(*body, V(side == 0 ? K().loc_missile_pt1 : K().loc_missile_pt2));
  nextMissileTime[side] = now + K().missile_reload;
  nextMissileTime[other] = std::max(nextMissileTime[other], now + std::int32_t(K().missile_fire));
  LaunchMissile(g_missileManager, target, start, body->Row(2), this, kMissileJet, &velocity);
  if (missiles > 0) {
    --missiles;
    // Games that never run out keep the count alternating between two values, so the
    // mounts keep alternating too.
    if ((UnlimitedAmmo() || JetOnlyGame()) && (missiles & 1) == (std::uint8_t(K().missiles) & 1))
      missiles = std::uint8_t(K().missiles);
  }
  if (Sound* sound = g_worldSettings.sfx.missile_jet_fire)
    if (SoundManager* sm = SoundManager::Current())
      sm->PlaySoundTracked(sound, side == 0 ? JetMissilePoint1Position : JetMissilePoint2Position,
                           reinterpret_cast<void*>(std::uintptr_t(handle)));
  if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 4500);
}

void Jet::DropBomb() {
  if (!Upright()) {
    // The drop waits until the jet is upright again.
    bomb = kJetBombWaiting;
    return;
  }
  const Vec3 start = BodyPointToWorld(*body, V(K().loc_bomb));
  const bool still = velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f;
  MortarShell* shell =
      LaunchMortarShell(g_mortarShellManager, start, still ? body->Row(2) : velocity, this, kMortarBomb, IsLocal());
  droppedBomb = 0;
  if (shell) {
    droppedBomb = shell->handle;
    BombPosition();
  }
  bomb = 0;
  if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 3500);
}

void Jet::FrameUpdate() {
  const float dt = g_worldSettings.stepSeconds;
  instance.head.layout = LayoutFor(bomb);
  GameObject* on = ObjectByHandle(sitsOn);
  if (!on) {
    body->SetTranslation(body->Translation() + velocity * dt);
    // A positive pitch rate raises the nose.
    RotateRowsYZ(body, -(pitchRate + turnPitch) * dt);
    RotateRowsXY(body, dt * rollRate);
    MatrixRotateYaw(body, dt * yawRate);
    MatrixOrthonormalize(body);
    if ((pendingBits & kJetBankLimit) && (*body)[4] < 0.0f && IsLocal()) {
      rollRate = 0.0f;
      JetBankLimit(body);
    }
    jetFlameScale = std::max(throttle, 0.0f) * K().scale_jet_flame;
    downFlameScale = speed < K().hover_threshhold ? (1.0f - speed / K().hover_threshhold) * K().scale_down_flame : 0.0f;
    BombPosition();
    return;
  }
  if (on->type == kObjectCarrier) {
    g_carrierServices.liftFrame(on, body);
    Vec3 at = body->Translation();
    at.y += BottomOffset();
    body->SetTranslation(at);
  }
}

void Jet::WingOff(int side) {
  const float s = side == 1 ? -1.0f : 1.0f;
  const Vec3 p = body->Translation(), right = body->Row(0), up = body->Row(1), forward = body->Row(2);
  PlayAt(g_worldSettings.sfx.explosion_medium2, p);
  SpawnFireExplosionPyro(p + 1.5f * s * right, 6.5f, 1300, this);
  SpawnSmokePyro(p + 1.5f * s * right, 4.0f, 1500, 0x80, 0, 5.0f, this);
  SpawnSmokePyro(p + 1.0f * s * right, 4.0f, 1500, 0x80, 0, 5.0f, this);
  SpawnGlowPyro(p + 0.4f * s * right, 1.0f, 120000, this);
  const Vec3 v = velocity + 3.0f * (up - 0.2f * s * right + 0.4f * forward);
  const float l = Vec3Length(v);
  if (l > 0.0f) SpawnDebrisPyro(p + 1.5f * s * right, v * (1.0f / l), 1.0f, l, 26);
  SelectLook(side == 1 ? kJetLeftWingOff : kJetRightWingOff);
}

void Jet::CrashExplosion() {
  const Vec3 p = body->Translation();
  PlayAt(g_worldSettings.sfx.explosion_large, p);
  SpawnFireExplosionPyro(p, 8.0f, 1300, this);
  SpawnSmokePyro(p, 6.0f, 1500, 0x80, 0, 5.0f, this);
  const int local = IsLocal();
  // The bomb goes off with the jet; the crash throws four shells that burst where
  // they land.
  if (bomb != 0) LaunchMortarShell(g_mortarShellManager, p, velocity, nullptr, kMortarBomb, local);
  for (int i = 0; i < 4; ++i) LaunchMortarShell(g_mortarShellManager, p, velocity, nullptr, kMortarAsv, local);
  SelectLook(kJetWreck);
}

void Jet::Explode() {
  WingOff(1);
  WingOff(0);
  CrashExplosion();
  const Vec3 up = body->Row(1), forward = body->Row(2);
  const Vec3 v = 3.0f * (up + forward) + velocity;
  const float l = Vec3Length(v);
  if (l > 0.0f) SpawnDebrisPyro(body->Translation() + forward, v * (1.0f / l), 1.0f, l, 13);
}
