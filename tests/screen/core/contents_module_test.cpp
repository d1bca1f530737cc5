// The view contents drawn by the Glide module, headless: the tiled backdrop, the
// console with coloured and shadowed text scrolling and its edit line following typed
// keys, the stats line, a centred requester, the fade, and a world view's sky, cloud
// layer and sea under fog; their data commands and null views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "platform/glide/glide.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

namespace G = plat::Glide;

const std::string kModulePath = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/gfx_glide.so";

using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBB, row 0 at the top

class ContentsModuleTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    ASSERT_EQ(ConsoleInit(), kResultOk);
    ASSERT_EQ(StartScreenModule(kModulePath.c_str()), kResultOk);
  }
  void TearDown() override {
    // The module goes before the console whose view it draws.
    g_consoleView = nullptr;
    StopScreenModule();
    ConsoleShutdown();
    ScreenModuleTest::TearDown();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  }

  static int Count(const Pixels& px, int x0, int y0, int x1, int y1, bool (*match)(std::uint32_t)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += match(px[std::size_t(y) * 640 + std::size_t(x)]) ? 1 : 0;
    return n;
  }
  static int R(std::uint32_t c) { return int(c >> 16); }
  static int Gr(std::uint32_t c) { return int((c >> 8) & 0xFF); }
  static int B(std::uint32_t c) { return int(c & 0xFF); }
};

bool White(std::uint32_t c) { return c == 0xF8FCF8; }
bool Yellow(std::uint32_t c) { return c == 0xF8FC00; }
bool Black(std::uint32_t c) { return c == 0; }

TEST_F(ContentsModuleTest, ConsoleScrollsAndEditsOverTheTiledBackdrop) {
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 0), kResultOk);
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  g_screenApi.ViewOn(g_consoleView, 1);
  for (int i = 0; i < 40; ++i) ConsolePrintf("line %d of the console\n", i);
  ConsolePrintf("\x02" "fyellow words\x06 then white\n");
  g_screenApi.ViewSetData(g_consoleView, "S", nullptr);
  for (const char* key = "echo hi"; *key; ++key) ConsoleEditKey(std::uint16_t(std::uint8_t(*key)));
  Frames(2);
  const Pixels first = Shot("console");
  const ViewCamera* cam = g_screenApi.ViewGetMVView(g_consoleView);
  const int x0 = cam->left, y0 = cam->top, x1 = cam->right + 1, y1 = cam->bottom + 1;
  EXPECT_GT(Count(first, x0, y0, x1, y1, White), 500);
  EXPECT_GT(Count(first, x0, y0, x1, y1, Yellow), 20);
  // The drop shadow: black pixels beside the glyphs on the dark panel.
  EXPECT_GT(Count(first, x0, y0, x1, y1, Black), 200);
  // The tiled backdrop outside the console: more than one colour, never black.
  EXPECT_EQ(Count(first, 0, y1 + 10, 640, 480, Black), 0);
  EXPECT_NE(first[470 * 640 + 10], first[470 * 640 + 40]);
  // The edit line sits at the bottom row of glyphs: typing more changes only it.
  for (const char* key = "llo there"; *key; ++key) ConsoleEditKey(std::uint16_t(std::uint8_t(*key)));
  Frames(1);
  const Pixels typed = Shot("console_typed");
  const int glyph = g_screenHost.screenHeight * 8 / 480;
  int changedEdit = 0, changedAbove = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0 + 120; x < x1; ++x) {
      const bool differs = first[std::size_t(y) * 640 + std::size_t(x)] != typed[std::size_t(y) * 640 + std::size_t(x)];
      (y >= y1 - glyph - 2 ? changedEdit : changedAbove) += differs;
    }
  EXPECT_GT(changedEdit, 20);
  EXPECT_EQ(changedAbove, 0);
  // Behind the 16 typed characters stands the blinking cursor (an underline in its
  // bottom rows, or nothing), not the colour code's letter drawn as text: nothing
  // white above the underline's rows.
  const int cursorX = x0 + 16 * glyph;
  EXPECT_EQ(Count(typed, cursorX, y1 - glyph - 2, cursorX + glyph, y1 - 3, White), 0);
  // "U" scrolls one line back: the text above the edit line moves, and new text does
  // not bring it back until "B".
  g_screenApi.ViewSetData(g_consoleView, "U", nullptr);
  Frames(1);
  const Pixels up = Shot("console_up");
  int moved = 0;
  for (int y = y0; y < y1 - 3 * glyph; ++y)
    for (int x = x0; x < x1; ++x) moved += typed[std::size_t(y) * 640 + std::size_t(x)] != up[std::size_t(y) * 640 + std::size_t(x)];
  EXPECT_GT(moved, 200);
  ConsolePrintf("one more line\n");
  Frames(1);
  const Pixels still = Shot("console_still");
  int same = 0, total = 0;
  for (int y = y0; y < y1 - 3 * glyph; ++y)
    for (int x = x0; x < x1; ++x, ++total) same += up[std::size_t(y) * 640 + std::size_t(x)] == still[std::size_t(y) * 640 + std::size_t(x)];
  EXPECT_EQ(same, total);
  EXPECT_EQ(g_screenApi.ViewSetData(g_consoleView, "B", nullptr), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetData(g_consoleView, "?", nullptr), kResultFail);
  // The backdrop answers no commands; null views are refused.
  EXPECT_EQ(g_screenApi.ViewSetData(g_screenHost.baseView, "B", nullptr), kResultFail);
  EXPECT_EQ(g_screenApi.ViewSetText(nullptr, 0, 0, 0, 0, nullptr, 0, 0), kResultBadArgument);
  EXPECT_EQ(g_screenApi.ViewSendText(g_screenHost.baseView, "x"), kResultBadArgument);
  EXPECT_EQ(g_screenApi.ViewSetBackdrop(nullptr, "bak", 64, 64, 0), kResultBadArgument);
  EXPECT_EQ(g_screenApi.ViewSetNULL(nullptr), kResultBadArgument);
}

