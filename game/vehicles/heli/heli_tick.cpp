// The helicopter's flight from tick to tick and frame to frame: the order of its tick,
// the take-off from the carrier lift, the three control schemes and the flare, the
// contact points, the automatic landing on its own carrier, fuel and death, and the
// frame update that spins the rotors and moves the body by its rates.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/world/ground/ground.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/heli/heli.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/objects/hulk.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace heli_settings;
// Flies a helicopter in two halves. TickUpdate picks one step by state (dying, landing, take-off
// or free flight), and that step leaves three velocity parts, angular rates and a flare fraction;
// FrameUpdate then moves and turns the body by them and spins the rotors. takeoffCountdown chooses
// the flight phase, deathTime overrides it, and sitsOn suspends flight altogether while the
// helicopter stands on another object. Triggers only set pendingBits, which TickUpdate hands to
// ActOnBits. Some rates come from the jet's settings, read through J, so changing those also
// changes this vehicle.
const WorldSection_obj_jet& J() { return g_worldSettings.obj_jet; }

// The side-slip speed per unit of bank and speed, and the bank target's rate.
constexpr float kSlipFactor = 2.3255813f;
constexpr float kBankTargetRate = 2.0f;
// The least pitch scale of the airplane scheme.
constexpr float kLeastPitchScale = 0.6f;
// Within this much of the carrier's heading the approach closes in.
constexpr float kApproachAligned = 0.99f;
// The bank the airplane scheme keeps within.
constexpr float kAirplaneBankMax = 0.8f;

// Null when there is no participant or no player behind it, so callers test the result before they
// rumble.
Joystick* DeviceOf(const Vehicle& v) {
  Player* controller = v.participant ? v.participant->player : nullptr;
  return controller ? controller->InputDevice() : nullptr;
}

// The matrix rows are right, up and forward, so this compares the heights of the right and up
// axes. It is zero when level and negative when the right side is down.
float Bank(const Mat34& m) { return std::atan2(m[1], m[4]); }
// Angle of the nose above the horizon. PitchToward uses its negative, so there a positive pitch
// means nose down.
float Elevation(const Mat34& m) { return std::atan2(m[7], std::sqrt(m[6] * m[6] + m[8] * m[8])); }
float Heading(const Mat34& m) { return std::atan2(m[6], m[8]); }
float Clamp(float v, float limit) { return std::clamp(v, -limit, limit); }

// The horizontal forward direction, normalised (zero for a body pointing straight up
// or down).
Vec3 LevelForward(const Vec3& forward) {
  const float l = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  return l > 0.0f ? Vec3{forward.x / l, 0.0f, forward.z / l} : Vec3{};
}

// The surface kind under the point is water.
bool OverWater(const Vec3& p) {
  std::uint8_t surface = 0;
  TerrainHeight(TerrainBoundMap(), p.x, p.z, &surface);
  return surface == 3 || surface == 4;
}

// Either the participant's god mode or the game's unlimited fuel is enough; FuelStep then leaves
// the tank untouched.
bool FreeFuel(const Vehicle& v) {
  return (v.participant && v.participant->godMode) || (g_currentGame && g_currentGame->unlimitedFuel);
}

}  // namespace

// Moves the flare f one step towards t. For targets within -1 to 1, growth away from zero slows as
// f nears full, while the return is faster. With k = 0.1, f = 0.5 goes to 0.55 for t = 1, but to
// 0.35 for t = 0.
float HeliFlareStep(float f, float t, float k) {
  float step;
  if (f >= 0.0f) step = t > f ? (1.0f - f) * k : (f - 2.0f) * k;
  else step = t < f ? (-1.0f - f) * k : (f + 2.0f) * k;
  const float next = f + step;
  // A step that reaches or passes the target lands on it exactly, so the flare does not swing
  // around t. This also settles f == t, where the step computed above is not zero.
  if ((step >= 0.0f && next >= t) || (step <= 0.0f && next <= t)) return t;
  return next;
}

