// Terrain drawing through the Glide module, headless: the unit-normal table, the map
// lit once in place by RenderMapOpen (and not again by a second open), the software
// module keeping the map's texture units, a screenshot of lit plain and subdivided
// cells, shore water and fog over a small map, and objects hidden behind a hill by the
// line-of-sight pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "interface/world_settings.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/frontend/ui_data.h"
#include "interface/map_data.h"
#include "interface/model.h"
#include "platform/system/files.h"
#include "platform/glide/glide.h"
#include "screen/core/world/normal_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

namespace G = plat::Glide;

const std::string kGameDir = TARVEX_TEST_GAME_DIR;
const std::string kGlide = kGameDir + "/Data/DLL/gfx_glide.so";
const std::string kSoft = kGameDir + "/Data/DLL/gfx_soft.so";

// ---- The unit-normal table -----------------------------------------------------------

float Distance(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }

TEST(NormalTable, HoldsTheTwiceSubdividedIcosahedronInMapOrder) {
  const MVVERTEX* t = MVNORMALBYTE::m_NormalTable;
  ASSERT_EQ(MVNORMALBYTE::m_NormalTableCount, 162);
  // The construction, exactly: poles, the ring at 36 degree steps, then midpoints of the
  // pairs the map format lists.
  const int pairs[150][2] = {
      {0, 4}, {0, 6}, {0, 8}, {0, 2}, {0, 10}, {1, 5}, {1, 7}, {1, 9}, {1, 11}, {1, 3},
      {2, 4}, {4, 6}, {6, 8}, {8, 10}, {2, 10}, {3, 5}, {3, 4}, {4, 5}, {5, 7}, {5, 6},
      {6, 7}, {7, 9}, {7, 8}, {8, 9}, {9, 11}, {9, 10}, {10, 11}, {3, 11}, {2, 11}, {2, 3},
      {39, 41}, {40, 41}, {39, 40}, {36, 38}, {37, 38}, {36, 37}, {33, 35}, {34, 35}, {33, 34}, {30, 32},
      {31, 32}, {30, 31}, {27, 29}, {28, 29}, {27, 28}, {26, 38}, {10, 38}, {11, 38}, {38, 40}, {11, 40},
      {2, 40}, {26, 40}, {25, 35}, {8, 35}, {9, 35}, {35, 37}, {9, 37}, {10, 37}, {25, 37}, {24, 32},
      {6, 32}, {7, 32}, {32, 34}, {7, 34}, {8, 34}, {24, 34}, {23, 29}, {4, 29}, {5, 29}, {29, 31},
      {5, 31}, {6, 31}, {23, 31}, {22, 41}, {2, 41}, {3, 41}, {28, 41}, {3, 28}, {4, 28}, {22, 28},
      {20, 21}, {21, 39}, {3, 39}, {11, 39}, {20, 39}, {19, 20}, {1, 20}, {11, 20}, {20, 36}, {11, 36},
      {9, 36}, {19, 36}, {18, 19}, {1, 19}, {9, 19}, {19, 33}, {9, 33}, {7, 33}, {18, 33}, {17, 18},
      {1, 18}, {7, 18}, {18, 30}, {7, 30}, {5, 30}, {17, 30}, {1, 21}, {17, 21}, {1, 17}, {5, 17},
      {17, 27}, {5, 27}, {3, 27}, {21, 27}, {3, 21}, {15, 16}, {16, 26}, {10, 26}, {2, 26}, {15, 26},
      {0, 16}, {14, 16}, {14, 25}, {8, 25}, {10, 25}, {16, 25}, {10, 16}, {0, 14}, {13, 14}, {13, 24},
      {6, 24}, {8, 24}, {14, 24}, {8, 14}, {0, 13}, {12, 13}, {12, 23}, {4, 23}, {6, 23}, {13, 23},
      {6, 13}, {0, 12}, {12, 15}, {0, 15}, {2, 15}, {15, 22}, {2, 22}, {4, 22}, {12, 22}, {4, 12}};
  double exact[162][3] = {{0, 1, 0}, {0, -1, 0}};
  for (int k = 0; k < 10; ++k) {
    const double a = 36.0 * k * 3.14159265358979323846 / 180.0;
    exact[2 + k][0] = 2.0 / std::sqrt(5.0) * std::sin(a);
    exact[2 + k][1] = (k % 2 ? -1.0 : 1.0) / std::sqrt(5.0);
    exact[2 + k][2] = 2.0 / std::sqrt(5.0) * std::cos(a);
  }
  for (int m = 12; m < 162; ++m) {
    const int a = pairs[m - 12][0], b = pairs[m - 12][1];
    double s[3], len = 0;
    for (int j = 0; j < 3; ++j) {
      s[j] = exact[a][j] + exact[b][j];
      len += s[j] * s[j];
    }
    for (int j = 0; j < 3; ++j) exact[m][j] = s[j] / std::sqrt(len);
    // The two entries summed lie one edge of their sphere apart.
    const float apart = Distance(t[a], t[b]);
    if (m < 42) EXPECT_NEAR(apart, 1.0515f, 1e-4) << m;
    else EXPECT_TRUE(std::fabs(apart - 0.5465f) < 1e-4 || std::fabs(apart - 0.6180f) < 1e-4) << m << " " << apart;
  }
  for (int i = 0; i < 162; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(t[i][j], exact[i][j], 1.1e-6) << i << "." << j;
  // Rows as the map format holds them.
  const struct {
    int index;
    float x, y, z;
  } held[] = {{2, 0.0f, 0.447214f, 0.894427f},       {3, 0.525732f, -0.447214f, 0.723606f},
              {4, 0.850650f, 0.447214f, 0.276394f},  {12, 0.5f, 0.850651f, 0.162460f},
              {27, 0.809017f, -0.525731f, 0.262866f}, {42, 0.162460f, -0.276394f, 0.947213f},
              {161, 0.702047f, 0.674609f, 0.228108f}};
  for (const auto& h : held) {
    EXPECT_FLOAT_EQ(t[h.index].x, h.x) << h.index;
    EXPECT_FLOAT_EQ(t[h.index].y, h.y) << h.index;
    EXPECT_FLOAT_EQ(t[h.index].z, h.z) << h.index;
  }
  float closest = 10.0f;
  for (int i = 0; i < 162; ++i)
    for (int j = i + 1; j < 162; ++j) closest = std::min(closest, Distance(t[i], t[j]));
  EXPECT_GE(closest, 0.2759f);
  for (int i = 162; i < 256; ++i) EXPECT_EQ(Vec3Length(t[i]), 0.0f) << i;
}

// ---- The sample terrain ----------------------------------------------------------------

constexpr int kMapCells = 24;
constexpr float kCell = 16.0f;
constexpr int kHillX = 14, kHillZ = 14;

// The table entry nearest to a unit normal.
std::uint8_t NearestNormal(const Vec3& n) {
  int best = 0;
  for (int i = 1; i < MVNORMALBYTE::m_NormalTableCount; ++i)
    if (Vec3Dot(MVNORMALBYTE::m_NormalTable[i], n) > Vec3Dot(MVNORMALBYTE::m_NormalTable[best], n)) best = i;
  return std::uint8_t(best);
}

int HillLevel(int x, int z) {
  if (x <= 4) return 6;  // under the sea
  if (x == 5) return 12;
  const float d = std::sqrt(float((x - kHillX) * (x - kHillX) + (z - kHillZ) * (z - kHillZ)));
  return 14 + std::max(0, int(28.0f - 4.0f * d));
}

// A sea along x = 0..4 with shore cells that show the water texture, grass rising to a
// hill whose top cells are subdivided rock with a raised middle vertex.
struct SampleTerrain {
  MapBuilder builder{kMapCells, kMapCells, kCell};
  MapData* map = nullptr;

  void Build(Texture* grass, Texture* rock) {
    // Height 2 per level above level 10: levels 0..10 lie at or below the sea.
    for (int l = 0; l < 256; ++l) builder.altitudes[l] = float(l - 10) * 2.0f;
    TileDesc plain;
    plain.texture = grass;
    plain.regions.push_back(RegionDesc::Leaf(0));
    plain.texCoords = {{0, 0}, {0.85f, 0.85f}, {0.85f, 0}, {0, 0}, {0, 0.85f}, {0.85f, 0.85f}};
    const int grassTile = builder.AddTile(plain);
    TileDesc shore = plain;
    shore.kind = 4;
    shore.texCoords = {{0.88f, 0.52f}, {0.98f, 0.73f}, {0.98f, 0.52f}, {0.88f, 0.52f}, {0.88f, 0.73f}, {0.98f, 0.73f}};
    const int shoreTile = builder.AddTile(shore);
    TileDesc hill;
    hill.texture = rock;
    hill.vertices = {{0, 0, 0}, {kCell, 0, 0}, {kCell, 0, kCell}, {0, 0, kCell}, {kCell / 2, 0, kCell / 2}};
    hill.heights = {6 * 256};
    hill.light = {0};  // the raised middle faces straight up
    hill.reducedVertexCount = 4;
    const int c[5] = {builder.AddTexCoord(0, 0), builder.AddTexCoord(1, 0), builder.AddTexCoord(1, 1),
                      builder.AddTexCoord(0, 1), builder.AddTexCoord(0.5f, 0.5f)};
    auto tri = [&](int a, int b, int d) {
      TriangleDesc t;
      t.vertex[0] = std::uint8_t(a), t.vertex[1] = std::uint8_t(b), t.vertex[2] = std::uint8_t(d);
      t.coord[0] = std::uint16_t(c[a]), t.coord[1] = std::uint16_t(c[b]), t.coord[2] = std::uint16_t(c[d]);
      return t;
    };
    hill.triangles[0] = {tri(0, 4, 1), tri(1, 4, 2), tri(2, 4, 3), tri(3, 4, 0)};
    hill.triangles[1] = {tri(0, 2, 1), tri(0, 3, 2)};
    hill.regions = {RegionDesc::Split(1, 0, 1, 2),    RegionDesc::Split(-1, 1, 3, 4), RegionDesc::Split(-1, 1, 5, 6),
                    RegionDesc::Leaf(1, 2, 4, 3),     RegionDesc::Leaf(1, 3, 4, 0),   RegionDesc::Leaf(1, 1, 4, 2),
                    RegionDesc::Leaf(1, 0, 4, 1)};
    const int hillTile = builder.AddTile(hill);

    auto height = [&](int x, int z) {
      x = std::clamp(x, 0, kMapCells);
      z = std::clamp(z, 0, kMapCells);
      const int l = HillLevel(x, z);
      return l < 11 ? 0.0f : builder.altitudes[l];
    };
    for (int z = 0; z <= kMapCells; ++z)
      for (int x = 0; x <= kMapCells; ++x) {
        builder.SetLevel(x, z, std::uint8_t(HillLevel(x, z)));
        const Vec3 n = Vec3Normalize({-(height(x + 1, z) - height(x - 1, z)) / (2 * kCell), 1.0f,
                                      -(height(x, z + 1) - height(x, z - 1)) / (2 * kCell)});
        builder.SetLight(x, z, NearestNormal(n));
        const int dx = x - kHillX, dz = z - kHillZ;
        builder.SetTile(x, z, x <= 4 ? shoreTile : (dx * dx + dz * dz < 9 ? hillTile : grassTile));
      }
    map = builder.Build();
  }
};

class TerrainModuleTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    g_worldSettings.world.fog_near = 60.0f;
    g_worldSettings.world.fog_far = 420.0f;
    g_worldSettings.world.fog_color = 0xB0B8C8;
    g_worldSettings.world.sky_color = 0x6080C0;
    savedUi_ = *g_pUiData;
    SetDetail(100, 100);
  }
  void TearDown() override {
    StopScreenModule();
    g_screenHost.getDrawList = GetDrawList;
    *g_pUiData = savedUi_;
    ScreenModuleTest::TearDown();
  }

  static void SetDetail(int terrain, int lineOfSight) {
    g_pUiData->terrainDetail = terrain;
    g_pUiData->objectDetail = 100;
    g_pUiData->shadowDetail = 100;
    g_pUiData->lineOfSightDetail = lineOfSight;
    g_pUiData->fogDetail = 100;
  }

  void StartWithTerrain(const std::string& module = kGlide) {
    ASSERT_EQ(StartScreenModule(module.c_str()), kResultOk);
    Texture* grass = nullptr;
    Texture* rock = nullptr;
    ASSERT_EQ(g_screenApi.TextureAdd("DgrassD1", &grass, 0), kResultOk);
    ASSERT_EQ(g_screenApi.TextureAdd("DrockD1", &rock, 0), kResultOk);
    terrain_.Build(grass, rock);
  }

  View* MakeWorldView(Vec3 eye, Vec3 target) {
    View* view = MakeCameraView(eye, target);
    EXPECT_EQ(g_screenApi.ViewSetWorld(view), kResultOk);
    g_screenApi.ViewOn(view, 1);
    return view;
  }

  SampleTerrain terrain_;
  UiData savedUi_;
};

