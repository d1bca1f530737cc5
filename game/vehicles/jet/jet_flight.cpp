// The jet's flight from tick to tick: the order of its tick, the take-off run after
// the carrier lift, free flight (a hover below the threshold speed, the easy and the
// full controls above it), the automatic landing on its own carrier, contacts, the
// two ways of dying, and fuel. The frame update that applies the rates is in
// jet_weapons.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/world/ground/ground.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/net_session.h"
#include "game/players/computer/computer_player.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/core/carrier_services.h"
#include "game/vehicles/jet/jet.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/objects/hulk.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace jet_settings;
float Clamp(float v, float limit) { return std::clamp(v, -limit, limit); }
float Asin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)); }

// The attitude windows of the flight step and the easy controls' clamp.
constexpr float kPitchOkLow = -1.3089969f;   // -75 degrees
constexpr float kPitchOkHigh = 1.4835298f;   // 85 degrees
constexpr float kRollOk = 1.4835298f;        // 85 degrees
constexpr float kEasyClamp = 1.5358897f;     // 88 degrees
constexpr float kTwoOverPi = 0.63661977f;
// Below these the banked turn of the easy controls does nothing.
constexpr float kTurnRollMin = 0.05f;
// The dying spin: roll, yaw and the nose's drop.
constexpr float kDyingRoll = 3.4906585f;    // 200 degrees a second
constexpr float kDyingYaw = 0.4363323f;     // 25 degrees a second
constexpr float kDyingPitch = 1.3089969f;   // 75 degrees a second
// The heading matches the carrier's closely enough for the deck to close in.
constexpr float kDeckAligned = 0.99f;
// The most the lift point's own velocity may differ from the carrier's (its swing as
// the carrier turns is a few units a second); beyond it the lift point jumped.
constexpr float kDeckLiftSwingMax = 10.0f;
// The air over the lift point after a landing, and the wreck's glow.
constexpr int kWreckGlowMs = 120000;

bool ComputersVehicle(const Vehicle& v) {
  return g_computerPlayer && v.participant && g_computerPlayer->participant == v.participant;
}
bool GodMode(const Vehicle& v) { return v.participant && v.participant->godMode; }

// trunc((c - trunc(c + 0.5)) x 128): how far the coordinate is from its rounding, in
// 1/128 units.
int NoiseStir(float c) { return int((c - std::trunc(c + 0.5f)) * 128.0f); }

// q in the frame m: along its right, up and forward axes from its origin.
Vec3 InFrame(const Mat34& m, const Vec3& q) {
  const Vec3 d = q - m.Translation();
  return {Vec3Dot(d, m.Row(0)), Vec3Dot(d, m.Row(1)), Vec3Dot(d, m.Row(2))};
}

}  // namespace

void Jet::DropLock() {
  lock.ref.lockTime = Now() + K().lockon_time;
  LockOnRefSetObject(&lock.ref, nullptr);
}

void Jet::TickUpdate() {
  if (g_netGame) {
    ActOnBits(pendingBits);
    pendingBits &= std::uint8_t(~kJetShotBits);
  }
  Aircraft::TickUpdate();
  Joystick* device = VehicleInputDevice(this);
  pendingBits &= kJetDying;

  const Vec3 p = body->Translation();
  g_jetClass.hoverNoise[0] = std::int8_t(std::uint8_t(g_jetClass.hoverNoise[0] + NoiseStir(p.x)));
  g_jetClass.hoverNoise[1] = std::int8_t(std::uint8_t(g_jetClass.hoverNoise[1] + NoiseStir(p.z)));
  ComplexesMarkSeen(p, instance.head.team, VehicleRosterSightRadiusSq());
  if (engineVoice) engineVoice->SoundSetPitch(speed / K().speed_max);

  // The lift point's last position counts only from one deck tick to the next.
  if (flightState != kJetOnDeck || ObjectByHandle(sitsOn)) deckCarrier = 0;
  if (ObjectByHandle(sitsOn)) {
    pendingBits |= kJetOnCarrier;
  } else {
    if (flightState > 0) {
      TakeOffStep();
    } else if (flightState == kJetFlying) {
      FlyingStep();
    } else {
      if (flightState == kJetOnDeck) DeckStep();
      else if (flightState == kJetFinalApproach) FinalApproachStep();
      else DyingStep();
      DropLock();
    }
    if (device) JoystickSetRumbleLevel(device, participant ? participant->input.throttle : 0.0f);
  }
  if (!g_netGame) {
    ActOnBits(pendingBits);
    pendingBits &= std::uint8_t(~kJetShotBits);
  }
}

