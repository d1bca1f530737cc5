// gfx_opengl's world view, loaded from the program folder through the game's binding
// headless: a small map's terrain with a lake of water tiles, the water and cloud
// planes under fog, two tanks in their owners' colours with their translucent parts,
// the "gl_*" commands seen in the picture, and the models on a plain sky beside the
// Glide module's picture of the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console_commands.h"
#include "game/core/data/db_schema.h"
#include "game/core/console/console_output.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "tests/opengl/gl_test_support.h"
#include "interface/model.h"
#include "interface/vehicle.h"
#include "game/frontend/ui_data.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/program/screenshot_pixels.h"

namespace gltest {
namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

using namespace testsupport;  // the sample tank's parts, handles and placing

SampleTank s_red, s_blue;
ModelInstance* TankList(View*, int kind, const ModelBox*) { return kind == 2 ? s_red.instance() : nullptr; }
ModelInstance* StageTanks(void*, View*, ViewCamera*) { return s_red.instance(); }

// A tank the game would list among its vehicles, casting its shadow or not.
struct ShadowTank : Vehicle {
  ModelInstance* GetInstance() override { return tank.instance(); }
  int CastsShadow() override { return casts; }
  SampleTank tank;
  int casts = 1;
};
ShadowTank* s_caster = nullptr;
GameObject* FirstVehicle(int type) { return type == kObjectVehicleList ? s_caster : nullptr; }
GameObject* NextVehicle(GameObject*) { return nullptr; }

// Green grass with darker tufts.
Picture GrassPicture() {
  Picture p = Solid(64, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = ((x / 8 + y / 8) % 2) ? 150 : 120;
      p.at(x, y) = 0xFF000000u | std::uint32_t(v / 3) << 16 | std::uint32_t(v) << 8 | std::uint32_t(v / 4);
    }
  return p;
}

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int Gr(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }

struct Census {
  int red = 0, blue = 0, green = 0, fog = 0;
  int redX0 = 640, redX1 = -1, redY0 = 480, redY1 = -1;
  int blueY0 = 480, blueY1 = -1;
  int BlueHeight() const { return blueY1 - blueY0 + 1; }
};
Census Count(const std::vector<std::uint32_t>& px, int x0, int x1, int y0 = 0, int y1 = 480) {
  Census c;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      // Owner colours under the ambient light alone are dark: the hue decides.
      if (R(p) >= 24 && R(p) > 3 * Gr(p) && R(p) > 3 * B(p)) {
        ++c.red;
        c.redX0 = std::min(c.redX0, x), c.redX1 = std::max(c.redX1, x);
        c.redY0 = std::min(c.redY0, y), c.redY1 = std::max(c.redY1, y);
      }
      if (B(p) >= 24 && B(p) > 3 * R(p) && B(p) > 3 * Gr(p)) {
        ++c.blue;
        c.blueY0 = std::min(c.blueY0, y), c.blueY1 = std::max(c.blueY1, y);
      }
      if (Gr(p) > 60 && Gr(p) > R(p) + 30 && Gr(p) > B(p) + 30) ++c.green;
      if (B(p) > R(p) + 25 && std::abs(R(p) - Gr(p)) < 12) ++c.fog;  // the fog's lavender
    }
  return c;
}

// The mean of red plus blue over rows y0..y1 beside the lake: grass has little, fog much.
double FogLevel(const std::vector<std::uint32_t>& px, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < 640; ++x)
      if (x < 30 || x >= 610) sum += R(px[std::size_t(y) * 640 + std::size_t(x)]) + B(px[std::size_t(y) * 640 + std::size_t(x)]), ++n;
  return sum / n;
}

class GlWorldTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    std::filesystem::create_directories(HomeData() / "Graphics");
    std::ofstream(HomeData() / "Graphics" / "GrassD1.tga", std::ios::binary) << Tga(GrassPicture(), 24);
  }
  void TearDown() override {
    g_screenHost.getDrawList = GetDrawList;
    g_screenHost.firstObjectOfType = saved_first_;
    g_screenHost.nextObjectOfType = saved_next_;
    s_caster = nullptr;
    ScreenModuleTest::TearDown();
  }
  void Start(const char* module) {
    ASSERT_EQ(StartScreenModule((kDllFolder + module + ".so").c_str()), kResultOk);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    ASSERT_EQ(g_screenApi.RModelAdd("tank", &tank_), kResultOk);
  }

  View* MakeView(Vec3 eye, Vec3 target) {
    View* view = MakeCameraView(eye, target);
    g_screenApi.ViewSetWorld(view);
    g_screenApi.ViewOn(view, 1);
    return view;
  }

  // The red and the blue tank (owners 4 and 7) at `red` and `blue`, turned as every
  // comparison places them; with `drawList` they are the world's draw list.
  void PlaceTanks(Vec3 red, Vec3 blue, bool drawList = true) {
    s_red.Build(tank_, 4, 0.35f, red, -0.6f);
    s_blue.Build(tank_, 7, -0.5f, blue, 0.5f);
    s_red.record.next = s_blue.instance();
    s_blue.record.next = nullptr;
    if (drawList) g_screenHost.getDrawList = TankList;
  }

  // The OpenGL camera takes the view's own field of view, so that both modules draw
  // the same picture (the board module has no camera setting of its own).
  void MatchFieldOfView(View* view) {
    const ViewCamera* cam = g_screenApi.ViewGetMVView(view);
    const float fov = 2.0f * std::atan(cam->ky) * 180.0f / 3.14159265f;
    ExecuteCommandLine(("gl_camera_fov " + std::to_string(fov)).c_str());
  }

  // Opens the small map with its grass texture; CloseSmallMap gives both back.
  void OpenSmallMap() {
    ASSERT_EQ(g_screenApi.TextureAdd("GrassD1", &grass_, 0), kResultOk);
    ASSERT_EQ(g_screenApi.RenderMapOpen(BuildMap(grass_)), kResultOk);
  }
  void CloseSmallMap() {
    g_screenApi.RenderMapClose();
    g_screenApi.TextureRelease(grass_, 0);
    grass_ = nullptr;
  }

  // The small map: 24 x 24 cells of 32 units, low hills, grass tiles and a lake of
  // water tiles in the middle.
  MapData* BuildMap(Texture* grass) {
    builder_ = std::make_unique<MapBuilder>(24, 24, 32.0f);
    MapBuilder& b = *builder_;
    for (int l = 0; l < 256; ++l) b.altitudes[l] = float(l) * 0.5f;
    for (int z = 0; z <= 24; ++z)
      for (int x = 0; x <= 24; ++x) {
        const double h = 4.0 + 3.0 * std::sin(x * 0.7) * std::cos(z * 0.5);
        b.SetLevel(x, z, std::uint8_t(h < 1 ? 1 : h));
      }
    b.FillLight(0);  // every corner faces straight up
    // Texture coordinates in the map file's units (1: the texture once): the grass
    // covers the cell, the lake's triangles average inside the water area.
    TileDesc plain;
    plain.texture = grass;
    plain.regions.push_back(RegionDesc::Leaf(0));
    plain.texCoords = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
    const int grassTile = b.AddTile(plain);
    TileDesc lake = plain;
    lake.kind = 4;
    const float u0 = 230 / 256.0f, u1 = 250 / 256.0f, v0 = 140 / 256.0f, v1 = 180 / 256.0f;
    lake.texCoords = {{u0, v0}, {u1, v1}, {u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}};
    const int lakeTile = b.AddTile(lake);
    for (int z = 0; z < 24; ++z)
      for (int x = 0; x < 24; ++x) b.SetTile(x, z, grassTile);
    for (int z = 8; z < 12; ++z)
      for (int x = 9; x < 15; ++x) b.SetTile(x, z, lakeTile);
    for (int z = 8; z <= 12; ++z)
      for (int x = 9; x <= 15; ++x) b.SetLevel(x, z, 0);
    return b.Build();
  }

  // The screenshot, kept beside the test program as well for a look.
  std::vector<std::uint32_t> Shot(const std::string& name) {
    std::vector<std::uint32_t> px = ScreenModuleTest::Shot(name);
    std::filesystem::copy_file(HomeData() / "ScreenShots" / (name + ".bmp"),
                               std::string(TARVEX_TEST_OUTPUT_DIR) + "/" + name + ".bmp",
                               std::filesystem::copy_options::overwrite_existing);
    return px;
  }

  std::vector<std::uint32_t> Frame(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    return Shot(name);
  }

  // The small map's world view with the two tanks on it, from `eye` towards `at`
  // under clouds at `cloudHeight`, through one module started for it and stopped
  // after: the frame's pixels (saved as `name` and the module's name).
  std::vector<std::uint32_t> SmallMapFrame(const char* module, float cloudHeight, Vec3 red, Vec3 blue, Vec3 eye,
                                           Vec3 at, const std::string& name) {
    g_worldSettings = WorldSettings{};
    g_worldSettings.world.cloud_height = cloudHeight;
    Start(module);
    std::vector<std::uint32_t> px;
    OpenSmallMap();
    if (!HasFatalFailure()) {
      PlaceTanks(red, blue);
      MatchFieldOfView(MakeView(eye, at));
      px = Frame(name + module);
      g_screenHost.getDrawList = GetDrawList;
      CloseSmallMap();
    }
    StopScreenModule();
    return px;
  }

  std::unique_ptr<MapBuilder> builder_;
  Texture* grass_ = nullptr;
  int tank_ = 0;
  GameObject* (*saved_first_)(int) = g_screenHost.firstObjectOfType;
  GameObject* (*saved_next_)(GameObject*) = g_screenHost.nextObjectOfType;
};

