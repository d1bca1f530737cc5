#include "game/vehicles/physics/tracked_dying.h"

#include "common/math/vector_ops.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/blasts/smoke_pyros.h"

void TrackedDyingStep(GroundVehicle* v, std::int32_t watch, const ModelPart& bodyPart, int hulkStrength,
                      void (*wreckLook)(GroundVehicle*)) {
  const std::int32_t now = vehicle_clock::Now();
  const std::int32_t T = v->deathTime - now + watch;
  if (Joystick* device = VehicleInputDevice(v)) JoystickStartRumble(device, 0);

  const Mat34& m = *v->bodyMatrix;
  const Vec3 X = m.Row(0), Y = m.Row(1), Z = m.Row(2), P = m.Translation();
  // The fire and smoke at the front that every set starts with.
  const auto front = [&] {
    SpawnPyroAt(P + 1.2f * Z + Y, 1.15f, T, v);
    SpawnGlowPyro(P + 1.2f * Z, 1.0f, T + 4000, v);
  };
  // A crash and a major explosion: a second fire at the back and a piece thrown off.
  const auto burn = [&] {
    front();
    SpawnPyroAt(P + 0.2f * X + 1.2f * Y - Z, 0.8f, T, v);
    SpawnGlowPyro(P + 0.2f * (X + Y) - Z, 0.6f, T + 2000, v);
    const Vec3 d = 1.3f * (Y - 0.8f * X) + v->velocity;
    SpawnDebrisPyro(P, Vec3Normalize(d), 1.0f, Vec3Length(d), 11);
  };
  switch (v->state) {
    case 10:
      burn();
      v->state = 11;
      break;
    case 20:
      front();
      SpawnGlowPyro(P + 0.2f * (X + Y) - Z, 0.8f, T + 2000, v);
      v->state = 21;
      break;
    case 30:
      BlowApart(v);
      wreckLook(v);
      burn();
      v->state = 31;
      break;
    default:
      // The burning vehicle rolls out.
      TrackedRollOutStep(v);
      break;
  }
  TrackedDyingEnd(v, now, watch, bodyPart, hulkStrength, [v, wreckLook] {
    BlowApart(v);
    wreckLook(v);
  });
}
