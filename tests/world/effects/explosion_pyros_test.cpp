// The explosion effects and the drifting smoke: frames over the life, the one smoke
// puff at its frame, the side or top sprite by the camera's pitch, directional
// visibility, the shock ring's turn, the delayed blast's two effects, frame counts
// held to the section's models, and the puff's rise and fade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "tests/support/program/console_capture.h"

namespace {

// Every handle gets the same radius, so an effect of scale 1 must report an instance radius of
// exactly 2.
float FakeRadius(ModelHandle) { return 2.0f; }

// Fixture with a fresh pyro list and a clock the tests move by hand. Tests call Update directly
// instead of running the list, so an effect that answers 1 still stays in the list and in its
// count.
class ExplosionPyroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    savedApi_ = g_screenApi;
    savedSettings_ = g_worldSettings;
    g_screenApi.RModelRadius = FakeRadius;
    g_pUiData->pyroDetail = 100;
    // Model handles that tell the frames apart.
    auto& fire = g_worldSettings.pyro_fire_explosion;
    ModelHandle* models[] = {&fire.model00, &fire.model01, &fire.model02, &fire.model03, &fire.model07,
                             &fire.model08, &fire.model28};
    const int numbers[] = {0, 1, 2, 3, 7, 8, 28};
    // model07 becomes 107, so an expected handle reads as a frame number.
    for (int i = 0; i < 7; ++i) *models[i] = 100 + numbers[i];
    fire.tmodel00 = 200;
    fire.frames = 29;
    fire.tframes = 23;
    g_worldSettings.gameTimeMs = 10000;
    PyroListFree();
    PyroListCreate(300);
  }
  void TearDown() override {
    PyroListFree();
    g_screenApi = savedApi_;
    g_worldSettings = savedSettings_;
    testsupport::StopCapturingConsole();
  }
  // Moves the clock without updating anything. The clock fixes an effect's age and frame; frameMs
  // scales movement per update, as in the puff's rise.
  static void At(std::uint32_t ms, std::uint32_t frameMs = 40) {
    g_worldSettings.gameTimeMs = ms;
    g_worldSettings.frameMs = frameMs;
  }
  static ViewCamera CameraPitched(float degrees, Vec3 at) {
    ViewCamera camera{};
    Mat34 m = kMat34Identity;
    MatrixFromAngles(&m, degrees * kPi / 180.0f, 0.0f, 0.0f);
    camera.frame.matrix = m;
    // Set last, because assigning the rotation replaces the whole matrix.
    camera.frame.matrix.SetTranslation(at);
    return camera;
  }
  ScreenApi savedApi_{};
  WorldSettings savedSettings_{};
};

TEST_F(ExplosionPyroTest, FireExplosionLeavesOnePuffAtFrameEight) {
  auto* fire = new PyroFireExplosion({0, 0, 0}, 1.0f, 1300, nullptr);
  PyroListAdd(fire);
  // The frame is age x 29 / 1300 rounded down: 358 ms gives 7.99, so frame 7, and 359 ms gives
  // 8.01, so frame 8.
  At(10000 + 358);
  EXPECT_EQ(fire->Update(), 0);
  EXPECT_EQ(fire->part(0)->model, 107u);
  EXPECT_EQ(fire->smokeDone, 0);
  EXPECT_EQ(g_pyroList->count, 1);
  At(10000 + 359);
  EXPECT_EQ(fire->Update(), 0);
  EXPECT_EQ(fire->part(0)->model, 108u);
  EXPECT_EQ(fire->smokeDone, 1);
  EXPECT_EQ(g_pyroList->count, 2);  // the puff
  // At 380 ms the frame is still 8, so only smokeDone keeps a second puff from being added.
  At(10000 + 380);
  fire->Update();
  EXPECT_EQ(g_pyroList->count, 2);  // only once
  EXPECT_FLOAT_EQ(fire->instance()->radius, 2.0f);
  At(10000 + 1299);
  EXPECT_EQ(fire->Update(), 0);
  EXPECT_EQ(fire->part(0)->model, 128u);
  At(10000 + 1300);
  EXPECT_EQ(fire->Update(), 1);
}

TEST_F(ExplosionPyroTest, AtFourFramesASecondThePuffFrameIsSkipped) {
  auto* fire = new PyroFireExplosion({0, 0, 0}, 1.0f, 1300, nullptr);
  PyroListAdd(fire);
  // Steps of 250 ms give frames 5, 11, 16, 22 and 27. The puff needs an update that lands on frame
  // 8 itself, so passing over it leaves none.
  for (std::uint32_t t = 250; t < 1300; t += 250) {
    At(10000 + t, 250);
    EXPECT_EQ(fire->Update(), 0);
  }
  EXPECT_EQ(fire->smokeDone, 0);
  EXPECT_EQ(g_pyroList->count, 1);
}

