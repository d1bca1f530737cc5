// The chase camera's class: its tuning records, construction, the per-step update,
// the mode step with its dispatch, the reset into a chase mode, and the smoothing that
// every orbit mode shares. The rules of the single modes are in chase_modes.cpp.
#include "game/players/cameras/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/world/ground/ground.h"
#include "game/core/screen/screen_binding.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/objects/object_table.h"
#include "interface/world_settings.h"

namespace {

template <typename Section>
ChaseOrbitRecord OrbitOf(const Section& s) {
  return {s.truckaccel,  s.truckspeedlimiter, s.maxtruck,   s.trucktarget,       s.craneaccel,
          s.cranespeedlimiter, s.maxcrane,    s.cranetarget, s.dollyaccel,       s.dollyspeedlimiter,
          s.maxdolly,    s.cam_radius,        s.zoomed_cam_radius, s.focus_above, s.tilt};
}

// The rotations of the orbit: M's rows turned by truck about its Y axis, then by
// crane about its X axis. Only the forward row is needed afterwards.
Vec3 OrbitForward(const Mat34& m, float truck, float crane) {
  const Vec3 x = m.Row(0), y = m.Row(1), z = m.Row(2);
  const float ct = std::cos(truck), st = std::sin(truck);
  const Vec3 z1 = z * ct + x * st;
  const float cc = std::cos(crane), sc = std::sin(crane);
  return z1 * cc - y * sc;
}

// The vehicle the handle names; null when it is gone (or names no vehicle).
Vehicle* VehicleOf(ObjectHandle handle) {
  GameObject* object = ObjectByHandle(handle);
  if (!object || !IsVehicleType(object->type)) return nullptr;
  return static_cast<Vehicle*>(object);
}

// The view camera's rigid inverse and its angle sums taken from its new matrix.
void SettleFrame(Frame* f) {
  MatrixInvertRigidInto(&f->inverse, f->matrix);
  f->pitch = FrameGetPitch(f->matrix);
  f->yaw = FrameGetYaw(f->matrix);
  f->roll = FrameGetRoll(f->matrix);
}

// The step length in seconds; never 0 (the clock gives 0.1 for an empty step).
float StepSeconds() {
  const float dt = g_worldSettings.stepSeconds;
  return dt > 0.0f ? dt : 0.1f;
}

}  // namespace

ChaseOrbitRecord ChaseOrbitRecordFor(std::uint32_t type, std::int32_t mode) {
  const WorldSettings& w = g_worldSettings;
  const bool chase = mode == kChaseChase;
  switch (type) {
    case kObjectHeli: return chase ? OrbitOf(w.camera_chase_heli) : OrbitOf(w.camera_sky_heli);
    case kObjectJet: return chase ? OrbitOf(w.camera_chase_jet) : OrbitOf(w.camera_sky_jet);
    case kObjectPtBoat: return chase ? OrbitOf(w.camera_chase_ptboat) : OrbitOf(w.camera_sky_ptboat);
    case kObjectJeep: return chase ? OrbitOf(w.camera_chase_jeep) : OrbitOf(w.camera_sky_jeep);
    case kObjectAsv: return chase ? OrbitOf(w.camera_chase_asv) : OrbitOf(w.camera_sky_asv);
    default: return chase ? OrbitOf(w.camera_chase_tank) : OrbitOf(w.camera_sky_tank);
  }
}

ChaseCamera::ChaseCamera(View* newView, ObjectHandle vehicleHandle, int requested) {
  Vehicle* v = VehicleOf(vehicleHandle);
  if (!v) {
    state = 0;
    return;
  }
  vehicle = vehicleHandle;
  const Mat34& vm = *v->GetMatrix();
  heldForward = vm.Row(2);
  // The start shot of a vehicle that sits on nothing orbits the last base matrix:
  // until there is one, the vehicle's own.
  lastBaseMatrix = vm;
  position = vm.Translation() + Vec3{100.0f, 100.0f, 0.0f};

  SetActive(1);
  AttachView(newView);
  if (newView && g_screenApi.ViewSetWorld) g_screenApi.ViewSetWorld(newView);
  state = viewCamera ? 1 : 0;

  watchTimer = -1;
  mode = kChaseStart;
  requestedMode = requested;
  modeInitialized = 0;
  ChaseSelectRecord(v->type);

  if (viewCamera) {
    Frame& f = viewCamera->frame;
    f.matrix.SetTranslation(position);
    MatrixLookAt(&f.matrix, vm.Translation(), {0.0f, 1.0f, 0.0f});
    SettleFrame(&f);
  }
}

void ChaseCamera::RequestMode(int requested) {
  if (requested >= kChaseSky && requested <= kChaseInside) requestedMode = requested;
}

void ChaseCamera::ChaseSelectRecord(std::uint32_t type) { orbit = ChaseOrbitRecordFor(type, mode); }

