// Render models and their drawing in the Glide module, loaded through the game's
// binding headless: the sample models with their parts, boxes and detail records,
// damaged and missing files, and screenshots of a stage view and a world view of two
// tanks in their owners' colours with decal, scrolled and translucent parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/writers/mmg_writer.h"
#include "common/math/view_camera.h"
#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "interface/model.h"
#include "platform/glide/glide.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

namespace G = plat::Glide;

const std::string kModulePath = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/gfx_glide.so";

using namespace testsupport;  // the sample tank's parts, handles and placing

class ModelDrawingTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    // The test's own folder is searched first (and written to), so that its damaged
    // models are found there.
    ScreenModuleTest::SetUp();
    std::filesystem::create_directories(HomeData() / "Models");
    ASSERT_EQ(StartScreenModule(kModulePath.c_str()), kResultOk);
    ASSERT_EQ(g_screenApi.RModelAdd("tank", &tank_), kResultOk);
  }

  void WriteModel(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(home_.path() / "Data" / "Models" / (name + ".mmg"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  int tank_ = 0;
};

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int Gr(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }

// ---- Loading ---------------------------------------------------------------------------

TEST_F(ModelDrawingTest, LoadsTheSampleModelsWithTheirPartsBoxesAndDetails) {
  EXPECT_GE(tank_, 2);
  EXPECT_STREQ(g_screenApi.RModelName(1), "ERR");
  EXPECT_STREQ(g_screenApi.RModelName(tank_), "TANK");
  int again = 0;
  EXPECT_EQ(g_screenApi.RModelAdd("Tank", &again), kResultOk);
  EXPECT_EQ(again, tank_);
  EXPECT_EQ(g_screenApi.RModelFind("TANK"), tank_);
  for (const char* name : {"bunker", "lift", "hatch", "accbunk", "acclift", "acchatch"}) {
    int index = 0;
    EXPECT_EQ(g_screenApi.RModelAdd(name, &index), kResultOk) << name;
    EXPECT_GT(index, tank_) << name;
  }
  EXPECT_EQ(g_screenApi.RModelGetFirst(), 1);
  EXPECT_EQ(g_screenApi.RModelNext(tank_ + 6), 0);
  EXPECT_EQ(g_screenApi.RModelNext(1), 2);

  // The hull's box, its collision box list, and the radius of part 0 whatever the part bits.
  const ModelBox* hull = g_screenApi.RModelMVBOX(Handle(tank_, kHull));
  EXPECT_FLOAT_EQ(hull->min.x, -2.0f);
  EXPECT_FLOAT_EQ(hull->min.y, 0.4f);
  EXPECT_FLOAT_EQ(hull->max.y, 1.9f);
  EXPECT_FLOAT_EQ(hull->max.z, 3.0f);
  int count = -1;
  const ModelBox* list = g_screenApi.RModelMultiMVBOX(Handle(tank_, kHull), &count);
  ASSERT_EQ(count, 1);
  EXPECT_FLOAT_EQ(list->max.y, 1.9f);
  EXPECT_EQ(g_screenApi.RModelMultiMVBOX(Handle(tank_, kTurret), &count), nullptr);
  EXPECT_EQ(count, 0);
  const float r = g_screenApi.RModelRadius(Handle(tank_, kHull));
  EXPECT_NEAR(r, std::sqrt(4.0f + 1.4f * 1.4f + 9.0f), 1e-4);
  EXPECT_FLOAT_EQ(g_screenApi.RModelRadius(Handle(tank_, kGun)), r);
  EXPECT_NEAR(g_screenApi.RModelRadiusSquared(Handle(tank_, 0)), r * r, 1e-3);
  // Invalid handles: the zero box, no list, radius 0.
  for (std::uint32_t bad : {Handle(tank_, 7), Handle(900, 0), Handle(0, 0)}) {
    const ModelBox* b = g_screenApi.RModelMVBOX(bad);
    EXPECT_EQ(b->min.x, 0.0f);
    EXPECT_EQ(b->max.z, 0.0f);
    EXPECT_EQ(g_screenApi.RModelMultiMVBOX(bad, &count), nullptr);
  }
  EXPECT_EQ(g_screenApi.RModelRadius(Handle(900, 0)), 0.0f);

  // World box: detail 0 of part 0 turned a quarter and moved.
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, 0, kHalfPi, 0);
  m.SetTranslation({100, 0, 50});
  ModelBox box;
  g_screenApi.RModelWorldBox(Handle(tank_, kTurret), m.m, &box);
  EXPECT_NEAR(box.min.x, 97.0f, 1e-4);
  EXPECT_NEAR(box.max.x, 103.0f, 1e-4);
  EXPECT_NEAR(box.min.z, 48.0f, 1e-4);
  EXPECT_NEAR(box.max.z, 52.0f, 1e-4);
  const ModelBox* none = g_screenApi.RModelWorldBox(Handle(900, 0), m.m, nullptr);
  EXPECT_EQ(none->min.x, 100.0f);
  EXPECT_EQ(none->max.z, 50.0f);
}

TEST_F(ModelDrawingTest, PointsOnASurfaceLieOnItsPolygons) {
  // The hull's sloped front carries sub-index 1.
  float points[3 * 32], normals[3 * 32];
  ASSERT_EQ(g_screenApi.RModelPyroPointList(Handle(tank_, kHull), 1, 7, points, normals), 7);
  for (int i = 0; i < 7; ++i) {
    const float* p = points + 3 * i;
    EXPECT_GE(p[1], 1.4f - 1e-4f);
    EXPECT_LE(p[1], 1.9f + 1e-4f);
    EXPECT_GE(p[0], -2.0f - 1e-4f);
    EXPECT_LE(p[0], 2.0f + 1e-4f);
    EXPECT_LE(p[2], 3.0f + 1e-4f);
    // The group's normal: one of the wedge's faces.
    EXPECT_NEAR(normals[3 * i] * normals[3 * i] + normals[3 * i + 1] * normals[3 * i + 1] +
                    normals[3 * i + 2] * normals[3 * i + 2], 1.0f, 1e-4);
  }
  EXPECT_EQ(g_screenApi.RModelPyroPointList(Handle(tank_, kHull), 3, 7, points, normals), 0);
  EXPECT_EQ(g_screenApi.RModelPyroPointList(Handle(tank_, kHull), 1, 0, points, normals), 0);
  EXPECT_EQ(g_screenApi.RModelPyroPointList(Handle(tank_, 9), 1, 7, points, normals), 0);
}

ModelInstanceOf<1> s_single;
ModelInstance* SingleList(View*, int kind, const ModelBox*) { return kind == 2 ? s_single.instance() : nullptr; }

int TrianglesDrawn() {
  int n = 0;
  for (const auto& c : G::RecordedCalls()) n += c.name == "DrawTriangle";
  return n;
}

TEST_F(ModelDrawingTest, DetailDistancesComeFromTheDatabaseOrTheRadius) {
  // Detail 0 a box, detail 1 a plate: which one a world view draws tells the distances.
  MmgModel cube;
  MmgPart part;
  part.details.emplace_back(MmgDetail{});
  MmgAddBox(*part.details[0], {-1, -1, -1}, {1, 1, 1}, 0);
  part.details.emplace_back(MmgDetail{});
  MmgAddPlate(*part.details[1], {-1, -1, -1}, {1, 1, 1}, 0);
  MmgFitBounds(part);
  cube.parts = {part};
  WriteModel("cube", WriteMmg(cube));
  WriteModel("plain", WriteMmg(cube));
  ASSERT_EQ(DbInit(), kResultOk);
  ASSERT_EQ(DbSetNode("model", nullptr, nullptr, 1), kResultOk);
  ASSERT_EQ(DbSetNode("CUBE", "11 22 33", DbFindNode("model", nullptr), 1), kResultOk);
  int fromDb = 0, fromRadius = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("cube", &fromDb), kResultOk);
  ASSERT_EQ(g_screenApi.RModelAdd("plain", &fromRadius), kResultOk);
  View* view = MakeCameraView({0, 5, 0}, {0, 0, 15});
  ASSERT_EQ(g_screenApi.ViewSetWorld(view), kResultOk);
  g_screenApi.ViewOn(view, 1);
  // The world's own cloud layer and sea come first in every frame: the model's
  // triangles are those beyond a frame with an empty draw list.
  g_screenHost.getDrawList = [](View*, int, const ModelBox*) -> ModelInstance* { return nullptr; };
  G::SetRecording(true);
  G::ClearRecording();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  G::SetRecording(false);
  const int sky = TrianglesDrawn();
  g_screenHost.getDrawList = SingleList;
  // The plate is two triangles; the box's faces towards the eye are more.
  constexpr int kPlate = 2, kBox = -1;
  struct Case {
    int model;
    float z;
    int triangles;
  } cases[] = {
      {fromDb, 8, kBox},        // nearer than 11: the box
      {fromDb, 15, kPlate},     // between 11 and 22: the plate
      {fromDb, 40, 0},          // beyond 33: nothing
      {fromRadius, 15, kBox},   // nearer than sqrt 3 x 20
      {fromRadius, 100, kPlate},  // beyond sqrt 3 x 20 and 75
  };
  for (const Case& c : cases) {
    s_single.layout = "*";
    s_single.radius = 2.0f;
    s_single.flags = kInstanceFixedDetail;
    Place(s_single.parts[0], Handle(c.model, 0), 0, {0, 0, c.z});
    G::SetRecording(true);
    G::ClearRecording();
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    G::SetRecording(false);
    if (c.triangles == kBox) {
      EXPECT_GT(TrianglesDrawn() - sky, kPlate) << "model " << c.model << " at " << c.z;
    } else {
      EXPECT_EQ(TrianglesDrawn() - sky, c.triangles) << "model " << c.model << " at " << c.z;
    }
  }
  g_screenHost.getDrawList = GetDrawList;
}

