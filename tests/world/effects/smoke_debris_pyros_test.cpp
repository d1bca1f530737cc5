// Smoke sources, fire with its flame sparks, smoke jets and debris: emission intervals,
// the first spark straight up, the smoke source a fire leaves, bounces that keep 0.4 of
// the throw speed, the plates that shatter, pieces that fall into water, the easter
// pieces, and kinds without models.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/app/game_commands.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"

namespace {

// Drives smoke sources, fires, jets and debris by hand: a test sets the game clock, calls Update
// on one effect and reads what it emitted from g_pyroList. Effects built on the stack or by plain
// new stay out of the list, while the ones they spawn go into it, so list sizes count the
// offspring. The fixed box and radius answer the model queries, so the handles the tests write
// into the settings need no real models. The list is walked newest first, which makes entry 0 the
// latest spawn and back() the first.
const ModelBox kUnitBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
const ModelBox* FakeBox(ModelHandle) { return &kUnitBox; }
float FakeRadius(ModelHandle) { return 1.0f; }

// The effects of the list of one class, newest first.
template <typename T>
std::vector<T*> ListedOf() {
  // Entry 0 is the effect added last and back() the one added first; the tests rely on this to
  // find the latest spawn.
  std::vector<T*> out;
  for (Pyro* p = g_pyroList->head; p; p = p->next)
    if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
  return out;
}

class SmokeDebrisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    // The API and the settings are copied before anything is overwritten, so TearDown can put back
    // what the test found.
    savedApi_ = g_screenApi;
    savedSettings_ = g_worldSettings;
    g_screenApi.RModelRadius = FakeRadius;
    g_screenApi.RModelMVBOX = FakeBox;
    g_pUiData->pyroDetail = 100;
    g_pyroEmitIntervalScale = 1.0f;
    g_worldSettings.pyro_fire.model00 = 77;
    g_worldSettings.pyro_smoke.model00 = 66;
    // Effects take their start time from this clock, so those a test makes at once begin at 10000
    // and the expected times count from there.
    At(10000);
    PyroListFree();
    PyroListCreate(300);
  }
  void TearDown() override {
    // The list goes first, while the terrain, settings and stub API its effects were made under
    // are still in place.
    PyroListFree();
    TerrainSetMap(nullptr);
    TerrainSetHeightTable(nullptr);
    g_easterBits = 0;
    g_screenApi = savedApi_;
    g_worldSettings = savedSettings_;
    testsupport::StopCapturingConsole();
  }
  // Sets the absolute time and the frame length separately; a test that jumps the clock must
  // choose a matching frameMs itself if movement matters.
  static void At(std::uint32_t ms, std::uint32_t frameMs = 20) {
    g_worldSettings.gameTimeMs = ms;
    g_worldSettings.frameMs = frameMs;
  }
  ScreenApi savedApi_{};
  WorldSettings savedSettings_{};
};

TEST_F(SmokeDebrisTest, SmokeSourceEmitsAtOnceAndEvery200To249Ms) {
  auto* source = new PyroSmokeSource({0, 0, 0}, 1.0f, 10000, static_cast<GameObject*>(nullptr));
  PyroListAdd(source);
  ASSERT_EQ(ListedOf<PyroSmoke>().size(), 1u);
  std::vector<std::uint32_t> emitted = {10000};
  // Steps of 1 ms make the measured gaps exact. Only the source is updated, not the list, so no
  // puff is freed and a larger size means a new puff.
  for (std::uint32_t t = 10001; t <= 12000; ++t) {
    At(t, 1);
    const std::size_t before = ListedOf<PyroSmoke>().size();
    ASSERT_EQ(source->Update(), 0);
    if (ListedOf<PyroSmoke>().size() > before) emitted.push_back(t);
  }
  // At most 250 ms apart, the puffs after the first number at least 2000 / 250 = 8, so this bound
  // leaves one to spare.
  ASSERT_GE(emitted.size(), 8u);
  for (std::size_t i = 1; i < emitted.size(); ++i) {
    // Emission comes on the first ms past the due time, so a wait of 200 to 249 ms is seen as 201
    // to 250.
    EXPECT_GE(emitted[i] - emitted[i - 1], 201u);
    EXPECT_LE(emitted[i] - emitted[i - 1], 250u);
  }
  // The puffs darken over the source's life: the first is shade 0, colour 15.
  EXPECT_STREQ(ListedOf<PyroSmoke>().back()->instance()->layout, "!15*");
  // A life of 10000 ms from 10000 runs to 20000; this is the first ms past it.
  At(20001);
  EXPECT_EQ(source->Update(), 1);
}

TEST_F(SmokeDebrisTest, WatchedSourcesAndFiresEndWhenTheWordChanges) {
  std::uint32_t word = 5;
  auto* source = new PyroSmokeSource({0, 0, 0}, 1.0f, 10000, &word);
  auto* fire = new PyroFire({0, 0, 0}, 1.0f, 10000, &word);
  At(10010);
  EXPECT_EQ(source->Update(), 0);
  EXPECT_EQ(fire->Update(), 0);
  // The clock stays at 10010, so the changed word is the only thing that can end them.
  word = 6;
  EXPECT_EQ(source->Update(), 1);
  EXPECT_EQ(fire->Update(), 1);
  // Neither was added to the list, so the test still owns both and must delete them.
  delete source;
  delete fire;
}

