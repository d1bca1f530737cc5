// The base of the ASV, the jeep and the tank: the shared ground drive model (the
// class's block of drive values, its body matrix and the drive fields), the drive back
// into the bunker, the tracked vehicles' explosion and sinking, and the share of the
// contact points on a bridge deck, which hides shadow and trail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "common/list.h"
#include "common/math/math_types.h"
#include "interface/model.h"
#include "interface/vehicle.h"
#include "interface/world_settings.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_records.h"

struct TrackedBody;
struct WheelSet;

// The drive values of a ground vehicle class: twenty consecutive words of its
// settings section, from speed_max to bunker_entrance_speed (fuel_distance and
// fuel_idle share one word). Angles are in radians.
struct GroundDriveParams {
  float speed_max;
  float turn_max;
  float turn_min;
  float turn_accel;
  std::uint16_t fuel_distance;
  std::uint16_t fuel_idle;
  float friction_static;
  float friction_kinetic;
  float friction_rolling;
  float friction_lateral_static;
  float friction_lateral_kinetic;
  float weight;
  float terminal_velocity;
  float neutral_throttle;
  float rpm_ramp;
  float torque;
  float wheelspacing;
  float airwheelspin;
  float brake_friction;
  float wheel_rotation_ratio;
  float bunker_entrance_speed;
};
static_assert(sizeof(GroundDriveParams) == 20 * 4);