void Jet::TakeOffStep() {
  const WorldSettings& ws = g_worldSettings;
  const std::int32_t step = std::int32_t(ws.stepMs);
  const std::int32_t p = K().takeoff_pitch_interval;
  std::int32_t t = flightState;
  float s;
  if (t > p) {
    const std::int32_t d = std::min(step, t - p);
    t -= d;
    pitchRate = 0.0f;
    s = float(d) / 1000.0f;
  } else {
    s = t < step ? float(t) / 1000.0f : ws.stepSeconds;
    pitchRate = float(p - t) * K().takeoff_pitchspeed / 1000.0f;
    t = std::max(0, t - step);
  }
  flightState = t;
  yawRate = rollRate = 0.0f;
  throttle = 1.0f;
  ApproachValue(&speed, K().speed_max, 125.0f, s);
  velocity = speed * body->Row(2);
}

void Jet::FlyingStep() {
  const float dt = g_worldSettings.stepSeconds;
  const ParticipantInput in = participant ? participant->input : ParticipantInput{};
  throttle = (in.throttle + 1.0f) * 0.5f;
  FlightStep(throttle);

  // The landing: only next to the own carrier, upright, in the ordinary games.
  GameObject* own = participant ? participant->carrier : nullptr;
  if (!GameIsJetOnly(g_currentGame) && own && g_carrierManager && Upright()) {
    const Vec3 at = body->Translation();
    const float point[3] = {at.x, at.y, at.z};
    if (ManagerNearestObject(g_carrierManager, point, 100.0f - K().landing_box_min[2]) == own) {
      if (ComputersVehicle(*this) && g_computerPlayer->landRequest) {
        flightState = kJetFinalApproach;
      } else {
        const Mat34& c = *own->GetMatrix();
        const Vec3 nose = at + body->Row(2) * K().nose_location;
        const Vec3 a = InFrame(c, nose), b = InFrame(c, nose + velocity * dt);
        const float* lo = K().landing_target_min;
        const float* hi = K().landing_target_max;
        const float mx = (a.x + b.x) * 0.5f, my = (a.y + b.y) * 0.5f;
        if (a.z <= lo[2] && lo[2] <= b.z && lo[0] <= mx && mx <= hi[0] && lo[1] <= my && my <= hi[1])
          flightState = kJetFinalApproach;
        const Vec3 l = InFrame(c, at);
        const float* bmin = K().landing_box_min;
        const float* bmax = K().landing_box_max;
        if (bmin[0] <= l.x && l.x <= bmax[0] && bmin[1] <= l.y && l.y <= bmax[1] && bmin[2] <= l.z &&
            l.z <= bmax[2] && throttle < K().landing_box_maxthrottle)
          flightState = kJetOnDeck;
      }
    }
  }

  Vec3 point;
  const int r = ContactTest(-1, &point);
  if (r >= 0) {
    if (r < 2) {
      // A wing tip tears its wing off; the death time stays as it is.
      if (!GodMode(*this)) {
        WingOff(r == 0 ? 1 : 0);
        flightState = r == 0 ? kJetLeftWingLost : kJetRightWingLost;
      }
    } else {
      TakeDamage(2 * K().strength, 0, nullptr);
    }
    SplashWhenOnWater(point);
  }

  WeaponTriggers();

  if (hitPoints <= 0) {
    switch (Random() % 3) {
      case 0: WingOff(1); break;
      case 1: WingOff(0); break;
      default:
        WingOff(1);
        WingOff(0);
        SelectLook(kJetWreck);
        break;
    }
    flightState = kJetShotDown;
    deathTime = Now();
  }
  if (participant && participant->jetEasy == 1 && speed >= K().hover_threshhold) pendingBits |= kJetBankLimit;

  const bool freeFuel = GodMode(*this) || (g_currentGame && g_currentGame->unlimitedFuel) ||
                        GameIsJetOnly(g_currentGame);
  if (!freeFuel) {
    fuel -= FuelUseJet(&g_jetClass.fuelRate, in.throttle, speed < K().hover_threshhold);
    if (fuel < 0.0f) {
      outOfFuel = 1;
      selfDestroyed = 1;
      TakeDamage(2 * K().strength, 0, nullptr);
    }
  }
}