TEST_F(ModelDrawingTest, DamagedOrMissingFilesGiveTheErrorModel) {
  int index = -1;
  EXPECT_EQ(g_screenApi.RModelAdd("nosuchmodel", &index), kResultFail);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(testsupport::ConsoleSaid("nosuchmodel"));

  MmgModel m;
  MmgPart part;
  part.details.emplace_back(MmgDetail{});
  MmgAddBox(*part.details[0], {-1, -1, -1}, {1, 1, 1}, 0);
  m.parts = {part};
  auto file = WriteMmg(m);
  file.resize(file.size() - 10);
  WriteModel("broken", file);
  EXPECT_EQ(g_screenApi.RModelAdd("broken", &index), kResultFail);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: RMODEL \"broken\" is damaged"));

  file = WriteMmg(m);
  file[3] = '0';
  WriteModel("oldstyle", file);
  EXPECT_EQ(g_screenApi.RModelAdd("oldstyle", &index), kResultFail);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: RMODEL \"oldstyle\" Bad Version"));

  // A part texture that cannot be had.
  m.parts[0]->texture = "NoSuchTexture";
  WriteModel("untextured", WriteMmg(m));
  EXPECT_EQ(g_screenApi.RModelAdd("untextured", &index), kResultFail);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(g_screenApi.RModelFind("untextured"), 0);
}