// Turns the body about its own right axis. The flying steps call it in pairs, with opposite
// angles, to take the flare out and put it back.
void Heli::PitchBody(float angle) { RotateRowsYZ(body, angle); }

// Runs the base tick, the rotor, one flight step and the velocity sum in that order. In a network
// game, bits set by this tick's flying step wait for the next call; otherwise they are acted on at
// the end of the same call.
void Heli::TickUpdate() {
  const WorldSettings& ws = g_worldSettings;
  // Kept from before the flight step, which changes speed; the flare is measured from the
  // difference.
  const float startSpeed = speed;
  const std::int32_t ms = std::int32_t(ws.stepSeconds * 1000.0f);
  ComplexesMarkSeen(body->Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  // A network game fires the shots of the last tick now, after its record went out.
  if (g_netGame) {
    ActOnBits(pendingBits);
    // Only the two shot bits are cleared, so a shot is made once and the other bits survive.
    pendingBits &= std::uint8_t(~(kHeliRocketPending | kHeliGunFiring));
  }
  Aircraft::TickUpdate();

  // The rate is the full spin divided by the spin-up time, so going from rest to full takes
  // blade_spinup_time seconds.
  if (rotorSpin != rotorSpinTarget)
    ApproachValue(&rotorSpin, rotorSpinTarget, K().blade_spin_speed / K().blade_spinup_time, ws.stepSeconds);
  // The pitch is the fraction of full spin: half speed gives 0.5.
  if (engineVoice) engineVoice->SoundSetPitch(rotorSpin / K().blade_spin_speed);

  // While the helicopter sits on an object there is no steering, fuel use or death check here;
  // FrameUpdate holds it in place instead.
  if (!ObjectByHandle(sitsOn)) {
    Joystick* device = DeviceOf(*this);
    if (deathTime >= 0) {
      DyingStep();
    } else {
      // Negative means the automatic landing, positive the take-off and zero free flight. Landing
      // burns no fuel, because FuelStep belongs to the other branch.
      if (takeoffCountdown < 0) {
        LandingStep();
      } else {
        if (takeoffCountdown > 0) TakeOffStep(ms, startSpeed);
        else FlyingStep(startSpeed);
        FuelStep();
      }
      if (device) JoystickSetRumbleLevel(device, participant ? participant->input.throttle : 0.0f);
    }
    // Summed after the step so that FrameUpdate and the debris see this tick's motion.
    velocity = travelVelocity + climbVelocity + slipVelocity;
    // deathTime is both the mark and the clock of dying. Setting it here makes this explosion
    // happen once and sends the next tick to DyingStep.
    if (hitPoints <= 0 && deathTime < 0) {
      Explode();
      deathTime = Now();
    }
  }
  if (!g_netGame) {
    ActOnBits(pendingBits);
    pendingBits &= std::uint8_t(~(kHeliRocketPending | kHeliGunFiring));
  }
}

// Climbs for the first half of the interval and speeds forward once a third has passed. With an
// interval of 3000, it rises straight up until the countdown drops below 2000, and the climb
// starts to fade at 1500. Player input is not read.
void Heli::TakeOffStep(std::int32_t ms, float startSpeed) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const std::int32_t interval = K().takeoff_interval;
  takeoffCountdown = std::max(0, takeoffCountdown - ms);
  slipVelocity = Vec3{};
  turnRate = twistRate = rollRate = slipSpeed = 0.0f;

  // The flare is a visual tilt. It is removed before the body axes are used, or the climb and
  // travel directions would lean with it, and it is put back below.
  PitchBody(-(K().max_flare * flare));
  ApproachValue(&climbSpeed, takeoffCountdown > interval / 2 ? K().vert_max : 0.0f, K().vert_accel, dt);
  climbVelocity = climbSpeed * body->Row(1);
  const bool forward = takeoffCountdown < interval * 2 / 3;
  if (forward) ApproachValue(&speed, K().speed_max, K().speed_accel, dt);
  else speed = 0.0f;
  travelVelocity = speed * body->Row(2);
  PitchBody(K().max_flare * flare);

  if (forward) {
    flareMode = 1;
    // Counts as full throttle already held, so a pilot with the throttle open does not trigger a
    // second flare on entering free flight. Any lower throttle ends the flare there.
    prevThrottle = 1.0f;
    // Share of the greatest possible speed change used this tick: 1 at full acceleration, 0 once
    // top speed is reached.
    const float a = (speed - startSpeed) / (K().speed_accel * dt);
    const float next = HeliFlareStep(flare, a, K().flare_accel * dt);
    // A change of angle times the step rate; FrameUpdate multiplies by the step time again, so the
    // body tilts by just this difference.
    pitchRate = (next - flare) * K().max_flare * inv;
    flare = next;
  } else {
    pitchRate = 0.0f;
    flare = 0.0f;
  }
}

