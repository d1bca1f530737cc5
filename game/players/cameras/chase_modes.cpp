// The placement rules of the chase camera's modes: what each writes into the base
// matrix M, the focus F and the up vector U that the update turns into the view, which
// orbit values it sets, and when it hands over to another mode.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/players/cameras/camera_list.h"
#include "game/players/cameras/chase_camera.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/objects/object_table.h"
#include "interface/world_settings.h"

namespace {

// The object the vehicle sits on (the bunker lift or a carrier), null when none.
GameObject* Carrier(Vehicle* v) { return ObjectByHandle(v->sitsOn); }
bool Carried(Vehicle* v) { return Carrier(v) != nullptr; }

// A negative deathTime means the vehicle is alive; from 0 up it is the game time in ms at which it
// died.
bool Dead(const Vehicle* v) { return v->deathTime >= 0; }
// Dead for at least `ms` of game time.
bool DeadFor(const Vehicle* v, std::int32_t ms) {
  // The difference is taken in 64 bits so that it cannot wrap. A vehicle that died at 5000 has
  // been dead for 2000 ms from game time 7000 on.
  return Dead(v) && std::int64_t(g_worldSettings.gameTimeMs) - v->deathTime >= ms;
}

std::int32_t WatchDeadTime(std::uint32_t type) {
  const WorldSettings& w = g_worldSettings;
  switch (type) {
    case kObjectHeli: return w.obj_heli.watch_dead_time;
    case kObjectJet: return w.obj_jet.watch_dead_time;
    case kObjectPtBoat: return w.obj_ptboat.watch_dead_time;
    case kObjectJeep: return w.obj_jeep.watch_dead_time;
    case kObjectAsv: return w.obj_asv.watch_dead_time;
    default: return w.obj_tank.watch_dead_time;
  }
}

// The top speed the surface chase scales its distance by.
float TopSpeed(std::uint32_t type) {
  switch (type) {
    case kObjectPtBoat: return g_worldSettings.obj_ptboat.speed_max;
    case kObjectJeep: return JeepDriveParams()->speed_max;
    case kObjectAsv: return AsvDriveParams()->speed_max;
    default: return TankDriveParams()->speed_max;
  }
}

// The eye's offset in the vehicle's own axes (right, up, forward), which InsideRule turns into
// world space with the rows of the matrix. A type without a case gets the tank's eye.
Vec3 Eye(std::uint32_t type) {
  const WorldSettings& w = g_worldSettings;
  const float* e = w.obj_tank.eye;
  switch (type) {
    case kObjectHeli: e = w.obj_heli.eye; break;
    case kObjectJet: e = w.obj_jet.eye; break;
    case kObjectPtBoat: e = w.obj_ptboat.eye; break;
    case kObjectJeep: e = w.obj_jeep.eye; break;
    case kObjectAsv: e = w.obj_asv.eye; break;
    default: break;
  }
  return {e[0], e[1], e[2]};
}

// M's up and forward rows turned by `a` about its right axis (positive tips the
// forward row down).
void PitchRows(Mat34* m, float a) {
  // Both old rows are copied first because each new row needs both of them. With a = pi/2 the up
  // row becomes the old forward row and the forward row the old up row negated.
  const Vec3 y = m->Row(1), z = m->Row(2);
  const float c = std::cos(a), s = std::sin(a);
  m->SetRow(1, y * c + z * s);
  m->SetRow(2, z * c - y * s);
}

Vec3 Up(const Mat34& m) { return Vec3NormalizeOr(m.Row(1), {0.0f, 1.0f, 0.0f}); }

// Shifts the orbit's centre and the point looked at by the same amount, so the viewing direction
// stays as it was.
void MoveBy(Mat34* m, Vec3* focus, const Vec3& d) {
  m->SetTranslation(m->Translation() + d);
  *focus = *focus + d;
}

// The surface chase's goal distance from the vehicle's speed: the zoomed radius at
// rest, the radius at top speed, twice the radius reversing at top speed (the PT
// boat counts its speed either way). Not clamped past top speed.
float GoalDistance(const ChaseOrbitRecord& o, std::uint32_t type, float speed) {
  const float top = TopSpeed(type);
  // Without a positive top speed there is no ratio to form, and the division below would fail.
  if (!(top > 0.0f)) return o.zoomed_cam_radius;
  if (type == kObjectPtBoat) {
    const float r = std::fabs(speed) / top;
    return o.zoomed_cam_radius * (1.0f - r) + o.cam_radius * r;
  }
  // With a zoomed radius of 20, a radius of 30 and a top speed of 10, speed 0 gives 20, speed 5
  // gives 25 and speed -10 gives 60.
  if (speed >= 0.0f) {
    const float r = speed / top;
    return o.zoomed_cam_radius * (1.0f - r) + o.cam_radius * r;
  }
  const float r = speed / -top;
  return o.zoomed_cam_radius * (1.0f - r) + 2.0f * o.cam_radius * r;
}

}  // namespace