// ---- RenderMapOpen ---------------------------------------------------------------------

struct MapCopy {
  std::vector<std::uint8_t> light;
  std::vector<TexCoord> coords;
  std::vector<std::uint8_t> tileLight;
  explicit MapCopy(const MapData& m) {
    for (int i = 0; i < m.cellCount; ++i) light.push_back(m.cells[i].light);
    coords.assign(m.texCoords, m.texCoords + m.texCoordCount);
    for (int i = 0; i < m.tileEntryCount; ++i)
      if (m.tileEntries[i].light) tileLight.push_back(m.tileEntries[i].light[0]);
  }
};

TEST_F(TerrainModuleTest, OpeningLightsTheMapOnceAndScalesItsTextureCoordinates) {
  ASSERT_EQ(StartScreenModule(kGlide.c_str()), kResultOk);
  g_worldSettings.world.sun_light = 0.9f;
  g_worldSettings.world.ambient_light = 0.2f;
  g_worldSettings.world.sun_rise = kHalfPi;  // the sun overhead
  // The probes stand inside the map: the sea set-up gives the edge cells the shade of
  // cell (0, 0).
  MapBuilder b(6, 6, 8.0f);
  b.AddTexCoord(0.25f, 0.5f);
  TileDesc sub;
  sub.vertices = {{0, 0, 0}, {8, 0, 0}, {8, 0, 8}, {0, 0, 8}, {4, 0, 4}};
  sub.heights = {0};
  sub.light = {1};
  b.AddTile(sub);
  b.AddTile(sub);
  // Indices: straight up, straight down, beyond the table, a tilted normal.
  const std::uint8_t indices[] = {0, 1, 162, 255, 4};
  const int probe[5] = {257, 258, 259, 260, 513};
  for (int i = 0; i < 5; ++i) b.SetLight(probe[i] % 256, probe[i] / 256, indices[i]);
  MapData* map = b.Build();
  // Tile entries may share their light data: each byte is lit once all the same.
  const_cast<TileEntry&>(map->tileEntries[2]).light = map->tileEntries[1].light;
  const MapCopy before(*map);

  ASSERT_EQ(g_screenApi.RenderMapOpen(map), kResultOk);
  // Sun and ambient together reach 255; facing away gives the ambient 0.2 x 256.
  EXPECT_EQ(map->cells[257].light, 255);
  EXPECT_EQ(map->cells[258].light, 51);
  EXPECT_EQ(map->cells[259].light, 0);
  EXPECT_EQ(map->cells[260].light, 0);
  // Entry 4 rises 0.447214 towards the sun.
  EXPECT_EQ(map->cells[513].light, int(0.2f * 256.0f + 0.447214f * 0.9f * 256.0f));
  EXPECT_EQ(map->tileEntries[1].light[0], 51) << "the extra vertex's index 1 faces down";
  // Every other corner held index 0: full light.
  EXPECT_EQ(map->cells[514].light, 255);
  EXPECT_FLOAT_EQ(map->texCoords[0].u, 64.0f);
  EXPECT_FLOAT_EQ(map->texCoords[0].v, 128.0f);
  EXPECT_EQ(map->screenPrepared, 1);

  // A second open (a restarted map screen, a reloaded module) must not light shades
  // as if they were indices, nor scale the coordinates again.
  const MapCopy first(*map);
  ASSERT_EQ(g_screenApi.RenderMapOpen(map), kResultOk);
  const MapCopy second(*map);
  EXPECT_EQ(second.light, first.light);
  EXPECT_EQ(second.tileLight, first.tileLight);
  ASSERT_EQ(second.coords.size(), first.coords.size());
  EXPECT_FLOAT_EQ(second.coords[0].u, first.coords[0].u);
  EXPECT_NE(first.light, before.light);
  g_screenApi.RenderMapClose();

  // No record, a damaged record: refused, and nothing is bound or changed.
  EXPECT_EQ(g_screenApi.RenderMapOpen(nullptr), kResultBadArgument);
  MapBuilder broken(2, 2, 8.0f);
  MapData* bad = broken.Build();
  bad->width = 0;
  bad->cells[0].light = 1;
  EXPECT_EQ(g_screenApi.RenderMapOpen(bad), kResultBadArgument);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: RenderMapOpen"));
  EXPECT_EQ(bad->cells[0].light, 1);
  EXPECT_EQ(bad->screenPrepared, 0);
}

