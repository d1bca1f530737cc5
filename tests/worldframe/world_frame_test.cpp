// The board module's world frame end to end through ScreenUpdate: a small map with a
// hill opened by RenderMapOpen, a world view looking towards the sun with its lens
// flares (and the flares gone once the hill covers the sun), a tank's shadow on the
// ground at the high shadow detail, and a local player's HUD and crosshair over the
// frame.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/math/math3d.h"
#include "game/frontend/ui_data.h"
#include "interface/camera.h"
#include "interface/map_data.h"
#include "interface/model.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "screen/core/world/normal_table.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/map_builder.h"

namespace {

using hudtest::ModuleTest;

constexpr int kCells = 32;
constexpr float kCell = 16.0f;
constexpr int kHillX = 16, kHillZ = 16;

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int Gr(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }
int Luma(std::uint32_t c) { return R(c) + Gr(c) + B(c); }

std::uint8_t NearestNormal(const Vec3& n) {
  int best = 0;
  for (int i = 1; i < MVNORMALBYTE::m_NormalTableCount; ++i)
    if (Vec3Dot(MVNORMALBYTE::m_NormalTable[i], n) > Vec3Dot(MVNORMALBYTE::m_NormalTable[best], n)) best = i;
  return std::uint8_t(best);
}

// Level l stands at height 2 l: a cone of a hill 96 units high in the middle of grass.
int Level(int x, int z) {
  const float d = std::hypot(float(x - kHillX), float(z - kHillZ));
  return 4 + std::max(0, int(48.0f - 8.0f * d));
}

// A vehicle that casts its shadow.
struct ShadowTank : Vehicle {
  ModelInstance* GetInstance() override { return record.instance(); }
  Mat34* GetMatrix() override { return reinterpret_cast<Mat34*>(record.parts[0].rot); }
  int CastsShadow() override { return 1; }
  ModelInstanceOf<1> record{};
};

ShadowTank* s_tank = nullptr;
ModelInstance* DrawList(View*, int kind, const ModelBox*) {
  return kind == kDrawListWorldView && s_tank ? s_tank->GetInstance() : nullptr;
}

class WorldFrameTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFailure()) return;
    ui_.terrainDetail = ui_.objectDetail = ui_.lineOfSightDetail = ui_.fogDetail = 100;
    ui_.shadowDetail = 80;
    host_.detailSettings = &ui_;
    host_.getDrawList = DrawList;
    world_.world.fog_near = 200.0f;
    world_.world.fog_far = 2000.0f;
    world_.world.fog_color = 0xB0B8C8;
    world_.world.sky_color = 0x6080C0;
    world_.world.cloud_height = 2000.0f;
    world_.world.sun_rise = 0.6f;
    world_.world.shadow_sun_rise = 0.22f;  // low in the sky, along +z
    world_.world.shadow_sun_angle = 0.0f;
    world_.world.ambient_light = 0.3f;
    world_.world.sun_light = 0.7f;
    int index = 0;
    ASSERT_EQ(RModelAdd("sun", &index), kResultOk);
    world_.viewobj_sun.model = index;
    world_.viewobj_sun.scale = 1.5f;
    world_.viewobj_sun.transparency = 1.0f;
    world_.viewobj_sun.tint = 0xFFFFFF;
    ModelHandle* rows[4] = {&world_.viewobj_lensflare.model00, &world_.viewobj_lensflare.model01,
                            &world_.viewobj_lensflare.model02, &world_.viewobj_lensflare.model03};
    float* dists[4] = {&world_.viewobj_lensflare.dist00, &world_.viewobj_lensflare.dist01,
                       &world_.viewobj_lensflare.dist02, &world_.viewobj_lensflare.dist03};
    float* scales[4] = {&world_.viewobj_lensflare.scale00, &world_.viewobj_lensflare.scale01,
                        &world_.viewobj_lensflare.scale02, &world_.viewobj_lensflare.scale03};
    std::uint32_t* tints[4] = {&world_.viewobj_lensflare.tint00, &world_.viewobj_lensflare.tint01,
                               &world_.viewobj_lensflare.tint02, &world_.viewobj_lensflare.tint03};
    const float d[4] = {0.5f, 0.0f, -0.5f, -1.0f};
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(RModelAdd(("lensflare_0" + std::to_string(i)).c_str(), &index), kResultOk);
      *rows[i] = index;
      *dists[i] = d[i];
      *scales[i] = 1.0f;
      *tints[i] = 0xFFE0A0;
    }
    world_.viewobj_lensflare.elements = 4;

    Texture* grass = nullptr;
    ASSERT_EQ(TextureAdd("DgrassD1", &grass, 0), kResultOk);
    map_ = std::make_unique<MapBuilder>(kCells, kCells, kCell);
    for (int l = 0; l < 256; ++l) map_->altitudes[l] = float(l) * 2.0f;
    TileDesc plain;
    plain.texture = grass;
    plain.regions.push_back(RegionDesc::Leaf(0));
    plain.texCoords = {{0, 0}, {0.85f, 0.85f}, {0.85f, 0}, {0, 0}, {0, 0.85f}, {0.85f, 0.85f}};
    const int tile = map_->AddTile(plain);
    auto height = [&](int x, int z) { return map_->altitudes[Level(std::clamp(x, 0, kCells), std::clamp(z, 0, kCells))]; };
    for (int z = 0; z <= kCells; ++z)
      for (int x = 0; x <= kCells; ++x) {
        map_->SetLevel(x, z, std::uint8_t(Level(x, z)));
        map_->SetTile(x, z, tile);
        map_->SetLight(x, z, NearestNormal(Vec3Normalize({-(height(x + 1, z) - height(x - 1, z)) / (2 * kCell), 1.0f,
                                                          -(height(x, z + 1) - height(x, z - 1)) / (2 * kCell)})));
      }
    ASSERT_EQ(RenderMapOpen(map_->Build()), kResultOk);
  }
  void TearDown() override {
    s_tank = nullptr;
    ModuleTest::TearDown();
  }

  Vec3 SunDirection() const {
    Vec3 d{};
    VectorFromAngles(&d, -world_.world.shadow_sun_rise, world_.world.shadow_sun_angle, 1.0f);
    return d;
  }

  // A world view of the whole screen at eye looking at target.
  View* WorldView(Vec3 eye, Vec3 target) {
    View* view = ViewCreate(0, 0, 640, 480, 10);
    Aim(view, eye, target);
    // Far enough for the cloud box's walls (the sky below the clouds).
    ViewSetFar(view, 100000.0f);
    EXPECT_EQ(ViewSetWorld(view), kResultOk);
    ViewOn(view, 1);
    return view;
  }
  static void Aim(View* view, Vec3 eye, Vec3 target) {
    ViewCamera* cam = ViewGetMVView(view);
    cam->frame.matrix = kMat34Identity;
    cam->frame.matrix.SetTranslation(eye);
    MatrixLookAt(&cam->frame.matrix, target, {0, 1, 0});
    MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
  }
  // Looking from eye towards the sun, the sun `right` and `up` (tangents) off the centre.
  void AimOffSun(View* view, Vec3 eye, float right, float up) {
    const Vec3 d = SunDirection();
    Mat34 look = kMat34Identity;
    MatrixLookAt(&look, d, {0, 1, 0});
    const Vec3 r = look.Row(0), u = look.Row(1);
    Aim(view, eye, eye + (d - r * right - u * up) * 100.0f);
  }
  // The frame after one settling update (detail settings, sky visibility).
  std::vector<std::uint32_t> Settled(const std::string& name) {
    host_.redrawRequested = 1;
    EXPECT_EQ(ScreenUpdate(), kResultOk);
    return Frame(name);
  }
  ShadowTank* AddTank(Vec3 at) {
    auto owned = std::make_unique<ShadowTank>();
    ShadowTank* t = owned.get();
    int model = 0;
    EXPECT_EQ(RModelAdd("tank", &model), kResultOk);
    t->type = kObjectTank;
    t->record.layout = "*";
    t->record.radius = 5.0f;
    t->record.colour = 4;
    t->record.team = 16;
    t->record.parts[0].model = std::uint32_t(model);
    screenfakes::SetPart(t->record.parts[0], screenfakes::Placement(at, 0.5f));
    game_.Add(kObjectVehicleList, std::move(owned));
    return t;
  }

  UiData ui_{};
  std::unique_ptr<MapBuilder> map_;
};

