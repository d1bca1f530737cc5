// The jeep's life from tick to tick and frame to frame: the engine start, driving and
// fuel, the death check, the flag and horn buttons, the gun's aim and its shots, the
// dying sequence, and the frame update that carries the body between ticks and
// animates the wheels, the springs and the gun.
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
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/jeep/jeep.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/vehicles/physics/tracked_dying.h"
#include "game/world/bases/bunker.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/model_instance.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"

namespace {

using namespace jeep_settings;
// Turns a driver's input into motion, shots and, in the end, a wreck. TickUpdate runs once a tick:
// it first fires the shot left pending by the tick before, then moves the life along through state
// (0 and 1 start the engine, 2 drives, 10 and above hand over to DyingStep) and last picks a gun
// target and marks the next shot. FrameUpdate works between ticks from what the tick left behind:
// velocities, spring speeds, the floating flag and targetGunYaw. Both share pendingBits, body and
// the part matrices in instance.
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

bool UnlimitedAmmo() { return g_currentGame && g_currentGame->unlimitedAmmo; }

// Rows 1 and 2 of a rotation turned by r about its own x axis.
void RollAboutX(float* m, float r) {
  const float c = std::cos(r), s = std::sin(r);
  for (int k = 0; k < 3; ++k) {
    // Both old rows are read before either is written, since each new row mixes the two. At a
    // quarter turn row 1 becomes the old row 2 and row 2 the old row 1 negated.
    const float a = m[3 + k], b = m[6 + k];
    m[3 + k] = a * c + b * s;
    m[6 + k] = b * c - a * s;
  }
}

// The turn by a about the vertical axis.
void TurnAboutUp(float* m, float a) {
  const float c = std::cos(a), s = std::sin(a);
  // All nine elements are overwritten, so a roll or scale left in the matrix is dropped, not added
  // to.
  m[0] = c, m[1] = 0.0f, m[2] = -s;
  m[3] = 0.0f, m[4] = 1.0f, m[5] = 0.0f;
  m[6] = s, m[7] = 0.0f, m[8] = c;
}

}  // namespace

// Consumes the pending shot bit on every path, so one request is answered in one tick and never
// carried over.
void Jeep::FireStep() {
  if (IsBombJeep()) {
    if (pendingBits & kJeepShotPending) {
      pendingBits &= std::uint8_t(~kJeepShotPending);
      BlowApart();
      TakeDamage(10, 0, nullptr);
    }
    pendingBits &= std::uint8_t(~kJeepShotPending);
    return;
  }
  gun.yaw = GunYaw();
  // The two barrels differ in the sign of the sideways offset, so the start point is worked out
  // again on each call.
  const float offset = barrelSide == 0 ? K().gun_barrel_offset : -K().gun_barrel_offset;
  gun.startPoint = V(K().loc_gun_pt) + V(K().loc_barrel_pt) + Vec3{offset, 0.0f, 0.0f};
  // The burst step is called with 0 as well when no shot is asked for. The barrel swaps and a
  // round is spent on its true result, not on the button.
  if (MachineGunBurstStep(&gun, (pendingBits & kJeepShotPending) ? 1 : 0)) {
    if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 3000);
    barrelSide ^= 1;
    // The test for zero matters: bullets is unsigned, and one step below 0 would wrap to 65535.
    if (bullets > 0 && !UnlimitedAmmo()) --bullets;
  }
  pendingBits &= std::uint8_t(~kJeepShotPending);
}