TEST_F(ContentsModuleTest, StatsLineRequesterAndFade) {
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 0), kResultOk);
  ExecuteCommandLine("stats");
  View* box = g_screenApi.ViewCreate(0, 0, 240, 64, 500);
  ASSERT_EQ(g_screenApi.ViewSetRequester(box, "Leave the battle?\n\n   Yes (Y)   No (N)"), kResultOk);
  g_screenApi.ViewOn(box, 1);
  const ViewCamera* cam = g_screenApi.ViewGetMVView(box);
  EXPECT_EQ(cam->left, 200);
  EXPECT_EQ(cam->top, 208);
  EXPECT_EQ(cam->right, 439);
  EXPECT_EQ(cam->bottom, 271);
  // The requester takes no appended text.
  EXPECT_EQ(g_screenApi.ViewSendText(box, "more"), kResultOk);
  for (int i = 0; i < 3; ++i) {
    g_worldSettings.frameRealTimeMs += 600;
    Frames(1);
  }
  const Pixels px = Shot("stats_requester");
  EXPECT_GT(Count(px, 200, 208, 440, 272, White), 60);
  EXPECT_GT(Count(px, 0, 468, 640, 480, White), 100);  // the stats line's numbers
  // Half fade: the backdrop darkens to about half.
  const std::uint32_t before = px[100 * 640 + 100];
  g_screenApi.SetFadeLevel(0.5f);
  Frames(1);
  const Pixels faded = Shot("fade");
  const std::uint32_t after = faded[100 * 640 + 100];
  EXPECT_LT(R(after) + Gr(after) + B(after), (R(before) + Gr(before) + B(before)) * 3 / 4);
  EXPECT_GT(R(after) + Gr(after) + B(after), (R(before) + Gr(before) + B(before)) / 4);
  g_screenApi.SetFadeLevel(0.0f);
  g_screenApi.ViewRelease(box);
}