void Jet::SplashWhenOnWater(const Vec3& point) {
  if (point.y > 0.0f) return;
  std::uint8_t surface = 0;
  TerrainHeight(TerrainBoundMap(), point.x, point.z, &surface);
  if (surface == 3 || surface == 4) {
    const Vec3 p = body->Translation();
    SpawnBlastPyro({p.x, 0.1f, p.z}, 8.0f, 3000);
  }
}

void Jet::FlightStep(float throttleValue) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const WorldSection_obj_jet& k = K();
  const ParticipantInput in = participant ? participant->input : ParticipantInput{};
  const Vec3 right = body->Row(0), up = body->Row(1), forward = body->Row(2);
  const float pitch = Asin(forward.y);
  const bool pitchOk = kPitchOkLow < pitch && pitch < kPitchOkHigh;
  float roll = std::atan2(right.y, up.y);
  const bool rollOk = -kRollOk < roll && roll < kRollOk;
  // Inverted: the bank measured from the inverted attitude.
  if (up.y < 0.0f) roll = (roll < 0.0f ? -kPi : kPi) - roll;
  turnPitch = 0.0f;
  velocity = Vec3{};
  ApproachValue(&speed, k.speed_max * throttleValue, k.speed_accel, dt);

  const float hma = k.hover_max_angle;
  if (speed < k.hover_threshhold) {
    ApproachValue(&yawRate, 0.0f, k.turn_accel, dt);
    if (pitch < -hma || pitch > hma || roll < -hma || roll > hma) {
      RecoverAttitude(pitch, roll);
    } else {
      const float w = std::min(dt, 0.125f);
      // Each axis aims at its stick's share of the hover angle plus the wobble; the
      // angle it predicts stays just inside the limit.
      const auto hoverAxis = [&](float* rate, float stick, float angle, std::int8_t noise, float instability) {
        ApproachValue(rate, AngleDelta(-hma * stick, angle) + float(noise) / 128.0f * instability * w,
                      k.hover_angleaccel, dt);
        if (angle + dt * *rate < -hma) *rate = (-hma + 0.01f - angle) * inv;
        if (angle + dt * *rate > hma) *rate = (hma - 0.01f - angle) * inv;
      };
      hoverAxis(&pitchRate, in.y, pitch, g_jetClass.hoverNoise[0], k.hover_pitch_instability);
      hoverAxis(&rollRate, in.x, roll, g_jetClass.hoverNoise[1], k.hover_roll_instability);
    }
    // The hover holds the height and slides the way the jet leans.
    velocity = k.hover_speed * up;
    velocity.y = -(speed * forward.y);
  } else if (participant && participant->jetEasy == 1) {
    const auto clamp = [](float v) { return Clamp(v, kEasyClamp); };
    float pt = 0.0f, rt = 0.0f;
    if (rollOk || !pitchOk) pt = clamp(clamp(pitch) - dt * k.pitch_speed * in.y);
    if (pitchOk) rt = clamp(clamp(roll) - dt * k.roll_speed * in.x);
    if (!pitchOk) pitchRate = (pt - pitch) * inv;
    else if (!rollOk) pitchRate = 0.0f;
    else pitchRate = (pt - pitch) * inv * (kPi * 0.5f - std::fabs(rt)) * kTwoOverPi;
    const float q = pitch + dt * pitchRate;
    if (!pitchOk || rollOk) {
      if (q > kEasyClamp) pitchRate = (kEasyClamp - pitch) * inv;
      else if (q < -kEasyClamp) pitchRate = (-kEasyClamp - pitch) * inv;
    }
    if (!pitchOk) {
      rollRate = yawRate = turnPitch = 0.0f;
    } else {
      rollRate = rollOk ? (rt - roll) * inv * (kPi * 0.5f - std::fabs(q)) * kTwoOverPi : (rt - roll) * inv;
      // The banked turn: the nose comes round and up with the bank.
      const float rr = roll + dt * rollRate;
      if (std::fabs(rr) > kTurnRollMin && std::fabs(right.y) > kTurnRollMin) {
        turnPitch = k.roll_pitch * dt * rr * rr;
        yawRate = -turnPitch * std::sqrt(std::max(0.0f, 1.0f - right.y * right.y)) / right.y;
      } else {
        turnPitch = yawRate = 0.0f;
      }
    }
  } else {
    pitchRate = Clamp(pitchRate - k.pitch_accel * in.y * dt, std::fabs(k.pitch_max * in.y));
    rollRate = Clamp(rollRate - k.roll_accel * dt * in.x, std::fabs(k.roll_max * in.x));
    yawRate = Clamp(yawRate - k.turn_accel * in.rudder * dt, std::fabs(k.turn_max * in.rudder));
    // A banked jet sinks.
    velocity.y = std::fabs(right.y) * g_worldSettings.prefs.gravity * k.sideways_gravity_fraction;
  }
  velocity += speed * forward;
}