void ChaseCamera::Update() {
  if (state == 0 || !viewCamera) {
    state = 0;
    return;
  }
  Vehicle* v = VehicleOf(vehicle);
  readings_ = v ? VehicleChaseReadings(v) : ChaseReadings{};
  Mat34 m = v ? *v->GetMatrix() : lastBaseMatrix;
  Vec3 focus = m.Translation();
  Vec3 up{0.0f, 1.0f, 0.0f};
  stepDepth_ = 0;
  ChaseCameraStep(v, &m, &focus, &up);
  if (state == 2) return;
  lastBaseMatrix = m;

  Frame& f = viewCamera->frame;
  if (!orbiting) {
    f.matrix = m;
    MatrixInvertRigid(&f.inverse, f.matrix);
    return;
  }
  PlaceOnOrbit(&m);
  f.matrix.SetTranslation(position);
  MatrixLookAt(&f.matrix, focus, up);
  SettleFrame(&f);
  FrameYawBy(&f, viewYaw);
  FramePitchBy(&f, -viewPitch);
  FrameRollBy(&f, viewRoll);
}

void ChaseCamera::PlaceOnOrbit(Mat34* m) {
  position = m->Translation() - OrbitForward(*m, truck, crane) * dolly;
  const float floor = SupportHeightAt(position, -1.0f, 1.0f) + g_worldSettings.camera.mingroundheight;
  if (floor > position.y) position.y = floor;
}

void ChaseCamera::ChaseCameraStep(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  if (!v) {
    if (requestedMode == kChaseRequestCarried || mode == kChaseStart) {
      state = 2;
      return;
    }
    mode = kChaseWatchExploded;
    requestedMode = 0;
  } else if (v->selfDestroyed) {
    vehicleSelfDestroyed = 1;
  }
  if (mode == kChaseNone) {
    mode = requestedMode;
    requestedMode = 0;
  }
  switch (mode) {
    case kChaseSky:
    case kChaseChase:
      ChaseRule(v, m, focus, up);
      modeInitialized = 1;
      break;
    case kChaseStart:
      vehicleSelfDestroyed = 0;
      StartRule(v, m, focus, up);
      break;
    case kChaseWatchExploded: WatchExplodedRule(m); break;
    case kChaseBombCam:
      BombCamRule(v, m, focus, up);
      modeInitialized = 1;
      break;
    default:
      InsideRule(v, m, focus, up);
      modeInitialized = 1;
      break;
  }
}

void ChaseCamera::StepAgain(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  // The rules hand over a few times at most; more means two of them keep handing
  // the step to each other, and the step ends with what it has.
  if (++stepDepth_ > 8) return;
  ChaseCameraStep(v, m, focus, up);
}

void ChaseCamera::ChaseReset(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  (void)focus;
  ChaseSelectRecord(v->type);
  dolly = orbit.cam_radius;
  truck = orbit.trucktarget;
  crane = orbit.cranetarget;
  truckSpeed = craneSpeed = dollySpeed = viewPitchSpeed = 0.0f;
  *m = *v->GetMatrix();
  *up = Vec3NormalizeOr(m->Row(1), {0.0f, 1.0f, 0.0f});
  PlaceOnOrbit(m);
}

void ChaseCamera::OrbitFromFrame(const Mat34& frame) {
  Vec3 d = position - frame.Translation();
  const float length = Vec3Length(d);
  dolly = length;
  if (!(length > 0.0f)) return;
  d = d / length;
  crane = std::asin(std::clamp(Vec3Dot(d, frame.Row(1)), -1.0f, 1.0f));
  truck = std::atan2(-Vec3Dot(d, frame.Row(0)), -Vec3Dot(d, frame.Row(2)));
}

float ChaseAxisApproach(float* speed, float accel, float speedLimiter, float current, float limit, float target) {
  const float dt = StepSeconds();
  const float d = std::fabs(target - current);
  const float cap = speedLimiter * d;
  const float a = accel * d * (d + 1.0f);
  if (current == target) {
    *speed = 0.0f;
    return target;
  }
  const float old = *speed;
  if (current < target) {
    *speed = std::max(std::min(old + a * dt, cap), -cap);
    float v = (old + *speed) * 0.5f;
    if (current + v * dt < -limit) v = (-limit - current) / dt;
    const float value = current + v * dt;
    if (value > target) {
      *speed = 0.0f;
      return target;
    }
    return value;
  }
  *speed = std::min(std::max(old - a * dt, -cap), cap);
  float v = (old + *speed) * 0.5f;
  if (current + v * dt > limit) v = (limit - current) / dt;
  const float value = current + v * dt;
  if (value < target) {
    *speed = 0.0f;
    return target;
  }
  return value;
}

void ChaseSnap(float* value, float* speed, float before, float target, float stick, float yank) {
  const float dt = StepSeconds();
  const float moved = *value - before;
  const bool away = *speed > 0.0f ? (target - before > -stick && moved < yank * dt)
                                  : (target - before < stick && moved > -yank * dt);
  if (away) {
    *speed = 0.0f;
    *value = target;
  }
}

float ChaseReleaseAngle(float height, float speed, float gravity) {
  if (!(height > 0.0f)) return 0.0f;
  // A gravity that does not pull down lets nothing fall: straight down.
  const float fall = -2.0f * height / gravity;
  if (!(fall > 0.0f)) return 0.0f;
  return std::atan2(speed * std::sqrt(fall), height);
}