float ChaseGoalDistance(const ChaseOrbitRecord& record, std::uint32_t type, float speed) {
  return GoalDistance(record, type, speed);
}

void ChaseCamera::StartRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  const auto& cam = g_worldSettings.camera;
  const bool aircraft = IsAircraftType(v->type);
  // The start shot lasts while the vehicle sits on something or, for an aircraft, while its
  // take-off countdown is still running.
  if (!Carried(v) && !(aircraft && readings_.takeOffCountdown > 0)) {
    // The next mode must begin with its first-frame placement; otherwise it would smooth away from
    // the orbit of the start shot.
    modeInitialized = 0;
    truckSpeed = craneSpeed = dollySpeed = 0.0f;
    // The constructor chose the record while the mode was kChaseStart, which yields the sky
    // record, so only the close chase has to select again.
    if (requestedMode == kChaseChase) {
      mode = kChaseChase;
      ChaseSelectRecord(v->type);
    } else {
      mode = requestedMode;
    }
    requestedMode = 0;
    StepAgain(v, m, focus, up);
    return;
  }
  *focus = v->GetMatrix()->Translation();
  orbiting = 1;
  GameObject* carrier = Carrier(v);
  // The orbit turns about the carrier while the focus stays on the vehicle. An aircraft that has
  // left its carrier keeps the base of the last update, so the camera's centre stands still and
  // the view follows the aircraft.
  const Mat34* base = carrier ? carrier->GetMatrix() : nullptr;
  *m = base ? *base : lastBaseMatrix;
  switch (v->type) {
    case kObjectPtBoat:
      truck = cam.ptboat_chase_starttruck;
      crane = cam.ptboat_chase_startcrane;
      dolly = cam.ptboat_chase_startdolly;
      break;
    case kObjectJet:
      truck = cam.jet_chase_starttruck;
      crane = cam.jet_chase_startcrane;
      dolly = cam.jet_chase_startdolly;
      break;
    case kObjectHeli:
      if (!modeInitialized) {
        truck = cam.heli_chase_starttruck;
        crane = cam.heli_chase_startcrane;
        dolly = cam.heli_chase_startdolly;
        modeInitialized = 1;
      } else {
        // The carrier may have moved since the last step, so the angles and the distance are
        // measured again from the camera's world position; only the three speeds carry over
        // between steps.
        OrbitFromFrame(*m);
        // The crane's limit here is the record's maxtruck.
        truck = ChaseAxisApproach(&truckSpeed, cam.heli_chase_starttruckaccel, cam.heli_chase_starttruckspeedlimiter,
                                  truck, orbit.maxtruck, cam.heli_chase_starttruckgoal);
        crane = ChaseAxisApproach(&craneSpeed, cam.heli_chase_startcraneaccel, cam.heli_chase_startcranespeedlimiter,
                                  crane, orbit.maxtruck, cam.heli_chase_startcranegoal);
        dolly = ChaseAxisApproach(&dollySpeed, cam.heli_chase_startdollyaccel, cam.heli_chase_startdollyspeedlimiter,
                                  dolly, orbit.maxdolly, cam.heli_chase_startdollygoal);
      }
      break;
    default:
      truck = cam.ground_chase_starttruck;
      crane = cam.ground_chase_startcrane;
      dolly = cam.ground_chase_startdolly;
      break;
  }
  viewYaw = viewPitch = viewRoll = 0.0f;
}

