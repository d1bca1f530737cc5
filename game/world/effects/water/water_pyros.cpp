/*
 * Stirs the water around an object or a fixed point. PyroWater follows its owner and at random
 * intervals drops a PyroWhirlpool on the surface near it, until its time is up, the owner leaves
 * play or the point is too deep. The first whirlpool comes from the constructor, later ones from
 * Update, and Emit sets the time of the next. Each whirlpool then animates, turns and fades by its
 * own clock.
 */
#include "game/world/effects/water/water_pyros.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"

namespace {

constexpr int kWhirlpoolModels = 3;
constexpr int kWaterEffectLife = 120000;

float Radians(float degrees) { return degrees * (kPi / 180.0f); }

ModelHandle WhirlpoolModel(int frame) {
  const auto& s = g_worldSettings.pyro_whirlpool;
  const ModelHandle models[kWhirlpoolModels] = {s.model00, s.model01, s.model02};
  return models[std::clamp(frame, 0, kWhirlpoolModels - 1)];
}

// Spawned without an owner, so a whirlpool stays where it arose while the object moves on.
void SpawnWhirlpoolPyro(const Vec3& point, float startSize, float endSize, int lifetime) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroWhirlpool(point, startSize, endSize, lifetime, nullptr));
}

}  // namespace

int WhirlpoolFrameCount() { return std::clamp<int>(g_worldSettings.pyro_whirlpool.frames, 1, kWhirlpoolModels); }

PyroWater::PyroWater(const Vec3& point, float radius, int rate, int whirlpoolLifetime, GameObject* owner)
    : PyroWater(point, radius, rate, whirlpoolLifetime, kWaterEffectLife, owner) {}

PyroWater::PyroWater(const Vec3& point, float radius, int rate, int whirlpoolLifetime, int lifetime,
                     GameObject* owner)
    : radius(radius), rate(rate), whirlpoolLifetime(whirlpoolLifetime) {
  Place(point, owner);
  endTime = PyroNow() + lifetime;
  flags |= kPyroKeep;
  Emit();
}

int PyroWater::Update() {
  const std::int32_t now = PyroNow();
  // Handle 0 means a fixed point with no owner, which must not be mistaken for an owner that has
  // gone.
  if (attachedHandle != 0 && !ObjectByHandle(attachedHandle)) return 1;
  if (now >= endTime) return 1;
  Vec3 p;
  // A missing position ends the effect here, and so does a height that is not a number, since the
  // comparison is negated.
  if (!WorldPosition(&p) || !(p.y >= kWaterEffectDepth)) return 1;
  startTime = now;
  // At most one whirlpool an update: after a long frame the missed ones are not made up.
  if (nextEmission <= now) Emit();
  return 0;
}

void PyroWater::Emit() {
  const std::int32_t now = PyroNow();
  Vec3 p;
  if (WorldPosition(&p)) {
    Vec3 offset{};
    RandomPointInDisc(radius, &offset, PyroRandom);
    p.x += offset.x;
    p.z += offset.z;
    // The owner's own height is dropped, so whirlpools lie at the surface even while it is far
    // below.
    p.y = 0.1f;
    SpawnWhirlpoolPyro(p, radius * 0.1f, radius * 0.8f, whirlpoolLifetime);
  }
  // The base interval is 70 to 129 ms, so rate 50 gives 35 to 64. The product is taken in 64 bits
  // to avoid overflow. The timer is also set when no position was found.
  nextEmission = now + int(std::int64_t(70 + PyroRandom() % 60) * rate / 100);
}

PyroWhirlpool::PyroWhirlpool(const Vec3& point, float startSize, float endSize, int lifetime, GameObject* owner)
    : startSize(startSize), endSize(endSize) {
  const std::int32_t now = PyroNow();
  Place(point, owner);
  endTime = now + lifetime;
  fadeStart = endTime - lifetime / 2;
  frameCount = std::int16_t(WhirlpoolFrameCount());
  turnAngle = Radians(float(PyroRandom() % 360));
  // The random part is halved, giving 70 to 109.5 degrees a second.
  turnRate = Radians(90.0f + float(PyroRandom() % 80 - 40) / 2.0f);
  model_.flags = 0x20;
  part(0)->model = (std::uint32_t(WhirlpoolModel(0)) & kModelHandleMask) | (128u << 24);
  PlacePart0();
}

int PyroWhirlpool::Update() {
  const std::int32_t now = PyroNow();
  const int frame = FrameIndex(now);
  if (frame < 0) return 1;
  const ModelHandle model = WhirlpoolModel(frame);
  model_.radius = PyroModelRadius(model) * endSize;
  // Runs from 128, half clear, to 255 over the second half of the life. Midway through the fade it
  // is 128 + 63 = 191.
  std::uint32_t alpha = 128;
  if (now > fadeStart && endTime > fadeStart)
    alpha = std::min<std::uint32_t>(255, 128 + std::uint32_t(std::int64_t(now - fadeStart) * 127 / (endTime - fadeStart)));
  part(0)->model = (std::uint32_t(model) & kModelHandleMask) | (alpha << 24);
  turnAngle -= float(g_worldSettings.frameMs) * turnRate / 1000.0f;
  // A whirlpool whose part cannot be placed ends instead of being drawn at an old position.
  if (!PlacePart0()) return 1;
  return 0;
}

int PyroWhirlpool::PrepareDraw(const ViewCamera*) {
  PyroSetFlatSpin(part(0), startTime, endTime, startSize, endSize, turnAngle);
  return 1;
}

void SpawnWaterPyro(const Vec3& point, float radius, int rate, int whirlpoolLifetime, GameObject* owner) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroWater(point, radius, rate, whirlpoolLifetime, owner));
}

void SpawnWaterPyro(const Vec3& point, float radius, int rate, int whirlpoolLifetime, int lifetime,
                    GameObject* owner) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroWater(point, radius, rate, whirlpoolLifetime, lifetime, owner));
}