// Free flight: the chosen scheme sets rates and velocities on the body without flare, then come
// the flare, triggers, contact and the landing check. The scheme must run before the flare is
// computed, since the flare follows the speed change it makes.
void Heli::FlyingStep(float startSpeed) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const ParticipantInput in = participant ? participant->input : ParticipantInput{};
  // Cleared first because not every scheme sets it and the flare is added to it further down.
  pitchRate = 0.0f;
  PitchBody(-(K().max_flare * flare));
  switch (participant ? participant->heliScheme : 0) {
    case kHeliClassic: ControlClassic(in); break;
    case kHeliButtons: ControlButtons(in); break;
    case kHeliAirplane: ControlAirplane(in); break;
    default: break;
  }
  PitchBody(K().max_flare * flare);

  // The flare: the body pitches with a throttle jump while the speed follows it.
  const float a = (speed - startSpeed) / (K().speed_accel * dt);
  // A flare starts only when the throttle jumps within one tick, for example from 0.05 to 1.0, or
  // falls the same way. It ends when the speed nearly stops changing or the throttle moves back.
  // After that the target is zero and the tilt fades out.
  if (flareMode == 0) {
    if (prevThrottle < 0.1f && in.throttle > 0.95f) flareMode = 1;
    else if (prevThrottle > 0.95f && in.throttle < 0.1f) flareMode = -1;
  } else if ((a > -0.1f && a < 0.1f) || (flareMode == 1 && in.throttle < prevThrottle) ||
             (flareMode == -1 && in.throttle > prevThrottle)) {
    flareMode = 0;
  }
  const float target = flareMode != 0 ? a : 0.0f;
  prevThrottle = in.throttle;
  const float next = HeliFlareStep(flare, target, K().flare_accel * dt);
  pitchRate += (next - flare) * K().max_flare * inv;
  flare = next;

  // The triggers: the shots go where the action bits are acted on.
  if (Now() >= nextRocketTime && (in.fireBits & 3u)) {
    if (rockets > 0) pendingBits |= kHeliRocketPending;
    else nextRocketTime = VehicleAmmoClick(this);
  }
  if (bullets != 0 && (in.fireBits & 4u)) pendingBits |= kHeliGunFiring;

  Vec3 point;
  // The damage is twice the class strength. TickUpdate checks hitPoints after this step and starts
  // the death there.
  if (ContactPoint(&point) >= 0) {
    TakeDamage(2 * K().strength, 0, nullptr);
    SplashWhenOnWater(point);
  }

  // The landing box of the own carrier only.
  GameObject* own = participant ? participant->carrier : nullptr;
  if (own && g_carrierManager) {
    const Vec3 p = body->Translation();
    const float at[3] = {p.x, p.y, p.z};
    // The nearest carrier within 128 must be the participant's own; if another one is nearer, no
    // landing starts.
    if (ManagerNearestObject(g_carrierManager, at, 128.0f) == own) {
      const Mat34& c = *own->GetMatrix();
      Vec3 local;
      // The box is given in the carrier's axes, so the offset is turned into them and the test
      // holds for whatever heading the carrier has.
      InverseRotateVector(c, &local, p - c.Translation());
      const ModelBox box{{K().landing_box_min[0], K().landing_box_min[1], K().landing_box_min[2]},
                         {K().landing_box_max[0], K().landing_box_max[1], K().landing_box_max[2]}};
      // Hands control to LandingStep from the next tick on.
      if (PointInBoxInclusive(local, box)) takeoffCountdown = kHeliLandingApproach;
    }
  }
}