TEST_F(SmokeDebrisTest, FireThrowsSparksStraightUpFirstAndLeavesASmokeSource) {
  PyroListAdd(new PyroFire({0, 0, 0}, {1, 0, 0}, 1.0f, 2000, static_cast<GameObject*>(nullptr)));
  std::vector<PyroFlameSpark*> sparks = ListedOf<PyroFlameSpark>();
  ASSERT_EQ(sparks.size(), 1u);
  EXPECT_FLOAT_EQ(sparks[0]->direction.y, 1.0f);  // the first, before the direction is set
  const std::int32_t life = sparks[0]->endTime - sparks[0]->startTime;
  EXPECT_GE(life, 2640);
  EXPECT_LE(life, 3927);
  EXPECT_STREQ(sparks[0]->instance()->layout, "!25*");
  // The top byte of the model word carries the transparency, so the handle is compared under the
  // mask; 77 comes from SetUp.
  EXPECT_EQ(sparks[0]->part(0)->model & kModelHandleMask, 77u);

  PyroFire* fire = ListedOf<PyroFire>()[0];
  std::uint32_t last = 10000;
  for (std::uint32_t t = 10001; t <= 12000; ++t) {
    At(t, 1);
    const std::size_t before = ListedOf<PyroFlameSpark>().size();
    ASSERT_EQ(fire->Update(), 0);
    if (ListedOf<PyroFlameSpark>().size() > before) {
      // As with the smoke source, a wait of 300 to 349 ms shows as one ms more.
      EXPECT_GE(t - last, 301u);
      EXPECT_LE(t - last, 350u);
      last = t;
      EXPECT_GT(ListedOf<PyroFlameSpark>()[0]->direction.x, 0.99f);  // later sparks follow the direction
    }
  }
  At(12001);
  EXPECT_TRUE(ListedOf<PyroSmokeSource>().empty());
  // The smoke source is made inside the very Update that reports the end: none is listed before
  // the call, one after it.
  EXPECT_EQ(fire->Update(), 1);
  EXPECT_EQ(ListedOf<PyroSmokeSource>().size(), 1u);
}

TEST_F(SmokeDebrisTest, FlameSparkTurnsUpShiftsColourAndFades) {
  PyroFlameSpark spark({0, 0, 0}, 1.0f, 3.0f, 800, 0, 255, 0, 1, 0, 0, 2.0f);
  // With a life of 800 ms the fade starts after three quarters (600) and the colour shift after an
  // eighth (100).
  EXPECT_EQ(spark.fadeStart, 10000 + 600);
  EXPECT_EQ(spark.colourStart, 10000 + 100);
  float lastPitch = 0.0f;
  for (std::uint32_t t = 10020; t < 10800; t += 20) {
    At(t);
    ASSERT_EQ(spark.Update(), 0);
    // Pitch is the negated elevation, so a spark turning upwards has a falling pitch; the 0.2
    // allows for jitter between steps.
    const float pitch = -std::atan2(spark.direction.y, std::hypot(spark.direction.x, spark.direction.z));
    EXPECT_LE(pitch, lastPitch + 0.2f);
    lastPitch = pitch;
  }
  EXPECT_GT(spark.direction.y, 0.0f);
  // The last step is at 10780, 180 ms into the 200 ms fade: about 0.9 of 255, or 229.
  EXPECT_GT(spark.part(0)->model >> 24, 200u);
  EXPECT_STREQ(spark.instance()->layout, "!55*");  // shade 247 of 255 at 680 of 700 ms
  // The spark ends at its end time itself, not one ms later.
  At(10800);
  EXPECT_EQ(spark.Update(), 1);
  EXPECT_STREQ(SparkLayout(1000), "!56*");
}

TEST_F(SmokeDebrisTest, SmallPiecesBounceFourTimesKeepingFourTenthsOfTheirSpeed) {
  g_worldSettings.pyro_nasty.model0200 = 12;
  PyroDebris piece({0, 5, 0}, {0, 1, 0}, 0.4f, 50.0f, 2);
  EXPECT_EQ(piece.model, 12);
  std::vector<float> speeds;
  int result = 0;
  // The frame limit keeps a piece that never ends from hanging the test; the result check below
  // then fails instead.
  for (int frame = 0; frame < 20000 && result == 0; ++frame) {
    At(10000 + 20 * std::uint32_t(frame));
    const int bouncesBefore = piece.bounces;
    result = piece.Update();
    if (piece.bounces > bouncesBefore) speeds.push_back(piece.throwSpeed);
  }
  EXPECT_EQ(result, 1);
  ASSERT_EQ(speeds.size(), 4u);
  // Each bounce keeps 0.4 of the speed: 50 gives 20, then 8, then 3.2.
  EXPECT_FLOAT_EQ(speeds[0], 20.0f);
  EXPECT_FLOAT_EQ(speeds[1], 8.0f);
  EXPECT_FLOAT_EQ(speeds[2], 3.2f);
}

