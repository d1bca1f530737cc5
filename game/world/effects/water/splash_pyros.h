// The splash of anything that strikes water: a flat ring that grows to four times the
// size and fades, a fast column that shoots up and falls back at once and a slow one
// that sinks over the whole life of the splash. The splash itself only makes the three.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

class PyroSplash : public Pyro {
 public:
  PyroSplash(const Vec3& point, float size, int lifetime);
  int Update() override { return 1; }
  ModelInstance* GetInstance() override { return nullptr; }
};

class PyroSplashRing : public ModelPyro<1> {
 public:
  PyroSplashRing(const Vec3& point, float startSize, float endSize, int lifetime);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float startSize = 0, endSize = 0;
  std::int32_t fadeStart = 0;
};

enum SplashColumnKind : std::int32_t { kSplashFast = 0, kSplashSlow = 1 };

class PyroSplashColumn : public ModelPyro<1> {
 public:
  PyroSplashColumn(const Vec3& point, float size, float heightScale, int riseTime, int fallTime, int kind);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  std::int32_t kind = kSplashFast;
  std::int32_t peakTime = 0;
  float heightScale = 1;  // H
  float partScale[3] = {};  // x and z the size, y the current height
};

// The splash a blast makes on the water (see also SpawnBlastPyro).
void SpawnSplashPyro(const Vec3& point, float size, int lifetime);
void SpawnSplashRingPyro(const Vec3& point, float startSize, float endSize, int lifetime);
void SpawnSplashColumnPyro(const Vec3& point, float size, float heightScale, int riseTime, int fallTime, int kind);