// The drive block of a section lies in the settings at this layout: each key at the
// same distance from speed_max as in GroundDriveParams.
#define GROUND_DRIVE_KEY_AT(section, key)                                               \
  static_assert(offsetof(WorldSection_##section, key) - offsetof(WorldSection_##section, speed_max) == \
                    offsetof(GroundDriveParams, key),                                   \
                #section "." #key " is out of the drive block's order");
#define GROUND_DRIVE_BLOCK(section)                                                                     \
  GROUND_DRIVE_KEY_AT(section, speed_max)                                                               \
  GROUND_DRIVE_KEY_AT(section, turn_max) GROUND_DRIVE_KEY_AT(section, turn_min)                         \
  GROUND_DRIVE_KEY_AT(section, turn_accel) GROUND_DRIVE_KEY_AT(section, fuel_distance)                  \
  GROUND_DRIVE_KEY_AT(section, fuel_idle) GROUND_DRIVE_KEY_AT(section, friction_static)                 \
  GROUND_DRIVE_KEY_AT(section, friction_kinetic) GROUND_DRIVE_KEY_AT(section, friction_rolling)         \
  GROUND_DRIVE_KEY_AT(section, friction_lateral_static)                                                 \
  GROUND_DRIVE_KEY_AT(section, friction_lateral_kinetic) GROUND_DRIVE_KEY_AT(section, weight)           \
  GROUND_DRIVE_KEY_AT(section, terminal_velocity) GROUND_DRIVE_KEY_AT(section, neutral_throttle)        \
  GROUND_DRIVE_KEY_AT(section, rpm_ramp) GROUND_DRIVE_KEY_AT(section, torque)                           \
  GROUND_DRIVE_KEY_AT(section, wheelspacing) GROUND_DRIVE_KEY_AT(section, airwheelspin)                 \
  GROUND_DRIVE_KEY_AT(section, brake_friction) GROUND_DRIVE_KEY_AT(section, wheel_rotation_ratio)       \
  GROUND_DRIVE_KEY_AT(section, bunker_entrance_speed)
GROUND_DRIVE_BLOCK(obj_tank)
GROUND_DRIVE_BLOCK(obj_asv)
GROUND_DRIVE_BLOCK(obj_jeep)
#undef GROUND_DRIVE_BLOCK
#undef GROUND_DRIVE_KEY_AT

// The drive blocks of the three classes inside g_worldSettings.
GroundDriveParams* TankDriveParams();
GroundDriveParams* AsvDriveParams();
GroundDriveParams* JeepDriveParams();

// The shapes a ground class's layouts take: with the marker, without it (the no-teams
// mode), each also with the lift prefix "@1" while the vehicle rides its bunker lift.
struct GroundLayouts {
  const char* marked;
  const char* plain;
  const char* liftMarked;
  const char* liftPlain;
};

// What every vehicle of a ground class shares, filled by each constructor from the
// settings of the time (the marked layouts until the first one).
struct GroundClassData {
  explicit GroundClassData(const GroundLayouts& layouts)
      : shapes(layouts), layout(layouts.marked), liftLayout(layouts.liftMarked) {}
  // From the class's drive block and marker keys as the settings and the game mode now
  // stand: the fuel use (reversing at half the top speed), the layouts, and the marker
  // part every vehicle of the class shares.
  void Fill(const GroundDriveParams& drive, ModelHandle marker, const float (&markerAt)[3]);

  GroundLayouts shapes;
  FuelRate fuelRate;
  const char* layout;
  const char* liftLayout;
  ModelPart markerPart{};
};

// Bits of Vehicle::bunkerBits, both cleared by every activation.
enum GroundBunkerBits : std::uint8_t {
  kBunkerFireSeenUp = 0x01,   // the first fire button has been seen up since the launch
  kBunkerBeenOutside = 0x02,  // the vehicle has been outside its bunker's rectangle
};

// A wheel or track diameter of one unit, kept when a class finds no usable one.
inline constexpr float kBuiltInWheelDiameter = 1.0f;

// The ASV, the jeep and the tank. They share one drive model:
//
//   each tick the class's TickUpdate calls ReturnToBunker() (and skips its driving
//   when it answers 1), then GroundDriveStep(throttle, steer), then its own contact
//   and attitude physics, which turns the accelerations left here into motion.
//
// GroundDriveStep reads driveParams, bodyMatrix, velocity, trueVelocity, the pending
// impulse, contactFraction, groundNormal, grip, steerRate, spin, engineRpm and
// deathTime, and leaves:
//   speed         the forward speed along the body (only while on the ground)
//   forceAccel    gravity minus drag (dragFactor x velocity)
//   velocityKick  and contactAccel cleared, then contactAccel = the drive force
//                 along the ground plus the cornering pull along the right axis
//   engineRpm     ramped toward the throttle (0 once dead)
//   spinAccel     and spin: the track or wheel spin in diameters per second
//   steerAccel    the change that brings steerRate to the steered turn rate in one step
//   yawRate       from steerRate, grip and spin (on the ground)
//   turnSlip      the cornering term the jeep's suspension reads
// The physics that follows then integrates velocity = trueVelocity + velocityKick +
// 0.5 dt (forceAccel + contactAccel) and trueVelocity += velocityKick + dt (...),
// and sets contactFraction, groundNormal and grip for the next step.
//
// Explode and SinkInWhirlpool are the tracked vehicles' (the ASV's and the tank's);
// the jeep has its own.
class GroundVehicle : public Vehicle, public ReceivedMotion {
 public:
  // The class constructor sets the participant. The drive values a vehicle divides
  // by (speed_max, weight, wheelspacing) are checked here for the three classes'
  // blocks: a value at or below 0 gives one "ERROR: " line and its built-in value.
  GroundVehicle(Mat34* body, GroundDriveParams* params);
  ~GroundVehicle() override;
  // Kinds 0 and 14: 1.0; kind 5: the fuel; others as every vehicle.
  float GaugeValue(int kind) override;
  // No shadow and no trail while (nearly) all contact points stand on a bridge deck.
  int CastsShadow() override;
  int EmitsTrail() override;
  // The bunker's lift asked to raise this vehicle, then Launch. A participant that
  // already drives a vehicle is refused (null) before the lift is asked, so that no
  // lift raises a vehicle that would never enter play.
  Vehicle* Activate() override;
  // The vehicle put into play on `bunker`'s lift (null: refused); a class without
  // steps of its own goes straight into play.
  virtual Vehicle* Launch(GameObject*) { return Vehicle::Activate(); }
  // The first step of a class's Launch: false for a participant that drives a vehicle
  // already (or for none); else the vehicle sits on `bunker` (none: on nothing) and is
  // not destroyed by its own doing.
  bool BeginLaunch(GameObject* bunker);
  // The fields of a tracked vehicle as a new life starts: `strength` hit points, none
  // lost, the drive and the tracks at rest, alive (state 0), nothing pending, no
  // received attitude.
  void StartTrackedLife(std::int16_t strength);
  // The last step of a tracked vehicle's Launch: the engine voice `engine` begun at
  // `at`, one frame update, the controller's rumble of the vehicle `kind`, into play.
  Vehicle* EnterPlayFromLift(Sound* engine, float* at, std::uint32_t kind);
  // The tracked vehicles' explosion: BlowApart and two more pieces.
  void Explode() override;
  // Sinks in a whirlpool (of the obj_asv values for the tank too): dead from now,
  // state 13 when simulated here, falling slowly, the sinking sound.
  void SinkInWhirlpool() override;

  // One drive step with the participant's (or the dying sequence's) throttle and
  // steering axes, -1..1; see the class comment. dt is the current step length.
  void GroundDriveStep(float throttle, float steer);
  // 1 when the vehicle has just been handed to its bunker's lift (it then sits on the
  // bunker), else 0. Tests the bunker rectangle, wakes the bunker while the vehicle
  // stands wholly on it, and asks the lift when the driver presses fire (after
  // releasing it once since the launch) with the throttle in the band.
  int ReturnToBunker();
  // The drive fields as an activation leaves them: at rest, on flat ground with full
  // grip, the engine off, dragFactor from the block.
  void GroundDriveReset();
  // The body put onto the bunker's lift: at the lift's point for a body `bottom` above
  // the ground, upright, facing the lift's heading.
  void PlaceOnLift(GameObject* bunker, float bottom);
  // The first step of a frame update while the vehicle sits on an object: on a bunker
  // the body rides the lift `bottom` above it, shown with `liftLayout`. True while it
  // sits (the frame update ends there); once off, a vehicle still shown with
  // `liftLayout` is shown with `layout` again.
  bool RideLift(float bottom, const char*& shown, const char* liftLayout, const char* layout);
  // A delayed impulse whose delay runs out in this step of `stepMs` joins both velocities.
  void TakeDueImpulse(std::int32_t stepMs);
  // A waiting delayed impulse joins both velocities now.
  void TakeWaitingImpulse();
  // A received record's frame taken at once when `always` (the record starts a new
  // life) or when the copy stands farther than `netDist` from where the record's motion
  // has carried it by `now`: the record's attitude at that point.
  void SnapToRecord(const Quaternion& attitude, const Vec3& position, const Vec3& velocity, std::int32_t recvTime,
                    std::int32_t now, float netDist, bool always);
  // The start of taking a received state record with state byte `s` sent at `time`:
  // a vehicle not in play, or one that died and lives again on its sender, starts the
  // recorded life; a state of the same tens (the dying sequence's stages) is kept.
  // True when the record started a new life.
  bool BeginRecord(std::uint8_t s, std::int32_t time);
  // The end of it: the record's motion kept and the copy snapped to it (see
  // SnapToRecord; always after a new life).
  void EndRecord(const Vec3& position, const Quaternion& attitude, const Vec3& v, float netDist, bool restarted);
  // The body's rows from a received attitude, where the body stands, turned about its
  // up axis by `turn` (the turn since the record).
  void TakeAttitudeTurned(const Quaternion& attitude, float turn);
  // A copy's step toward the received record while it lives, for the tracked vehicles:
  // the record's attitude turned by the turn of `age` seconds since it, a waiting
  // impulse taken, the pull that brings it to `target` over the next step, one track
  // physics step, then the speeds, and the trigger zones while it is in play.
  void FollowRecordTracked(const Vec3& target, float age);
  // The body carried over `dt` seconds of a frame by its velocity and its turn rates
  // about the up, right and forward axes (in that order).
  void MoveBodyOverFrame(float dt);
  // A dying copy's: the attitude and the waiting impulse as above, then the velocity
  // that brings the body to `target` in one step (the class's dying step follows).
  void FollowRecordDying(const Vec3& target, float age);
  // The trails a launch starts: at each of the body points `dust` a dust cloud that
  // follows the vehicle and a wash, at `wake` a wash five times as big.
  void SpawnLaunchTrails(std::initializer_list<Vec3> dust, const Vec3& wake, float dustScale, float washStart,
                         float washEnd);
  // The wheel (or track) diameter and its reciprocal; a diameter that is not above 0
  // (a model of zero height) gives one "ERROR: " line naming `source` and keeps the
  // diameter the vehicle has. True when taken.
  bool SetWheelDiameter(float diameter, const char* source);
  // The drive scale from a wheel model's box (the classes share the jeep's wheel):
  // its extent along `axis` (1 y, 2 z). Without a model, or with one whose box is not
  // known (all zero), the diameter the vehicle has stays.
  void TakeWheelDiameterOf(ModelHandle wheel, int axis, const char* source);

  // The end of the watch over the dead vehicle, once `watch` ms have passed since its
  // death and only on the machine that simulates it (else nothing, and false): the
  // body broken up by `breakUp` unless the dying sequence has done so already (states
  // 13, 23 and from 30), the wreck left behind, the vehicle destroyed.
  template <class BreakUp>
  bool EndDeathWatch(std::int32_t now, std::int32_t watch, const ModelPart& bodyPart, int hulkStrength,
                     BreakUp breakUp) {
    if (!IsLocal() || now - deathTime < watch) return false;
    if (state != 13 && state != 23 && state < 30) breakUp();
    LeaveWreck(bodyPart, hulkStrength);
    OnDestroyed();
    return true;
  }
  // The wreck of the body part: thrown on with the body's motion while the vehicle is
  // off the ground, lying still once it has stopped, none while it still rolls.
  void LeaveWreck(const ModelPart& bodyPart, int hulkStrength);

  GroundDriveParams* driveParams;
  // The world matrix of the body part of the vehicle's instance (rows right, up,
  // forward, then the position).
  Mat34* bodyMatrix;
  // 0.25 for each contact point on the last box of a bridge piece, left by each tick.
  float wetFraction = 0.0f;
  // The track physics record of the ASV and the tank (game/vehicles/physics/), which
  // they embed; null for the jeep.
  TrackedBody* tracks = nullptr;
  // The wheel physics record of the jeep (game/vehicles/physics/wheel_set.h), which it
  // embeds; null for the tracked vehicles.
  WheelSet* wheels = nullptr;
  // In the list of every ground vehicle, from construction to destruction.
  ListNode groundLink;

  // The drive model's fields (reset by GroundDriveReset).
  Vec3 delayedImpulse{};           // a velocity change waiting for its delay
  std::int32_t impulseDelay = 0;   // ms; above 0 while the impulse waits
  float dragFactor = 0.0f;         // terminal_velocity / weight
  float wheelDiameter = kBuiltInWheelDiameter;
  float wheelDiameterInv = 1.0f / kBuiltInWheelDiameter;
  float wheelOffset = 0.0f;        // body origin above the ground contact
  float yawRate = 0.0f;            // radians/s about the up axis
  float pitchRate = 0.0f;          // about the right axis
  float rollRate = 0.0f;           // about the forward axis
  float engineRpm = 0.0f;          // -1..1, negative in reverse
  Vec3 trueVelocity{};             // the velocity at the end of the step
  Vec3 forceAccel{};               // gravity, drag (and a remote vehicle's correction)
  Vec3 velocityKick{};             // velocity change of the contact code in the step
  Vec3 contactAccel{};             // the ground contacts and the drive
  float turnSlip = 0.0f;           // the sideways term of the drive
  float grip = 0.0f;               // surface grip of the touching points, 0..1
  float steerRate = 0.0f;          // the turn rate the tracks or wheels make
  float steerAccel = 0.0f;         // and its rate of change
  float spin = 0.0f;               // spin x wheelDiameter = ground speed
  float spinAccel = 0.0f;
  float contactFraction = 0.0f;    // share of the contact points on the ground, 0..1
  Vec3 groundNormal{0.0f, 1.0f, 0.0f};  // mean normal under the touching points
};

// The object as a ground vehicle, or null when it is none: every ground vehicle is
// listed while it exists, so no run-time type information is needed.
GroundVehicle* AsGroundVehicle(GameObject* object);

// The burst that destroys a tracked vehicle (the ASV and the tank, from their
// explosion and their dying sequences): a fire explosion and three smokes attached to
// it, the explosion sound and six pieces of debris thrown from its body.
void BlowApart(Vehicle* vehicle);