void ChaseCamera::ChaseRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  // A pending request is taken only off the carrier. ChaseReset puts the orbit on the new record's
  // targets with all speeds at 0, so the switch is a cut and not a slide.
  if (!Carried(v) && (requestedMode == kChaseSky || requestedMode == kChaseChase)) {
    mode = requestedMode;
    requestedMode = 0;
    ChaseReset(v, m, focus, up);
  }
  // Only the mode changes here; the orbit record in use stays, so the distance does not jump at
  // the moment of death.
  if (Dead(v)) mode = kChaseSky;
  orbiting = 1;
  if (IsAircraftType(v->type))
    AirChase(v, m, focus, up);
  else
    SurfaceChase(v, m, focus, up);
}

void ChaseCamera::AirChase(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  const auto& cam = g_worldSettings.camera;
  const float dt = g_worldSettings.stepSeconds;
  *m = *v->GetMatrix();
  *focus = m->Translation();
  const bool carried = Carried(v);
  if (carried) {
    // Besides replacing a pending request, this mark tells ChaseCameraStep to freeze the camera,
    // without the explosion shot, if the vehicle vanishes while carried.
    requestedMode = kChaseRequestCarried;
  } else {
    // The camera first travels with the aircraft, so steady flight opens no gap and only turns and
    // speed changes are left to smooth. At 50 units per second a step of 0.1 s moves it by 5.
    position = position + v->velocity * dt;
    if (requestedMode == kChaseRequestCarried) requestedMode = 0;
    // A request for the inside view made during take-off stays pending until the countdown reaches
    // 0.
    if (readings_.takeOffCountdown == 0 && requestedMode == kChaseInside) {
      mode = kChaseInside;
      requestedMode = 0;
      StepAgain(v, m, focus, up);
      return;
    }
  }
  if (v->type == kObjectHeli) {
    if (DeadFor(v, WatchDeadTime(v->type))) {
      mode = kChaseWatchExploded;
      StepAgain(v, m, focus, up);
      return;
    }
    // The view leans with the helicopter's flare.
    PitchRows(m, -kPi / 4.0f * readings_.flare);
    *up = Up(*m);
    MoveBy(m, focus, m->Row(1) * orbit.focus_above);
  } else {
    *up = Up(*m);
    if (!carried && readings_.takeOffCountdown == 0 && readings_.bombCamera) {
      EnterBombCam(v, m, focus, up);
      return;
    }
    if (DeadFor(v, WatchDeadTime(v->type))) {
      mode = kChaseWatchExploded;
      StepAgain(v, m, focus, up);
      return;
    }
    viewPitchSpeed = 0.0f;
    MoveBy(m, focus, m->Row(1) * orbit.focus_above);
  }
  // On the first frame the camera's position still belongs to another mode, so the orbit is set
  // directly and never derived from it. ChaseCameraStep sets modeInitialized after the rule
  // returns.
  if (!modeInitialized) {
    truck = 0.0f;
    crane = 0.0f;
    dolly = orbit.cam_radius;
    viewYaw = 0.0f;
    viewPitch = orbit.tilt;
    viewRoll = 0.0f;
    return;
  }
  // The camera's place is kept in world space, so a turn of the aircraft shows up here as an
  // angle: after a yaw of 0.1 a camera straight behind is 0.1 off in truck, which the approach
  // then works down.
  OrbitFromFrame(*m);
  // While carried, the measured orbit is used unchanged, which puts the camera back at the same
  // world position.
  if (!carried) {
    // The absolute values keep the clamp's lower bound below its upper one even if a limit in the
    // settings is negative.
    const float maxTruck = std::fabs(orbit.maxtruck), maxCrane = std::fabs(orbit.maxcrane);
    truck = std::clamp(truck, -maxTruck, maxTruck);
    crane = std::clamp(crane, -maxCrane, maxCrane);
    float before = truck;
    truck = ChaseAxisApproach(&truckSpeed, orbit.truckaccel, orbit.truckspeedlimiter, truck, orbit.maxtruck,
                              orbit.trucktarget);
    // ChaseSnap needs the value from before the approach to measure this step's move. With a
    // rising truck, a target ahead, a yank of 0.5 and a step of 0.1 s, a move of less than 0.05
    // ends the approach on the target.
    ChaseSnap(&truck, &truckSpeed, before, orbit.trucktarget, cam.air_chase_truckstick, cam.air_chase_truckyank);
    before = crane;
    crane = ChaseAxisApproach(&craneSpeed, orbit.craneaccel, orbit.cranespeedlimiter, crane, orbit.maxcrane,
                              orbit.cranetarget);
    ChaseSnap(&crane, &craneSpeed, before, orbit.cranetarget, cam.air_chase_cranestick, cam.air_chase_craneyank);
    // No smoothing of the distance in the air.
    dolly = orbit.cam_radius;
  }
  viewYaw = 0.0f;
  viewRoll = 0.0f;
  viewPitch = orbit.tilt;
}