TEST_F(ExplosionPyroTest, FrameCountsAreHeldToTheSectionsModels) {
  g_worldSettings.pyro_fire_explosion.frames = 1000;
  auto* fire = new PyroFireExplosion({0, 0, 0}, 1.0f, 1300, nullptr);
  PyroListAdd(fire);
  At(10000 + 1299);
  EXPECT_EQ(fire->Update(), 0);
  EXPECT_EQ(fire->part(0)->model, 128u);  // the last of the 29 models, not beyond
  // A count of 0 shows model00 throughout.
  g_worldSettings.pyro_fire_explosion.frames = 0;
  // The clock goes back on the same effect, which works because the frame is worked out afresh
  // from the age.
  At(10000 + 800);
  EXPECT_EQ(fire->Update(), 0);
  EXPECT_EQ(fire->part(0)->model, 100u);
}

// The hidden sprite has model 0: part 0 is the side view, part 1 the top view. The rows place the
// switch between 30 and 60 degrees, and the -60 row shows that looking up counts like looking
// down.
TEST_F(ExplosionPyroTest, SideViewOrTopViewByTheCamerasPitch) {
  // Looking down (positive pitch tilts forward below the horizon).
  struct Row {
    float pitchDegrees;
    bool sideShown;
  };
  g_worldSettings.pyro_dust.model02 = 302;  // frame 2 of 23 and of 21 at 100 of 1000 ms
  g_worldSettings.pyro_dust.tmodel02 = 402;
  for (const Row row : {Row{30.0f, true}, Row{60.0f, false}, Row{-60.0f, false}, Row{0.0f, true}}) {
    At(10000);
    PyroDust dust({0, 0, 0}, 1.0f, 1000, nullptr);
    At(10000 + 100);
    dust.Update();
    const ViewCamera camera = CameraPitched(row.pitchDegrees, {0, 10, -20});
    ASSERT_EQ(dust.PrepareDraw(&camera), 1);
    EXPECT_EQ(dust.part(0)->model != 0, row.sideShown) << row.pitchDegrees;
    EXPECT_EQ(dust.part(1)->model != 0, !row.sideShown) << row.pitchDegrees;
    EXPECT_NE(dust.instance()->flags & kInstanceNoPartCull, 0);
  }
  // A second view chooses again from the frame's models.
  PyroFireExplosion fire({0, 0, 0}, 1.0f, 1300, nullptr);
  // The loop left the clock at 10100, so this effect starts there and its age is 0. That is frame
  // 0, which is why the top view expects tmodel00's 200.
  At(10000 + 100);
  fire.Update();
  const ViewCamera side = CameraPitched(10.0f, {0, 0, -20});
  const ViewCamera top = CameraPitched(80.0f, {0, 50, 0});
  fire.PrepareDraw(&side);
  // No Update runs between the two draws. The side view has blanked part 1, so its model must come
  // from what Update stored, not from the part.
  fire.PrepareDraw(&top);
  EXPECT_EQ(fire.part(0)->model, 0u);
  EXPECT_EQ(fire.part(1)->model, 200u);
}

TEST_F(ExplosionPyroTest, DirectionalFlakIsHiddenBeyondFortyFiveDegrees) {
  // The flak points along -z, straight at a camera at the origin. From {20, 0, 0} the offset is 20
  // in x and -10 in z, and atan(20 / 10) gives the 63 degrees.
  PyroFlak flak({0, 0, 10}, {0, 0, -1}, 1.0f, 1000, nullptr);
  At(10000 + 100);
  flak.Update();
  const ViewCamera ahead = CameraPitched(0.0f, {0, 0, 0});
  EXPECT_EQ(flak.PrepareDraw(&ahead), 1);
  const ViewCamera aside = CameraPitched(0.0f, {20, 0, 0});  // 63 degrees off
  EXPECT_EQ(flak.PrepareDraw(&aside), 0);
}

