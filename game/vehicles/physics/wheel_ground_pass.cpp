// The jeep's physics step and its contact pass: the four wheels against the ground,
// with slope push, friction, the springs, landing damage and the attitude rates; the
// wheel frames of the ground queries; the jeep's member of the collision routine.
#include <algorithm>
#include <cmath>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/vehicles/physics/wheel_set.h"

using namespace trackstep;

namespace {

// Grip of one wheel by the terrain surface kind 0..8 (a quarter of 1.0, 0.8, 0.8, 0.3,
// 0.2, 0.8, 0.9, 1.0, 1.0); kinds 9 and up grip nothing.
constexpr float kWheelGrip[9] = {0.25f, 0.2f, 0.2f, 0.075f, 0.05f, 0.2f, 0.225f, 0.25f, 0.25f};
// Each wheel in contact counts 0.25 of contact (1.0 for all four) and grips that much
// on a building part; the normal is the mean of four.
constexpr ContactShares kWheelShares = {0.25f, kWheelGrip, 4.0f};
// The joystick spring on the ground and without ground contact.
constexpr float kTiltSpring = 0.6f;
constexpr float kSlackSpring = 0.01f;
// Squat and dive: only for a forward acceleration beyond plus or minus this, and by
// this much of it.
constexpr float kSquatThreshold = 1.0f;
constexpr float kSquatGain = 1.25f;

// The ground under one wheel of the pose: the contact height is the ground's plus the
// wheel's radius.
ContactSample SampleWheel(const GroundVehicle& v, int i, const Mat34& pose, float radius) {
  Mat34 matrix;
  ModelBox box;
  WheelContactFrame(v, i, pose, &matrix, &box);
  return SampleContact(v, matrix, box, radius);
}

// Slope push and the two frictions of the first sampling; moves the pose by the new
// mean velocity. support: the sum over the wheels of contact height + compression.
void WheelForces(GroundVehicle* v, WheelSet* w, Mat34* pose, float support) {
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt(), rate = InvDt();
  const Vec3& N = v->groundNormal;
  const bool floating = w->floating != 0;
  const float need = ((0.25f * support + v->wheelOffset) - body[10]) * rate - MidVelocity(*v).y;
  if (!IsComputerPlayers(*v) && !floating && !(v->wetFraction > 0.0f)) {
    v->contactAccel.x += need * N.x * rate;
    v->contactAccel.z += need * N.z * rate;
  }
  GroundFrictions(v, w, floating);
  pose->SetTranslation(body.Translation() + MidVelocity(*v) * dt);
}

// One spring's update from the ground depth of its wheel: the ground pushes the wheel
// up while the body is the right way up; the spring pulls it down toward full
// extension; the damping takes its share of at most one second.
void WorkSpring(const WheelSet& w, int i, float upY, float* speed) {
  const auto& jeep = g_worldSettings.obj_jeep;
  const float dt = Dt();
  float s = *speed;
  if (w.depths[i] > 0.0f && upY > 0.0f) s -= jeep.wheel_spring * w.depths[i] * InvDt();
  s += (jeep.wheel_max_bounce - w.compression[i]) * jeep.wheel_unspring * dt;
  s -= std::min(dt, 1.0f) * s * jeep.wheel_spring_friction;
  *speed = s;
}

// Squat and dive under the forward acceleration, the lean from the cornering term, and
// the pitch and roll rates that tilt the body with the wheels.
void SpringsAndAttitude(GroundVehicle* v, WheelSet* w, Joystick* device) {
  const auto& jeep = g_worldSettings.obj_jeep;
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt(), rate = InvDt();
  float* s = w->springSpeed;
  const float a = Vec3Dot(v->forceAccel + v->contactAccel, body.Row(2));
  if (a < -kSquatThreshold || a > kSquatThreshold) {
    // Accelerating lowers the front wheels and raises the rear ones.
    const float q = kSquatGain * a * jeep.wheel_spring * dt;
    s[0] += q, s[1] += q, s[2] -= q, s[3] -= q;
  }
  const float lean = jeep.radial_accel_spring * v->turnSlip * jeep.wheel_spring * dt;
  s[0] -= lean, s[3] -= lean, s[1] += lean, s[2] += lean;

  const float* d = w->depths;
  const float *lf = jeep.loc_wheel_lf, *rf = jeep.loc_wheel_rf, *rb = jeep.loc_wheel_rb;
  // Each corner leans by the spring travel the frame update can give its wheel over
  // half a tick: the spring speed alone (which the ground push sets at 60 times the
  // depth) would tip the body further the way it already tips.
  float t[kWheels];
  for (int i = 0; i < kWheels; ++i)
    t[i] = std::clamp(w->compression[i] + s[i] * dt * 0.5f, 0.0f, jeep.wheel_max_bounce) - w->compression[i];
  const float pitch = std::atan2((t[2] + t[3]) - (t[0] + t[1]) + (d[2] + d[3]) - (d[0] + d[1]), rf[2] - rb[2]);
  const float roll = std::atan2((t[1] + t[2]) - (t[0] + t[3]) + (d[1] + d[2]) - (d[0] + d[3]),
                                (rf[0] - lf[0]) + 2.0f * w->halfWidth);
  v->pitchRate = 0.5f * pitch * rate;
  v->rollRate = 0.5f * roll * rate;
  if (device) JoystickSetTiltSpring(device, kTiltSpring, roll, kTiltSpring, pitch);
}

}  // namespace

TrackKeys JeepKeys() { return KeysOf(g_worldSettings.obj_jeep); }

const CollisionRules kJeepCollision = {TrackRunOverRule::kRammedBuilding, false, true, 0.25f, true, true};