// The order matters: FireStep runs before the new input is read, so a press in one tick fires at
// the start of the next. While the jeep sits on an object or is returning to the bunker, driving,
// fuel, the death check and aiming are all skipped.
void Jeep::TickUpdate() {
  const WorldSettings& ws = g_worldSettings;
  const float dt = ws.stepSeconds;
  const std::int32_t now = Now();
  Participant* p = participant;
  const ParticipantInput input = p ? p->input : ParticipantInput{};
  SoundManager* sm = SoundManager::Current();

  FireStep();
  fireThisTick = 0;
  if (engineVoice) engineVoice->SoundSetPitch(engineRpm);

  if (!ObjectByHandle(sitsOn) && !ReturnToBunker()) {
    bool deathCheck = true;
    switch (state) {
      case 0:
        if (sm && ws.sfx.jeep_start) {
          if (engineVoice) sm->SoundVoiceRelease(engineVoice);
          engineVoice = nullptr;
          sm->SoundVoiceCreateAt(&engineVoice, ws.sfx.jeep_start, instance.head.parts[kJeepBody].pos, 0);
        }
        state = 1;
        engineStartTime = now;
        GroundDriveStep(0.0f, input.x);
        WheeledPhysics(this);
        // The first tick of a life skips the death check, and with it the update of prevHitPoints.
        deathCheck = false;
        break;
      case 1:
        // The start lasts as long as its sound in game time, with or without a
        // sound device, so that every machine starts the engine in the same tick.
        if (now - engineStartTime < kJeepEngineStartMs) {
          // Steering already answers while the engine starts, but the throttle is held at 0. With
          // a start at 10000 ms, a tick at 10899 still waits and one at 10900 goes on into
          // driving.
          GroundDriveStep(0.0f, input.x);
          WheeledPhysics(this);
          break;
        }
        if (sm) {
          if (engineVoice) sm->SoundVoiceRelease(engineVoice);
          engineVoice = nullptr;
          if (ws.sfx.jeep_motor)
            sm->SoundVoiceCreateAt(&engineVoice, ws.sfx.jeep_motor, instance.head.parts[kJeepBody].pos, 1);
        }
        state = 2;
        if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, kObjectJeep);
        [[fallthrough]];
      case 2: {
        GroundDriveStep(input.throttle, input.x);
        WheeledPhysics(this);
        const bool freeFuel = (p && p->godMode) || (g_currentGame && g_currentGame->unlimitedFuel);
        if (!freeFuel && state < 10) {
          fuel -= FuelUseDrive(&g_jeepClass.fuelRate, input.throttle);
          if (fuel < 0.0f) {
            outOfFuel = 1;
            selfDestroyed = 1;
            // Running dry goes through ordinary damage, one point more than is left, so the death
            // check below can take it up in this same tick.
            TakeDamage(hitPoints + 1, 0, nullptr);
          }
        }
        break;
      }
      default:
        break;
    }
    if (deathCheck) {
      // deathTime below 0 means not yet dying, so the death is entered once.
      if (state < 10 && hitPoints <= 0 && deathTime < 0) {
        deathTime = now;
        // The points lost since the last check choose the death. From 40 to -5 is a loss of 45:
        // with a limit of 50 the jeep burns first (20), with a limit of 30 it blows apart at once
        // (30).
        state = prevHitPoints - hitPoints <= K().major_explosion_points ? 20 : 30;
      } else {
        prevHitPoints = hitPoints;
      }
      if (state >= 10) DyingStep();
    }
    if (deathTime < 0 && activeLink.linked()) {
      if (carriedFlag && (input.fireBits & kJeepInputFlag)) DropFlag();
      const Mat34& m = *bodyMatrix;
      // Both horn bits must be set, so holding the button without a change stays silent; for the
      // flag button above, either bit is enough.
      if ((input.fireBits & kJeepInputHorn) == kJeepInputHorn)
        if (Sound* horn = ws.sfx.jeep_horn)
          if (sm) {
            const Vec3 at = m.Translation() + m.Row(2);
            const float point[3] = {at.x, at.y, at.z};
            sm->PlaySoundAtPoint(horn, point);
          }
      if ((input.fireBits & kJeepInputFire) && bullets > 0) fireThisTick = 1;
      // Aim from the pose the body will have at the end of the tick.
      Mat34 q = m;
      TurnRowsAboutUp(&q, yawRate * dt);
      RotateRowsYZ(&q, pitchRate * dt);
      RotateRowsXY(&q, rollRate * dt);
      MatrixOrthonormalize(&q);
      const Vec3 at = m.Translation() + velocity * dt;
      const float range = K().gun_max_dist;
      Vehicle* enemy = FindNearestEnemyVehicle(instance.head.team, 0, at, range, -range, at.y + range, nullptr);
      if (enemy && enemy->GetMatrix()) {
        const Vec3 d = enemy->GetMatrix()->Translation() - at;
        // The yaw is relative to the body: the offset to the enemy is measured along rows 0 and 2
        // of the predicted pose. An enemy straight along row 2 gives 0, one straight along row 0
        // gives pi/2.
        targetGunYaw = std::atan2(Vec3Dot(q.Row(0), d), Vec3Dot(q.Row(2), d));
      } else {
        targetGunYaw = 0.0f;
      }
      gunAimSpeed = K().gun_aim_speed;
    }
  }
  if (fireThisTick) pendingBits |= kJeepShotPending;
  // The jeep may have left play in its dying step.
  if (activeLink.linked())
    TriggerZonesTest(bodyMatrix->Translation(), instance.head.radius, this, std::fabs(speed) < 0.1f ? 0x65 : 0x55);
}