// ---- Drawing ---------------------------------------------------------------------------

SampleTank s_red, s_blue;
ModelInstanceOf<1> s_err;

ModelInstance* StageScene(void*, View*, ViewCamera*) { return s_red.instance(); }
ModelInstance* WorldList(View*, int kind, const ModelBox*) { return kind == 2 ? s_red.instance() : nullptr; }

void BuildScene(int tank, std::uint8_t flags) {
  s_red.Build(tank, 4, 0.35f, {-3.8f, 0, 14}, -0.6f, flags);
  s_blue.Build(tank, 7, -0.5f, {3.8f, 0, 16}, 0.5f, flags);
  s_red.record.next = s_blue.instance();
  s_blue.record.next = nullptr;
}

// Owner-tinted pixels: clearly red where the red tank is, clearly blue where the blue one is.
struct Census {
  int red = 0, blue = 0, orange = 0;
};
Census Count(const std::vector<std::uint32_t>& px, int x0, int x1) {
  Census c;
  for (int y = 0; y < 480; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      if (R(p) > 100 && R(p) > 2 * Gr(p) && R(p) > 2 * B(p)) ++c.red;
      if (B(p) > 100 && B(p) > 2 * R(p) && B(p) > 2 * Gr(p)) ++c.blue;
      if (R(p) > 150 && Gr(p) > 60 && B(p) < Gr(p) && R(p) > Gr(p) + 40) ++c.orange;
    }
  return c;
}

