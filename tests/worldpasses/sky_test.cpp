// The sun and its lens flares: creation from the world settings, placement in screen
// space, the visibility read back from the board's 16-bit w-depth buffer, and
// screenshots of the flares fading as a hill rises over the sun.
#include <cmath>

#include "screen/core/world/sky.h"
#include "screen/core/world/world_passes.h"
#include "tests/worldpasses/pass_fixture.h"

namespace passtest {
namespace {

class SkyTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    if (HasFailure()) return;
    world_.viewobj_sun.model = Model("sun");
    ModelHandle* rows[10] = {&world_.viewobj_lensflare.model00, &world_.viewobj_lensflare.model01,
                             &world_.viewobj_lensflare.model02, &world_.viewobj_lensflare.model03,
                             &world_.viewobj_lensflare.model04, &world_.viewobj_lensflare.model05,
                             &world_.viewobj_lensflare.model06, &world_.viewobj_lensflare.model07,
                             &world_.viewobj_lensflare.model08, &world_.viewobj_lensflare.model09};
    for (int i = 0; i < 10; ++i) *rows[i] = Model(("lensflare_0" + std::to_string(i)).c_str());
  }
  void TearDown() override {
    DestroySkyObjects(&sky_);
    PassTest::TearDown();
  }
  // The sun's direction from the world settings.
  Vec3 SunDirection() const {
    Vec3 d{};
    VectorFromAngles(&d, -world_.world.shadow_sun_rise, world_.world.shadow_sun_angle, 1.0f);
    return d;
  }
  // Aims the view so that the sun lies `right` and `down` (as tangents) off its centre.
  void AimOffSun(float right, float down) {
    const Vec3 d = SunDirection();
    Mat34 look = kMat34Identity;
    MatrixLookAt(&look, d, {0, 1, 0});
    const Vec3 r = look.Row(0), u = look.Row(1);
    const Vec3 target{d.x - r.x * right + u.x * down, d.y - r.y * right + u.y * down, d.z - r.z * right + u.z * down};
    Aim(&view_, {0, 0, 0}, target);
    MakeCurrent(&view_);
    g_sky.camera = &view_.camera;
  }
  SunObject* Sun() {
    for (SkyObject* o = sky_; o; o = o->next)
      if (auto* s = dynamic_cast<SunObject*>(o)) return s;
    return nullptr;
  }
  std::vector<FlareObject*> Flares() {
    std::vector<FlareObject*> out;
    for (SkyObject* o = sky_; o; o = o->next)
      if (auto* f = dynamic_cast<FlareObject*>(o)) out.push_back(f);
    return out;
  }

  SkyObject* sky_ = nullptr;
  View view_{};
};

TEST_F(SkyTest, CreationMakesTheSunThenTheFlaresAtTheListHead) {
  world_.viewobj_lensflare.elements = 3;
  world_.viewobj_sun.scale = 1.5f;
  world_.viewobj_sun.transparency = 0.25f;
  CreateSkyObjects(&sky_);
  ASSERT_NE(sky_, nullptr);
  // The flares from the last to the first, then the sun.
  std::vector<FlareObject*> flares = Flares();
  ASSERT_EQ(flares.size(), 3u);
  EXPECT_EQ(flares[0]->row, 2);
  EXPECT_EQ(flares[2]->row, 0);
  EXPECT_EQ(flares[2]->next, Sun());
  SunObject* sun = Sun();
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->layer, -1);
  EXPECT_FLOAT_EQ(sun->alpha, 0.25f);
  EXPECT_EQ(sun->model, world_.viewobj_sun.model);
  const Vec3 d = SunDirection();
  EXPECT_NEAR(sun->worldPosition.y, d.y * 1.5e8f, 1e3f);
  EXPECT_NEAR(sun->worldPosition.z, d.z * 1.5e8f, 1e3f);
  for (FlareObject* f : flares) {
    EXPECT_EQ(f->sun, sun);
    EXPECT_EQ(f->layer, 1);
    EXPECT_EQ(f->worldPosition.z, sun->worldPosition.z);
  }
  DestroySkyObjects(&sky_);
  EXPECT_EQ(sky_, nullptr);

  // No elements: only the sun; more than the ten rows: ten.
  for (auto [elements, made] : {std::pair{0, 0}, std::pair{25, 10}, std::pair{-4, 0}}) {
    world_.viewobj_lensflare.elements = elements;
    CreateSkyObjects(&sky_);
    EXPECT_EQ(Flares().size(), std::size_t(made)) << elements;
    EXPECT_NE(Sun(), nullptr);
    DestroySkyObjects(&sky_);
  }
}

