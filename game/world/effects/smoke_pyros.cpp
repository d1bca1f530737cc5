/*
 * Drives a smoke puff from construction to its end. The constructor fixes lifetime, final size and
 * random spin; Update then picks the model frame, fade and shade from the clock and moves the puff
 * by the frame time, while PrepareDraw turns it towards the given camera and sets its present
 * size. Because the part rotation depends on the camera, PrepareDraw has to run for each view.
 */
#include "game/world/effects/smoke_pyros.h"

#include <algorithm>
#include <cmath>

#include "common/math3d.h"
#include "common/random.h"
#include "game/core/db_schema.h"
#include "game/core/screen_binding.h"

namespace {

constexpr float kDegree = kPi / 180.0f;

// "!15*" "!15*" "!14*" ... "!0*" "!0*", then "!24*" four times down to "!17*" four times.
const char* const kSmokeLayouts[64] = {
    "!15*", "!15*", "!14*", "!14*", "!13*", "!13*", "!12*", "!12*", "!11*", "!11*", "!10*", "!10*", "!9*",
    "!9*",  "!8*",  "!8*",  "!7*",  "!7*",  "!6*",  "!6*",  "!5*",  "!5*",  "!4*",  "!4*",  "!3*",  "!3*",
    "!2*",  "!2*",  "!1*",  "!1*",  "!0*",  "!0*",  "!24*", "!24*", "!24*", "!24*", "!23*", "!23*", "!23*",
    "!23*", "!22*", "!22*", "!22*", "!22*", "!21*", "!21*", "!21*", "!21*", "!20*", "!20*", "!20*", "!20*",
    "!19*", "!19*", "!19*", "!19*", "!18*", "!18*", "!18*", "!18*", "!17*", "!17*", "!17*", "!17*",
};

ModelHandle SmokeModel(int i) {
  const auto& s = g_worldSettings.pyro_smoke;
  const ModelHandle models[] = {s.model00, s.model01, s.model02, s.model03, s.model04};
  return models[std::clamp(i, 0, 4)];
}

}  // namespace

// Each step of 8 shades shares a table entry, and ramp 1 starts 32 entries later. Shade 128 gives
// index 16, "!7*", on ramp 0 and index 48, "!20*", on ramp 1.
const char* SmokeLayout(unsigned shade, unsigned ramp) {
  return kSmokeLayouts[std::min(shade >> 3, 31u) + 32 * std::min(ramp, 1u)];
}

PyroSmoke::PyroSmoke(const Vec3& point, float s, int duration, std::uint16_t start, std::uint16_t end,
                     std::uint16_t rampIndex, float riseSpeed, GameObject* object)
    : rise(riseSpeed), shadeStart(start), shadeEnd(end), ramp(rampIndex) {
  scale = s;
  endTime = startTime + duration;
  Place(point, object);
  if (attachedHandle == 0) LiftOntoGround(SmokeModel(0), scale);
  endScale = 5.0f * scale;
  // A duration of 4000 ms starts the fade 500 ms before the end.
  fadeStart = endTime - (duration >> 3);
  frameCount = g_worldSettings.pyro_smoke.frames;
  heading = g_worldSettings.world.wind_angle + float(Random() % 20 - 10) * kDegree;
  spinAngle = float(Random() % 360) * kDegree;
  spinRate = kPi + float(Random() % 80 - 40) * kDegree;
  spinDirection = std::uint8_t(Random() & 1);
  model_.layout = SmokeLayout(shadeStart, ramp);
  part(0)->model = std::uint32_t(SmokeModel(0));
}

int PyroSmoke::Update() {
  const std::int32_t now = PyroNow();
  const float dt = float(g_worldSettings.frameMs);
  // Read again each update and held to the five models SmokeModel can return; at 0 the index stays
  // 0 until the end.
  frameCount = std::int16_t(std::clamp<int>(g_worldSettings.pyro_smoke.frames, 0, 5));
  const int i = FrameIndex(now);
  if (i < 0) return 1;
  const ModelHandle model = SmokeModel(i);
  // Uses the final size, so the radius need not follow the growth.
  model_.radius = (g_screenApi.RModelRadius ? g_screenApi.RModelRadius(model) : 0.0f) * endScale * 1000.0f;
  std::uint32_t alpha = 0;
  // The value climbs as the puff fades: 250 ms into a 500 ms fade gives 250 * 255 / 500 = 127. A
  // duration under 8 ms has no fade span, and the test then also prevents a division by zero.
  if (now > fadeStart && endTime > fadeStart)
    alpha = std::uint32_t(std::min<std::int64_t>(255, std::int64_t(now - fadeStart) * 255 / (endTime - fadeStart)));
  // The fade value travels in the top byte of the model word, so the handle is masked first.
  part(0)->model = (std::uint32_t(model) & kModelHandleMask) | (alpha << 24);
  if (shadeEnd != shadeStart && endTime > startTime) {
    // Signed 64-bit arithmetic lets the shade fall as well as rise: from 200 to 100, halfway
    // through, gives -50 + 200 = 150.
    const auto shade = std::uint16_t((std::int64_t(shadeEnd) - shadeStart) * (now - startTime) /
                                         (endTime - startTime) + shadeStart);
    model_.layout = SmokeLayout(shade, ramp);
  }
  // The heading wanders by a fresh random step each update, starting from the wind angle.
  heading += float(Random() % 20 - 10) * kDegree;
  // The draw is a percentage of the wind speed and dt is in milliseconds: wind speed 10 at 100
  // percent over 50 ms moves the puff 0.5 units.
  const float h = float(70 + Random() % 60) * g_worldSettings.world.wind_speed * 0.01f * dt;
  position.x += std::cos(heading) * h * 0.001f;
  position.z += std::sin(heading) * h * 0.001f;
  position.y += float(70 + Random() % 60) * rise * 0.01f * dt * 0.001f;
  spinAngle += (spinDirection ? 1.0f : -1.0f) * dt * spinRate * 0.001f;
  return 0;
}

int PyroSmoke::PrepareDraw(const ViewCamera* camera) {
  const std::int32_t now = PyroNow();
  const float progress = endTime > startTime ? float(now - startTime) / float(endTime - startTime) : 1.0f;
  // Linear growth: a puff of scale 2 has endScale 10 and is drawn at 6 halfway through.
  const float s = scale + (endScale - scale) * progress;
  float bbHeading = 0, bbPitch = 0;
  PyroBillboardAngles(camera->frame.matrix, &bbHeading, &bbPitch);
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, bbPitch, bbHeading, spinAngle);
  for (int k = 0; k < 9; ++k) part(0)->rot[k] = m[k] * s;
  // The result can be ignored, because PyroListDraw asks for the world position itself and skips
  // the effect when its object is gone.
  PlacePart0();
  model_.flags |= kInstanceNoPartCull;
  return 1;
}