// The red tank's outline agrees within a few pixels, and the owner colours cover
// about as much of the picture (within a `share` of the Glide module's count).
void ExpectTanksAgree(const Census& gl, const Census& glide, int share) {
  EXPECT_NEAR(gl.redX0, glide.redX0, 6);
  EXPECT_NEAR(gl.redX1, glide.redX1, 6);
  EXPECT_NEAR(gl.redY0, glide.redY0, 6);
  EXPECT_NEAR(gl.redY1, glide.redY1, 6);
  EXPECT_NEAR(gl.red, glide.red, glide.red / share);
  EXPECT_NEAR(gl.blue, glide.blue, glide.blue / share);
}

// The two modules every comparison draws through.
constexpr const char* kModules[2] = {"gfx_opengl", "gfx_glide"};

// Pixels that differ by more than `tolerance` in some channel.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int tolerance, int y0 = 0,
              int y1 = 480) {
  int n = 0;
  for (std::size_t i = std::size_t(y0) * 640; i < std::size_t(y1) * 640; ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    n += worst > tolerance;
  }
  return n;
}

TEST_F(GlWorldTest, SmallMapShowsTerrainWaterCloudsFogAndTintedTanks) {
  g_worldSettings.world.cloud_height = 120.0f;
  Start("gfx_opengl");
  Texture* grass = nullptr;
  ASSERT_EQ(g_screenApi.TextureAdd("GrassD1", &grass, 0), kResultOk);
  MapData* map = BuildMap(grass);
  ASSERT_EQ(g_screenApi.RenderMapOpen(map), kResultOk);
  PlaceTanks({374, 3.5f, 74}, {394, 3.5f, 80});
  MakeView({384, 15, 44}, {384, 4, 100});
  const auto px = Frame("gl_world");
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR"));
  // The tanks below the horizon, each in its owner's colour.
  const Census left = Count(px, 0, 320, 200, 480), right = Count(px, 320, 640, 200, 480);
  EXPECT_GT(left.red, 800) << "the red tank's plates";
  EXPECT_GT(right.blue, 300) << "the blue tank's plates";
  EXPECT_LT(left.blue, left.red / 10);
  EXPECT_LT(right.red, right.blue / 10);
  EXPECT_GT(Count(px, 0, 640, 150, 480).green, 40000) << "grass terrain";
  // The lake of water tiles half way to the horizon.
  int water = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 100; x < 540; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      water += B(p) > 100 && B(p) > R(p) + 60 && B(p) > Gr(p) + 40;
    }
  EXPECT_GT(water, 3000) << "the lake";
  // Fog: the far terrain fades into the fog colour at the horizon; above it the cloud
  // plane, lighter towards the top where it is nearer.
  EXPECT_GT(Count(px, 0, 640, 60, 125).fog, 30000) << "fog at the horizon";
  const std::uint32_t top = px[5 * 640 + 320];
  EXPECT_LT(B(top) - R(top), 25) << "the near cloud plane at the top, little fogged";

  // Fog nearer in: the middle distance fades; "gl_fog" switches it off again, and
  // exponential fog of a thick density fades it too.
  const double plain = FogLevel(px, 150, 200);
  ExecuteCommandLine("gl_fog_start 20");
  ExecuteCommandLine("gl_fog_end 150");
  const auto near = Frame("gl_world_nearfog");
  EXPECT_GT(FogLevel(near, 150, 200), plain + 100);
  ExecuteCommandLine("gl_fog");
  const auto off = Frame("gl_world_nofog");
  EXPECT_NEAR(FogLevel(off, 150, 200), plain, 3.0);
  EXPECT_LT(FogLevel(off, 128, 140), FogLevel(px, 128, 140) - 10) << "no fog even at the horizon";
  ExecuteCommandLine("gl_fog");
  ExecuteCommandLine("gl_fog_start");
  ExecuteCommandLine("gl_fog_end");
  ExecuteCommandLine("gl_fog_mode 1");
  ExecuteCommandLine("gl_fog_density 0.02");
  const auto thick = Frame("gl_world_expfog");
  EXPECT_GT(FogLevel(thick, 150, 200), plain + 100);
  ExecuteCommandLine("gl_fog_mode");
  ExecuteCommandLine("gl_fog_density");
  EXPECT_NEAR(FogLevel(Frame("gl_world_fogback"), 150, 200), plain, 3.0);
  // A narrower field of view shows the tanks larger; an empty argument restores it.
  ExecuteCommandLine("gl_camera_fov 25");
  const auto narrow = Frame("gl_world_fov25");
  EXPECT_GT(Count(narrow, 300, 640, 200, 480).BlueHeight(), right.BlueHeight() * 7 / 5);
  ExecuteCommandLine("gl_camera_fov");
  const auto again = Frame("gl_world_again");
  EXPECT_NEAR(Count(again, 320, 640, 200, 480).blue, right.blue, right.blue / 20 + 5);
  // The far plane nearer than the terrain's middle cuts the far terrain away: the
  // clear colour shows where grass was.
  ExecuteCommandLine("gl_camera_far 150");
  const auto cut = Frame("gl_world_far150");
  EXPECT_LT(Count(cut, 0, 640, 130, 200).green, Count(px, 0, 640, 130, 200).green / 2);
  ExecuteCommandLine("gl_camera_far");
  g_screenHost.getDrawList = GetDrawList;
  g_screenApi.TextureRelease(grass, 0);
}