TEST_F(SmokeDebrisTest, BigPlatesShatterIntoThreeHalfPieces) {
  g_worldSettings.pyro_nasty.model0100 = 21;
  PyroDebris plate({0, 3, 0}, {0, -1, 0}, 1.0f, 10.0f, 1);
  ASSERT_EQ(plate.model, 21);
  // The plate lives on the stack and is not listed, so the difference counts just its fragments.
  const std::size_t before = ListedOf<PyroDebris>().size();
  int result = 0;
  for (int frame = 0; frame < 10000 && result == 0; ++frame) {
    At(10000 + 20 * std::uint32_t(frame));
    result = plate.Update();
  }
  EXPECT_EQ(result, 1);
  const std::vector<PyroDebris*> pieces = ListedOf<PyroDebris>();
  ASSERT_EQ(pieces.size() - before, 3u);
  for (PyroDebris* p : pieces) {
    EXPECT_FLOAT_EQ(p->scale, 0.5f);
    EXPECT_EQ(p->model, 21);
  }
}

TEST_F(SmokeDebrisTest, PiecesFallingIntoWaterEnd) {
  // A small dry map; beyond its edge lies the sea (height -10, a water surface).
  MapBuilder builder(4, 4, 10.0f);
  builder.FillLevels(1);
  TerrainSetHeightTable(builder.altitudes);
  TerrainSetMap(builder.Build());
  g_worldSettings.pyro_nasty.model0200 = 12;
  // The map spans 40 units, so 500 lies over the sea and 5 over land. Both pieces are thrown
  // straight down.
  PyroDebris overSea({500, 2, 500}, {0, -1, 0}, 0.4f, 10.0f, 2);
  PyroDebris overLand({5, 4, 5}, {0, -1, 0}, 0.4f, 10.0f, 2);
  int sea = 0;
  for (int frame = 0; frame < 5000 && sea == 0; ++frame) {
    At(10000 + 20 * std::uint32_t(frame));
    sea = overSea.Update();
    overLand.Update();
  }
  EXPECT_EQ(sea, 1);
  // Water ends the piece at the first contact, without a bounce being counted.
  EXPECT_EQ(overSea.bounces, 0);
  EXPECT_GE(overLand.bounces, 1);
}

TEST_F(SmokeDebrisTest, EasterPiecesAndKindsWithoutModels) {
  g_worldSettings.pyro_nasty.model1500 = 31;  // trails no smoke
  g_worldSettings.pyro_easter.model1500 = 41;
  const std::size_t puffsBefore = ListedOf<PyroSmoke>().size();
  SpawnDebrisPyro({0, 10, 0}, {0, 1, 0}, 1.0f, 10.0f, 15);
  EXPECT_EQ(ListedOf<PyroSmoke>().size(), puffsBefore);
  g_easterBits = 1;
  SpawnDebrisPyro({0, 10, 0}, {0, 1, 0}, 1.0f, 10.0f, 15);
  // Entry 0 is the piece just spawned; with the bit set, kind 15 takes 41 from pyro_easter instead
  // of 31 from pyro_nasty.
  EXPECT_EQ(ListedOf<PyroDebris>()[0]->model, 41);
  EXPECT_EQ(ListedOf<PyroSmoke>().size(), puffsBefore + 1);  // easter pieces all smoke
  g_easterBits = 0;

  // Kinds without models, or beyond the 45, make nothing.
  const int count = g_pyroList->count;
  // 0 and -3 lie below the first kind and 46 above the last; 44 is in range, but its model handle
  // is cleared just before the spawn.
  for (const int kind : {0, -3, 46, 44}) {
    if (kind == 44) g_worldSettings.pyro_nasty.model4400 = 0;
    SpawnDebrisPyro({0, 0, 0}, {0, 1, 0}, 1.0f, 10.0f, kind);
  }
  EXPECT_EQ(g_pyroList->count, count);
  EXPECT_EQ(DebrisModelCount(46), 0);
}

TEST_F(SmokeDebrisTest, LaunchSmokeThrowsThreeJetsAtATime) {
  SpawnLaunchSmokePyro({0, 0, 0}, 1.0f, 4.0f, 500, 0, 0, 1, 20.0f, nullptr);
  EXPECT_EQ(ListedOf<PyroSmokeJet>().size(), 3u);
  PyroSmokeJet* jet = ListedOf<PyroSmokeJet>()[0];
  EXPECT_GT(jet->direction.z, 0.99f);
  // The speed given is the lower bound; a jet gets up to a fifth more, 20 to below 24.
  EXPECT_GE(jet->speed, 20.0f);
  EXPECT_LT(jet->speed, 24.0f);
  // The frame length is set to 100 ms as well, so one Update has time to move the jet along z and
  // slow it measurably.
  At(10100, 100);
  const float speed = jet->speed;
  ASSERT_EQ(jet->Update(), 0);
  EXPECT_GT(jet->part(0)->pos[2], 0.0f);
  EXPECT_LT(jet->speed, speed);
}

}  // namespace
