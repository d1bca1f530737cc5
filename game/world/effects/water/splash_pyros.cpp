/*
 * Turns one splash into three independent effects: a ring and two columns. PyroSplash spawns them
 * in its constructor and ends at its first update, so they hold no link to it. Ring and columns
 * work alike: Update ends them after endTime, while PrepareDraw computes the current size from the
 * clock and writes the scaled rotation into the part. Each spawn function checks for room by
 * itself, so a nearly full list may take only some of the three.
 */
#include "game/world/effects/water/splash_pyros.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/data/db_schema.h"
#include "game/world/effects/core/pyro_list.h"

PyroSplash::PyroSplash(const Vec3& point, float size, int lifetime) {
  Place(point, nullptr);
  SpawnSplashRingPyro(point, size * 0.1f, size * 4.0f, lifetime);
  // A lifetime of 2000 gives d = 100: the fast column rises for 100 ms and falls for 300, the slow
  // one rises for 100 and falls for 1900, ending together with the ring.
  const int d = lifetime / 20;
  SpawnSplashColumnPyro(point, size, 1.0f, d, 3 * d, kSplashFast);
  SpawnSplashColumnPyro(point, size, 1.0f, d, lifetime - d, kSplashSlow);
}

PyroSplashRing::PyroSplashRing(const Vec3& point, float startSize, float endSize, int lifetime)
    : startSize(startSize), endSize(endSize) {
  const std::int32_t now = PyroNow();
  Place(point, nullptr);
  endTime = now + lifetime;
  // The fade starts at birth, so the ring is already half clear at the middle of its life.
  fadeStart = now;
  model_.flags = 0x20;
  const ModelHandle model = g_worldSettings.pyro_splash.model_ring;
  part(0)->model = model;
  PlacePart0();
  model_.radius = PyroModelRadius(model) * endSize;
}

int PyroSplashRing::Update() {
  const std::int32_t now = PyroNow();
  if (now > endTime) return 1;
  std::uint32_t alpha = 0;
  // The second comparison keeps a lifetime of 0 from dividing by zero.
  if (now > fadeStart && endTime > fadeStart)
    alpha = std::uint32_t(std::min<std::int64_t>(255, std::int64_t(now - fadeStart) * 255 / (endTime - fadeStart)));
  part(0)->model = (part(0)->model & kModelHandleMask) | (alpha << 24);
  return 0;
}

int PyroSplashRing::PrepareDraw(const ViewCamera*) {
  const std::int32_t now = PyroNow();
  // A ring with no lifetime is drawn at its end size at once.
  const float t = endTime > startTime ? float(now - startTime) / float(endTime - startTime) : 1.0f;
  const float size = startSize + (endSize - startSize) * t;
  Mat34 m = kMat34Identity;
  // The quarter turn in pitch lays the ring model flat on the water.
  MatrixFromAngles(&m, -kPi / 2.0f, 0.0f, 0.0f);
  PyroSetRotation(part(0), m, size);
  model_.flags |= 4;
  return 1;
}

// A kind other than kSplashSlow is taken as fast.
PyroSplashColumn::PyroSplashColumn(const Vec3& point, float size, float heightScale, int riseTime, int fallTime,
                                   int kind)
    : kind(kind == kSplashSlow ? kSplashSlow : kSplashFast), heightScale(heightScale) {
  const std::int32_t now = PyroNow();
  Place(point, nullptr);
  peakTime = now + riseTime;
  endTime = peakTime + fallTime;
  partScale[0] = partScale[2] = size;
  partScale[1] = 0.0f;
  const auto& s = g_worldSettings.pyro_splash;
  const ModelHandle model = this->kind == kSplashFast ? s.model_fast : s.model_slow;
  // Held to a byte (a damaged database may give anything, not a number too).
  const float given = this->kind == kSplashFast ? s.transparency_fast : s.transparency_slow;
  // Converting a negative or not-a-number float to unsigned is undefined, and more than 255 would
  // not fit the top byte.
  const float transparency = given >= 0.0f ? std::min(given, 255.0f) : 0.0f;
  part(0)->model = (std::uint32_t(model) & kModelHandleMask) | (std::uint32_t(transparency) << 24);
  PlacePart0();
  model_.radius = PyroModelRadius(model) * size;
}

int PyroSplashColumn::Update() {
  if (PyroNow() > endTime) return 1;
  // Sets the position only; the scaled rotation is left to PrepareDraw, which knows the camera.
  PlacePart0();
  return 0;
}

int PyroSplashColumn::PrepareDraw(const ViewCamera* camera) {
  const std::int32_t now = PyroNow();
  float h;
  if (now < peakTime) {
    // With a rise of 100 ms, a fall of 300 and heightScale 1, the height is 0.5 at 50 ms, 1 at 100
    // ms and 0.5 again at 250 ms. Zero-length phases skip the division.
    h = peakTime > startTime ? float(now - startTime) / float(peakTime - startTime) * heightScale : heightScale;
  } else {
    h = endTime > peakTime ? heightScale - float(now - peakTime) / float(endTime - peakTime) * heightScale : 0.0f;
  }
  // The height is relative to the width, so a column twice as wide is also twice as high.
  partScale[1] = h * partScale[0];
  float heading = 0, pitch = 0;
  if (camera) PyroBillboardAngles(camera->frame.matrix, &heading, &pitch);
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, pitch, heading, 0.0f);
  ModelPart* p = part(0);
  // Scaling by rows stretches the column along its own up axis after it is turned to the camera.
  for (int i = 0; i < 9; ++i) p->rot[i] = m[i] * partScale[i / 3];
  model_.flags |= 4;
  return 1;
}

void SpawnSplashPyro(const Vec3& point, float size, int lifetime) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroSplash(point, size, lifetime));
}

void SpawnSplashRingPyro(const Vec3& point, float startSize, float endSize, int lifetime) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroSplashRing(point, startSize, endSize, lifetime));
}

void SpawnSplashColumnPyro(const Vec3& point, float size, float heightScale, int riseTime, int fallTime, int kind) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroSplashColumn(point, size, heightScale, riseTime, fallTime, kind));
}