TEST_F(ExplosionPyroTest, ShockRingFacesTheCameraFromAboveOrBelow) {
  for (const float cameraY : {50.0f, -50.0f}) {
    PyroShock shock({0, 0, 0}, 1.0f, 1000, nullptr);
    EXPECT_NE(shock.instance()->flags & kInstanceNoPartCull, 0);
    At(10000 + 100);
    shock.Update();
    // The camera's own pitch stays 0, so the ring's turn can only come from the camera's height.
    const ViewCamera camera = CameraPitched(0.0f, {0, cameraY, -20});
    ASSERT_EQ(shock.PrepareDraw(&camera), 1);
    Mat34 want = kMat34Identity;
    MatrixFromAngles(&want, cameraY > 0 ? -kPi / 2 : kPi / 2, 0, 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(shock.part(1)->rot[i], want[i], 1e-6f) << cameraY << " " << i;
  }
}

TEST_F(ExplosionPyroTest, DelayedBlastFiresAtOnceAndShocksAfterItsDelay) {
  SpawnDelayedBlastPyro({5, 0, 5}, 2.0f, 1000, nullptr);
  ASSERT_EQ(g_pyroList->count, 2);  // the fire explosion went in first, then the blast
  // New effects go in at the head, so the explosion added first is second in the list.
  auto* fireExplosion = dynamic_cast<PyroFireExplosion*>(g_pyroList->head->next);
  ASSERT_NE(fireExplosion, nullptr);
  EXPECT_EQ(fireExplosion->attachedHandle, 0u);
  EXPECT_EQ(fireExplosion->endTime - fireExplosion->startTime, 1300);
  Pyro* blast = g_pyroList->head;
  At(10000 + 1000);
  EXPECT_EQ(blast->Update(), 0);
  EXPECT_EQ(g_pyroList->count, 2);
  // Exactly at the delay the blast still waits; the next frame adds the ring and answers 1. The
  // direct call leaves the finished blast in the list, hence a count of 3.
  At(10000 + 1040);
  EXPECT_EQ(blast->Update(), 1);
  ASSERT_EQ(g_pyroList->count, 3);
  auto* shock = dynamic_cast<PyroShock*>(g_pyroList->head);
  ASSERT_NE(shock, nullptr);
  EXPECT_FLOAT_EQ(shock->scale, 2.0f);
  EXPECT_EQ(shock->endTime - shock->startTime, 1000);
}

TEST_F(ExplosionPyroTest, SmokePuffRisesWithoutWindAndFadesAtTheEnd) {
  g_worldSettings.world.wind_speed = 0.0f;
  g_worldSettings.pyro_smoke.frames = 5;
  PyroSmoke puff({1, 2, 3}, 1.0f, 2000, 0, 0, 0, 5.0f, nullptr);
  EXPECT_STREQ(puff.instance()->layout, "!15*");
  EXPECT_FLOAT_EQ(puff.endScale, 5.0f);
  EXPECT_EQ(puff.fadeStart, 10000 + 2000 - 250);
  // The rise scales with this 100 ms frame, not with the 1000 ms since the start.
  At(10000 + 1000, 100);
  ASSERT_EQ(puff.Update(), 0);
  EXPECT_FLOAT_EQ(puff.position.x, 1.0f);
  EXPECT_FLOAT_EQ(puff.position.z, 3.0f);
  // (70..129) x 5 x 0.01 x 100 ms / 1000: between 0.35 and 0.65 units.
  EXPECT_GE(puff.position.y - 2.0f, 0.35f - 1e-6f);
  EXPECT_LE(puff.position.y - 2.0f, 0.65f + 1e-6f);
  EXPECT_EQ(puff.part(0)->model >> 24, 0u);
  // The fade runs from 1750 to 2000 ms, so here it is 125 / 250 x 255 = 127.5, cut to 127 and held
  // in the model's top byte.
  At(10000 + 1875, 100);
  ASSERT_EQ(puff.Update(), 0);
  EXPECT_EQ(puff.part(0)->model >> 24, 127u);  // half way through the fade
  At(10000 + 2000, 100);
  EXPECT_EQ(puff.Update(), 1);
}

// Ramp 0 steps down from 15 once per 16 shades: 255 / 16 = 15 gives 0. Ramp 1 steps down from 24
// once per 32: 255 / 32 = 7 gives 17.
TEST_F(ExplosionPyroTest, SmokeLayoutsFollowTheShadeAndRamp) {
  EXPECT_STREQ(SmokeLayout(0, 0), "!15*");
  EXPECT_STREQ(SmokeLayout(15, 0), "!15*");
  EXPECT_STREQ(SmokeLayout(16, 0), "!14*");
  EXPECT_STREQ(SmokeLayout(255, 0), "!0*");
  EXPECT_STREQ(SmokeLayout(0, 1), "!24*");
  EXPECT_STREQ(SmokeLayout(31, 1), "!24*");
  EXPECT_STREQ(SmokeLayout(32, 1), "!23*");
  EXPECT_STREQ(SmokeLayout(255, 1), "!17*");
  // Out of range: held to the last entries instead of reading past the table.
  EXPECT_STREQ(SmokeLayout(65535, 7), "!17*");
}

}  // namespace
