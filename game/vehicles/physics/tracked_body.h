// The physics step of the tracked vehicles (the ASV and the tank): once per tick it
// turns the accelerations the drive model left (GroundDriveStep) into the velocity of
// the coming tick against the ground and the obstacles of the map. Six contact points
// along the tracks are held on the ground, with slope and friction forces; the body
// box is tested against buildings, carriers, enemy vehicles and wrecks, with ramming
// damage, bounces, drive-through of weak buildings and push-out; hard landings and
// landings on the roof damage the vehicle; the body is kept at its ride height and
// sinks in deep water. The step never moves the body: the vehicle's FrameUpdate
// integrates `velocity` and the three turn rates over the frames of the next tick.
//
// The state of the step beyond the drive model's fields (GroundVehicle) is a
// TrackedBody record that each tracked class embeds and points its GroundVehicle's
// `tracks` at, with the class's parameter set (TrackedClass): its database section
// and the few rules in which the two classes differ.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/world/ground/ground.h"

class GameObject;
class GroundVehicle;
struct Complex;

// The contact points, in this order: left front, left middle, left rear, right rear,
// right middle, right front. Their heights and depths are stored by slot, point k in
// slot kTrackSlot[k] (left front, right middle, right rear, left rear, right front,
// left middle).
inline constexpr int kTrackPoints = 6;
inline constexpr int kTrackSlot[kTrackPoints] = {0, 5, 3, 2, 1, 4};

// The values the step reads from the class's settings section.
struct TrackKeys {
  int strength;
  int runoverStrength;
  int rammingStrength;
  float ramfactor;
  float groundCrunchSpeed;
  float groundSmashSpeed;
  float groundThumpSpeed;
  float groundThumpDamageFactor;
  float sunkenHeight;
  float minRammingSpeed;
  float minDelayedCollisionSpeed;
  float vehicleSelfRamfactor;
  float vehicleOtherRamfactor;
  float ramStoppingSpeed;
  float downhillGroundHitAvoidance;
  float flatGroundHitAvoidance;
  float maxRiseAngleFactor;
  float minGroundHitSpeed;
  float pushOutSpeed;
};

// Which earlier height a contact point's rise is measured from.
enum class TrackRiseBaseline : std::uint8_t {
  kOwnPoint,  // the point's own height of the last step (its slot)
  kIndex,     // the height stored at the point's index (not its slot)
};

// Which building record says whether a rammed building can be driven through.
enum class TrackRunOverRule : std::uint8_t {
  // The rammed building itself: its hardness chosen by its damage number; through
  // when it is now down to 0 hit points or its hardness is 1 or less.
  kRammedBuilding,
  // The complex's model entry (its first building): the strength byte chosen by the
  // entry's damage number; through when the entry's hit points are now 0 or the
  // strength is 1 or less.
  kModelEntry,
};

// One tracked class's parameter set.
struct TrackedClass {
  float tiltSpringGain;  // the joystick spring's coefficient while on the ground
  TrackRiseBaseline riseBaseline;
  TrackRunOverRule runOver;
  TrackKeys (*keys)();   // the class's section as it stands now
};
extern const TrackedClass kAsvTracks;
extern const TrackedClass kTankTracks;

// What the contact and collision passes of a ground vehicle keep from tick to tick:
// the friction states, the last contact record, the building stood on or run into and
// the collision being resolved. The tracks (TrackedBody) and the jeep's wheels
// (WheelSet, wheel_set.h) each extend it.
struct GroundContactState {
  // The sideways and the lengthways friction are in their sliding state.
  std::int32_t lateralSliding = 0;
  std::int32_t longitudinalSliding = 0;
  // The ground record of contact point 0 of the last full contact pass, or of the last
  // collision; a building driven through is marked kind 4.
  GroundInfo lastGround = {};
  // The building a contact point stood on or the body ran into, and its part index
  // (building number + 1 within the complex).
  Complex* hitComplex = nullptr;
  std::int32_t hitBuilding = 0;
  // The building and the object of the collision being resolved (null when none), and
  // 1 once the direction of the push out of it has been chosen.
  Complex* prevHitComplex = nullptr;
  GameObject* prevHitObject = nullptr;
  std::int32_t pushingOut = 0;
};
// What an activation clears: all of it (the record's part becomes -1).
void GroundContactStateReset(GroundContactState* state);

// The tracked vehicle's own physics state. Activate clears it with TrackedBodyReset.
struct TrackedBody : GroundContactState {
  const TrackedClass* trackedClass = nullptr;
  // In the body frame, the order above.
  Vec3 contactPoints[kTrackPoints] = {};
  // The box that stands for one contact point in the ground queries.
  ModelBox wheelBox = {};
  // Ground height under each point at the end of the last contact pass, by slot.
  float contactHeights[kTrackPoints] = {};
};

