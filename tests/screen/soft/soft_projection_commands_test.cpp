/*
 * Checks vertex projection, the flat box and clipped quad drawing, and the console commands of the
 * software renderer. The projection tests call plain functions on hand-made vertices and map
 * points, while the box tests draw into a real 8-bit surface and read pixels back. The command
 * tests call the handlers directly, with host and core callbacks replaced by lambdas, and judge
 * them by printed lines, settings and files. Much of the state is global, such as the projection,
 * the view rectangle and the perspective switch, so tests set it before use and some put it back
 * at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "screen/soft/palette_tables.h"
#include "screen/soft/projection.h"
#include "screen/soft/soft_commands.h"
#include "tests/screen/soft/soft_module_support.h"

namespace {

using softtest::kBlack;
using softtest::Picture8;
using softtest::SoftModuleTest;
using softtest::SoftRasterTest;
using softtest::Vertex;

TEST(SoftProjection, SnapsToSixteenthsOnceAndRecomputesTextureCoordinates) {
  g_viewProjection = SoftProjection{1, 1, 0, 0, 1};
  SoftClipVertex a, b;
  // Positions go to the nearest sixteenth: 100.03 * 16 = 1600.48 becomes 1600, so 100.0, while
  // 100.04 * 16 = 1600.64 becomes 1601, so 100.0625. Cutting off instead of rounding would give
  // 100.0 for both.
  a.clipX = 100.03f;
  a.clipY = 100.04f;
  a.clipW = 1;
  a.s = 64;
  a.t = 32;
  b.clipX = 20;
  b.clipY = 40;
  // With w 4 the position is divided, 20 / 4 = 5 and 40 / 4 = 10; oow holds 1 / 4 and the vertex's
  // a field holds w itself.
  b.clipW = 4;
  SoftClipVertex* list[2] = {&a, &b};
  ProjectClipVertices(list, 2);
  EXPECT_EQ(a.v.x, 100.0f);
  EXPECT_EQ(a.v.y, 100.0625f);
  EXPECT_EQ(a.v.a, 1.0f);
  EXPECT_EQ(a.v.tmu[0].sow, 64.0f);
  EXPECT_EQ(b.v.x, 5.0f);
  EXPECT_EQ(b.v.y, 10.0f);
  EXPECT_EQ(b.v.oow, 0.25f);
  EXPECT_EQ(b.v.a, 4.0f);
  // Projected already this frame: the position stays, only s/w and t/w change.
  a.clipX = 300;
  a.s = 8;
  ProjectClipVertices(list, 1);
  EXPECT_EQ(a.v.x, 100.0f);
  EXPECT_EQ(a.v.tmu[0].sow, 8.0f);
  // A vertex at w 0 gives no infinities.
  SoftClipVertex z;
  z.clipW = 0;
  SoftClipVertex* one[1] = {&z};
  ProjectShadowVertices(one, 1);
  EXPECT_EQ(z.v.oow, 0.0f);
}

TEST(SoftProjection, MapPointsTakeTheOriginZoomAndStageScale) {
  // In these numbers 48 world units make one map unit, so x 96 adds 2 to origin 10 and z 48 adds 1
  // to origin 20. The first call gives 4 * 11 = 44 and 4 * 232 = 928, with z counted down from
  // 255. The second leaves out the factor 4, and its offsets 4 and 6 arrive halved, as 2 and 3.
  g_mapScreen = MapScreenState{10, 20, 4.0f, 2.0f};
  float p[3] = {96, 0, 48};
  MapPointToScreen(p, 1, 2);
  EXPECT_FLOAT_EQ(p[0], 4.0f * (10 + 2 - 1));
  EXPECT_FLOAT_EQ(p[2], 4.0f * (255 - 21 - 2));
  float q[3] = {96, 480, 48};
  MapPointToScreen3(q, 4, 6);
  EXPECT_FLOAT_EQ(q[0], 10 + 2 + 2);
  EXPECT_FLOAT_EQ(q[1], 10);
  EXPECT_FLOAT_EQ(q[2], 255 - 21 + 3);
  // The map state is global and this test has no fixture to reset it.
  g_mapScreen = MapScreenState{};
}

class SoftBoxTest : public SoftRasterTest {
 protected:
  void SetUp() override {
    SoftRasterTest::SetUp();
    Open(40, 20);
    // Open leaves the view rectangle alone, so it is set here for each test; the order is left,
    // top, right, bottom.
    std::fill(std::begin(CurrentViewRect), std::end(CurrentViewRect), 0);
    CurrentViewRect[2] = 40;
    CurrentViewRect[3] = 20;
  }
};

TEST_F(SoftBoxTest, Box2DFillsAndOutlinesInTheTwoDColours) {
  // The box starts at (10, 10) and is 20 wide and 5 high, filled with 2D colour 0 and outlined
  // with 3. The right outline lies on column 10 + 20 = 30, so the box covers 21 columns and 31 is
  // the first one outside.
  DrawBox2D(10, 10, 20, 5, 0, 3);
  const std::uint8_t red = Color2DIndexTable[0], white = Color2DIndexTable[3];
  EXPECT_EQ(Pixel(15, 12), red);
  EXPECT_EQ(Pixel(10, 10), white);
  EXPECT_EQ(Pixel(20, 10), white);
  EXPECT_EQ(Pixel(29, 12), red);
  EXPECT_EQ(Pixel(30, 12), white);
  EXPECT_EQ(Pixel(10, 13), white);
  EXPECT_EQ(Pixel(31, 12), kBlack);
}

TEST_F(SoftBoxTest, ClippedQuadStartsAtTheViewEdgeWithTheTextureFromThere) {
  // A 16-texel picture whose texel value is its column.
  auto texture = softtest::Texture(Picture8(16, 16, [](int x, int) { return 100 + x; }));
  SelectSoftTexture(texture.get());
  DeviceTexCombine(4);
  CurrentViewRect[0] = 10;
  // 20 pixels wide from x 0, half of it left of the view: drawn from the view's left
  // edge, with the texture from half-way across, exactly as the whole quad would be.
  const DeviceVertex tl = Vertex(0, 2, 10, 0, 0), tr = Vertex(20, 2, 10, 256, 0);
  const DeviceVertex br = Vertex(20, 10, 10, 256, 256), bl = Vertex(0, 10, 10, 0, 256);
  const int order[4] = {0, 1, 2, 3};
  const DeviceVertex whole[4] = {tl, tr, br, bl};
  DeviceDrawPolygon(4, order, whole);
  // Columns left of the view are recorded as black whatever they hold, so the whole quad, drawn
  // past the view's edge, can be compared with the clipped one.
  auto picture = [this] {
    std::vector<int> p;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) p.push_back(x < 10 ? kBlack : Pixel(x, y));
    return p;
  };
  const std::vector<int> expected = picture();
  Clear(kBlack);
  DrawClippedQuad(tl, tr, br, bl);
  EXPECT_EQ(Pixel(9, 5), kBlack);
  // Texture coordinates run 0 to 256 over 20 pixels and 16 texels, so column 10 is at 128, which
  // is texel 8 with value 100 + 8.
  EXPECT_EQ(Pixel(10, 5), 108);
  EXPECT_EQ(picture(), expected);
  // Wholly outside the view: nothing.
  Clear(kBlack);
  const DeviceVertex l0 = Vertex(0, 2), l1 = Vertex(8, 2), l2 = Vertex(8, 10), l3 = Vertex(0, 10);
  DrawClippedQuad(l0, l1, l2, l3);
  int drawn = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) drawn += Pixel(x, y) != kBlack;
  EXPECT_EQ(drawn, 0);
  // The unique_ptr gives up the reader before the call, so it does not delete it as well.
  ReleaseBmpTexture(texture.release());
}

class SoftCommandsTest : public SoftModuleTest {
 protected:
  // Static because the callbacks capture nothing and still have to reach them; SetUp clears them,
  // as their values outlive a test.
  static std::vector<const ConsoleCommandTable*> registered;
  static int removed;
  void SetUp() override {
    SoftModuleTest::SetUp();
    registered.clear();
    removed = 0;
    host_.registerCommandTable = [](const ConsoleCommandTable* table, const void* tag) -> Result {
      // The table's own address serves as the tag it is registered under.
      EXPECT_EQ(static_cast<const void*>(table), tag);
      registered.push_back(table);
      return kResultOk;
    };
    host_.unregisterCommands = [](const void*) { return ++removed; };
  }
  // Expects success from every handler run through it, so bad arguments too must end in a message
  // and not in an error result.
  void Run(ConsoleHandler handler, const char* args = "") {
    EXPECT_EQ(handler("x", args, 0, nullptr), kResultOk);
  }
};
std::vector<const ConsoleCommandTable*> SoftCommandsTest::registered;
int SoftCommandsTest::removed = 0;

TEST_F(SoftCommandsTest, TheTableHoldsFourteenRowsInOrder) {
  const char* names[] = {"perspective", "texinfo", "drawfront", "line_window", "crosshairs", "stats", "shadow",
                         "resolution", "vid", "tally", "+tally", "-tally", "grsave", "2mon"};
  for (int i = 0; i < kSoftCommandCount; ++i) {
    EXPECT_STREQ(SoftCommandTable[i].name, names[i]);
    EXPECT_NE(SoftCommandTable[i].handler, nullptr);
    EXPECT_EQ(SoftCommandTable[i].user, 0u);
  }
  // One row past the count has a null name and marks the table's end.
  EXPECT_EQ(SoftCommandTable[kSoftCommandCount].name, nullptr);
  EXPECT_EQ(RegisterSoftCommands(), kResultOk);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0], SoftCommandTable);
  EXPECT_EQ(UnregisterSoftCommands(), 1);
  // The shared rows go to the core's handlers.
  static int tallies = 0;
  g_softCore.tally = [](const char* name, const char*, std::uintptr_t, ConsoleCommand*) -> Result {
    tallies += name[0] == '+';
    return kResultOk;
  };
  // Row 10 is "+tally". The count rises only if the handler passes the command's name on, since
  // the fake looks for the leading '+'.
  SoftCommandTable[10].handler("+tally", "", 0, nullptr);
  EXPECT_EQ(tallies, 1);
}

TEST_F(SoftCommandsTest, VidListsTheModesOrPicksOne) {
  host_.displayMode = 4;
  Run(VidCommand, "  2");
  EXPECT_EQ(g_softSettings.displayMode, 2);
  EXPECT_TRUE(softtest::g_printed.empty());
  // Each bad argument prints the list and leaves the earlier choice of 2 alone: two heading lines,
  // seven modes, a blank line and the current mode make 11. The current mode comes from the host,
  // 4, not from the setting.
  for (const char* bad : {"7", "-1", "x", ""}) {
    softtest::g_printed.clear();
    Run(VidCommand, bad);
    EXPECT_EQ(g_softSettings.displayMode, 2) << bad;
    ASSERT_EQ(softtest::g_printed.size(), 11u) << bad;
    EXPECT_EQ(softtest::g_printed[0], "Available Modes");
    EXPECT_EQ(softtest::g_printed[1], "---------------");
    EXPECT_EQ(softtest::g_printed[2], "   0:320 x 200");
    EXPECT_EQ(softtest::g_printed[8], "   6:960 x 720");
    EXPECT_EQ(softtest::g_printed[9], "");
    EXPECT_EQ(softtest::g_printed[10], "Current Mode: 4:640 x 480");
  }
  // Mode 9 is not among modes 0 to 6, so the last line has nothing to name.
  host_.displayMode = 9;
  softtest::g_printed.clear();
  Run(VidCommand);
  EXPECT_EQ(softtest::g_printed.size(), 10u);  // no current-mode line
}

TEST_F(SoftCommandsTest, SwitchesPrintTheirNewState) {
  static int shadows = 0;
  g_softCore.toggleShadows = [] { return shadows = !shadows; };
  Run(ResolutionCommand);
  Run(ResolutionCommand);
  Run(PerspectiveCommand);
  Run(ShadowCommand);
  Run(LineWindowCommand);  // no line window: nothing
  g_softCore.toggleLineWindow = [] { return 1; };
  Run(LineWindowCommand);
  Run(TexInfoCommand);
  EXPECT_EQ(softtest::g_printed, (std::vector<std::string>{"Low-Resolution.", "High-Resolution.",
                                                            "Perspective Correction Off", "Shadows On.",
                                                            "Line window On."}));
  EXPECT_EQ(host_.redrawRequested, 1);
  static int front = -1;
  g_softCore.drawFront = [](int f) { front = f; };
  Run(DrawFrontCommand);
  EXPECT_EQ(front, 1);
  Run(DrawFrontCommand);
  EXPECT_EQ(front, 0);
  // Perspective correction is a global switch that was turned off once above, so one more toggle
  // turns it back on.
  TogglePerspective();
}

TEST_F(SoftCommandsTest, GrSaveWritesTexturesNewestFirstThenModelsAndAppendsWithPlus) {
  TextureStoreStart();
  WritePicture("one", Picture8(4, 4, [](int, int) { return 1; }));
  WritePicture("two", Picture8(4, 4, [](int, int) { return 2; }));
  ::Texture* t = nullptr;
  ASSERT_EQ(TextureAdd("one", &t, 0), kResultOk);
  ASSERT_EQ(TextureAdd("two", &t, 0), kResultOk);
  g_softCore.firstModel = [] { return 1; };
  // The walk visits models 1, 2 and 3 and ends at -1. Model 2 has a null name and must be left out
  // without ending the walk.
  g_softCore.nextModel = [](int i) { return i < 3 ? i + 1 : -1; };
  g_softCore.modelName = [](int i) -> const char* { return i == 2 ? nullptr : i == 1 ? "err" : "tank"; };
  const std::string file = (folder_.path() / "list.txt").string();
  auto read = [&] {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string once = "t two\nt one\nm err\nm tank\n";
  // Leading blanks are skipped before the '+' is looked for, and appending to a file that does not
  // exist yet creates it.
  Run(GrSaveCommand, (" +" + file).c_str());
  Run(GrSaveCommand, ("+" + file).c_str());
  EXPECT_EQ(read(), once + once);
  Run(GrSaveCommand, file.c_str());
  EXPECT_EQ(read(), once);
  EXPECT_EQ(softtest::g_printed.back(), "Graphics Data Writen");
  // A path that cannot be opened is reported on the console, and the handler still returns
  // success.
  Run(GrSaveCommand, (folder_.str() + "/no/such/folder/x").c_str());
  EXPECT_EQ(softtest::g_printed.back(), "Cannot open \"" + folder_.str() + "/no/such/folder/x\" for writing.");
}

}  // namespace