// States 10, 20 and 30 each spawn their effects once and step on to 11, 21 or 31, which then roll
// out through the default case.
void Jeep::DyingStep() {
  const float dt = g_worldSettings.stepSeconds;
  const std::int32_t now = Now();
  const std::int32_t watch = K().watch_dead_time;
  if (engineVoice) {
    if (SoundManager* sm = SoundManager::Current()) sm->SoundVoiceRelease(engineVoice);
    engineVoice = nullptr;
  }
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, 0);

  const Mat34& m = *bodyMatrix;
  const Vec3 X = m.Row(0), Y = m.Row(1), Z = m.Row(2), P = m.Translation();
  if (!IsLocal() && body.floating) {
    // A copy of a jeep simulated elsewhere sinks where it floats, in a whirlpool.
    const Vec3 u = trueVelocity + velocityKick + (forceAccel + contactAccel) * (0.5f * dt);
    // True in the tick that crosses the sunken height, not in those after it. With a height of -3,
    // a jeep at -2.9 sinking at 4 a second reaches -3.1 in 0.05 s and starts the whirlpool.
    if (P.y >= K().sunken_height && P.y + u.y * dt < K().sunken_height)
      SpawnWaterPyro({P.x + u.x * dt, 0.0f, P.z + u.z * dt}, K().whirlpool_radius, K().whirlpool_rate,
                     K().whirlpool_duration, this);
    contactAccel.x = contactAccel.z = 0.0f;
    // Takes the sideways drift out of the motion: at speed 5 with acceleration 2 and a step of
    // 0.05 the kick loses 5.1, which cancels 5 + 0.1.
    velocityKick.x -= trueVelocity.x + forceAccel.x * dt;
    velocityKick.z -= trueVelocity.z + forceAccel.z * dt;
  }

  // What is left of the watch time, in ms; the glows are given 2000 to 4000 more.
  const std::int32_t T = deathTime - now + watch;
  const auto common = [&] {
    SpawnPyroAt(P + 1.2f * Z, 1.15f, T, this);
    SpawnGlowPyro(P + 1.2f * Z - Y, 1.0f, T + 4000, this);
  };
  const auto setA = [&] {
    common();
    SpawnPyroAt(P + 0.2f * X + 0.2f * Y - Z, 0.8f, T, this);
    SpawnGlowPyro(P + 0.2f * X - 0.8f * Y - Z, 0.6f, T + 2000, this);
    const Vec3 d = 1.3f * (Y - 0.8f * X) + velocity;
    SpawnDebrisPyro(P, Vec3Normalize(d), 1.0f, Vec3Length(d), 11);
  };
  switch (state) {
    case 10:
      setA();
      state = 11;
      break;
    case 20:
      common();
      SpawnGlowPyro(P + 0.2f * X - 0.8f * Y - Z, 0.8f, T + 2000, this);
      state = 21;
      break;
    case 30:
      BlowApart();
      setA();
      state = 31;
      break;
    default:
      if (state >= 11 && state <= 39) {
        // The burning jeep rolls out on braking wheels.
        const float throttle = spin > 1.0f ? -1.0f : spin < -1.0f ? 1.0f : 0.0f;
        GroundDriveStep(throttle, 0.0f);
        engineRpm = 0.0f;
        WheeledPhysics(this);
      }
      break;
  }
  if (state >= 10 && state <= 39)
    for (int i = 0; i < kWheels; ++i) body.compression[i] = body.springSpeed[i] = 0.0f;
  // BlowApart is passed in for the deaths that have not yet broken the jeep up; state 30 has
  // already run it above.
  TrackedDyingEnd(this, now, watch, instance.head.parts[kJeepBody], K().hulk_strength, [this] { BlowApart(); });
}