void ChaseCamera::SurfaceChase(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  const auto& cam = g_worldSettings.camera;
  const float dt = g_worldSettings.stepSeconds;
  const Mat34& vm = *v->GetMatrix();
  // Only the position is taken from the vehicle; the rows are replaced further down by a level
  // frame.
  m->SetTranslation(vm.Translation());
  *focus = vm.Translation();
  if (!Carried(v)) {
    if (requestedMode == kChaseInside) {
      mode = kChaseInside;
      requestedMode = 0;
      StepAgain(v, m, focus, up);
      return;
    }
    if (requestedMode == kChaseRequestCarried) requestedMode = 0;
  } else {
    requestedMode = kChaseRequestCarried;
  }
  const bool boat = v->type == kObjectPtBoat;
  if (!boat && DeadFor(v, WatchDeadTime(v->type))) {
    mode = kChaseWatchExploded;
    StepAgain(v, m, focus, up);
    return;
  }
  // The camera travels with the vehicle, carried or not.
  position = position + v->velocity * dt;
  if (boat && DeadFor(v, WatchDeadTime(v->type))) {
    mode = kChaseWatchExploded;
    StepAgain(v, m, focus, up);
    return;
  }

  // The level heading; a vehicle pointing straight up or down keeps the last one.
  const Vec3 z = vm.Row(2);
  // Near the vertical the level part of the forward row is shorter than about 0.045, too short for
  // a steady direction. A forward row of (0.6, 0.8, 0) gives the heading (1, 0, 0).
  Vec3 heading = heldForward;
  if (z.y > -0.999f && z.y < 0.999f) heading = Vec3NormalizeOr({z.x, 0.0f, z.z}, heldForward);
  float bias = 0.0f;
  if (!boat) {
    if (readings_.groundContact < 0.5f) {
      // Mostly in the air: the last heading, no tilt with the slope.
      heading = heldForward;
    } else {
      // On an upward slope z.y is positive and the bias negative, which lowers the camera behind
      // the vehicle: z.y = 0.5 gives about -0.52.
      bias = std::asin(std::clamp(-z.y, -1.0f, 1.0f));
      // Keeps the sum of bias and cranetarget within the crane's limit. With maxcrane 1.0 and
      // cranetarget 0.3 the bias may run from -1.3 to 0.7.
      bias = std::max(std::min(bias, orbit.maxcrane - orbit.cranetarget), -orbit.maxcrane - orbit.cranetarget);
    }
  }
  const float goal = GoalDistance(orbit, v->type, v->Speed());

  MoveBy(m, focus, vm.Row(1) * orbit.focus_above);
  // The base is built from the level heading and the world's up, so the vehicle's roll and pitch
  // do not swing the camera; the slope enters through the bias alone.
  MatrixLookAt(m, m->Translation() + heading, {0.0f, 1.0f, 0.0f});
  *up = Up(*m);
  // Kept for the next step, which falls back on it when the vehicle points straight up or down or
  // has lost the ground.
  heldForward = m->Row(2);

  if (!modeInitialized) {
    truck = orbit.trucktarget;
    crane = orbit.cranetarget;
    dolly = goal;
    viewYaw = 0.0f;
    viewPitch = orbit.tilt;
    viewRoll = 0.0f;
    return;
  }
  OrbitFromFrame(*m);
  const float maxTruck = std::fabs(orbit.maxtruck), maxCrane = std::fabs(orbit.maxcrane);
  truck = std::clamp(truck, -maxTruck, maxTruck);
  crane = std::clamp(crane, -maxCrane, maxCrane);
  // The vehicle may have closed in on the camera or run away from it since the last step. The
  // approach therefore starts from a bounded distance; a measured 3 becomes 7.
  if (dolly > orbit.maxdolly)
    dolly = orbit.maxdolly;
  else if (dolly < 7.0f)
    dolly = 7.0f;

  float before = truck;
  truck = ChaseAxisApproach(&truckSpeed, orbit.truckaccel, orbit.truckspeedlimiter, truck, orbit.maxtruck,
                            orbit.trucktarget);
  ChaseSnap(&truck, &truckSpeed, before, orbit.trucktarget, cam.surface_chase_truckstick,
            cam.surface_chase_truckyank);
  const float craneGoal = bias + orbit.cranetarget;
  before = crane;
  crane = ChaseAxisApproach(&craneSpeed, orbit.craneaccel, orbit.cranespeedlimiter, crane, orbit.maxcrane, craneGoal);
  ChaseSnap(&crane, &craneSpeed, before, craneGoal, cam.surface_chase_cranestick, cam.surface_chase_craneyank);
  before = dolly;
  // ChaseAxisApproach caps the speed at limiter times the remaining distance, so dividing by the
  // goal makes the cap depend on the relative error. With a setting of 60 and 10 units to go, a
  // goal of 30 allows 20 per second and a goal of 60 allows 10.
  const float limiter = goal > 0.0f ? orbit.dollyspeedlimiter / goal : orbit.dollyspeedlimiter;
  dolly = ChaseAxisApproach(&dollySpeed, orbit.dollyaccel, limiter, dolly, orbit.maxdolly, goal);
  ChaseSnap(&dolly, &dollySpeed, before, goal, cam.surface_chase_dollystick, cam.surface_chase_dollyyank);

  viewYaw = 0.0f;
  viewPitch = orbit.tilt;
  viewRoll = 0.0f;
}