// A static backdrop draws only when a redraw is asked for: the fade back from black
// must still bring its picture back.
// A text view without a panel over a static backdrop (the chat's views between games):
// the backdrop is kept from frame to frame, so once the view's text changes it must be
// drawn again under it, or the new text lands on the old.
TEST_F(ContentsModuleTest, ATextChangedOverAStaticBackdropShowsAloneAsAWholeRedrawShowsIt) {
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
  View* view = g_screenApi.ViewCreate(0, 400, 640, 48, 500);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(g_screenApi.ViewSetText(view, 4096, 16, g_consoleSettings.char_w, g_consoleSettings.char_h, nullptr, 0,
                                    0xff101010),
            kResultOk);
  g_screenApi.ViewOn(view, 1);
  ASSERT_EQ(g_screenApi.ViewSendText(view, "the first words\nand more of them\n"), kResultOk);
  Frames(4);
  // Scrolled by a line of other letters.
  ASSERT_EQ(g_screenApi.ViewSendText(view, "XYZ XYZ XYZ XYZ XYZ\n"), kResultOk);
  Frames(3);
  const Pixels changed = Shot("text_over_kept_backdrop");
  g_screenHost.redrawRequested = 1;
  Frames(3);
  const Pixels whole = Shot("text_over_kept_backdrop_whole");
  ASSERT_EQ(changed.size(), whole.size());
  int differing = 0;
  for (std::size_t i = 0; i < changed.size(); ++i) differing += changed[i] != whole[i];
  EXPECT_EQ(differing, 0);
}

TEST_F(ContentsModuleTest, AStaticBackdropComesBackAfterAFade) {
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
  Frames(3);
  const std::uint32_t shown = Shot("static_before")[100 * 640 + 100];
  ASSERT_GT(R(shown) + Gr(shown) + B(shown), 0);
  // Drawn again while the screen is black (as at the start, behind the first fade)...
  g_screenApi.SetFadeLevel(0.99f);
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
  Frames(3);
  const std::uint32_t dark = Shot("static_dark")[100 * 640 + 100];
  EXPECT_LT(R(dark) + Gr(dark) + B(dark), (R(shown) + Gr(shown) + B(shown)) / 4);
  // ...then faded in: the picture is back.
  for (float level : {0.6f, 0.2f, 0.0f}) {
    g_screenApi.SetFadeLevel(level);
    Frames(3);
  }
  EXPECT_EQ(Shot("static_after")[100 * 640 + 100], shown);
}

TEST_F(ContentsModuleTest, WorldViewShowsSkyCloudsAndSeaUnderFog) {
  // The cloud box stands at 512 until a map sets its planes.
  g_worldSettings.world.cloud_height = 512.0f;
  g_worldSettings.world.fog_near = 200.0f;
  g_worldSettings.world.fog_far = 3000.0f;
  View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  ViewCamera* cam = g_screenApi.ViewGetMVView(view);
  cam->frame.matrix = kMat34Identity;
  cam->frame.matrix.SetTranslation({0, 40, 0});
  MatrixLookAt(&cam->frame.matrix, {0, 45, 200}, {0, 1, 0});
  MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
  g_screenApi.ViewSetFar(view, 200000.0f);
  ASSERT_EQ(g_screenApi.ViewSetWorld(view), kResultOk);
  g_screenApi.ViewOn(view, 1);
  // World commands.
  EXPECT_EQ(g_screenApi.ViewSetData(view, "*B0", nullptr), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "*b", nullptr), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "*D", nullptr), kResultFail);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "*Q", nullptr), kResultFail);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "B", nullptr), kResultFail);
  Frames(2);
  const Pixels below = Shot("world_below");
  // Above the horizon the cloud ceiling fades into the fog colour; below it the sea.
  const std::uint32_t fog = g_worldSettings.world.fog_color;
  auto near = [](std::uint32_t a, std::uint32_t b, int d) {
    return std::abs(R(a) - R(b)) <= d && std::abs(Gr(a) - Gr(b)) <= d && std::abs(B(a) - B(b)) <= d;
  };
  int fogged = 0, seaBlue = 0;
  for (int x = 0; x < 640; x += 4) {
    for (int y = 150; y < 330; y += 4) fogged += near(below[std::size_t(y) * 640 + std::size_t(x)], fog, 24);
    const std::uint32_t s = below[std::size_t(470) * 640 + std::size_t(x)];
    seaBlue += B(s) > R(s);
  }
  EXPECT_GT(fogged, 100) << "the horizon in fog";
  EXPECT_GT(seaBlue, 100) << "the sea near the eye";
  EXPECT_EQ(Count(below, 0, 0, 640, 480, Black), 0);
  // The clouds overhead are textured: several colours near the top.
  std::vector<std::uint32_t> seen;
  for (int x = 0; x < 640; ++x) {
    const std::uint32_t c = below[std::size_t(5) * 640 + std::size_t(x)];
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  EXPECT_GT(seen.size(), 3u);
  // With the view's own far distance the cloud box's walls lie beyond it: the sky
  // they leave is the fog colour, never black.
  g_screenApi.ViewSetFar(view, 1000.0f);
  Frames(2);
  const Pixels shortFar = Shot("world_below_far1000");
  EXPECT_EQ(Count(shortFar, 0, 0, 640, 480, Black), 0);
  int foggedSky = 0;
  for (int x = 0; x < 640; x += 4) foggedSky += near(shortFar[std::size_t(200) * 640 + std::size_t(x)], fog, 24);
  EXPECT_GT(foggedSky, 100);
  g_screenApi.ViewSetFar(view, 200000.0f);

  // Above the clouds: the sky colour and the cloud roof below, a border of width 3
  // and a tint that darkens the edges more than the centre.
  cam->frame.matrix = kMat34Identity;
  cam->frame.matrix.SetTranslation({0, 700, 0});
  MatrixLookAt(&cam->frame.matrix, {0, 680, 200}, {0, 1, 0});
  MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
  float tint = 0.5f;
  EXPECT_EQ(g_screenApi.ViewSetData(view, "*B3", nullptr), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "*D", &tint), kResultOk);
  Frames(2);
  const Pixels above = Shot("world_above");
  const std::uint32_t sky = g_worldSettings.world.sky_color;
  const std::uint32_t top = above[std::size_t(20) * 640 + 320], centre = above[std::size_t(240) * 640 + 320];
  EXPECT_GT(R(top), B(top)) << "the sky colour, darkened";
  EXPECT_LT(R(top), R(sky));
  EXPECT_GT(R(centre) + Gr(centre) + B(centre), R(top) + Gr(top) + B(top));
  EXPECT_TRUE(Black(above[std::size_t(240) * 640 + 2])) << "the border";
  EXPECT_FALSE(Black(above[std::size_t(240) * 640 + 6]));
  g_screenApi.ViewRelease(view);
}