// Each wheel matrix is built in a fixed order: steering, then swelling, then roll. On the lift
// none of this runs.
void Jeep::FrameUpdate() {
  const WorldSettings& ws = g_worldSettings;
  const float dt = ws.stepSeconds;
  ModelInstanceOf<6>& h = instance.head;
  if (RideLift(WheelRest(), h.layout, g_jeepClass.liftLayout, g_jeepClass.layout)) {
    const float y = bodyMatrix->Translation().y;
    // Sets the ground under each wheel to where a jeep at rest would have it: body at 2.5 and rest
    // height 1.5 give 1.0.
    for (float& c : body.contactHeights) c = y - WheelRest();
    return;
  }
  TakeDueImpulse(std::int32_t(ws.stepMs));

  // Steering: the front wheels turn by half the steering angle.
  steerRate += steerAccel * dt;
  for (int i = 0; i < kWheels; ++i) {
    float* r = h.parts[kJeepWheelLF + i].rot;
    if (i < 2)
      TurnAboutUp(r, 0.5f * steerRate);
    else
      for (int k = 0; k < 9; ++k) r[k] = kMat34Identity[k];
  }

  // The wheels swell into floats on water and shrink back on land.
  bool radius = false;
  if (body.floating) {
    for (int i = 0; i < kWheels; ++i) {
      float* r = h.parts[kJeepWheelLF + i].rot;
      for (int k = 0; k < 3; ++k) r[k] *= K().inflate_width_ratio * body.scale;
      // Rows 1 and 2 get the same scale, so the roll that mixes them later does not distort the
      // wheel; the width ratio goes on row 0 alone.
      for (int k = 3; k < 9; ++k) r[k] *= body.scale;
    }
    // The exact comparison works because std::min lands on the limit itself, after which the
    // radius is no longer recomputed.
    if (body.scale != K().max_inflate_scale) {
      body.scale = std::min(body.scale + K().inflate_speed * dt, K().max_inflate_scale);
      radius = true;
    }
  } else if (body.scale != 1.0f) {
    body.scale -= K().inflate_speed * dt;
    if (body.scale < 1.0f) {
      body.scale = 1.0f;
    } else {
      for (int i = 0; i < kWheels; ++i)
        for (float& e : h.parts[kJeepWheelLF + i].rot) e *= body.scale;
    }
    radius = true;
  }
  if (radius) h.radius = ModelInstanceRadius(GetInstance());

  // The wheels roll with their spin.
  wheelRoll += K().wheel_rotation_ratio * spin * dt;
  // An infinite roll would never leave this loop, so it is skipped here and set to 0 below. A
  // finite 3.5 becomes about -2.78.
  if (std::isfinite(wheelRoll))
    while (wheelRoll > kPi) wheelRoll -= 2.0f * kPi;
  if (std::isfinite(wheelRoll))
    while (wheelRoll < -kPi) wheelRoll += 2.0f * kPi;
  if (!std::isfinite(wheelRoll)) wheelRoll = 0.0f;
  for (int i = 0; i < kWheels; ++i) RollAboutX(h.parts[kJeepWheelLF + i].rot, wheelRoll);

  // The springs.
  for (int i = 0; i < kWheels; ++i) {
    ModelPart& wheel = h.parts[kJeepWheelLF + i];
    if (body.floating) {
      // Afloat the springs stand still: compression and speed keep their values until the jeep is
      // off the water.
      wheel.pos[1] = -wheelOffset;
      continue;
    }
    float& c = body.compression[i];
    float& s = body.springSpeed[i];
    c += s * dt;
    // Past either end the travel is held at the limit and the speed scaled by the restitution.
    if (c > K().wheel_max_bounce) {
      s *= K().wheel_restitution;
      c = K().wheel_max_bounce;
    } else if (c < 0.0f) {
      s *= K().wheel_restitution;
      c = 0.0f;
    }
    // A larger compression value sets the wheel lower under the body.
    wheel.pos[1] = -wheelOffset - c;
  }

  // The body between ticks.
  MoveBodyOverFrame(dt);
  MatrixOrthonormalize(bodyMatrix);

  // The gun turns toward its target.
  float y = GunYaw();
  // The current yaw is read from the gun part and written back, so the part's rotation is what
  // carries it between frames. A bomb jeep keeps its yaw.
  if (!IsBombJeep()) AngleApproach(&y, targetGunYaw, gunAimSpeed, dt);
  SetGunYaw(y);
}