TEST_F(TerrainModuleTest, SoftModuleKeepsTheMapsTextureUnits) {
  // The software module finds its palette in the program folder.
  const std::string previous = plat::CurrentFolder();
  ASSERT_TRUE(plat::SetCurrentFolder(kGameDir));
  const Result started = StartScreenModule(kSoft.c_str());
  ASSERT_EQ(started, kResultOk);
  MapBuilder b(2, 2, 8.0f);
  b.AddTexCoord(0.25f, 0.5f);
  MapData* map = b.Build();
  // Its pictures, the HUD's too, are read there as well.
  const Result opened = g_screenApi.RenderMapOpen(map);
  plat::SetCurrentFolder(previous);
  ASSERT_EQ(opened, kResultOk);
  EXPECT_FLOAT_EQ(map->texCoords[0].u, 0.25f);
  EXPECT_FLOAT_EQ(map->texCoords[0].v, 0.5f);
  // Lit as in every module: straight up under the default sun (0.15 + sin 40 x 0.85).
  EXPECT_EQ(map->cells[0].light, 178);
}

// ---- The world view over the sample terrain ------------------------------------------------

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int Gr(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }

// What the world view leaves of the sky is, in gfx_soft, the dithered gradient from
// the zenith's blue down to the fog colour at the horizon, never the black of a
// cleared drawing: below the clouds and above them, with or without a map.
TEST_F(TerrainModuleTest, SoftModulesSkyRunsFromTheZenithToTheFogColour) {
  // The module reads its palette and pictures from the program folder as its screen
  // opens, at the first frame.
  struct InFolder {
    std::string previous = plat::CurrentFolder();
    ~InFolder() { plat::SetCurrentFolder(previous); }
  } inGameFolder;
  ASSERT_TRUE(plat::SetCurrentFolder(kGameDir));
  ASSERT_EQ(StartScreenModule(kSoft.c_str()), kResultOk);
  g_worldSettings.world.cloud_height = 1000.0f;
  auto near = [](std::uint32_t c, int r, int g, int b, int within) {
    return std::abs(R(c) - r) + std::abs(Gr(c) - g) + std::abs(B(c) - b) <= within;
  };
  struct Case {
    const char* what;
    float height;
    bool up;  // looking steeply up: the view's top nears the zenith; else level: its bottom is the horizon
  };
  const Case cases[] = {{"below the clouds, level", 100, false},
                        {"below the clouds, up", 100, true},
                        {"above them, level", 1500, false},
                        {"above them, up", 1500, true}};
  View* last = nullptr;
  for (const Case& c : cases) {
    if (last) g_screenApi.ViewOn(last, 0);
    // A short far distance keeps the cloud box and the sea out of the view.
    last = MakeWorldView({0, c.height, 0}, {0, c.height + (c.up ? 500.0f : 0.0f), 300});
    g_screenApi.ViewSetFar(last, 200.0f);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const auto px = Shot(std::string("soft_sky_") + std::to_string(&c - cases));
    ASSERT_EQ(px.size(), 640u * 480u) << c.what;
    int black = 0, zenith = 0, horizon = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
        black += p == 0;
        if (y < 40) zenith += B(p) - R(p) > 50;  // the zenith's blue, 60 96 170
        if (y >= 440) horizon += near(p, 0xB0, 0xB8, 0xC8, 40);
      }
    EXPECT_EQ(black, 0) << c.what;
    if (c.up) EXPECT_GT(zenith, 640 * 40 * 9 / 10) << c.what;
    else EXPECT_GT(horizon, 640 * 40 * 9 / 10) << c.what;
  }
}