void Jet::RecoverAttitude(float pitch, float roll) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const WorldSection_obj_jet& k = K();
  const float hma = k.hover_max_angle;
  if (roll < -hma) {
    ApproachValue(&pitchRate, 0.0f, k.pitch_accel, dt);
    ApproachValue(&rollRate, std::min(AngleDelta(-hma + 0.01f, roll) * inv, k.roll_max), k.roll_accel, dt);
  } else if (roll > hma) {
    ApproachValue(&pitchRate, 0.0f, k.pitch_accel, dt);
    ApproachValue(&rollRate, std::max(AngleDelta(hma - 0.01f, roll) * inv, -k.roll_max), k.roll_accel, dt);
  } else {
    ApproachValue(&rollRate, 0.0f, k.roll_accel, dt);
    if (pitch < -hma)
      ApproachValue(&pitchRate, std::min(AngleDelta(-hma + 0.01f, pitch) * inv, k.pitch_max), k.pitch_accel, dt);
    else if (pitch > hma)
      ApproachValue(&pitchRate, std::max(AngleDelta(hma - 0.01f, pitch) * inv, -k.pitch_max), k.pitch_accel, dt);
  }
}

void Jet::LandingAttitude(const Vec3& cf) {
  const float inv = g_worldSettings.stepRate;
  const Vec3 right = body->Row(0), forward = body->Row(2);
  const float r = Asin(right.y);
  // The banked turn's pitch is no part of the landing: left in, the attitude loop
  // would never settle.
  turnPitch = 0.0f;
  if (std::fabs(r) > 0.01f) {
    rollRate = Clamp(-r * inv, K().landing_pitch_speed);
    pitchRate = yawRate = 0.0f;
    return;
  }
  const float p = Asin(forward.y);
  if (std::fabs(p) > 0.01f) {
    pitchRate = Clamp(-p * inv, K().landing_pitch_speed);
    rollRate = yawRate = 0.0f;
    return;
  }
  rollRate = pitchRate = 0.0f;
  const float e = std::atan2(-Vec3Dot(cf, right), Vec3Dot(cf, forward));
  yawRate = Clamp(-e * inv, K().landing_turn_speed);
}

Vec3 Jet::LiftTarget(GameObject* carrier) {
  const float* l = g_worldSettings.obj_carrier.lift_loc;
  return BodyPointToWorld(*carrier->GetMatrix(), {l[0], l[1] + BottomOffset(), l[2]});
}

void Jet::FinalApproachStep() {
  GameObject* carrier = participant ? participant->carrier : nullptr;
  if (!carrier) {
    // The carrier is gone: back to free flight.
    flightState = kJetFlying;
    return;
  }
  const Vec3 cf = carrier->GetMatrix()->Row(2);
  velocity = g_carrierServices.velocity(carrier);
  LandingAttitude(cf);
  const Vec3 d = LiftTarget(carrier) - body->Translation();
  const float distance = Vec3Length(d);
  const float f = std::min(1.0f, -distance / K().landing_target_min[2]);
  throttle = f;
  speed = std::min(speed, f * K().speed_max);
  pitchRate += f * K().landing_flare_speed;
  // At the lift point itself the direction is undefined: the jet stays there.
  if (distance > 0.0f) velocity = d * (std::max(distance * K().landing_accel, speed) / distance);
  else velocity = Vec3{};
  if (distance < K().landing_flare_stop_dist) flightState = kJetOnDeck;
}