void WheelSetUp(WheelSet* wheels, ModelPart* firstWheel, const ModelBox& wheelBox) {
  for (int i = 0; i < kWheels; ++i) wheels->parts[i] = firstWheel ? firstWheel + i : nullptr;
  wheels->wheelBox = wheelBox;
  wheels->halfWidth = 0.5f * (wheelBox.max.x - wheelBox.min.x);
  WheelSetReset(wheels);
}

void WheelSetReset(WheelSet* wheels) {
  GroundContactStateReset(wheels);
  for (int i = 0; i < kWheels; ++i) {
    wheels->contactHeights[i] = wheels->depths[i] = 0.0f;
    wheels->compression[i] = g_worldSettings.obj_jeep.wheel_rest_spring;
    wheels->springSpeed[i] = 0.0f;
  }
  wheels->floating = 0;
  wheels->scale = 1.0f;
}

void WheelContactFrame(const GroundVehicle& v, int i, const Mat34& pose, Mat34* matrix, ModelBox* box) {
  const WheelSet& w = *v.wheels;
  // Out to the wheel's outer face: left for the left wheels, right for the right ones.
  Mat34 frame = *ModelPartMatrix(w.parts[i]);
  frame[9] += (i == 0 || i == 3) ? -w.halfWidth : w.halfWidth;
  MatrixMultiply(matrix, frame, pose);
  *box = w.wheelBox;
  const auto& jeep = g_worldSettings.obj_jeep;
  box->max.y += i < 2 ? jeep.front_height_above_wheel : jeep.rear_height_above_wheel;
}

int WheelGroundPass(GroundVehicle* v, int first) {
  WheelSet* w = v->wheels;
  const TrackKeys keys = JeepKeys();
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt();

  // The prediction moves the body without turning it.
  Vec3 M = MidVelocity(*v);
  if (v->impulseDelay > 0) M += v->delayedImpulse;
  Mat34 pose = body;
  pose.SetTranslation(body.Translation() + M * dt);

  const bool wasGrounded = v->contactFraction > 0.0f;
  Joystick* device = InputDeviceOf(*v);
  const bool computers = IsComputerPlayers(*v);
  const bool floating = w->floating != 0;
  const float upY = body[4];
  const float radius = 0.5f * v->wheelDiameter;
  w->hitComplex = nullptr;
  v->contactFraction = v->grip = v->wetFraction = 0.0f;
  v->groundNormal = Vec3{};
  int hit = 0;

  if (first) {
    ContactSums sums(kWheelShares);
    float support = 0.0f;
    for (int i = 0; i < kWheels; ++i) {
      const ContactSample s = SampleWheel(*v, i, pose, radius);
      support += s.height + w->compression[i];
      sums.Count(s);
      if (!(s.depth > 0.0f) || s.record.complex) continue;
      // A wheel that rises hard against a slope stops the jeep (the collision pass
      // decides how hard); never while it floats.
      if (!computers && !floating && sums.bridge == 0.0f && wasGrounded && s.height > w->contactHeights[i] &&
          RisesHard(keys, s.record.normal.y, upY))
        hit = 1;
    }
    if (sums.StoreInto(v)) {
      WheelForces(v, w, &pose, support);
    } else {
      w->lateralSliding = w->longitudinalSliding = 0;
    }
  }

  // The second sampling, from the pose as it now stands, and the springs.
  ContactSums sums(kWheelShares);
  for (int i = 0; i < kWheels; ++i) {
    const ContactSample s = SampleWheel(*v, i, pose, radius);
    w->contactHeights[i] = s.height;
    w->depths[i] = s.depth;
    if (first && i == 0) w->lastGround = s.record;
    if (s.onBuilding) {
      if (first) w->lastGround = s.record;
      w->hitComplex = s.record.complex;
      w->hitBuilding = s.record.part;
      hit = 1;
    }
    sums.Count(s);
    WorkSpring(*w, i, pose[4], &w->springSpeed[i]);
  }
  if (sums.StoreInto(v)) {
    if (v->IsLocal() && !wasGrounded && v->state < 20 && !floating) LandingDamage(v, keys, 30, 20, 10);
    SpringsAndAttitude(v, w, device);
  } else if (device) {
    JoystickSetTiltSpring(device, kSlackSpring, 0.0f, kSlackSpring, 0.0f);
  }
  if (device) JoystickSetRumbleLevel(device, v->participant->input.throttle);
  return hit;
}

int WheelCollide(GroundVehicle* v, int hit) { return GroundBodyCollide(v, v->wheels, JeepKeys(), kJeepCollision, hit); }

void WheeledPhysics(GroundVehicle* v) {
  if (!v || !v->wheels || !v->bodyMatrix || !v->driveParams) return;
  WheelSet* w = v->wheels;
  for (const ModelPart* part : w->parts)
    if (!part) return;
  float compression[kWheels], speed[kWheels];
  std::copy(w->compression, w->compression + kWheels, compression);
  std::copy(w->springSpeed, w->springSpeed + kWheels, speed);
  const int hit = WheelGroundPass(v, 1);
  if (WheelCollide(v, hit)) {
    // The springs take one update a step, from the pass whose contacts stand.
    std::copy(compression, compression + kWheels, w->compression);
    std::copy(speed, speed + kWheels, w->springSpeed);
    WheelGroundPass(v, 0);
  }
  WheelWaterStep(v);
  const float dt = Dt();
  const Vec3 a = v->forceAccel + v->contactAccel;
  v->velocity = v->trueVelocity + v->velocityKick + (0.5f * dt) * a;
  v->trueVelocity += v->velocityKick + dt * a;
}