TEST_F(TerrainModuleTest, WorldViewShowsLitCellsHillAndShoreWaterUnderFog) {
  StartWithTerrain();
  ASSERT_EQ(g_screenApi.RenderMapOpen(terrain_.map), kResultOk);
  MakeWorldView({150, 90, 400}, {170, 10, 190});
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  G::SetRecording(true);
  G::ClearRecording();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  G::SetRecording(false);
  int triangles = 0, fogOn = 0;
  for (const auto& c : G::RecordedCalls()) {
    triangles += c.name == "DrawTriangle";
    fogOn += c.name == "FogMode" && c.args == "2";
  }
  EXPECT_GT(triangles, 300);
  EXPECT_GE(fogOn, 1);
  const auto px = Shot("terrain");
  // Water (the sea texture's blue) on the right, grass in the middle, rock on the hill
  // top, and the far terrain gone into the fog colour.
  int water = 0, grass = 0, rock = 0, fogged = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t c = px[std::size_t(y) * 640 + std::size_t(x)];
      if (B(c) > R(c) + 30 && B(c) > Gr(c) + 10) ++water;
      if (Gr(c) > R(c) + 25 && Gr(c) > B(c) + 25) ++grass;
      if (R(c) > B(c) + 15 && R(c) >= Gr(c) && R(c) > 90) ++rock;
      if (std::abs(R(c) - 0xB0) + std::abs(Gr(c) - 0xB8) + std::abs(B(c) - 0xC8) < 24) ++fogged;
    }
  EXPECT_GT(water, 2000);
  EXPECT_GT(grass, 20000);
  EXPECT_GT(rock, 500);
  EXPECT_GT(fogged, 1000);

  // At terrain detail 0 every subdivided cell is distant: its reduced mesh of two
  // triangles takes the place of the full four.
  SetDetail(0, 100);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  G::SetRecording(true);
  G::ClearRecording();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  G::SetRecording(false);
  int reduced = 0;
  for (const auto& c : G::RecordedCalls()) reduced += c.name == "DrawTriangle";
  EXPECT_LT(reduced, triangles - 20);
}

