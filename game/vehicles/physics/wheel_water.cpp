// The jeep's water pass, the last of its physics step: on land the ride-height fit
// that keeps the body at its spring height above the wheels; in deep water the start
// of floating (with the water landing damage), the floating ride and, once the wheels
// have swollen fully over ground high enough, the way out; a dead jeep sinks, and a
// whirlpool marks where it goes under.
#include <cmath>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/vehicles/physics/wheel_set.h"

using namespace trackstep;

namespace {

// A floating jeep grips this much, the computer player's fully.
constexpr float kFloatingGrip = 0.2f;
constexpr float kComputersFloatingGrip = 1.0f;
// The height the support probe of a floating jeep without a wheel on the ground is
// taken from: far below any ground, so the query finds what lies under the wheel.
constexpr float kDeepProbeHeight = -1000.0f;
// Without ground the probe can leave from, the support stays this far below the stop
// height, so the jeep floats on.
constexpr float kNoSupportMargin = 0.01f;

void PlayAt(Sound* sound, const Vec3& point) {
  if (!sound) return;
  const float at[3] = {point.x, point.y, point.z};
  if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAtPoint(sound, at);
}

// The support height of the water pass: t, and the spring share e (the mean spring
// compression) that t holds.
struct Support {
  float t = 0.0f, e = 0.0f;
};

// On the wheels in contact: the mean contact height, the mean compression and the
// axle depth.
Support WheelSupport(const GroundVehicle& v, const WheelSet& w) {
  float heights = 0.0f, compression = 0.0f;
  for (int i = 0; i < kWheels; ++i) {
    heights += w.contactHeights[i];
    compression += w.compression[i];
  }
  Support s;
  s.e = 0.25f * compression;
  s.t = 0.25f * heights + s.e + v.wheelOffset;
  return s;
}

// Afloat without a wheel on the ground: what lies under wheel 0, from far below.
// Terrain or a bridge's last box gives the height the jeep would stand at there;
// anything else (a building part) gives no way out.
Support ProbeSupport(const GroundVehicle& v, const Mat34& pose) {
  Mat34 matrix;
  ModelBox box;
  WheelContactFrame(v, 0, pose, &matrix, &box);
  matrix[10] = kDeepProbeHeight;
  GroundInfo record{};
  const float h = GroundContact(matrix, &box, &record, 0, 1);
  Support s;
  if (!record.complex && (record.kind == kGroundTerrain || record.kind == kGroundBridgeLast))
    s.t = h + 0.5f * v.wheelDiameter + v.wheelOffset;
  else
    s.t = g_worldSettings.obj_jeep.stop_floating_height - kNoSupportMargin;
  return s;
}

// The floating ride of a living jeep: level, no drift sideways, held at the floating
// height, driven by its wheel spin up to the water speed limit. M: the mean velocity
// as the ride-height fit left it.
void FloatingRide(GroundVehicle* v, const Vec3& M) {
  const auto& jeep = g_worldSettings.obj_jeep;
  const Mat34& body = *v->bodyMatrix;
  const Vec3 R = body.Row(0), U = body.Row(1), F = body.Row(2);
  const float dt = Dt(), rate = InvDt();
  const bool local = v->IsLocal() != 0;
  if (local) v->forceAccel.y = 0.0f;
  v->contactAccel.y = 0.0f;
  if (local) {
    v->velocity.y = v->trueVelocity.y = 0.0f;
    v->trueVelocity -= Vec3Dot(v->trueVelocity, R) * R;
    v->velocity -= Vec3Dot(v->velocity, R) * R;
  }
  v->velocityKick.y = (jeep.floating_height - body[10]) * rate;
  if (local) {
    // Backward the limit is half.
    const float L = jeep.water_speed_max * v->wheelDiameterInv;
    const float ahead = Vec3Dot(M, F);
    if (ahead > L) v->velocityKick -= (Vec3Dot(v->velocity, F) - L) * F;
    if (ahead < -0.5f * L) v->velocityKick -= (Vec3Dot(v->velocity, F) + 0.5f * L) * F;
  }
  // Level within one tick.
  v->pitchRate = std::atan2(F.y, std::sqrt(F.x * F.x + F.z * F.z)) * rate;
  v->rollRate = -std::atan2(R.y, U.y) * rate;
  // The drive step of the next tick steers and drives the floating jeep.
  v->contactFraction = 1.0f;
  v->grip = IsComputerPlayers(*v) ? kComputersFloatingGrip : kFloatingGrip;
  if (local) {
    // The spin follows the water speed (times the wheel height), and its rate drives
    // the jeep (divided by it).
    const Vec3 m = MidVelocity(*v);
    v->spin = Vec3Dot(m, F) * v->wheelDiameter + dt * v->spinAccel;
    v->velocityKick += (v->spinAccel * dt * v->wheelDiameterInv) * F;
  }
}

// A dead jeep in the water: no horizontal motion; on the machine that owns it, it
// stops at the sunken height, with a whirlpool on the water each time its prediction
// dips below it.
void Sink(GroundVehicle* v, const Vec3& M) {
  const auto& jeep = g_worldSettings.obj_jeep;
  const Vec3 at = v->bodyMatrix->Translation();
  const float dt = Dt(), rate = InvDt();
  const bool local = v->IsLocal() != 0;
  if (at.y >= jeep.sunken_height && at.y + dt * M.y < jeep.sunken_height) {
    SpawnWaterPyro({at.x + dt * M.x, 0.0f, at.z + dt * M.z}, jeep.whirlpool_radius, jeep.whirlpool_rate,
                   jeep.whirlpool_duration, v);
    if (local) {
      v->velocityKick.y = -v->trueVelocity.y;
      v->contactAccel.y = v->forceAccel.y = 0.0f;
    }
  }
  v->velocityKick.x = -v->trueVelocity.x;
  v->velocityKick.z = -v->trueVelocity.z;
  v->contactAccel.x = v->contactAccel.z = 0.0f;
  if (local) {
    v->forceAccel.x = v->forceAccel.z = 0.0f;
  } else {
    v->velocityKick.x -= v->forceAccel.x * rate;
    v->velocityKick.z -= v->forceAccel.z * rate;
  }
}

}  // namespace

