// The drive model of the ground vehicles: engine speed, the spin of the wheels or
// tracks and the forces it makes along the ground, the steered turn rate; and the
// drive back down into the owner's bunker.
#include <algorithm>
#include <cmath>

#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/world/units/units.h"
#include "interface/player.h"

namespace {

const WorldSettings& Ws() { return g_worldSettings; }

// The engine speed r one step toward the throttle t, never past it: away from 0 at
// (1 - |r|) x ramp per second, back toward 0 at (2 - |r|) x ramp per second.
float RampEngine(float r, float t, float k) {
  if (r < 0.0f) {
    if (r <= t) return std::min(r + (r + 2.0f) * k, t);
    return std::max(r + (-1.0f - r) * k, t);
  }
  if (r < t) return std::min(r + (1.0f - r) * k, t);
  return std::max(r + (r - 2.0f) * k, t);
}

Vec3 Transform(const Mat34& m, const Vec3& p) {
  return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
          p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

// The bunker rectangle of a participant: the x and z bounds of its bunker box.
struct Rectangle {
  float minX, minZ, maxX, maxZ;
  bool StrictlyHolds(const Vec3& p) const { return minX < p.x && p.x < maxX && minZ < p.z && p.z < maxZ; }
  bool Holds(const Vec3& p) const { return minX <= p.x && p.x <= maxX && minZ <= p.z && p.z <= maxZ; }
};

}  // namespace

void GroundVehicle::GroundDriveStep(float throttle, float steer) {
  const GroundDriveParams& k = *driveParams;
  const float dt = Ws().stepSeconds;
  const float rate = Ws().stepRate;
  const Mat34& body = *bodyMatrix;
  const Vec3 right = body.Row(0), forward = body.Row(2);
  const bool onGround = contactFraction != 0.0f;

  // A push waiting for its delay comes now.
  if (impulseDelay > 0) {
    velocity += delayedImpulse;
    trueVelocity += delayedImpulse;
    impulseDelay = 0;
  }
  // In the air the speed keeps its last value.
  if (onGround) speed = Vec3Dot(trueVelocity, forward);

  forceAccel = contactAccel = velocityKick = Vec3{};
  spinAccel = 0.0f;
  forceAccel.y += Ws().prefs.gravity;
  forceAccel -= dragFactor * velocity;

  // The dead band is open at its ends: +-neutral_throttle itself drives, unscaled.
  if (-k.neutral_throttle < throttle && throttle < k.neutral_throttle) throttle = 0.0f;

  if (deathTime < 0)
    engineRpm = RampEngine(engineRpm, throttle, k.rpm_ramp * dt);
  else
    engineRpm = 0.0f;

  // The spin: engine torque, then braking and friction.
  const float W = wheelDiameterInv * k.speed_max;  // the spin at top speed
  const float r = engineRpm, t = throttle, s = spin;
  float a = 0.0f;
  bool stops = false;  // the braking or the rolling friction brings the spin to rest
  if (onGround) {
    if (r > 0.0f) {
      a += (r + 0.5f) * (r + 0.5f) * k.torque;
      a = std::min(a, (W - s) * rate);
    } else if (r < 0.0f) {
      a -= (r * r - r + 2.0f) * k.torque * 0.125f;
      a = std::max(a, (-0.5f * W - s) * rate);
    }
    // Braking toward the throttle's spin never turns the spin round.
    float p = s + a * dt;
    if (p > 0.0f && p > W * t) {
      a -= std::clamp(p - W * t, 0.1f, 1.0f) * k.brake_friction;
      if (a <= -s * rate) a = -s * rate, stops = true;
    } else if (p < 0.0f && p < W * t) {
      a += std::clamp(0.5f * W * t - p, 0.1f, 1.0f) * k.brake_friction;
      if (a >= -s * rate) a = -s * rate, stops = true;
    }
    // Rolling friction (friction_gravity is negative, so g is a deceleration).
    const float g = -(groundNormal.y * grip * k.friction_rolling * wheelDiameterInv *
                      Ws().obj_jeep.friction_gravity);
    p = s + a * dt;
    if (std::fabs(p) < g * dt) {
      a = -s * rate;
      stops = true;
    } else if (g != 0.0f) {
      a += p > 0.0f ? -g : g;
      stops = false;
    }
  } else {
    const float air = W * k.airwheelspin;
    if (r > 0.0f) {
      a += k.torque * r * k.airwheelspin;
      if (s < W) a = std::min(a, (air - s) * rate);
    } else if (r < 0.0f) {
      a += k.torque * r * k.airwheelspin * 0.5f;
      if (s > W) a = std::max(a, (0.5f * air - s) * rate);
    }
    // These bounds are spin differences taken as accelerations, without the step.
    a = std::min(std::max(a, -0.5f * air - s), air - s);
    if (s > 0.0f && s > air * t)
      a -= std::clamp(s - air * t, 0.1f, 1.0f) * k.brake_friction;
    else if (s < 0.0f && s < air * t)
      a += std::clamp(0.5f * air * t - s, 0.1f, 1.0f) * k.brake_friction;
  }
  spinAccel = a;
  // At rest exactly, whatever the rounding of s + (-s / dt) x dt.
  spin = stops ? 0.0f : s + a * dt;

  // The forces of the spin along the ground.
  if (onGround) {
    const Vec3& n = groundNormal;
    yawRate = std::sin(steerRate * 0.5f) * (0.5f / k.wheelspacing) * grip * spin * wheelDiameter;
    const float f = spinAccel * wheelDiameter * n.y;
    Vec3 d = Vec3Cross(n, right);
    if (Vec3Dot(d, forward) < 0.0f) d = -d;
    contactAccel += d * f;
    const float c = spin * yawRate * wheelDiameter * 0.5f;
    turnSlip = (std::cos(right.y) + 0.01f) * dt * c;
    contactAccel += right * c;
  }

  // Steering: from turn_max at rest to turn_min at top speed, and beyond it past top
  // speed (the fraction is not held to 1).
  const float fraction = spin * wheelDiameter / k.speed_max;
  const float target = k.turn_max + std::fabs(fraction) * (k.turn_min - k.turn_max);
  steerAccel = (target * steer - steerRate) * rate;
}

int GroundVehicle::ReturnToBunker() {
  if (deathTime >= 0) return 0;
  Participant* p = participant;
  const Mat34* m = GetMatrix();
  if (!p || !m) return 0;
  const bool fireDown = (p->input.fireBits & 1u) != 0;
  if (!(bunkerBits & kBunkerFireSeenUp) && !fireDown) bunkerBits |= kBunkerFireSeenUp;

  // The centre strictly inside the bunker rectangle, the four lower corners of the
  // box on it or inside.
  const Rectangle on{p->bunkerBox[0], p->bunkerBox[2], p->bunkerBox[3], p->bunkerBox[5]};
  bool inside = on.StrictlyHolds(m->Translation());
  for (int i = 0; inside && i < 4; ++i) {
    const Vec3 corner{i & 1 ? bodyBox.max.x : bodyBox.min.x, bodyBox.min.y, i & 2 ? bodyBox.max.z : bodyBox.min.z};
    inside = on.Holds(Transform(*m, corner));
  }
  if (!inside) {
    bunkerBits |= kBunkerBeenOutside;
    return 0;
  }
  BunkerWake(p->bunker);

  // Reversing onto the lift is taken only from a vehicle that has been out.
  const float throttle = p->input.throttle;
  if (!(throttle <= 0.1f)) return 0;
  if (!(bunkerBits & kBunkerBeenOutside) && !(throttle >= -0.1f)) return 0;
  if (!(bunkerBits & kBunkerFireSeenUp) || !fireDown) return 0;
  if (!BunkerLiftLower(p->bunker, this)) return 0;

  sitsOn = p->bunker ? p->bunker->handle : 0;
  if (g_computerPlayer && g_computerPlayer->participant == p) {
    if (type == kObjectJeep && carriedFlag) StrategyNoteCapturedFlag(carriedFlag);
    BrainReset();
    StrategyClearOrders();
    StrategyClearField();
  }
  if (p->player)
    if (Joystick* device = p->player->InputDevice()) JoystickStartRumble(device, 0);
  return 1;
}