// ---- Line of sight ---------------------------------------------------------------------------

ModelInstanceOf<1> s_object;
bool s_withObject = false;
ModelInstance* ObjectList(View*, int kind, const ModelBox*) {
  return kind == 2 && s_withObject ? s_object.instance() : nullptr;
}

// The one object of the draw list: model `model` standing unturned at `at`.
void PlaceObject(int model, Vec3 at) {
  s_object.layout = "*";
  s_object.radius = 6.0f;
  s_object.flags = 0;
  s_object.parts[0].model = std::uint32_t(model);
  for (int i = 0; i < 9; ++i) s_object.parts[0].rot[i] = kMat34Identity[i];
  s_object.parts[0].pos[0] = at.x, s_object.parts[0].pos[1] = at.y, s_object.parts[0].pos[2] = at.z;
  g_screenHost.getDrawList = ObjectList;
}

TEST_F(TerrainModuleTest, ObjectsBehindTheHillAreHiddenByTheLineOfSight) {
  int tank = 0;
  struct Case {
    const char* what;
    Vec3 eye, target, object;
    int lineOfSight;
    bool drawn;
  } cases[] = {
      {"behind the hill", {224, 16, 360}, {224, 16, 100}, {224, 8, 90}, 10, false},
      {"before the hill", {224, 16, 360}, {224, 16, 100}, {218, 8, 330}, 10, true},
      {"line of sight off", {224, 16, 360}, {224, 16, 100}, {224, 8, 90}, 100, true},
      {"camera looking down steeply", {224, 200, 200}, {224, 8, 100}, {224, 8, 90}, 10, true},
  };
  for (const Case& c : cases) {
    SetDetail(100, c.lineOfSight);
    StartWithTerrain();
    ASSERT_EQ(g_screenApi.RModelAdd("tank", &tank), kResultOk);
    ASSERT_EQ(g_screenApi.RenderMapOpen(terrain_.map), kResultOk);
    PlaceObject(tank, c.object);
    // A far distance whose cells fit the visibility grid.
    g_screenApi.ViewSetFar(MakeWorldView(c.eye, c.target), 300.0f);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);  // detail settings taken
    auto count = [&](bool object) {
      s_withObject = object;
      G::SetRecording(true);
      G::ClearRecording();
      EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
      G::SetRecording(false);
      int n = 0;
      for (const auto& call : G::RecordedCalls()) n += call.name == "DrawTriangle";
      return n;
    };
    const int without = count(false), with = count(true);
    EXPECT_GT(without, 0) << c.what << ": the terrain is drawn";
    EXPECT_EQ(with > without, c.drawn) << c.what << ": " << with << " against " << without;
    Shot(std::string("sight_") + std::to_string(&c - cases));
    StopScreenModule();
  }
}