void Jet::DeckStep() {
  const float inv = g_worldSettings.stepRate;
  GameObject* carrier = participant ? participant->carrier : nullptr;
  if (!carrier) {
    flightState = kJetFlying;
    return;
  }
  speed = 0.0f;
  throttle = 0.0f;
  // The jet moves with the lift point: at the carrier's velocity in the first tick,
  // then at the lift point's own velocity over the last tick, which includes the
  // sideways swing of a turning carrier (without it the jet trails the lift by more
  // than the landing distance for as long as the carrier turns).
  // A lift point that jumped (the carrier put right by the network) counts as sailing.
  const Vec3 lift = LiftTarget(carrier);
  velocity = g_carrierServices.velocity(carrier);
  if (deckCarrier != 0 && deckCarrier == carrier->handle) {
    const Vec3 measured = (lift - deckLiftBefore) * inv;
    if (Vec3Length(measured - velocity) < kDeckLiftSwingMax) velocity = measured;
  }
  deckCarrier = carrier->handle;
  deckLiftBefore = lift;
  const Vec3 right = body->Row(0), forward = body->Row(2);
  const float pitch = Asin(forward.y), roll = Asin(right.y), hma = K().hover_max_angle;
  if (pitch < -hma || pitch > hma || roll < -hma || roll > hma) {
    RecoverAttitude(pitch, roll);
    return;
  }
  const Vec3 cf = carrier->GetMatrix()->Row(2);
  LandingAttitude(cf);
  const Vec3 d = lift - body->Translation();
  const float distance = Vec3Length(d);
  if (Vec3Dot(cf, forward) > kDeckAligned) velocity += d * std::min(distance * inv, K().landing_accel);
  if (distance < K().landing_target_dist) {
    velocity = d * inv;
    if (g_carrierServices.requestLanding(carrier, this)) {
      sitsOn = carrier->handle;
      if (ComputersVehicle(*this)) {
        BrainReset();
        StrategyClearOrders();
      }
      if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, 0);
    }
  }
}

void Jet::DyingStep() {
  const float dt = g_worldSettings.stepSeconds;
  throttle = 0.0f;
  rollRate = kDyingRoll;
  yawRate = flightState == kJetLeftWingLost ? -kDyingYaw : kDyingYaw;
  pitchRate = -kDyingPitch * body->Row(1).y;
  const Vec3 f = body->Row(2);
  velocity = {f.x * speed, velocity.y + g_worldSettings.prefs.gravity * dt, f.z * speed};

  if (flightState == kJetLeftWingLost || flightState == kJetRightWingLost) {
    if (ContactTest(flightState == kJetLeftWingLost ? 0 : 1, nullptr) >= 0) CrashExplosion();
  } else {
    Vec3 point;
    if (ContactTest(-1, &point) >= 0) {
      SplashWhenOnWater(point);
      CrashExplosion();
      OnDestroyed();
      if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, 0);
      return;
    }
  }
  if (Now() - deathTime >= K().watch_dead_time) {
    Hulk* wreck = SpawnHulk(g_wreckManager, *GetInstance(), instance.head.parts[kJetBody], bomb ? -80 : -16, 3,
                            velocity, {pitchRate, rollRate, yawRate});
    if (wreck) SpawnGlowPyro(body->Translation(), 1.0f, kWreckGlowMs, wreck);
    OnDestroyed();
  }
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, 0);
}

int Jet::ContactTest(int skip, Vec3* point) {
  const float dt = g_worldSettings.stepSeconds;
  const Vec3 p = body->Translation();
  const float at[3] = {p.x, p.y, p.z};
  GameObject* carrier = g_carrierManager ? ManagerNearestObject(g_carrierManager, at, 128.0f) : nullptr;
  GameObject* enemy = FindNearestEnemyToPoint(instance.head.team, p, nullptr);
  GameObject* wreck = g_wreckManager ? ManagerNearestObject(g_wreckManager, at, 25.0f) : nullptr;
  for (int i = 0; i < kJetContactPointCount; ++i) {
    if (i == skip || (i == kJetContactPointCount - 1 && bomb == 0)) continue;
    const Vec3 w = BodyPointToWorld(*body, JetContactPoints[i]) + dt * velocity;
    if (point) *point = w;
    const float support = SupportHeightAt(w, -0.1f, 0.1f);
    if (support > w.y) {
      if (point) point->y = support;
      return i;
    }
    if ((carrier && PointInShipHull(w, carrier)) || (enemy && PointInObjectParts(w, enemy)) ||
        (wreck && PointInObjectParts(w, wreck)))
      return i;
  }
  return -1;
}
