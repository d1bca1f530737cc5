// The track physics step, its contact pass (the six points against the ground, with
// slope push, friction, landing damage and the attitude rates) and its attitude fit
// (ride height and sinking).
#include <cmath>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/complexes/complex_kinds.h"
#include "interface/complex_head.h"

using namespace trackstep;

namespace {

// Surface grip of one contact point by the terrain surface kind 0..8 (one sixth of
// 1.0, 0.9, 0.6, 0.3, 0.2, 0.8, 0.9, 1.0, 1.0); kinds 9 and up grip nothing.
constexpr float kSurfaceGrip[9] = {0.166666f,  0.1499994f, 0.0999996f, 0.0499998f, 0.0333332f,
                                   0.1333328f, 0.1499994f, 0.166666f,  0.166666f};
// Each touching point counts 0.167 of contact (1.002 for all six) and grips that much
// on a building part; the normal is the mean of six.
constexpr ContactShares kTrackShares = {0.167f, kSurfaceGrip, 6.0f};
constexpr float kMeanOfSix = 0.16666f;
// The joystick spring without ground contact.
constexpr float kSlackSpring = 0.01f;

ContactSample SamplePoint(const GroundVehicle& v, const TrackedBody& t, const Mat34& pose, int k) {
  Mat34 frame = kMat34Identity, world;
  frame.SetTranslation(t.contactPoints[k]);
  MatrixMultiply(&world, frame, pose);
  return SampleContact(v, world, t.wheelBox, 0.0f);
}

// Slope push and the two frictions of the first sampling; moves the pose by the new
// mean velocity.
void GroundForces(GroundVehicle* v, TrackedBody* t, Mat34* pose, float heightSum) {
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt(), rate = InvDt();
  const Vec3& N = v->groundNormal;
  Vec3 M = MidVelocity(*v);
  const float need = ((kMeanOfSix * heightSum + v->wheelOffset) - body[10]) * rate - M.y;
  if (!IsComputerPlayers(*v) && !(v->wetFraction > 0.0f)) {
    v->contactAccel.x += need * N.x * rate;
    v->contactAccel.z += need * N.z * rate;
  }

  GroundFrictions(v, t, false);
  M = MidVelocity(*v);
  pose->SetTranslation(body.Translation() + M * dt);
}

}  // namespace