// gfx_soft takes a vertex's depth from its a field: the core's projection puts the
// distance there for it (not the alpha of 255 the board gets), so that a tank
// before the camera is drawn over the ground it stands on rather than lost behind
// it at one common depth.
TEST_F(TerrainModuleTest, SoftModuleDrawsATankOverTheGroundItStandsOn) {
  struct InFolder {
    std::string previous = plat::CurrentFolder();
    ~InFolder() { plat::SetCurrentFolder(previous); }
  } inGameFolder;
  ASSERT_TRUE(plat::SetCurrentFolder(kGameDir));
  StartWithTerrain(kSoft);
  int tank = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &tank), kResultOk);
  ASSERT_EQ(g_screenApi.RenderMapOpen(terrain_.map), kResultOk);
  PlaceObject(tank, {160, 8, 330});
  MakeWorldView({150, 40, 400}, {170, 10, 190});
  auto frame = [&](bool object, const std::string& name) {
    s_withObject = object;
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    return Shot(name);
  };
  frame(false, "soft_terrain_first");  // detail settings taken
  const auto ground = frame(false, "soft_terrain");
  const auto withTank = frame(true, "soft_terrain_tank");
  ASSERT_EQ(ground.size(), 640u * 480u);
  ASSERT_EQ(withTank.size(), 640u * 480u);
  int grass = 0, changed = 0;
  for (std::size_t i = 0; i < ground.size(); ++i) {
    const std::uint32_t c = ground[i];
    if (Gr(c) > R(c) + 25 && Gr(c) > B(c) + 25) ++grass;
    changed += withTank[i] != c;
  }
  EXPECT_GT(grass, 20000);
  EXPECT_GT(changed, 500) << "the tank shows over the ground";
  s_withObject = false;
}

}  // namespace
