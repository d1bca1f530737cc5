// The physics step of the jeep: four wheels, each on its own spring, carry the body
// over terrain and buildings. Once per tick it turns the accelerations the drive model
// left (GroundDriveStep) into the velocity of the coming tick: the wheels are held on
// the ground with slope and friction forces, the springs are worked (bounce, squat and
// dive under acceleration, lean in corners), the body tilts with the ground, hard
// landings damage it; the collision pass is the tracked vehicles' routine with the
// jeep's rules; the water pass keeps the ride height, floats the jeep on deep water
// (its wheels swell into floats) and sinks it there when it dies. The step never moves
// the body or the wheels: the jeep's FrameUpdate integrates `velocity`, the three turn
// rates and the spring speeds over the frames of the next tick.
//
// The state of the step beyond the drive model's fields (GroundVehicle) is a WheelSet
// record that the jeep embeds and points its GroundVehicle's `wheels` at. The drive
// model's fields take the jeep's meanings: wheelOffset is the axle depth (how far the
// wheel centres sit below the body origin), wheelDiameter the wheel height, spin the
// wheel spin, turnSlip the cornering term the lean reads, contactFraction 0.25 for
// each wheel on the ground.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/physics/tracked_body.h"
#include "interface/model.h"

class GroundVehicle;

// The wheels, in this order: left front, right front, right rear, left rear. Wheels 0
// and 1 are the front wheels, 0 and 3 the left ones.
inline constexpr int kWheels = 4;

// The jeep's wheel physics state. WheelSetUp fills it at construction, WheelSetReset
// at every activation.
struct WheelSet : GroundContactState {
  // The four wheel parts of the jeep's model instance, children of its body: their
  // rotation as the last frame update left it (the front wheels steered, every wheel
  // rolled about its axle and scaled while swollen) and their offset at the spring
  // height.
  ModelPart* parts[kWheels] = {};
  // The wheel model's box, and half its width (its x extent).
  ModelBox wheelBox = {};
  float halfWidth = 0.0f;
  // Per wheel: the height its centre has when it rests on the ground under it (from
  // the last contact pass), how far the ground reached above that centre then (in
  // contact above 0), how far it hangs below its rest offset (the frame update puts
  // it at -(axle depth) - compression and holds it to 0 .. wheel_max_bounce) and the
  // rate of that per second.
  float contactHeights[kWheels] = {};
  float depths[kWheels] = {};
  float compression[kWheels] = {};
  float springSpeed[kWheels] = {};
  // 1 while the jeep floats on water (the water pass sets and clears it).
  std::int32_t floating = 0;
  // The size of the wheel models, 1.0 .. max_inflate_scale: grown by the frame update
  // while the jeep floats, shrunk back on land.
  float scale = 1.0f;
};

// The jeep's members of the shared rules: its settings section as a key set, and its
// collision rules (the ramming speed is the tick-start speed along the forward axis,
// the building query takes the tick-start velocity, a quarter of the elastic exchange
// in all three components, the bounce's vertical by the tilt, the turning left alone).
TrackKeys JeepKeys();
extern const CollisionRules kJeepCollision;

// Sets the wheel parts (the four consecutive parts from firstWheel), the wheel box and
// half its width, then resets.
void WheelSetUp(WheelSet* wheels, ModelPart* firstWheel, const ModelBox& wheelBox);
// What an activation leaves: the contact state cleared, the springs at rest
// (compression obj_jeep.wheel_rest_spring, speed 0), on land, the wheels unswollen.
void WheelSetReset(WheelSet* wheels);

// The whole step, for a vehicle whose `wheels` is set up (nothing otherwise): keeps the
// eight spring values, runs the contact pass, and when the collision pass changed the
// motion puts the springs back and runs the contact pass again (the springs take one
// update a step, from the pass whose contacts stand); then the water pass, then
//   velocity = trueVelocity + velocityKick + 0.5 dt (forceAccel + contactAccel)
//   trueVelocity += velocityKick + dt (forceAccel + contactAccel).
// Called by the jeep's TickUpdate after GroundDriveStep, by its dying step and by its
// ApplyState for a jeep simulated elsewhere.
void WheeledPhysics(GroundVehicle* vehicle);

// The contact pass. With first = 1 (the first call of a step) it samples the ground
// under the four wheels of the predicted pose, applies the slope push and the friction
// and moves the prediction; it always samples again, storing the contact heights and
// depths, the standing building, ground contact, normal and grip, works the springs,
// deals the landing damage and sets the pitch and roll rates. 1 when a wheel rose hard
// against a slope or stands on a building other than a bunker.
int WheelGroundPass(GroundVehicle* vehicle, int first);

// The world matrix and the box of wheel i in pose P, for the ground queries: the wheel
// part moved out by half the wheel width (the centre of its outer face) and carried by
// P; the box raised at its top by obj_jeep.front_height_above_wheel (wheels 0 and 1)
// or rear_height_above_wheel (2 and 3).
void WheelContactFrame(const GroundVehicle& vehicle, int i, const Mat34& pose, Mat34* matrix, ModelBox* box);

// The collision pass, given the contact pass's answer: 1 when it changed the motion.
int WheelCollide(GroundVehicle* vehicle, int hit);

// The water pass: the ride-height fit on land; the start and end of floating, the
// water landing damage, the floating ride (level, no drift, driven by the wheel spin
// up to the water speed limit); the sinking of a dead jeep, with a whirlpool where it
// goes under its sunken height.
void WheelWaterStep(GroundVehicle* vehicle);