// The same frame through both modules, where both draw the same things: the tanks
// over a plain sky (above the clouds, looking up), with the
// OpenGL camera given the view's own angle and distances.
TEST_F(GlWorldTest, ModelsMatchTheGlideModulesPictureOfTheSameFrame) {
  std::vector<std::uint32_t> shots[2];
  for (int m = 0; m < 2; ++m) {
    g_worldSettings = WorldSettings{};
    g_worldSettings.world.cloud_height = -1000.0f;
    g_worldSettings.world.sky_color = 0x304860;
    Start(kModules[m]);
    PlaceTanks({-3.8f, 6, 16}, {3.8f, 7, 18});
    View* view = MakeView({0, 0, 0}, {0, 6.5f, 13});
    MatchFieldOfView(view);
    shots[m] = Frame(std::string("compare_world_") + kModules[m]);
    g_screenHost.getDrawList = GetDrawList;
    StopScreenModule();
  }
  const Census gl = Count(shots[0], 0, 640), glide = Count(shots[1], 0, 640);
  ASSERT_GT(glide.red, 1000);
  ASSERT_GT(gl.red, 1000);
  ExpectTanksAgree(gl, glide, 4);
  // The sky is the same colour in both where the board module's cloud box does not
  // reach (it draws the box's inside above the camera; the OpenGL frame draws planes).
  EXPECT_EQ(shots[0][470 * 640 + 5] & 0xF8FCF8, shots[1][470 * 640 + 5] & 0xF8FCF8);
}