// Before any map sets the cloud planes the ceiling still stands at the world's cloud
// height: an eye at 700 under clouds at 1000 sees them textured overhead (the
// built-in box at 512 beneath it would leave the sky plain fog).
TEST_F(ContentsModuleTest, TheCloudCeilingStandsAtTheWorldsCloudHeight) {
  g_worldSettings.world.cloud_height = 1000.0f;
  g_worldSettings.world.fog_near = 200.0f;
  g_worldSettings.world.fog_far = 3000.0f;
  View* view = MakeCameraView({0, 700, 0}, {0, 700, 200});
  g_screenApi.ViewSetFar(view, 200000.0f);
  ASSERT_EQ(g_screenApi.ViewSetWorld(view), kResultOk);
  g_screenApi.ViewOn(view, 1);
  Frames(2);
  const Pixels px = Shot("world_ceiling_1000");
  std::vector<std::uint32_t> seen;
  for (int x = 0; x < 640; ++x) {
    const std::uint32_t c = px[std::size_t(5) * 640 + std::size_t(x)];
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  EXPECT_GT(seen.size(), 3u) << "the clouds overhead";
  EXPECT_EQ(Count(px, 0, 0, 640, 480, Black), 0);
  g_screenApi.ViewRelease(view);
}

TEST_F(ContentsModuleTest, StageWithoutASceneShowsItsClearColourOnly) {
  View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  g_screenApi.ViewOn(view, 1);
  static int calls = 0;
  calls = 0;
  auto nothing = [](void*, View*, ViewCamera*) -> ModelInstance* {
    ++calls;
    return nullptr;
  };
  int user = 0;
  ASSERT_EQ(g_screenApi.ViewSetStage(view, nothing, &user, 0x00336699), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "R+", nullptr), kResultFail);
  Frames(1);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "R-", nullptr), kResultFail);
  Frames(1);
  EXPECT_EQ(calls, 2);
  const Pixels px = Shot("empty_stage");
  EXPECT_EQ(px[240 * 640 + 320], 0x3064 << 8 | 0x98);
  float level = 0.5f;
  EXPECT_EQ(g_screenApi.ViewSetData(view, "A", &level), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetData(view, "A", nullptr), kResultFail);
  // A null user switches the stage to its object list.
  EXPECT_EQ(g_screenApi.ViewSetStage(view, nullptr, nullptr, 0), kResultOk);
  EXPECT_EQ(g_screenApi.ViewSetStage(nullptr, nothing, &user, 0), kResultBadArgument);
  g_screenApi.ViewRelease(view);
}

}  // namespace
