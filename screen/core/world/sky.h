// Sky objects: the sun and its lens-flare elements, small render models drawn flat in
// screen space. The world content keeps them in a list (made by CreateSkyObjects,
// world_passes.h) and runs two sky passes a frame: the sun behind the terrain, the
// flares after the last objects, their strength taken from how much of the sun the
// depth buffer shows uncovered.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/model.h"

struct ViewCamera;

struct SkyObject {
  virtual ~SkyObject() = default;
  // > 0: remove and free the object; 0: draw it now; < 0: skip it this time.
  virtual int Place() { return 0; }
  virtual void Draw();

  SkyObject* next = nullptr;
  SkyObject* previous = nullptr;
  // Screen placement: three rows (rotation times scale), then (x, y, depth) in pixels.
  Mat34 placement = kMat34Identity;
  ModelHandle model = 0;
  Vec3 worldPosition{};
  int fixed = 0;  // a flare element with a nonzero value keeps its last placement
  std::uint32_t tint = 0x00FFFFFF;
  float alpha = 0.0f;  // transparency of the constant colour: 0 opaque, 1 clear
  int layer = 1;       // -1 behind the terrain, 1 in front of the objects; 0 never drawn
};

struct SunObject : SkyObject {
  int Place() override;
  float scale = 1.0f;
};

struct FlareObject : SkyObject {
  int Place() override;
  int row = 0;
  float dist = 0.0f;
  float scale = 1.0f;
  SunObject* sun = nullptr;
};

// The most flare elements the settings hold rows for.
inline constexpr int kMaxFlareElements = 10;

// What the sky passes know of the view being drawn: its camera and whether the sun
// was placed (0: placed, visibility still to measure; 1: not placed; 2: measured).
struct SkyPassState {
  const ViewCamera* camera = nullptr;
  int visibilityState = 1;
  float visibility = 0.0f;
};
extern SkyPassState g_sky;

// Screen position of a world point seen by the camera: false when it lies behind the
// eye (w <= 0).
bool SkyProject(const ViewCamera& camera, const Vec3& world, float* sx, float* sy);

// How much of the sun the depth buffer shows uncovered, 0.0 to 1.0, measured once per
// sky pass from the 20 x 20 depth values around its screen position.
float SkyObjectVisibility(SunObject* sun);

// The flare element's transparency for a sun at distance d from the view centre,
// h the half-diagonal and v the sun's visibility.
inline float FlareAlpha(float v, float d, float h) { return (v * d / h + (1.0f - v) + 1.0f) * 0.5f; }

// Frees the sky objects of a list (not the list's anchor). Used by DestroySkyObjects.
void FreeSkyObject(SkyObject* object);