// Needs both a contact at or below height zero and a water surface there. The splash is placed
// under the body's centre, not at the contact point.
void Heli::SplashWhenOnWater(const Vec3& point) {
  if (point.y <= 0.0f && OverWater(point)) {
    const Vec3 p = body->Translation();
    SpawnBlastPyro({p.x, 0.1f, p.z}, 8.0f, 3000);
  }
}

// Burns one tick's fuel. A tank at exactly zero still flies; only a negative value ends the
// flight. Both flags are set before the damage, so they already hold while TakeDamage runs.
void Heli::FuelStep() {
  if (FreeFuel(*this)) return;
  fuel -= FuelUseHeli(&g_heliClass.fuelRate, 0.0f);
  if (fuel < 0.0f) {
    outOfFuel = 1;
    selfDestroyed = 1;
    TakeDamage(2 * K().strength, 0, nullptr);
  }
}

// The stick banks and drives, the throttle climbs and the rudder turns. Travel stays horizontal at
// whatever pitch, and the bank produces a sideways slide.
void Heli::ControlClassic(const ParticipantInput& in) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const WorldSection_obj_heli& k = K();
  const float b = Bank(*body);
  ApproachValue(&bankTarget, k.turn_max * in.x, kBankTargetRate, dt);
  // Asks for the whole remaining bank in one step; the smoothness comes from bankTarget, which
  // moves gradually. With in.x at 0.5, the bank settles at minus half of roll_max, which puts the
  // right side down.
  rollRate = (-(bankTarget / k.turn_max * k.roll_max) - b) * inv;
  const Vec3 f = body->Row(2);
  // A bank of 0.43 times the slip factor is about 1, so the slide heads for half of speed_max
  // here. ControlButtons leaves out the half.
  ApproachValue(&slipSpeed, b * kSlipFactor * k.speed_max * -0.5f, J().roll_accel * 6.0f, dt);
  // The forward direction turned a quarter turn in the horizontal plane, so a positive slipSpeed
  // slides to the right.
  slipVelocity = slipSpeed * Vec3{f.z, 0.0f, -f.x};
  const float y = in.y;
  const float target = (y > -0.1f && y < 0.1f) ? 0.0f : y > 0.0f ? y * k.speed_max : y * J().speed_rev_max;
  ApproachValue(&speed, target, k.speed_accel, dt);
  travelVelocity = speed * LevelForward(f);
  ApproachValue(&climbSpeed, std::fabs(in.throttle) > 0.1f ? k.vert_max * in.throttle : 0.0f, k.vert_accel, dt);
  climbVelocity = climbSpeed * body->Row(1);
  ApproachValue(&turnRate, std::fabs(in.rudder) > 0.1f ? -in.rudder : 0.0f, k.turn_accel * 0.5f, dt);
  twistRate = 0.0f;
}

// Two buttons bank and slide the body while the stick turns and drives it. If both buttons are
// held, 0x10 wins. Unlike the classic scheme, the stick has no dead zone.
void Heli::ControlButtons(const ParticipantInput& in) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const WorldSection_obj_heli& k = K();
  const float b = Bank(*body);
  const float bank = (in.fireBits & 0x10u) ? k.turn_max : (in.fireBits & 0x40u) ? -k.turn_max : 0.0f;
  ApproachValue(&bankTarget, bank, kBankTargetRate, dt);
  rollRate = (-(bankTarget / k.turn_max * k.roll_max) - b) * inv;
  const Vec3 f = body->Row(2);
  ApproachValue(&slipSpeed, -(b * kSlipFactor * k.speed_max), J().roll_accel, dt);
  slipVelocity = slipSpeed * Vec3{f.z, 0.0f, -f.x};
  ApproachValue(&speed, in.y >= 0.0f ? in.y * k.speed_max : in.y * J().speed_rev_max, k.speed_accel, dt);
  travelVelocity = speed * LevelForward(f);
  ApproachValue(&climbSpeed, std::fabs(in.throttle) > 0.1f ? k.vert_max * in.throttle : 0.0f, k.vert_accel, dt);
  climbVelocity = climbSpeed * body->Row(1);
  ApproachValue(&turnRate, 2.0f * in.x, k.turn_accel, dt);
  twistRate = 0.0f;
}