TEST_F(SkyTest, VisibilityCountsUncoveredDepthValuesAroundTheSun) {
  world_.viewobj_lensflare.elements = 1;
  CreateSkyObjects(&sky_);
  AimOffSun(0.2f, 0.1f);
  SunObject* sun = Sun();
  ASSERT_EQ(sun->Place(), 0);
  const float sx = sun->placement[9], sy = sun->placement[10];
  EXPECT_GT(sx, 400.0f);
  EXPECT_GT(sy, 260.0f);
  const float x0 = float(int(sx) - 10), y0 = float(int(sy) - 10);
  struct Case {
    const char* what;
    float left, right, w;  // a covering rectangle over x0 + left .. x0 + right
    bool failRead;
    float expected;
  } cases[] = {
      {"nothing in front", 0, 0, 0, false, 1.0f},
      {"fully covered near", -30, 30, 50.0f, false, 0.0f},
      {"left half covered", -30, 10, 50.0f, false, 0.5f},
      {"a quarter covered", -30, 5, 20.0f, false, 0.75f},
      {"covered beyond w 256 counts as clear", -30, 30, 300.0f, false, 1.0f},
      {"the read refused", -30, 30, 50.0f, true, 1.0f},
  };
  for (const Case& c : cases) {
    Device().BufferClear(0, 0, 0xFFFF);
    if (c.w > 0) DepthRect(x0 + c.left, y0 - 30, x0 + c.right, y0 + 30, c.w, 0x206020);
    G::TestControls controls;
    controls.failLfbRead = c.failRead;
    G::SetTestControls(controls);
    ASSERT_EQ(sun->Place(), 0);
    EXPECT_FLOAT_EQ(SkyObjectVisibility(sun), c.expected) << c.what;
    // Measured once per pass: a later change of the buffer is not seen.
    Device().BufferClear(0, 0, 0);
    EXPECT_FLOAT_EQ(SkyObjectVisibility(sun), c.expected) << c.what;
    G::SetTestControls(G::TestControls{});
  }
  // The stored format: a w above 256 has the top bit set, one below not.
  EXPECT_NE(G::DepthOfW(300.0f) & 0x8000, 0);
  EXPECT_EQ(G::DepthOfW(255.0f) & 0x8000, 0);
}

TEST_F(SkyTest, TheRegionIsClippedToTheViewAndASunOutsideItIsNotMeasured) {
  CreateSkyObjects(&sky_);
  SunObject* sun = Sun();
  AimOffSun(0.0f, 0.0f);
  Device().BufferClear(0, 0, 0xFFFF);
  // Put the placed sun at the right edge: 15 of its 20 columns lie in the view.
  ASSERT_EQ(sun->Place(), 0);
  sun->placement[9] = 635.0f;
  EXPECT_FLOAT_EQ(SkyObjectVisibility(sun), 0.75f);
  ASSERT_EQ(sun->Place(), 0);
  sun->placement[9] = 650.0f;  // 10 or more pixels outside
  EXPECT_EQ(SkyObjectVisibility(sun), 0.0f);
  EXPECT_EQ(g_sky.visibilityState, 1);
}

TEST_F(SkyTest, SunAndFlaresArePlacedOnTheLineThroughTheCentre) {
  world_.viewobj_lensflare.elements = 3;
  world_.viewobj_lensflare.dist00 = 1.0f;
  world_.viewobj_lensflare.dist01 = 0.0f;
  world_.viewobj_lensflare.dist02 = -0.5f;
  world_.viewobj_lensflare.scale02 = 2.0f;
  CreateSkyObjects(&sky_);
  SunObject* sun = Sun();
  std::vector<FlareObject*> flares = Flares();  // rows 2, 1, 0
  AimOffSun(0.3f, 0.2f);
  Device().BufferClear(0, 0, 0xFFFF);
  ASSERT_EQ(sun->Place(), 0);
  const float sx = sun->placement[9], sy = sun->placement[10];
  const float cx = 319.5f, cy = 239.5f;
  // The sun's rows turn towards it from the centre.
  const float angle = std::atan2(sy - cy, sx - cx);
  EXPECT_NEAR(sun->placement[0], std::cos(angle), 1e-5);
  EXPECT_NEAR(sun->placement[1], std::sin(angle), 1e-5);
  for (FlareObject* f : flares) ASSERT_EQ(f->Place(), 0);
  EXPECT_NEAR(flares[2]->placement[9], sx, 0.01);  // dist 1: on the sun
  EXPECT_NEAR(flares[2]->placement[10], sy, 0.01);
  EXPECT_NEAR(flares[1]->placement[9], cx, 0.01);  // dist 0: at the centre
  EXPECT_NEAR(flares[1]->placement[10], cy, 0.01);
  EXPECT_NEAR(flares[0]->placement[9], cx - 0.5f * (sx - cx), 0.01);  // half-way opposite
  EXPECT_NEAR(flares[0]->placement[10], cy - 0.5f * (sy - cy), 0.01);
  EXPECT_NEAR(flares[0]->placement[0], 2.0f * std::cos(angle), 1e-4);
  // Fully visible: the alpha grows from 0.5 at the centre to 1 at the corner.
  const float d = std::hypot(sx - cx, sy - cy), h = std::hypot(639.0f, 479.0f) / 2.0f;
  EXPECT_NEAR(flares[1]->alpha, (d / h + 1.0f) * 0.5f, 1e-5);
  EXPECT_NEAR(FlareAlpha(1.0f, 0.0f, h), 0.5f, 1e-6);
  EXPECT_NEAR(FlareAlpha(1.0f, h * 0.999f, h), 1.0f, 1e-3);
  EXPECT_NEAR(FlareAlpha(0.25f, 0.0f, h), 0.875f, 1e-6);
}