// The small map's terrain with the tanks on it, looked down on from near (no fog,
// clouds or sea in sight), through both modules: the same picture within a tolerance.
TEST_F(GlWorldTest, TerrainAndTanksMatchTheGlideModulesPicture) {
  std::vector<std::uint32_t> shots[2];
  for (int m = 0; m < 2; ++m) {
    shots[m] = SmallMapFrame(kModules[m], 1000.0f, {374, 3.5f, 74}, {394, 3.5f, 80}, {384, 45, 30}, {384, 2, 78},
                             "compare_terrain_");
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_LT(Differing(shots[0], shots[1], 24), 640 * 480 / 20) << "pixels that differ by more than 24 in a channel";
  const Census gl = Count(shots[0], 0, 640), glide = Count(shots[1], 0, 640);
  EXPECT_GT(glide.green, 100000);
  EXPECT_NEAR(gl.green, glide.green, glide.green / 10);
  EXPECT_NEAR(gl.red, glide.red, glide.red / 4 + 50);
  EXPECT_NEAR(gl.blue, glide.blue, glide.blue / 4 + 50);
}

// A hovering tank's shadow on the grass: the terrain below it gets the darker shadow
// pieces in both modules, and none when the tank casts no shadow.
TEST_F(GlWorldTest, AShadowFallsOnTheTerrainUnderATankInBothModules) {
  int dark[2][2] = {};
  std::vector<std::uint32_t> shots[2];
  // The player's shadow detail at full (its top third turns shadows on).
  const std::int32_t savedShadow = g_pUiData ? g_pUiData->shadowDetail : 0;
  if (g_pUiData) g_pUiData->shadowDetail = 100;
  for (int m = 0; m < 2; ++m) {
    g_worldSettings = WorldSettings{};
    g_worldSettings.world.cloud_height = 1000.0f;
    Start(kModules[m]);
    ASSERT_NO_FATAL_FAILURE(OpenSmallMap());
    ShadowTank caster;
    caster.type = kObjectTank;
    caster.handle = 100;
    caster.tank.Build(tank_, 4, 0.35f, {384, 14, 70}, 0.0f);
    s_caster = &caster;
    g_screenHost.firstObjectOfType = FirstVehicle;
    g_screenHost.nextObjectOfType = NextVehicle;
    g_screenHost.getDrawList = [](View*, int, const ModelBox*) -> ModelInstance* { return nullptr; };
    View* view = MakeView({384, 45, 30}, {384, 2, 78});
    MatchFieldOfView(view);
    for (int casts = 1; casts >= 0; --casts) {
      caster.casts = casts;
      const auto px = Frame(std::string("shadow_") + (casts ? "on_" : "off_") + kModules[m]);
      if (casts) shots[m] = px;
      for (int y = 150; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
          dark[m][casts] += Gr(p) < 60 && Gr(p) > 8;
        }
    }
    EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << kModules[m];
    g_screenHost.getDrawList = GetDrawList;
    CloseSmallMap();
    StopScreenModule();
    s_caster = nullptr;
  }
  if (g_pUiData) g_pUiData->shadowDetail = savedShadow;
  for (int m = 0; m < 2; ++m) {
    EXPECT_GT(dark[m][1], 1500) << kModules[m] << ": the shadow";
    EXPECT_LT(dark[m][0], dark[m][1] / 10) << kModules[m] << ": no caster, no shadow";
  }
  EXPECT_NEAR(dark[0][1], dark[1][1], dark[1][1] / 4) << "the shadow covers about as much in both";
  EXPECT_LT(Differing(shots[0], shots[1], 24), 640 * 480 / 20);
}

// A stage view (the vehicle picture of the menus) draws the tanks' source polygons
// through the OpenGL batches: the same picture as the Glide module's stage.
TEST_F(GlWorldTest, StageViewShowsTheTanksAsTheGlideModuleDoes) {
  std::vector<std::uint32_t> shots[2];
  for (int m = 0; m < 2; ++m) {
    g_worldSettings = WorldSettings{};
    Start(kModules[m]);
    PlaceTanks({-3.8f, -1, 16}, {3.8f, -1, 18}, false);  // the stage's callback lists them
    View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
    ViewCamera* cam = g_screenApi.ViewGetMVView(view);
    cam->frame.matrix = kMat34Identity;
    cam->frame.matrix.SetTranslation({0, 3, 0});
    MatrixLookAt(&cam->frame.matrix, {0, 0, 17}, {0, 1, 0});
    MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
    ASSERT_EQ(g_screenApi.ViewSetStage(view, StageTanks, nullptr, 0x00204030), kResultOk);
    g_screenApi.ViewOn(view, 1);
    shots[m] = Frame(std::string("stage_") + kModules[m]);
    EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << kModules[m];
    StopScreenModule();
  }
  const Census gl = Count(shots[0], 0, 640), glide = Count(shots[1], 0, 640);
  ASSERT_GT(glide.red, 1000);
  ASSERT_GT(glide.blue, 1000);
  ExpectTanksAgree(gl, glide, 5);
  EXPECT_LT(Differing(shots[0], shots[1], 40), 640 * 480 / 25);
}

// The small map's world view below the clouds with fog, the cloud plane and the sea
// through both modules, where both draw the same things.
TEST_F(GlWorldTest, FoggedWorldViewMatchesTheGlideModulesPicture) {
  std::vector<std::uint32_t> shots[2];
  for (int m = 0; m < 2; ++m) {
    shots[m] = SmallMapFrame(kModules[m], 120.0f, {374, 3.5f, 74}, {394, 3.5f, 80}, {384, 15, 44}, {384, 4, 100},
                             "compare_fog_");
    ASSERT_FALSE(HasFatalFailure());
  }
  // Both draw the near cloud plane at the top, and the terrain, the lake and the tanks
  // from below the horizon down. Between them the board module shows its cloud box's
  // open side (the clear colour) and its own fog colour at the horizon, the OpenGL
  // frame its fogged cloud plane down to the sea plane beyond the map.
  EXPECT_LT(Differing(shots[0], shots[1], 24, 0, 40), 640 * 40 / 10) << "the cloud plane";
  EXPECT_LT(Differing(shots[0], shots[1], 24, 150, 480), 640 * 330 / 100) << "terrain, lake and tanks";
  const Census gl = Count(shots[0], 0, 640, 150, 480), glide = Count(shots[1], 0, 640, 150, 480);
  EXPECT_NEAR(gl.green, glide.green, glide.green / 20);
  EXPECT_NEAR(gl.red, glide.red, glide.red / 4);
  EXPECT_NEAR(gl.blue, glide.blue, glide.blue / 4);
  // The OpenGL frame's fog over its cloud plane down to the horizon.
  EXPECT_GT(Count(shots[0], 0, 640, 60, 125).fog, 30000);
}

}  // namespace
}  // namespace gltest
