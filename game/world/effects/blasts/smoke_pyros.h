// Smoke: the drifting puff, blown by the world wind, rising, spinning, growing to five
// times its size and fading over the last eighth of its life, in one shade of one of
// two colour ramps (or moving from one shade to another).
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

// The layout string ("!N*") of a smoke shade 0..255 on ramp 0 (colours 15 down to 0)
// or ramp 1 (colours 24 down to 17); out-of-range shades and ramps are held to the ends.
const char* SmokeLayout(unsigned shade, unsigned ramp);

class PyroSmoke : public ModelPyro<1> {
 public:
  PyroSmoke(const Vec3& point, float scale, int duration, std::uint16_t shadeStart, std::uint16_t shadeEnd,
            std::uint16_t ramp, float rise, GameObject* object);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float endScale = 0;
  float heading = 0;     // of the drift, radians
  float rise = 0;        // units a second
  float spinAngle = 0;
  float spinRate = 0;    // radians a second
  std::uint8_t spinDirection = 0;
  std::int32_t fadeStart = 0;
  std::uint16_t shadeStart = 0, shadeEnd = 0, ramp = 0;
};

// An emitter without a model that keeps releasing drifting puffs, darkening over its
// life and rising in a two-second pulse; it ends after its time, when its watched word
// changes, or when its object has left play.
class PyroSmokeSource : public Pyro {
 public:
  PyroSmokeSource(const Vec3& point, float scale, int duration, GameObject* object);
  PyroSmokeSource(const Vec3& point, float scale, int duration, const std::uint32_t* watched);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }

  std::int32_t nextEmission = 0;
  const std::uint32_t* watched = nullptr;
  std::uint32_t watchedValue = 0;

 private:
  void Emit();
};

// A puff thrown along a direction at a decaying speed (launch smoke and trails).
class PyroSmokeJet : public ModelPyro<1> {
 public:
  PyroSmokeJet(const Vec3& point, float scale, float endScale, int duration, float dx, float dy, float dz,
               float speed);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float endScale = 0;
  Vec3 direction{};
  float speed = 0;
  float spinAngle = 0, spinRate = 0;
  std::uint8_t spinDirection = 0;
  std::int32_t fadeStart = 0;
};

// An emitter that throws three smoke jets at a time (missile and rocket launches).
class PyroSmokeJetSource : public Pyro {
 public:
  PyroSmokeJetSource(const Vec3& point, float scale, float endScale, int duration, float dx, float dy, float dz,
                     float speed, GameObject* object);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }

  float endScale = 0;
  Vec3 direction{};
  float speed = 0;
  std::int32_t nextEmission = 0;

 private:
  void Emit();
};

// A rising, growing flame sprite that shifts through the spark colours and fades over
// its last quarter.
class PyroFlameSpark : public ModelPyro<1> {
 public:
  PyroFlameSpark(const Vec3& point, float startScale, float endScale, int life, std::uint16_t shadeStart,
                 std::uint16_t shadeEnd, std::uint16_t ramp, float dx, float dy, float dz, float speed);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float endScale = 0;
  Vec3 direction{};
  float speed = 0;
  float turnRate = 0;  // radians a second
  float spinAngle = 0, spinRate = 0;
  std::uint8_t spinDirection = 0;
  std::int32_t fadeStart = 0;
  std::uint16_t shadeStart = 0, shadeEnd = 0;
  std::int32_t colourStart = 0;
  std::uint16_t ramp = 0;
};

// The layout of a spark shade 0..255 ("!25*" .. "!56*").
const char* SparkLayout(unsigned shade);

// An emitter of flame sparks that leaves a smoke source behind when its time is up.
class PyroFire : public Pyro {
 public:
  PyroFire(const Vec3& point, float scale, int duration, GameObject* object);
  PyroFire(const Vec3& point, const Vec3& direction, float scale, int duration, GameObject* object);
  PyroFire(const Vec3& point, float scale, int duration, const std::uint32_t* watched);
  PyroFire(const Vec3& point, const Vec3& direction, float scale, int duration, const std::uint32_t* watched);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }

  std::int32_t nextEmission = 0;
  const std::uint32_t* watched = nullptr;
  std::uint32_t watchedValue = 0;
  Vec3 sparkDirection{0, 1, 0};
  GameObject* object = nullptr;

 private:
  void Emit();
};

void SpawnFlameSparkPyro(const Vec3& point, float startScale, float endScale, int life, std::uint16_t shadeStart,
                         std::uint16_t shadeEnd, std::uint16_t ramp, const Vec3& direction, float speed);
// A fire at a point (sounds and dying vehicles).
void SpawnPyroAt(const Vec3& point, float scale, int duration, GameObject* object);