TEST_F(SkyTest, NoFlaresForASunBehindFarOutsideCoveredOrOutsideTheCircle) {
  world_.viewobj_lensflare.elements = 1;
  CreateSkyObjects(&sky_);
  SunObject* sun = Sun();
  FlareObject* flare = Flares()[0];
  struct Case {
    const char* what;
    float right, down;
    int sun, flare;
  } cases[] = {
      {"in the view", 0.2f, 0.1f, 0, 0},
      {"outside the circle, within one view size", 0.0f, 0.9f, 0, -1},
      {"more than one view size outside", 0.0f, 2.0f, -1, -1},
  };
  for (const Case& c : cases) {
    AimOffSun(c.right, c.down);
    Device().BufferClear(0, 0, 0xFFFF);
    EXPECT_EQ(sun->Place(), c.sun) << c.what;
    EXPECT_EQ(flare->Place(), c.flare) << c.what;
  }
  // Behind the eye.
  Aim(&view_, {0, 0, 0}, Vec3Negate(SunDirection()));
  EXPECT_EQ(sun->Place(), -1);
  EXPECT_EQ(flare->Place(), -1);
  // Fully covered: no flare element.
  AimOffSun(0.2f, 0.1f);
  Device().BufferClear(0, 0, 0xFFFF);
  DepthRect(0, 0, 640, 480, 40.0f, 0x204020);
  EXPECT_EQ(sun->Place(), 0);
  EXPECT_EQ(flare->Place(), -1);
  // The sun exactly at the centre: every element sits at the centre.
  ASSERT_EQ(sun->Place(), 0);
  g_sky.visibilityState = 2, g_sky.visibility = 1.0f;
  sun->worldPosition = view_.camera.frame.matrix.Translation() + view_.camera.frame.matrix.Row(2) * 1.0e6f;
  flare->worldPosition = sun->worldPosition;
  EXPECT_EQ(flare->Place(), 0);
  EXPECT_NEAR(flare->placement[9], 319.5f, 0.5f);
  EXPECT_NEAR(flare->placement[10], 239.5f, 0.5f);
}

// Pixels the front sky pass changed away from the sun: the flare elements.
int FlarePixels(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, float sx, float sy) {
  int n = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (std::hypot(x - sx, y - sy) < 40.0f) continue;
      const std::size_t i = std::size_t(y) * 640 + std::size_t(x);
      if (std::abs(R(before[i]) - R(after[i])) + std::abs(Gr(before[i]) - Gr(after[i])) +
              std::abs(B(before[i]) - B(after[i])) > 24)
        ++n;
    }
  return n;
}

TEST_F(SkyTest, FlaresFadeAsAHillRisesOverTheSun) {
  CreateSkyObjects(&sky_);
  AimOffSun(0.16f, -0.1f);
  const ScreenDevice& dev = Device();
  SunObject* sun = Sun();
  int previous = 1 << 30;
  // The hill's top below the sun, across its middle, above it.
  const float tops[3] = {40.0f, 0.0f, -40.0f};
  const char* names[3] = {"sky_sun_clear", "sky_sun_half", "sky_sun_hidden"};
  for (int i = 0; i < 3; ++i) {
    dev.BufferClear(0xFF404878, 0, 0xFFFF);
    DrawSkyPass(sky_, &view_, -1);
    const float sx = sun->placement[9], sy = sun->placement[10];
    EXPECT_LT(sy, 220.0f);
    EXPECT_GT(sx, 380.0f);
    // The hill: a dark green slope whose top passes the sun's height, ground below.
    DepthRect(sx - 120, sy + tops[i], 640, 480, 80.0f, 0x305828);
    DepthRect(0, 330, 640, 480, 60.0f, 0x284a20);
    const auto before = Shot(std::string(names[i]) + "_behind");
    DrawSkyPass(sky_, &view_, 1);
    const auto after = Shot(names[i]);
    const int flares = FlarePixels(before, after, sx, sy);
    if (i == 0) EXPECT_GT(flares, 3000) << names[i];
    if (i == 1) {
      EXPECT_LT(flares, previous) << names[i];
      EXPECT_GT(flares, 0) << names[i];
    }
    if (i == 2) EXPECT_EQ(flares, 0) << names[i];
    previous = flares;
    // The sun shows bright where the sky is clear.
    const std::uint32_t top = after[std::size_t(sy - 6) * 640 + std::size_t(sx)];
    if (i < 2) EXPECT_GT(R(top) + Gr(top), 400) << names[i];
  }
}

}  // namespace
}  // namespace passtest