// Sets the class, the wheel box and the six contact points of a base rectangle at
// wheelOffset below the body origin: (minX, -wheelOffset, maxZ), (minX, .., 0),
// (minX, .., minZ), (maxX, .., minZ), (maxX, .., 0), (maxX, .., maxZ).
void TrackedBodySetUp(TrackedBody* body, const TrackedClass* trackedClass, float minX, float maxX, float minZ,
                      float maxZ, float wheelOffset, const ModelBox& wheelBox);
// What an activation clears: the sliding flags, the contact heights and record, the
// building touched and the collision being resolved.
void TrackedBodyReset(TrackedBody* body);

// The whole step, for a vehicle whose `tracks` is set (nothing otherwise): the contact
// pass with friction, the collision pass, the contact pass once more when the
// collision changed the motion, the attitude fit, then
//   velocity = trueVelocity + velocityKick + 0.5 dt (forceAccel + contactAccel)
//   trueVelocity += velocityKick + dt (forceAccel + contactAccel).
// Called by the class's TickUpdate after GroundDriveStep, by its dying sequence and by
// its ApplyState for a vehicle simulated elsewhere.
void TrackPhysicsStep(GroundVehicle* vehicle);

// The contact pass. With full = 1 (the first call of a step) it samples the ground
// under the six points of the predicted pose, applies the slope push and the friction
// and moves the prediction; it always samples again, storing the contact heights, the
// standing building, ground contact, normal and grip, deals the landing damage and
// sets the pitch and roll rates. 1 when a point rose hard against a slope or stands on
// a building other than a bunker.
int TrackGroundPass(GroundVehicle* vehicle, int full);
// The collision pass, given the contact pass's answer: 1 when it changed the motion
// (a bounce, a push-out or a ground stop), 0 otherwise.
int TrackCollide(GroundVehicle* vehicle, int hit);

// How one member of the ground vehicles' collision routine differs from the others:
// the tracks' set is built from their TrackedClass, the jeep's is kJeepCollision
// (wheel_set.h).
struct CollisionRules {
  // Which building record judges whether a rammed building can be driven through.
  TrackRunOverRule runOver;
  // Tracks: a body turning on the spot sweeps sideways by its turn rate, and the
  // ramming speed and the bounce's box tests take that sweep velocity. Without it the
  // ramming speed is the tick-start velocity along the forward axis and the box tests
  // take the mean velocity of the tick.
  bool turnSweep;
  // The building query is given the tick-start velocity instead of the mean velocity.
  bool tickStartQuery;
  // The share of the elastic exchange velocity handed over by a vehicle collision.
  float exchangeShare;
  // The exchange and the bounce work on the vertical too; the bounce takes back
  // 1.33 M.y by the tilt, min(1, 1 - up.y): nothing upright, all of it on the side.
  bool vertical;
  // The ram stop and the push-out leave the turn rate as it is.
  bool keepsTurning;
};
// The collision pass of any member, on its contact state and settings: see
// TrackCollide.
int GroundBodyCollide(GroundVehicle* vehicle, GroundContactState* state, const TrackKeys& keys,
                      const CollisionRules& rules, int hit);
// The ride-height fit through velocityKick.y, and the sinking below the class's
// sunken height.
void TrackAttitudeFit(GroundVehicle* vehicle);

// In-place row rotations of a 3x3 rotation (the translation is untouched):
// turn about the up axis:  row 0 = row 0 cos a - row 2 sin a, row 2 = row 2 cos a + row 0 sin a;
// pitch (RotateRowsYZ):    row 1 = row 1 cos a + row 2 sin a, row 2 = row 2 cos a - row 1 sin a;
// roll (RotateRowsXY):     row 0 = row 1 sin a + row 0 cos a, row 1 = row 1 cos a - row 0 sin a.
void TurnRowsAboutUp(Mat34* m, float angle);
void RotateRowsYZ(Mat34* m, float angle);
void RotateRowsXY(Mat34* m, float angle);

// Which rate sets the blur bit of the tread frames: each tread's own (the tank's), or
// the left tread's for both halves (the ASV's).
enum class TreadBlurRule : std::uint8_t { kEachTread, kLeftTread };
// One frame of the treads' animation over dt seconds: each tread runs at the ground
// speed of its side (the spin and the turn across the track spacing) times `speed`; its
// phase (`phase[2]`, left then right) advances and is kept below 2^16 by whole turns of
// 256 frames, which leave the low eight bits of its frame as they were; its frame is the
// whole part of the phase masked by `length` (0 for a phase that is not a number), with
// 8 for a rate beyond `blur` either way. Both frames go into the high byte of the body
// part's model word.
void TrackedTreadStep(const GroundVehicle* vehicle, float phase[2], std::uint32_t* modelWord, float dt, float speed,
                      float blur, int length, TreadBlurRule rule);