// Flies along the nose, so pitching climbs or dives. Banking turns the heading and there is no
// side slip. The buttons that bank in the other scheme lift and lower the body here.
void Heli::ControlAirplane(const ParticipantInput& in) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const WorldSection_obj_heli& k = K();
  const float b = Bank(*body);
  const bool computer = g_computerPlayer && participant && g_computerPlayer->participant == participant;
  // Small stick values are dropped for people but kept for the computer player, whose fine
  // corrections would otherwise be lost.
  PitchToward(computer || in.y < -0.1f || in.y > 0.1f ? in.y : 0.0f);
  ApproachValue(&bankTarget, k.turn_max * in.x, kBankTargetRate, dt);
  rollRate = (-(bankTarget / k.turn_max * k.roll_max) - b) * inv;
  ApproachValue(&turnRate, -b, J().turn_accel, dt);
  // Rudder yaw is kept apart from the turn that comes from banking; FrameUpdate adds both to the
  // heading.
  ApproachValue(&twistRate, std::fabs(in.rudder) > 0.1f ? -(k.twist_max * in.rudder) : 0.0f, k.twist_accel, dt);
  const float t = in.throttle;
  const float target = std::fabs(t) <= 0.1f ? 0.0f : t > 0.0f ? t * k.speed_max : t * J().speed_rev_max;
  ApproachValue(&speed, target, k.speed_accel, dt);
  travelVelocity = speed * body->Row(2);
  const float climb = (in.fireBits & 0x10u) ? k.vert_max : (in.fireBits & 0x40u) ? -k.vert_max : 0.0f;
  ApproachValue(&climbSpeed, climb, k.vert_accel, dt);
  climbVelocity = climbSpeed * body->Row(1);
  slipVelocity = Vec3{};
}

// Turns the nose towards a limit that grows with speed: at a quarter of top speed the scale is
// 0.6, at nine tenths it is 0.9. With zero input the rate is zero and the present pitch is held,
// not levelled.
void Heli::PitchToward(float input) {
  const float dt = g_worldSettings.stepSeconds, inv = g_worldSettings.stepRate;
  const float pitch = -Elevation(*body);
  if (input == 0.0f) {
    pitchRate = 0.0f;
    return;
  }
  const float s = std::max(kLeastPitchScale, std::fabs(speed) / K().speed_max);
  float p = pitch;
  ApproachValue(&p, input > 0.0f ? K().pitch_max * s : -K().pitch_max * s, K().pitch_speed * std::fabs(input), dt);
  pitchRate = (p - pitch) * inv;
}

// Returns the index of the first contact point that touches something, or -1. Points are tested
// one step ahead along travelVelocity only. point is written for each one tried, so after -1 it
// merely holds the last of them.
int Heli::ContactPoint(Vec3* point) {
  const float dt = g_worldSettings.stepSeconds;
  const Vec3 p = body->Translation();
  const float at[3] = {p.x, p.y, p.z};
  GameObject* carrier = g_carrierManager ? ManagerNearestObject(g_carrierManager, at, 128.0f) : nullptr;
  GameObject* enemy = FindNearestEnemyToPoint(instance.head.team, p, nullptr);
  GameObject* wreck = g_wreckManager ? ManagerNearestObject(g_wreckManager, at, 25.0f) : nullptr;
  for (int i = 0; i < kHeliContactPointCount; ++i) {
    const Vec3 w = BodyPointToWorld(*body, HeliContactPoints[i]) + dt * travelVelocity;
    *point = w;
    if (w.y <= SupportHeightAt(w, -0.1f, 0.1f) || (carrier && PointInShipHull(w, carrier)) ||
        (enemy && PointInObjectParts(w, enemy)) || (wreck && PointInObjectParts(w, wreck)))
      return i;
  }
  return -1;
}