namespace trackstep {

bool IsBunker(const Complex* c) { return c && c->kind && c->kind->KindId() == kKindBunker; }

ContactSample SampleContact(const GroundVehicle& v, const Mat34& world, const ModelBox& box, float lift) {
  ContactSample s;
  s.record = GroundInfo{};
  s.height = GroundContact(world, &box, &s.record, 0, 1) + lift;
  s.onBridgeEnd = s.record.kind == kGroundBridgeLast;
  if (s.onBridgeEnd && v.trueVelocity.y > 0.0f) s.height = s.record.terrainHeight + lift;
  s.onBuilding = s.record.complex && !IsBunker(s.record.complex);
  if (s.onBuilding) s.height = s.record.terrainHeight + lift;
  s.depth = s.height - world[10];
  return s;
}

void ContactSums::Count(const ContactSample& s) {
  // The share of a contact on the last box of a bridge piece.
  if (s.onBridgeEnd) bridge += 0.25f;
  if (!(s.depth > 0.0f)) return;
  contact += shares.share;
  if (!s.record.complex) {
    normal += s.record.normal;
    grip += s.record.surface < 9 ? shares.surfaceGrip[s.record.surface] : 0.0f;
  } else {
    // A bunker part (or the building a contact stands beside) is level and grips.
    grip += shares.share;
    normal.y += 1.0f;
  }
}

bool ContactSums::StoreInto(GroundVehicle* v) const {
  v->contactFraction = contact;
  v->grip = grip;
  v->wetFraction = bridge;
  v->groundNormal = contact > 0.0f ? normal / (shares.contacts * contact) : normal;
  return contact > 0.0f;
}

namespace {

// One friction direction (sideways or lengthways): a = the acceleration along it, vs =
// the velocity to cancel; kinetic = the sliding coefficient; the forces act along dir.
// holdOnly: the ground always holds, the sliding flag stays as it is.
void Friction(GroundVehicle* v, std::int32_t* sliding, const Vec3& dir, float a, float vs, float kinetic,
              float g, bool holdOnly) {
  const GroundDriveParams& k = *v->driveParams;
  const float dt = Dt();
  if (holdOnly) {
    v->velocityKick -= vs * dir;
    return;
  }
  if (v->IsLocal() && *sliding) {
    const float K = kinetic * v->grip * g;  // negative
    if (K * dt < vs && vs < -K * dt) {
      *sliding = 0;
      v->velocityKick -= vs * dir;
    } else if (vs < 0.0f) {
      v->contactAccel -= K * dir;
    } else {
      v->contactAccel += K * dir;
    }
    return;
  }
  const float Ks = k.friction_static * v->grip * g;
  const float Kk = k.friction_kinetic * v->grip * g;
  if (a < Ks) {
    *sliding = 1;
    v->contactAccel -= Kk * dir;
  } else if (a > -Ks) {
    *sliding = 1;
    v->contactAccel += Kk * dir;
  } else {
    v->velocityKick -= vs * dir;
  }
}

}  // namespace

bool LandingDamage(GroundVehicle* v, const TrackKeys& keys, std::uint8_t crunchState, std::uint8_t thumpState,
                   std::uint8_t roofState) {
  const Mat34& body = *v->bodyMatrix;
  const Vec3& N = v->groundNormal;
  const float mn = Vec3Dot(MidVelocity(*v), N);
  const float vn = -mn;
  const auto dies = [v](int amount, std::uint8_t state) {
    if (!v->TakeDamage(amount, 0, nullptr)) return false;
    if (v->deathTime < 0) v->deathTime = std::int32_t(g_worldSettings.gameTimeMs);
    v->state = state;
    return true;
  };
  if (vn > keys.groundCrunchSpeed || -(std::fabs(Vec3Dot(body.Row(2), N)) * mn) > keys.groundSmashSpeed)
    return dies(2 * keys.strength, crunchState);
  if (vn > keys.groundThumpSpeed) {
    // Below a thump speed of 19 the formula would turn negative and heal: no damage then.
    int amount = 1 - Trunc(mn * float(keys.strength) * keys.groundThumpDamageFactor) - keys.strength;
    if (amount < 0) amount = 0;
    if (dies(amount, thumpState)) return true;
  }
  return body[4] < 0.0f && dies(2 * keys.strength, roofState);
}

bool RisesHard(const TrackKeys& keys, float normalY, float upY) {
  return normalY < keys.flatGroundHitAvoidance &&
         (1.0f - normalY) * upY + (upY - 1.0f) * keys.downhillGroundHitAvoidance > keys.maxRiseAngleFactor;
}

void GroundFrictions(GroundVehicle* v, GroundContactState* state, bool holdOnly) {
  const GroundDriveParams& k = *v->driveParams;
  const Mat34& body = *v->bodyMatrix;
  const Vec3& N = v->groundNormal;
  const Vec3 R = body.Row(0), F = body.Row(2);
  const float g = g_worldSettings.prefs.gravity * N.y;
  Vec3 M = MidVelocity(*v);
  const Vec3 side{N.y * F.z - N.z * F.y, 0.0f, N.x * F.y - N.y * F.x};
  const Vec3 ahead{N.z * R.y - R.z * N.y, 0.0f, N.y * R.x - R.y * N.x};
  Vec3 acc = v->forceAccel + v->contactAccel;
  Friction(v, &state->lateralSliding, side, side.x * acc.x + side.z * acc.z, side.x * M.x + side.z * M.z,
           k.friction_lateral_kinetic, g, holdOnly);

  M = MidVelocity(*v);
  acc = v->forceAccel + v->contactAccel;
  const float w = ahead.x * F.x + ahead.z * F.z;
  const float aF = ahead.x * acc.x + ahead.z * acc.z - w * v->spinAccel * v->wheelDiameter * N.y;
  const float vF = ahead.x * M.x + ahead.z * M.z - w * v->spin * v->wheelDiameter;
  Friction(v, &state->longitudinalSliding, ahead, aF, vF, k.friction_kinetic, g, holdOnly);
}

}  // namespace trackstep

