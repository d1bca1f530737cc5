// The chase camera: the camera of a player's world view while the player drives a
// vehicle. It follows one vehicle (by handle) and once per advance of the game clock
// places the view in one of its modes: the high chase ("sky"), the close chase, the
// view from inside, the start shot while the vehicle rides the bunker lift or a
// carrier (or an aircraft takes off), the jet's bomb camera, and the shot held where
// the vehicle was destroyed.
//
// Every chase placement is an orbit about a focus point: `truck` the angle around the
// vehicle (0 straight behind), `crane` the elevation (positive above) and `dolly` the
// distance, each smoothed towards its target with its own speed by ChaseAxisApproach.
//
// How an owner uses it (the local player, the computer player's own view):
//   auto* camera = new ChaseCamera(view, vehicle->handle, kChaseChase);
//   camera->RequestMode(kChaseSky);   // at any time: 1 sky, 2 chase, 3 inside
//   ... UpdateAllCameras() places it at every advance of the game clock ...
//   delete camera;                    // vehicle change, back in the bunker, game end
// A camera whose handle names no object is off (state 0) and never touches its view.
// While the vehicle is gone the camera watches the place or freezes (state 2), and
// the view keeps its last picture; the owner then deletes it when it likes.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/chase_readings.h"
#include "interface/camera.h"
#include "interface/game_object.h"

class Vehicle;

// The chase camera's modes (the base's `mode`); 0 takes the requested mode at the
// next step. The stage camera's mode 7 follows these.
enum ChaseMode : std::int32_t {
  kChaseNone = 0,
  kChaseSky = 1,
  kChaseChase = 2,
  kChaseInside = 3,
  kChaseStart = 4,
  kChaseWatchExploded = 5,
  kChaseBombCam = 6,
};
// `requestedMode` while the vehicle is carried: a request made meanwhile is lost.
inline constexpr std::int32_t kChaseRequestCarried = 5;

// One tuning record: the field order of the settings sections "camera_chase_<kind>"
// and "camera_sky_<kind>" (angles in radians, the file gives degrees).
struct ChaseOrbitRecord {
  float truckaccel;
  float truckspeedlimiter;
  float maxtruck;
  float trucktarget;
  float craneaccel;
  float cranespeedlimiter;
  float maxcrane;
  float cranetarget;
  float dollyaccel;
  float dollyspeedlimiter;
  float maxdolly;
  float cam_radius;
  float zoomed_cam_radius;
  float focus_above;
  float tilt;
};
static_assert(sizeof(ChaseOrbitRecord) == 15 * 4);

// The record in the settings for an object type and a mode: the chase record in mode
// 2, else the sky record; 13 heli, 14 jet, 15 PT boat, 17 jeep, 18 ASV, every other
// type the tank's.
ChaseOrbitRecord ChaseOrbitRecordFor(std::uint32_t type, std::int32_t mode);

class ChaseCamera : public Camera {
 public:
  // Follows the vehicle `vehicleHandle` in `view` (its world view), starting with the
  // start shot; `requested` (1, 2 or 3) is taken when the start ends.
  ChaseCamera(View* view, ObjectHandle vehicleHandle, int requested);
  // Places the view for this step.
  void Update() override;
  // The owner's request: 1 sky, 2 chase, 3 inside; other values are ignored.
  void RequestMode(int requested);

  // The fields, in their order.
  std::int32_t vehicleSelfDestroyed = 0;  // the vehicle was seen lost by its own doing
  Mat34 lastBaseMatrix{};                 // the base matrix of the last update
  Vec3 position{};                        // the camera's world position
  Vec3 heldForward{};                     // last level heading (vehicle pointing up or down)
  float truck = 0.0f, truckSpeed = 0.0f;
  float crane = 0.0f, craneSpeed = 0.0f;
  float dolly = 0.0f, dollySpeed = 0.0f;
  float viewYaw = 0.0f;                   // turns applied after the look-at
  float viewPitch = 0.0f, viewPitchSpeed = 0.0f;  // applied as its negative
  float viewRoll = 0.0f;
  ChaseOrbitRecord orbit{};               // the tuning record in use
  std::uint16_t modeInitialized = 0;      // 0 on a mode's first frame
  std::uint16_t orbiting = 0;             // 1: placed on the orbit; 0: the mode's matrix shown
  std::int32_t watchTimer = -1;           // ms left of the watch-exploded shot; -1 before it
  std::int32_t requestedMode = 0;         // 1..3 asked for, 0 none, 5 the vehicle is carried
  std::int32_t modeBeforeBomb = 0;        // where the bomb camera returns to
  ObjectHandle vehicle = 0;
  std::int32_t bombLastAboard = 0;        // game ms of the last step the jet still had its bomb

  // The mode step: fills the base matrix, the focus and the up vector of this step (U
  // arrives as (0, 1, 0)); a rule may change the mode and run the step again.
  void ChaseCameraStep(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  // Enters a chase mode afresh: the record for the (new) mode, the orbit at the
  // record's targets and the camera put there.
  void ChaseReset(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  // Selects the record for the object type by the current mode.
  void ChaseSelectRecord(std::uint32_t type);
  // The orbit angles and distance of the camera's position relative to a frame; a
  // camera at the frame's origin keeps its angles.
  void OrbitFromFrame(const Mat34& frame);

 private:
  // The rules of the modes.
  void StartRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void ChaseRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void AirChase(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void SurfaceChase(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void InsideRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void EnterBombCam(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void BombCamRule(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  void WatchExplodedRule(Mat34* m);
  // The mode step again from inside a rule (bounded, so that rules that hand over
  // to each other in a circle end the step instead of the program).
  void StepAgain(Vehicle* v, Mat34* m, Vec3* focus, Vec3* up);
  // The camera at M's position - dolly along M turned by truck and crane, held above
  // the ground.
  void PlaceOnOrbit(Mat34* m);

  ChaseReadings readings_;  // the vehicle's kind values, read once per update
  int stepDepth_ = 0;
};

// The smoothing of one orbit value towards `target`: speed (updated) grows by
// accel x d x (d + 1) per second and is held within speedLimiter x d (d the distance
// to the target); the step moves by the speed averaged over the step, never below
// -limit while the target lies above nor above +limit while it lies below, and lands
// exactly on the target with speed 0 instead of passing it. dt is the current step in
// seconds.
float ChaseAxisApproach(float* speed, float accel, float speedLimiter, float current, float limit, float target);
// The surface chase's goal distance for a vehicle of the type at `speed`: the record's
// zoomed radius at rest, its radius at top speed and, reversing (not the PT boat,
// which counts its speed either way), twice the radius at top speed.
float ChaseGoalDistance(const ChaseOrbitRecord& record, std::uint32_t type, float speed);
// After an approach from `before` to *value: when the value runs away from a far
// target faster than the yank (per second), it snaps onto the target with speed 0.
void ChaseSnap(float* value, float* speed, float before, float target, float stick, float yank);
// The angle from straight down to where a bomb released now lands: 0 at height 0 and
// below, else atan2(speed x sqrt(-2 height / gravity), height).
float ChaseReleaseAngle(float height, float speed, float gravity);