// Brings the helicopter down without player input: it levels the roll, then the pitch, then turns
// to the carrier's heading, one axis at a time. Each later axis waits until the earlier ones are
// within 0.01.
void Heli::LandingStep() {
  const float inv = g_worldSettings.stepRate;
  const WorldSection_obj_heli& k = K();
  GameObject* carrier = participant ? participant->carrier : nullptr;
  if (!carrier) {
    // The carrier is gone: back to free flight.
    takeoffCountdown = 0;
    return;
  }
  const Mat34& c = *carrier->GetMatrix();
  const Vec3 cf = c.Row(2);
  const Vec3 right = body->Row(0), forward = body->Row(2);
  // Rounding can push an axis component slightly past 1, where asin would give NaN; the clamp
  // prevents that.
  const float r = std::asin(std::clamp(right.y, -1.0f, 1.0f));
  const float p = -std::asin(std::clamp(forward.y, -1.0f, 1.0f));
  if (std::fabs(r) > 0.01f) {
    // The unclamped rate would remove the error in one step; the smaller of the two limits decides
    // how fast it really goes.
    rollRate = Clamp(Clamp(-r * inv, k.landing_pitch_speed), k.roll_max);
    pitchRate = turnRate = 0.0f;
  } else if (std::fabs(p) > 0.01f) {
    rollRate = 0.0f;
    pitchRate = Clamp(Clamp(-p * inv, k.landing_pitch_speed), k.pitch_max);
    turnRate = 0.0f;
  } else {
    rollRate = pitchRate = 0.0f;
    const float y = std::atan2(-Vec3Dot(cf, right), Vec3Dot(cf, forward));
    turnRate = Clamp(Clamp(-y * inv, k.landing_turn_speed), k.turn_max);
  }
  climbVelocity = slipVelocity = Vec3{};
  flare = speed = twistRate = climbSpeed = slipSpeed = 0.0f;
  // Starting from the carrier's own velocity keeps the helicopter over a moving deck while it
  // lines up.
  travelVelocity = g_carrierServices.velocity(carrier);

  const Vec3 lift{g_worldSettings.obj_carrier.lift_loc[0], g_worldSettings.obj_carrier.lift_loc[1] + BottomOffset(),
                  g_worldSettings.obj_carrier.lift_loc[2]};
  const Vec3 d = BodyPointToWorld(c, lift) - body->Translation();
  const float distance = Vec3Length(d);
  // Closes in only when the headings agree to within about eight degrees. d is not normalised, so
  // the approach slows by itself as the distance shrinks.
  if (Vec3Dot(cf, forward) > kApproachAligned) travelVelocity += d * std::min(distance * inv, k.landing_accel);
  if (distance < k.landing_target_dist) {
    // Close enough to arrive in a single step, so this replaces the velocity rather than adding to
    // it. If the carrier refuses, the request is repeated on each tick spent within this distance.
    travelVelocity = d * inv;
    if (g_carrierServices.requestLanding(carrier, this)) {
      // From now on TickUpdate skips flight and FrameUpdate keeps the body on the lift.
      sitsOn = carrier->handle;
      rotorSpinTarget = 0.0f;
      if (g_computerPlayer && g_computerPlayer->participant == participant) {
        BrainReset();
        StrategyClearOrders();
      }
      if (Joystick* device = DeviceOf(*this)) JoystickStartRumble(device, 0);
    }
  }
}