int TrackGroundPass(GroundVehicle* v, int full) {
  TrackedBody* t = v->tracks;
  const TrackKeys keys = t->trackedClass->keys();
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt(), rate = InvDt();

  Vec3 M = MidVelocity(*v);
  if (v->impulseDelay > 0) M += v->delayedImpulse;
  Mat34 pose = body;
  TurnRowsAboutUp(&pose, v->yawRate * dt);
  pose.SetTranslation(body.Translation() + M * dt);

  const bool wasGrounded = v->contactFraction > 0.0f;
  Joystick* device = InputDeviceOf(*v);
  const bool computers = IsComputerPlayers(*v);
  const float upY = body[4];
  t->hitComplex = nullptr;
  v->contactFraction = v->grip = v->wetFraction = 0.0f;
  v->groundNormal = Vec3{};
  int hit = 0;

  if (full) {
    ContactSums sums(kTrackShares);
    float heightSum = 0.0f;
    for (int k = 0; k < kTrackPoints; ++k) {
      const ContactSample s = SamplePoint(*v, *t, pose, k);
      heightSum += s.height;
      sums.Count(s);
      if (!(s.depth > 0.0f) || s.record.complex) continue;
      // A point that rises hard against a slope stops the vehicle (the collision pass
      // decides how hard).
      const float before = t->trackedClass->riseBaseline == TrackRiseBaseline::kOwnPoint
                               ? t->contactHeights[kTrackSlot[k]]
                               : t->contactHeights[k];
      if (!computers && sums.bridge == 0.0f && wasGrounded && s.height > before &&
          RisesHard(keys, s.record.normal.y, upY))
        hit = 1;
    }
    if (sums.StoreInto(v)) {
      GroundForces(v, t, &pose, heightSum);
    } else {
      t->lateralSliding = t->longitudinalSliding = 0;
    }
  }

  // The second sampling, from the pose as it now stands.
  ContactSums sums(kTrackShares);
  float depth[kTrackPoints];
  for (int k = 0; k < kTrackPoints; ++k) {
    const ContactSample s = SamplePoint(*v, *t, pose, k);
    const int slot = kTrackSlot[k];
    t->contactHeights[slot] = s.height;
    depth[slot] = s.depth;
    if (full && k == 0) t->lastGround = s.record;
    if (s.onBuilding) {
      if (full) t->lastGround = s.record;
      t->hitComplex = s.record.complex;
      t->hitBuilding = s.record.part;
      hit = 1;
    }
    sums.Count(s);
  }
  if (sums.StoreInto(v)) {
    if (v->IsLocal() && !wasGrounded && v->state < 20) LandingDamage(v, keys, 30, 20, 10);
    // Slots: 0 left front, 1 right middle, 2 right rear, 3 left rear.
    const Vec3* P = t->contactPoints;
    const float pitch = std::atan2((depth[3] + depth[2]) - (depth[0] + depth[1]), P[0].z - P[2].z);
    const float roll = std::atan2((depth[2] + depth[1]) - (depth[0] + depth[3]), P[5].x - P[0].x);
    v->pitchRate = 0.5f * pitch * rate;
    v->rollRate = 0.5f * roll * rate;
    if (device) {
      const float gain = t->trackedClass->tiltSpringGain;
      JoystickSetTiltSpring(device, gain, roll, gain, pitch);
    }
  } else if (device) {
    JoystickSetTiltSpring(device, kSlackSpring, 0.0f, kSlackSpring, 0.0f);
  }
  if (device) JoystickSetRumbleLevel(device, v->participant->input.throttle);
  return hit;
}

void TrackAttitudeFit(GroundVehicle* v) {
  TrackedBody* t = v->tracks;
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt();
  Vec3 M = MidVelocity(*v);
  const float predicted = body[10] + M.y * dt;
  if (v->contactFraction != 0.0f) {
    float sum = 0.0f;
    for (float h : t->contactHeights) sum += h;
    const float c = (kMeanOfSix * sum + v->wheelOffset - predicted) * InvDt();
    v->velocityKick.y += c;
    M.y += c;
  }
  const Participant* owner = v->OwnerParticipant();
  if (v->deathTime < 0 && !(owner && owner->godMode) &&
      body[10] + dt * M.y < t->trackedClass->keys().sunkenHeight) {
    // Lost by its own doing: the out-of-fuel flag (as the fuel's end sets it) and the
    // self-destroyed mark the chase camera watches.
    v->outOfFuel = 1;
    v->selfDestroyed = 1;
    v->SinkInWhirlpool();
  }
}

void TrackPhysicsStep(GroundVehicle* v) {
  if (!v || !v->tracks || !v->tracks->trackedClass || !v->bodyMatrix || !v->driveParams) return;
  const int hit = TrackGroundPass(v, 1);
  if (TrackCollide(v, hit)) TrackGroundPass(v, 0);
  TrackAttitudeFit(v);
  const float dt = Dt();
  const Vec3 a = v->forceAccel + v->contactAccel;
  v->velocity = v->trueVelocity + v->velocityKick + (0.5f * dt) * a;
  v->trueVelocity += v->velocityKick + dt * a;
}