void ChaseCamera::InsideRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  // With orbiting at 0 the update shows M itself as the view. The chase and bomb rules set it back
  // to 1 when one of the branches below hands over to them.
  orbiting = 0;
  if (Carried(v)) {
    mode = kChaseSky;
    requestedMode = kChaseRequestCarried;
    ChaseReset(v, m, focus, up);
    StepAgain(v, m, focus, up);
    return;
  }
  if (requestedMode == kChaseSky || Dead(v)) {
    // The mode has to be set before ChaseReset, which selects the record by it.
    mode = kChaseSky;
    requestedMode = 0;
    ChaseReset(v, m, focus, up);
    StepAgain(v, m, focus, up);
    return;
  }
  if (requestedMode == kChaseChase) {
    mode = kChaseChase;
    requestedMode = 0;
    ChaseReset(v, m, focus, up);
    StepAgain(v, m, focus, up);
    return;
  }
  *m = *v->GetMatrix();
  const Vec3 eye = Eye(v->type);
  if (v->type == kObjectJet && readings_.bombCamera) {
    EnterBombCam(v, m, focus, up);
    return;
  }
  // The boat's bob is applied before the eye offset, so the eye moves with it. The tank's gun
  // pitch comes after the offset and tilts only the direction of view.
  if (v->type == kObjectPtBoat) PitchRows(m, readings_.bobPitch);
  m->SetTranslation(m->Translation() + m->Row(0) * eye.x + m->Row(1) * eye.y + m->Row(2) * eye.z);
  if (v->type == kObjectTank) PitchRows(m, readings_.gunPitch);
}

void ChaseCamera::EnterBombCam(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  const auto& cam = g_worldSettings.camera;
  // Saved before the mode is overwritten, because BombCamRule returns to it when the bomb camera
  // ends.
  modeBeforeBomb = mode;
  mode = kChaseBombCam;
  truck = 0.0f;
  crane = cam.bombcamcrane;
  dolly = cam.bombcamdolly;
  viewYaw = 0.0f;
  // The pitch starts at the release angle, so the shot opens without a swing. At height 80, speed
  // 20 and gravity -10 the fall takes 4 s and covers 80, which gives atan2(80, 80), about 0.785.
  viewPitch = ChaseReleaseAngle(v->GetMatrix()->Translation().y, v->Speed(), g_worldSettings.prefs.gravity);
  viewRoll = 0.0f;
  StepAgain(v, m, focus, up);
}

