// The bunker's stage camera.
#include "game/players/cameras/stage_camera.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/core/data/db_schema.h"
#include "game/core/data/preload.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/scene.h"
#include "interface/player.h"

namespace {

// The game clock in ms, as the sequences count it.
std::int64_t GameTime() { return std::int64_t(std::int32_t(g_worldSettings.gameTimeMs)); }

// trunc(frame / fps x 1000), held to the int range.
std::int32_t FrameMs(int frame, float fps) {
  // At 30 frames a second, frame 45 gives 1500 ms.
  const float ms = float(frame) / fps * 1000.0f;
  // The result is not a number only for frame 0 at a rate of 0; other frames at that rate become
  // infinite and are caught by the two limits below.
  if (!(ms == ms)) return 0;
  // 2147483520 is the largest float below 2^31, so whatever passes both tests fits the cast, which
  // would be undefined outside the int range.
  if (ms >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
  if (ms <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(ms);
}

// Callers add in 64 bits and come back through here, so a sum past either end sticks at the limit
// instead of wrapping.
std::int32_t Clamp32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

BunkerSequence BunkerSequenceRecord(int sequence) {
  const auto& b = g_worldSettings.bunker;
  switch (sequence) {
    case 13: return {b.heli_scene_num, b.heli_start_time, b.heli_end_time, b.heli_return_time};
    case 14: return {b.jet_scene_num, b.jet_start_time, b.jet_end_time, b.jet_return_time};
    case 15: return {b.ptboat_scene_num, b.ptboat_start_time, b.ptboat_end_time, b.ptboat_return_time};
    case 16: return {b.tank_scene_num, b.tank_start_time, b.tank_end_time, b.tank_return_time};
    case 17: return {b.jeep_scene_num, b.jeep_start_time, b.jeep_end_time, b.jeep_return_time};
    case 18: return {b.asv_scene_num, b.asv_start_time, b.asv_end_time, b.asv_return_time};
    default: return {b.scene_num, b.start_time, b.end_time, b.return_time};
  }
}

StageCamera::StageCamera(Player* player, View* stageView) {
  // The stage registration comes last in this test, so a missing player or participant returns
  // before the view is given a pointer to this camera.
  if (!player || !player->participant || !g_screenApi.ViewSetStage ||
      g_screenApi.ViewSetStage(stageView, StageDraw, this, 0) != kResultOk)
    return;
  colour = player->participant->colour;
  team = player->participant->team;
  AttachView(stageView);
  if (view) state = 1;
  mode = kStageCameraMode;
  // The view must be attached by now, because starting a sequence also sends data to it. Until
  // this call sets the scene, StageDraw answers null.
  StageCameraPlaySequence(this, kSequenceIdle, 0);
}

StageCamera::~StageCamera() = default;

void DeleteCamera(Camera* made) {
  if (!made) return;
  if (auto* stage = dynamic_cast<StageCamera*>(made); stage && stage->view && g_screenApi.ViewSetNULL)
    g_screenApi.ViewSetNULL(stage->view);
  delete made;
}

int StageCameraPlaySequence(StageCamera* camera, int sequence, int offsetMs) {
  if (!camera) return offsetMs;
  // A number outside 13..18 plays the idle record, though the camera still keeps the number it was
  // given.
  const bool lift = sequence > kSequenceIdle && sequence <= kSequenceLast;
  if (camera->view && g_screenApi.ViewSetData) g_screenApi.ViewSetData(camera->view, lift ? "R-" : "R+", nullptr);
  camera->sequence = sequence;
  const BunkerSequence record = BunkerSequenceRecord(lift ? sequence : kSequenceIdle);
  camera->scene = BunkerScene(record.sceneNum == 0 ? 0 : 1);
  // A positive offset puts the start in the future: at game time 10000 with offset 500 the
  // sequence runs from 10500, and StageDraw holds the first frame until then.
  camera->clockStart = Clamp32(GameTime() + offsetMs);
  // A scene always has a positive frame rate; without one the scenes' default counts.
  const float fps = camera->scene ? camera->scene->framesPerSecond : 30.0f;
  camera->startMs = FrameMs(record.startTime, fps);
  camera->endMs = FrameMs(record.endTime, fps);
  // With start frame 30, return frame 75, 30 frames a second and offset 500, this is 500 + 1500 =
  // 2000.
  return Clamp32(std::int64_t(offsetMs) + FrameMs(record.returnTime - record.startTime, fps));
}

bool StageCameraSequenceDone(const StageCamera* camera) {
  if (!camera) return true;
  // The time is not clamped here. With startMs 1000, endMs 3000 and clockStart 10500, the sequence
  // is done from game time 12500 on.
  return std::int64_t(camera->startMs) + (GameTime() - camera->clockStart) >= camera->endMs;
}

ModelInstance* StageDraw(void* user, View* view, ViewCamera* viewCamera) {
  auto* camera = static_cast<StageCamera*>(user);
  if (!camera || !camera->scene) return nullptr;
  Scene* scene = camera->scene;
  std::int64_t t = std::int64_t(camera->startMs) + (GameTime() - camera->clockStart);
  // The lower bound is applied last, so a record whose end lies before its start shows its start
  // frame. Both bounds are 32-bit, so the narrowing to int below loses nothing.
  t = std::max<std::int64_t>(std::min<std::int64_t>(t, camera->endMs), camera->startMs);
  SceneSetInstanceColours(scene, camera->team, camera->colour);
  SceneSetTime(scene, int(t));
  if (viewCamera) SceneApplyCamera(scene, viewCamera);
  if (g_screenApi.ViewSetData) {
    float direction[3];
    const float* d = SceneLightDirection(scene);
    for (int j = 0; j < 3; ++j) direction[j] = d[j];
    float intensity = SceneLightIntensity(scene);
    float ambient = SceneAmbientIntensity(scene);
    g_screenApi.ViewSetData(view, "S", direction);
    g_screenApi.ViewSetData(view, "B", &intensity);
    g_screenApi.ViewSetData(view, "A", &ambient);
  }
  return SceneDrawChain(scene, nullptr);
}