// Tumbles the body with fixed turn and roll rates and lets it fall. It ends at the first contact,
// or becomes a wreck object after watch_dead_time without one. In god mode a contact destroys
// nothing.
void Heli::DyingStep() {
  const float dt = g_worldSettings.stepSeconds;
  if (participant) participant->input.throttle = 0.0f;
  turnRate = 1.7453293f;
  twistRate = 0.0f;
  rollRate = Clamp(0.34906587f, K().roll_max);
  climbVelocity = slipVelocity = Vec3{};
  flare = climbSpeed = slipSpeed = 0.0f;
  // Scaled by how upright the body is, so the pitching fades as it rolls onto its side.
  pitchRate = 0.6981317f * body->Row(1).y;
  const Vec3 f = body->Row(2);
  // Horizontal motion is rebuilt from speed and the nose, while the vertical part carries over and
  // gathers gravity tick by tick.
  travelVelocity = {f.x * speed, travelVelocity.y + g_worldSettings.prefs.gravity * dt, f.z * speed};

  Vec3 point;
  if (ContactPoint(&point) >= 0) {
    if (!(participant && participant->godMode)) {
      Explode();
      OnDestroyed();
    }
    SplashWhenOnWater(point);
  } else if (Now() - deathTime >= K().watch_dead_time) {
    // The wreck takes over the model, velocity and rates, so the fall carries on. SpawnHulk may
    // give nothing; the helicopter is still destroyed.
    Hulk* wreck = SpawnHulk(g_wreckManager, *GetInstance(), instance.head.parts[kHeliBody], -20, 2, travelVelocity,
                            {pitchRate, rollRate, turnRate});
    if (wreck) SpawnGlowPyro(body->Translation(), 3.0f, 30000, wreck);
    OnDestroyed();
  }
  if (Joystick* device = DeviceOf(*this)) JoystickStartRumble(device, 0);
}

// Applies the rates of the last tick. In flight it moves and turns the body; on a carrier it
// copies the lift's frame instead.
void Heli::FrameUpdate() {
  const float dt = g_worldSettings.stepSeconds;
  const float a = dt * rotorSpin;
  const auto advance = [a](float& angle) {
    angle += a;
    // One subtraction suffices as long as a step turns the rotor by less than a full circle.
    if (angle > kTwoPi) angle -= kTwoPi;
  };
  advance(rotorAngle);
  advance(tailRotorAngle);
  {
    float* m = instance.head.parts[kHeliRotor].rot;
    const float c = std::cos(rotorAngle), s = std::sin(rotorAngle);
    const float rows[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    std::copy(rows, rows + 9, m);
  }
  {
    float* m = instance.head.parts[kHeliTailRotor].rot;
    const float c = std::cos(tailRotorAngle), s = std::sin(tailRotorAngle);
    const float rows[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
    std::copy(rows, rows + 9, m);
  }

  GameObject* on = ObjectByHandle(sitsOn);
  if (!on) {
    const float e = Elevation(*body), h = Heading(*body);
    float b = Bank(*body);
    body->SetTranslation(body->Translation() + velocity * dt);
    if (deathTime < 0 && participant && participant->heliScheme == kHeliAirplane) {
      const float r = dt * rollRate;
      // Pulls the bank back so that adding this step ends on the limit: with b = 0.75 and r = 0.1,
      // b becomes 0.7 and the result is 0.8.
      if (b + r > kAirplaneBankMax) b = kAirplaneBankMax - r;
      if (b + r < -kAirplaneBankMax) b = -kAirplaneBankMax - r;
    }
    MatrixFromAngles(body, -e, h + dt * turnRate + dt * twistRate, b + dt * rollRate);
    // Pitch, including the flare change, is applied after the angles are rebuilt, about the body's
    // own axis, matching the way the flying step takes the flare out.
    PitchBody(dt * pitchRate);
    exhaustScale = std::max(0.0f, prevThrottle) * K().scale_exhaust;
    return;
  }
  if (on->type == kObjectCarrier) {
    // Renewed on every frame on the deck, so a departure begins with the full take-off interval.
    takeoffCountdown = K().takeoff_interval;
    g_carrierServices.liftFrame(on, body);
    Vec3 at = body->Translation();
    // The lift frame marks the deck; raising the body by its bottom offset sets its underside
    // there instead of its centre.
    at.y += BottomOffset();
    body->SetTranslation(at);
  }
}
