// The bunker's stage camera over the sample data set's two bunker scenes: what the
// construction needs, the sequence times, holding the first and the last frame, and
// what the draw callback hands the stage.
#include "game/players/cameras/stage_camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/data/preload.h"
#include "game/players/players.h"
#include "game/players/scene.h"
#include "tests/players/camera_fixture.h"

namespace cameratest {
namespace {

// Each test builds its own StageCamera after SetUp, so a case can change the settings, the
// participant or the fake screen before the constructor runs. The cameras are locals of the test
// body and are gone before TearDown frees the scenes they point at.
class StageCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    saved_ = g_worldSettings;
    // Default settings give every test the same bunker frame records; the times expected below are
    // worked out from them.
    g_worldSettings = WorldSettings{};
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    // The data folder has to be registered before LoadBunkerScenes, which reads the scenes through
    // the file service.
    ASSERT_EQ(g_fileService->FileServiceAddFolder(TARVEX_TEST_GAME_DIR "/Data", nullptr, kFolderMustExist, nullptr),
              kResultOk);
    ASSERT_EQ(LoadBunkerScenes(), kResultOk) << testsupport::ConsoleText();
    // Colour and team differ, so a mix-up of the two would show in the checks.
    participant_.colour = 5;
    participant_.team = 2;
    player_.participant = &participant_;
    view_ = g_screenApi.ViewCreate(0, 0, 640, 480, 5);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the scenes go before the file service, and the settings come back
    // last, so the records one test alters do not reach the next.
    player_.participant = nullptr;
    FreeBunkerScenes();
    g_fileService->Release();
    g_fileService = nullptr;
    g_worldSettings = saved_;
    CameraTest::TearDown();
  }
  static void At(std::int32_t gameMs) { g_worldSettings.gameTimeMs = std::uint32_t(gameMs); }

  WorldSettings saved_{};
  Participant participant_;
  LocalPlayer player_{0};
  View* view_ = nullptr;
};

TEST_F(StageCameraTest, BecomesTheStageOfThePlayersViewAndShowsTheIdleSequence) {
  // Counted before the camera exists, so that the comparison below shows the constructor adds no
  // listener.
  const std::size_t listeners = ListenerCount();
  At(4000);
  StageCamera cam(&player_, view_);
  FakeView& v = *FakeScreen::Of(view_);
  EXPECT_EQ(v.stage, &StageDraw);
  EXPECT_EQ(v.stageUser, &cam);
  EXPECT_EQ(cam.view, view_);
  EXPECT_EQ(cam.viewCamera, &v.camera);
  EXPECT_EQ(cam.state, 1);
  EXPECT_EQ(cam.mode, 7);
  EXPECT_EQ((std::vector<int>{cam.colour, cam.team}), (std::vector<int>{5, 2}));
  EXPECT_EQ(cam.sequence, 12);
  EXPECT_EQ(v.data, std::vector<std::string>{"R+"});
  EXPECT_EQ(cam.scene, BunkerScene(0));
  // Start and end are both 0 for the idle sequence, so its length is zero; the clock still starts
  // at the current game time.
  EXPECT_EQ((std::vector<int>{cam.startMs, cam.endMs, cam.clockStart}), (std::vector<int>{0, 0, 4000}));
  // Never a sound listener.
  EXPECT_EQ(cam.active, 0);
  EXPECT_EQ(cam.listener, nullptr);
  EXPECT_EQ(ListenerCount(), listeners);
  // The idle sequence is done at once and always shows time 0.
  EXPECT_TRUE(StageCameraSequenceDone(&cam));
  At(9000);
  ModelInstance* chain = StageDraw(&cam, view_, &v.camera);
  EXPECT_EQ(chain, cam.scene->firstInstance);
  EXPECT_EQ(cam.scene->time, 0);
}

TEST_F(StageCameraTest, WithoutAParticipantOrAStageItIsACameraWithoutAView) {
  Participant* p = player_.participant;
  player_.participant = nullptr;
  {
    StageCamera cam(&player_, view_);
    EXPECT_EQ(cam.view, nullptr);
    EXPECT_EQ(cam.state, 0);
    EXPECT_EQ(cam.mode, 0);
    EXPECT_EQ(StageDraw(&cam, view_, nullptr), nullptr) << "no scene";
  }
  // The participant is put back so that in the last case only the refused stage can leave the
  // camera without a view.
  player_.participant = p;
  {
    StageCamera none(nullptr, view_);
    EXPECT_EQ(none.view, nullptr);
  }
  FakeScreen::stageResult = kResultFail;
  StageCamera refused(&player_, view_);
  EXPECT_EQ(refused.view, nullptr);
  EXPECT_EQ(refused.mode, 0);
  // A refused camera has not started the idle sequence either: the view received no "R+".
  EXPECT_TRUE(FakeScreen::Of(view_)->data.empty());
}