// Pixels whose summed channels differ between a and b by more than `by`.
int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int by) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += std::abs(Luma(b[i]) - Luma(a[i])) > by;
  return n;
}

TEST_F(WorldFrameTest, TheSunAndItsFlaresShowInClearSkyAndFadeBehindTheHill) {
  // Standing south of the hill with the sun to the north: the hill lies between. From
  // north of the hill the sky towards the sun is clear.
  const Vec3 clearEye{kHillX * kCell, 30.0f, kHillZ * kCell + 120.0f};
  const Vec3 coveredEye{kHillX * kCell, 20.0f, kHillZ * kCell - 140.0f};
  struct Case {
    const char* name;
    Vec3 eye;
  } cases[] = {{"frame_sun_clear", clearEye}, {"frame_sun_covered", coveredEye}};
  int flares[2] = {}, sun[2] = {};  // sun: hill pixels about the sun's place
  for (int i = 0; i < 2; ++i) {
    // The same frame with the four flare elements and without any.
    world_.viewobj_lensflare.elements = 4;
    View* view = WorldView(cases[i].eye, cases[i].eye + SunDirection());
    AimOffSun(view, cases[i].eye, 0.25f, 0.05f);
    const auto with = Settled(cases[i].name);
    world_.viewobj_lensflare.elements = 0;
    ASSERT_EQ(ViewSetWorld(view), kResultOk);
    const auto without = Settled(std::string(cases[i].name) + "_noflares");
    flares[i] = Changed(without, with, 12);
    // The hill's dark green where the sun stands in the clear frame.
    for (int y = 228; y < 288; ++y)
      for (int x = 210; x < 270; ++x) {
        const std::uint32_t p = without[std::size_t(y) * 640 + std::size_t(x)];
        sun[i] += Gr(p) > R(p) + 20 && Gr(p) > B(p) + 20;
      }
    ViewRelease(view);
  }
  EXPECT_EQ(sun[0], 0) << "clear sky around the sun";
  EXPECT_GT(flares[0], 300) << "the flares in clear sky";
  EXPECT_GT(sun[1], 1000) << "the hill covers the sun";
  EXPECT_LT(flares[1], flares[0] / 10) << "the flares fade behind the hill";
}