void ChaseCamera::BombCamRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up) {
  *m = *v->GetMatrix();
  orbiting = 1;
  if (v->type != kObjectJet) {
    mode = kChaseInside;
    StepAgain(v, m, focus, up);
    return;
  }
  if (Dead(v)) {
    mode = kChaseSky;
    requestedMode = 0;
    ChaseReset(v, m, focus, up);
    StepAgain(v, m, focus, up);
    return;
  }
  // The camera is put at the record's targets around the raised centre before the old mode
  // resumes, because a chase rule past its first frame derives its orbit from this position.
  if (!readings_.bombCamera) {
    truck = orbit.trucktarget;
    dolly = orbit.cam_radius;
    crane = orbit.cranetarget;
    truckSpeed = craneSpeed = dollySpeed = viewPitchSpeed = 0.0f;
    *up = Up(*m);
    m->SetTranslation(m->Translation() + m->Row(1) * orbit.focus_above);
    PlaceOnOrbit(m);
    mode = modeBeforeBomb;
    StepAgain(v, m, focus, up);
    return;
  }
  // The focus lies 100 units below the jet along its own axis, and the forward row as up vector
  // turns the jet's heading towards the top of the picture.
  const Vec3 p = m->Translation(), y = m->Row(1), z = m->Row(2);
  *focus = p - y * 100.0f;
  *up = z;
  const std::int32_t now = std::int32_t(g_worldSettings.gameTimeMs);
  const bool aboard = readings_.bombAboard != 0;
  // With the bomb last aboard at 10000 and a delay of 500, this branch runs up to 10499; from
  // 10500 on the view follows the bomb.
  if (aboard || std::int64_t(now) - bombLastAboard < g_worldSettings.camera.bombcamdelay) {
    // Tipped forward by the release angle while the bomb is aboard, and a moment
    // after it fell.
    const float release = ChaseReleaseAngle(p.y, v->Speed(), g_worldSettings.prefs.gravity);
    viewPitch = std::clamp(viewPitch, -kPi, kPi);
    viewPitch = ChaseAxisApproach(&viewPitchSpeed, 3.9269908f, 0.6981317f, viewPitch, kPi, release);
    if (aboard) bombLastAboard = now;
    return;
  }
  // Then the falling bomb.
  *focus = readings_.bombPosition;
  *up = -z;
  // The look-at already aims at the bomb, so a pitch left over from the release angle would turn
  // the view away from it.
  viewPitch = 0.0f;
  viewPitchSpeed = 0.0f;
}

void ChaseCamera::WatchExplodedRule(Mat34* m) {
  const GameSession* game = g_currentGame;
  LocalPlayer* owner = PlayerOfView(view);
  // For the computer player's view and for session kinds from 4 up there is no shot: state 2 makes
  // the update return before it writes the frame.
  if ((g_computerPlayer && owner == g_computerPlayer) || (game && game->Kind() >= 4)) {
    state = 2;
    return;
  }
  orbiting = 0;
  // The timer is negative only before the shot, so the skull appears once. After a
  // self-destruction it is never started, and the subtraction below ends the shot in the same
  // step.
  if (watchTimer < 0 && !vehicleSelfDestroyed) {
    watchTimer = g_worldSettings.camera.watch_exploded_time;
    const Mat34& vm = viewCamera->frame.matrix;
    SpawnSkullEffect(owner, vm.Translation() + vm.Row(2) * 10.0f, 1000, 3000, 0.02f, 1.0f, 2.0f);
  }
  watchTimer -= std::int32_t(g_worldSettings.stepMs);
  // A time of 3000 with steps of 50 ms ends at the 60th step. The timer is held at 0 because a
  // negative value would start the skull again at the next update.
  if (watchTimer <= 0) {
    watchTimer = 0;
    state = 2;
  }
  *m = viewCamera->frame.matrix;
}
