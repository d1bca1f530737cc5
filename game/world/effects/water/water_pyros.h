// Water in motion around a sinking or surfacing object: an emitter that spins
// whirlpools at random points of a disc around it until it sinks too deep, and the
// whirlpool itself, a flat ring that grows, turns backwards and fades, never opaque.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

// Below this height the water effect's point is too deep to stir the surface.
inline constexpr float kWaterEffectDepth = -63.0f;

class PyroWater : public Pyro {
 public:
  // `rate` is per cent of the base interval between whirlpools; the effect lives
  // 120000 ms, or `lifetime` ms with the second form.
  PyroWater(const Vec3& point, float radius, int rate, int whirlpoolLifetime, GameObject* owner);
  PyroWater(const Vec3& point, float radius, int rate, int whirlpoolLifetime, int lifetime, GameObject* owner);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }

  float radius = 0;
  std::int32_t rate = 100;
  std::int32_t whirlpoolLifetime = 0;
  std::int32_t nextEmission = 0;

 private:
  void Emit();
};

class PyroWhirlpool : public ModelPyro<1> {
 public:
  PyroWhirlpool(const Vec3& point, float startSize, float endSize, int lifetime, GameObject* owner);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float startSize = 0, endSize = 0;
  std::int32_t fadeStart = 0;
  float turnAngle = 0;  // radians, always decreasing
  float turnRate = 0;   // radians a second
};

int WhirlpoolFrameCount();

void SpawnWaterPyro(const Vec3& point, float radius, int rate, int whirlpoolLifetime, GameObject* owner);
void SpawnWaterPyro(const Vec3& point, float radius, int rate, int whirlpoolLifetime, int lifetime,
                    GameObject* owner);