TEST_F(WorldFrameTest, AHoveringTankCastsADarkerPatchOnTheTerrainAtHighShadowDetail) {
  s_tank = AddTank({8 * kCell, 8 + 8.0f, 8 * kCell});  // ground at 8, hovering 8 above
  View* view = WorldView({8 * kCell, 60.0f, 8 * kCell - 50.0f}, {8 * kCell, 8.0f, 8 * kCell});
  (void)view;
  ui_.shadowDetail = 80;
  const auto shadowed = Settled("frame_tank_shadow");
  ui_.shadowDetail = 0;
  const auto plain = Settled("frame_tank_no_shadow");
  int darker = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) darker += Luma(shadowed[i]) + 40 < Luma(plain[i]);
  EXPECT_GT(darker, 800) << "a darker patch under the tank";
  // Elsewhere (the top rows, far from the tank) the frames agree.
  int changedFar = 0;
  for (int i = 0; i < 640 * 60; ++i) changedFar += shadowed[std::size_t(i)] != plain[std::size_t(i)];
  EXPECT_LT(changedFar, 50);
}

TEST_F(WorldFrameTest, TheLocalPlayersHudAndCrosshairDrawOverTheWorldFrame) {
  s_tank = AddTank({8 * kCell, 8 + 1.0f, 8 * kCell});
  screenfakes::FakeCamera camera;
  camera.mode = 3;  // inside the vehicle
  LocalPlayer player;
  player.camera = &camera;
  player.cameraMode = 3;
  player.vehicle = s_tank->handle;
  player.vehicleType = kObjectTank;
  View* view = WorldView({8 * kCell, 12.0f, 8 * kCell + 2.0f}, {8 * kCell, 10.0f, 8 * kCell + 200.0f});
  const auto world = Settled("frame_no_player");
  game_.view = view;
  game_.viewPlayer = &player;
  const auto hud = Settled("frame_hud_crosshair");
  game_.viewPlayer = nullptr;
  int changed = 0, centre = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = std::size_t(y) * 640 + std::size_t(x);
      if (world[i] == hud[i]) continue;
      ++changed;
      centre += std::abs(x - 320) < 60 && std::abs(y - 240) < 60;
    }
  EXPECT_GT(changed, 5000) << "the HUD over the frame";
  EXPECT_GT(centre, 40) << "the crosshair at the centre";
}

}  // namespace