void WheelWaterStep(GroundVehicle* v) {
  WheelSet* w = v->wheels;
  const auto& jeep = g_worldSettings.obj_jeep;
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt();

  Vec3 M = MidVelocity(*v);
  Mat34 pose = body;
  pose.SetTranslation(body.Translation() + M * dt);
  TurnRowsAboutUp(&pose, v->yawRate * dt);
  RotateRowsYZ(&pose, v->pitchRate * dt);
  RotateRowsXY(&pose, v->rollRate * dt);

  const bool grounded = v->contactFraction > 0.0f;
  Support support;
  if (grounded) {
    support = WheelSupport(*v, *w);
    if (!w->floating) {
      // The ride-height fit: the body reaches its spring height over the coming tick.
      const float c = (support.t - pose[10]) * InvDt();
      v->velocityKick.y += c;
      M.y += c;
    }
  } else if (w->floating) {
    support = ProbeSupport(*v, pose);
  }

  if (!w->floating) {
    if (body[10] + dt * M.y > jeep.float_start_height) return;
    w->floating = 1;
    if (v->state < 10 && v->IsLocal() && LandingDamage(v, JeepKeys(), 13, 13, 13)) {
      // Drowned by the landing: it sinks from state 13, without burning.
      w->floating = 0;
    }
    if (w->floating && v->deathTime < 0) PlayAt(g_worldSettings.sfx.tire_out, body.Translation());
  } else if (w->scale >= jeep.max_inflate_scale && support.t - support.e >= jeep.stop_floating_height) {
    // Out of the water; a dead copy of another machine's jeep stays in it.
    if (v->IsLocal() || v->deathTime < 0) {
      w->floating = 0;
      PlayAt(g_worldSettings.sfx.tire_in, body.Translation());
    }
    return;
  }

  if (w->floating && v->deathTime < 0) {
    FloatingRide(v, M);
    return;
  }
  Sink(v, M);
}
