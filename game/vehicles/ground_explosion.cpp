// The end of a tracked vehicle (the ASV and the tank): the burst that blows it apart,
// its explosion when destroyed outright, and its sinking in a whirlpool.
#include "game/core/data/db_schema.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/effect_spawners.h"

namespace {

// A debris piece sent along v with the speed |v| (a zero v throws it nowhere).
void Throw(const Vec3& from, const Vec3& v, int kind) {
  SpawnDebrisPyro(from, Vec3Normalize(v), 1.0f, Vec3Length(v), kind);
}

void PlayAt(Sound* sound, const Vec3& point) {
  if (!sound) return;
  const float at[3] = {point.x, point.y, point.z};
  if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAtPoint(sound, at);
}

// The body axes, position and velocity of a vehicle, as the throws name them.
struct Body {
  Vec3 r0, r1, r2, p, v;
  explicit Body(Vehicle* vehicle) {
    const Mat34& m = *vehicle->GetMatrix();
    r0 = m.Row(0), r1 = m.Row(1), r2 = m.Row(2), p = m.Translation(), v = vehicle->velocity;
  }
};

}  // namespace

void BlowApart(Vehicle* vehicle) {
  const Body b(vehicle);
  SpawnFireExplosionPyro(b.p, 6.5f, 1300, vehicle);
  for (const Vec3& at : {b.p + b.r1 - 2.0f * b.r2, b.p + b.r1, b.p + b.r1 + 2.0f * b.r2})
    SpawnSmokePyro(at, 4.0f, 1500, 128, 0, 5.0f, vehicle);
  PlayAt(g_worldSettings.sfx.explosion_medium2, b.p);
  struct Piece {
    Vec3 from, v;
    int kind;
  };
  const Piece pieces[] = {
      {b.p + b.r2 - b.r0, 3.0f * b.r1 + 1.2f * b.r2 - 0.6f * b.r0, 13},
      {b.p + b.r2 + b.r0, 2.0f * b.r1 + 0.8f * b.r2 + 0.4f * b.r0, 13},
      {b.p - b.r2 + b.r0, 1.2f * b.r1 - 0.48f * b.r2 + 0.24f * b.r0, 13},
      {b.p - b.r2 - b.r0, 2.7f * b.r1 - 1.08f * b.r2 - 0.54f * b.r0, 13},
      {b.p + b.r2, 1.7f * b.r1 + 0.85f * b.r2, 3},
      {b.p, 4.0f * b.r1 + 1.6f * b.r2 + 1.6f * b.r0, 9},
  };
  for (const Piece& piece : pieces) Throw(piece.from, piece.v + b.v, piece.kind);
}

void GroundVehicle::Explode() {
  BlowApart(this);
  const Body b(this);
  Throw(b.p + b.r2, 3.0f * b.r1 + 3.0f * b.r2 + b.v, 13);
  Throw(b.p - b.r2, 0.8f * b.r1 - 2.0f * b.r2 + 0.4f * b.r0 + b.v, 13);
}

void GroundVehicle::SinkInWhirlpool() {
  const WorldSettings& ws = g_worldSettings;
  Vec3 at = GetMatrix()->Translation();
  at.y = 0.0f;  // on the water
  // The tank sinks with the ASV's whirlpool.
  SpawnWaterPyro(at, ws.obj_asv.whirlpool_radius, ws.obj_asv.whirlpool_rate, ws.obj_asv.whirlpool_duration, this);
  deathTime = std::int32_t(ws.gameTimeMs);
  if (IsLocal()) state = 13;
  velocity = trueVelocity = {0.0f, -0.33f, 0.0f};
  forceAccel = velocityKick = contactAccel = Vec3{};
  PlayAt(ws.sfx.vehicle_sink, at);
}