TEST_F(ModelDrawingTest, StageViewShowsLitOwnerTintedTanksWithTranslucentParts) {
  BuildScene(tank_, 0);
  View* view = MakeCameraView({0, 6, 0}, {0, 1, 15});
  ASSERT_EQ(g_screenApi.ViewSetStage(view, StageScene, this, 0xFF203040), kResultOk);
  // A new stage shows the map screen; "R-" switches it to its object list (and, like
  // every mode command, answers as an unknown one).
  EXPECT_EQ(g_screenApi.ViewSetData(view, "R-", nullptr), kResultFail);
  // Sunlight from above, behind the eye's right shoulder.
  float ambient = 0.2f, sun = 0.8f, shine[3] = {-0.4f, -0.8f, 0.45f};
  ASSERT_EQ(g_screenApi.ViewSetData(view, "A", &ambient), kResultOk);
  ASSERT_EQ(g_screenApi.ViewSetData(view, "B", &sun), kResultOk);
  ASSERT_EQ(g_screenApi.ViewSetData(view, "S", shine), kResultOk);
  g_screenApi.ViewOn(view, 1);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const auto px = Shot("stage");
  const Census left = Count(px, 0, 320), right = Count(px, 320, 640);
  EXPECT_GT(left.red, 2000);
  EXPECT_LT(left.blue, left.red / 20);
  EXPECT_GT(right.blue, 1000);
  EXPECT_LT(right.red, right.blue / 20);
  // The lamps glow orange over the hull fronts; the background stays its colour.
  EXPECT_GT(left.orange + right.orange, 40);
  EXPECT_EQ(px[5 * 640 + 5], 0x203040u);
}

TEST_F(ModelDrawingTest, WorldViewDrawsDecalMainTranslucentAndForegroundPasses) {
  BuildScene(tank_, kInstanceDecalPart3);
  s_err.layout = "^*";
  s_err.radius = 0.0f;
  s_err.colour = 12;
  s_err.flags = kInstanceForeground;
  Place(s_err.parts[0], Handle(1, 0), 0.4f, {0, 2.5f, 9});
  s_blue.record.next = s_err.instance();
  g_screenHost.getDrawList = WorldList;
  View* view = MakeCameraView({0, 7, 2}, {0, 1, 15});
  ASSERT_EQ(g_screenApi.ViewSetWorld(view), kResultOk);
  g_screenApi.ViewOn(view, 1);
  G::SetRecording(true);
  G::ClearRecording();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  G::SetRecording(false);
  // The stripe (part 3) is drawn in the decal pass, against the bias.
  int compareToBias = 0, depthMaskOff = 0;
  for (const auto& c : G::RecordedCalls()) {
    if (c.name == "DepthBufferMode" && c.args == "4") ++compareToBias;
    if (c.name == "DepthMask" && c.args == "0") ++depthMaskOff;
  }
  EXPECT_EQ(compareToBias, 2);
  // The two sky passes (behind the scene and in front) write no depth either.
  EXPECT_EQ(depthMaskOff, 1 + 2) << "one translucent list";
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const auto px = Shot("world");
  const Census left = Count(px, 0, 320), right = Count(px, 320, 640);
  EXPECT_GT(left.red, 1000);
  EXPECT_GT(right.blue, 500);
  g_screenHost.getDrawList = GetDrawList;
}

}  // namespace