TEST_F(StageCameraTest, SequenceTimesAtThirtyFramesASecond) {
  StageCamera cam(&player_, view_);
  At(1000);
  // Times are frame * 1000 / 30, rounded down: frames 121 to 240 give 4033 and 8000, frames 241 to
  // 360 give 8033 and 12000. The returned value is the offset plus a duration shorter than the
  // whole span, for example 3633 where 12000 - 8033 is 3967.
  const struct {
    int sequence, offset;
    int startMs, endMs, returned, scene;
    const char* data;
  } cases[] = {
      {14, 0, 8033, 12000, 3633, 1, "R-"},    // the jet: scene "AccBunk"
      {14, 250, 8033, 12000, 3883, 1, "R-"},
      {13, 0, 4033, 8000, 2966, 1, "R-"},
      {15, 0, 0, 4000, 3666, 1, "R-"},
      {16, -100, 4033, 8000, 3533, 0, "R-"},  // the tank: scene "Bunker"
      {17, 0, 0, 4000, 3666, 0, "R-"},
      {18, 0, 8033, 12000, 3633, 1, "R-"},
      {12, 40, 0, 0, 40, 0, "R+"},
      {11, 0, 0, 0, 0, 0, "R+"},  // outside 12..18: the idle record
      {19, 0, 0, 0, 0, 0, "R+"},
      {-5, 0, 0, 0, 0, 0, "R+"},
  };
  for (const auto& c : cases) {
    // Emptied each round, so the list holds just what this one call sent.
    FakeScreen::Of(view_)->data.clear();
    EXPECT_EQ(StageCameraPlaySequence(&cam, c.sequence, c.offset), c.returned) << c.sequence;
    // The number is kept as asked for even when it is out of range; only the times, scene and data
    // fall back to the idle ones.
    EXPECT_EQ(cam.sequence, c.sequence);
    EXPECT_EQ((std::vector<int>{cam.startMs, cam.endMs, cam.clockStart}),
              (std::vector<int>{c.startMs, c.endMs, 1000 + c.offset}))
        << c.sequence;
    EXPECT_EQ(cam.scene, BunkerScene(c.scene)) << c.sequence;
    EXPECT_EQ(FakeScreen::Of(view_)->data, std::vector<std::string>{c.data}) << c.sequence;
  }
}

TEST_F(StageCameraTest, HoldsTheFirstFrameUntilItStartsAndTheLastAfterItEnds) {
  StageCamera cam(&player_, view_);
  FakeView& v = *FakeScreen::Of(view_);
  At(1000);
  EXPECT_EQ(StageCameraPlaySequence(&cam, 16, 500), 500 + 3633);
  // The offset of 500 moves the start to 1500, and scene time is 4033 + (game time - 1500), held
  // within 4033 and 8000. At 1600 that is 4133; the end comes after 3967 ms, at 5467. The returned
  // 4133 ms is over sooner, at 5133, so it does not mark the end of the sequence.
  const struct {
    int gameMs, sceneMs;
    bool done;
  } times[] = {
      {1000, 4033, false}, {1400, 4033, false}, {1500, 4033, false}, {1600, 4133, false},
      {3500, 6033, false}, {5466, 7999, false}, {5467, 8000, true},  {90000, 8000, true},
  };
  for (const auto& t : times) {
    At(t.gameMs);
    EXPECT_EQ(StageCameraSequenceDone(&cam), t.done) << t.gameMs;
    StageDraw(&cam, view_, &v.camera);
    EXPECT_EQ(cam.scene->time, t.sceneMs) << t.gameMs;
  }
}

TEST_F(StageCameraTest, TheDrawCallbackPosesTheSceneInThePlayersColours) {
  StageCamera cam(&player_, view_);
  FakeView& v = *FakeScreen::Of(view_);
  At(0);
  StageCameraPlaySequence(&cam, 16, 0);
  At(2000);
  // Drops the entries of the constructor and of the sequence start; the list checked below comes
  // from the draw alone.
  v.data.clear();
  ModelInstance* chain = StageDraw(&cam, view_, &v.camera);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain, cam.scene->firstInstance);
  int instances = 0;
  // Colour and team must reach every instance of the chain, not just the first.
  for (ModelInstance* i = chain; i; i = i->next, ++instances) {
    EXPECT_EQ(i->colour, 5);
    EXPECT_EQ(i->team, 2);
  }
  EXPECT_GT(instances, 0);
  EXPECT_EQ(v.data, (std::vector<std::string>{"S", "B", "A"}));
  // The view's light array holds the direction in entries 0 to 2, the light's intensity in 3 and
  // the ambient intensity in 4.
  const float* d = SceneLightDirection(cam.scene);
  EXPECT_EQ((std::vector<float>(v.light, v.light + 3)), (std::vector<float>{d[0], d[1], d[2]}));
  EXPECT_EQ(v.light[3], SceneLightIntensity(cam.scene));
  EXPECT_EQ(v.light[4], SceneAmbientIntensity(cam.scene));
  // The view camera is the scene camera's.
  Mat34 eye;
  // Read after the draw, so the scene camera is still posed at the time that was drawn.
  SceneNodeWorldMatrix(cam.scene->camera, &eye);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(v.camera.frame.matrix[i], eye[i]) << i;
}

TEST_F(StageCameraTest, BadSettingsRecordsStayInRange) {
  // A lift record whose last frame lies before its first, and extreme frames.
  g_worldSettings.bunker.tank_start_time = 200;
  g_worldSettings.bunker.tank_end_time = 100;
  g_worldSettings.bunker.jet_start_time = -32768;
  g_worldSettings.bunker.jet_end_time = 32767;
  g_worldSettings.bunker.jet_return_time = 32767;
  StageCamera cam(&player_, view_);
  At(100);
  StageCameraPlaySequence(&cam, 16, 0);
  StageDraw(&cam, view_, nullptr);
  // With the end before the start, the start wins when the time is limited.
  EXPECT_EQ(cam.scene->time, cam.startMs);
  // The offset is only 647 below the largest 32-bit integer, so adding the duration would
  // overflow; the result stops at the maximum instead.
  EXPECT_EQ(StageCameraPlaySequence(&cam, 14, 2147483000), 2147483647);
  // Still before the sequence's start, which is 100 + 2147483000, so the elapsed time is negative
  // and must not pull the scene below its first frame.
  At(2000000000);
  StageDraw(&cam, view_, nullptr);
  EXPECT_GE(cam.scene->time, cam.startMs);
}

}  // namespace
}  // namespace cameratest
