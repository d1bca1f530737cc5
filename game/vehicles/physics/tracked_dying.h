// The dying sequence of a tracked vehicle (the ASV's and the tank's): the effects each
// state starts with, the burning roll-out, the settling once it lies still, and the
// end of the watch with its wreck.
#pragma once

#include <cstdint>

#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/physics/tracked_body.h"

// The burning roll-out of a dead tracked vehicle: the tracks braked against their
// spin, the engine off, one physics step.
inline void TrackedRollOutStep(GroundVehicle* v) {
  const float throttle = v->spin > 1.0f ? -1.0f : v->spin < -1.0f ? 1.0f : 0.0f;
  v->GroundDriveStep(throttle, 0.0f);
  v->engineRpm = 0.0f;
  TrackPhysicsStep(v);
}

// The rest of the dying tick after the state's effects: a burning vehicle (state 11 or
// 21) that lies wholly on the ground, half its watch over and at rest (|speed| below
// 2), settles (12 or 22) and is broken up by `breakUp` (13 or 23); then the end of the
// watch (GroundVehicle::EndDeathWatch).
template <class BreakUp>
void TrackedDyingEnd(GroundVehicle* v, std::int32_t now, std::int32_t watch, const ModelPart& bodyPart,
                     int hulkStrength, BreakUp breakUp) {
  if ((v->state == 11 || v->state == 21) && v->contactFraction >= 1.0f && now - v->deathTime >= watch / 2 &&
      -2.0f < v->speed && v->speed < 2.0f)
    v->state = std::uint8_t(v->state + 1);
  if (v->state == 12 || v->state == 22) {
    breakUp();
    v->state = std::uint8_t(v->state + 1);
  }
  v->EndDeathWatch(now, watch, bodyPart, hulkStrength, breakUp);
}

// One tick of the dying sequence (state 10 and above) of a vehicle watched `watch` ms
// after its death: the rumble stopped; a crash (10) burns at the front and the back and
// throws a piece off, a minor explosion (20) burns at the front, a major one (30) blows
// the body apart, shows the wreck and burns as a crash; later states roll out. Then
// TrackedDyingEnd, whose break-up blows the body apart and shows the wreck; `wreckLook`
// is the class's wreck look, `bodyPart` and `hulkStrength` the wreck it leaves.
void TrackedDyingStep(GroundVehicle* v, std::int32_t watch, const ModelPart& bodyPart, int hulkStrength,
                      void (*wreckLook)(GroundVehicle*));
