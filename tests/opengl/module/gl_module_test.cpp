// The gfx_opengl module loaded from the program folder through the game's binding,
// headless on Mesa's llvmpipe: the screen opened at the first frame, the backdrop
// and the console's text with its font, the fade and the tally, a screenshot, the
// screen switched off and on, and the same scene in the Glide module's screenshot.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "tests/support/program/console_capture.h"
#include "tests/opengl/gl_test_support.h"
#include "interface/module_info.h"
#include "platform/display/bitmap_font.h"
#include "common/registry.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/module.h"
#include "platform/display/window.h"

namespace gltest {
namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

// The font: 16 x 16 cells of 16 x 16 texels, white glyphs on black; the edit cursor's
// eight steps (codes 16 to 23) are bars of 2 to 16 rows.
Picture FontPicture() {
  Picture p = Solid(256, 256, 0xFF000000);
  for (int c = 16; c < 24; ++c)
    for (int r = 16 - 2 * (c - 15); r < 16; ++r)
      for (int x = 2; x < 14; ++x) p.at((c % 16) * 16 + x, (c / 16) * 16 + r) = 0xFFFFFFFF;
  for (int c = 33; c < 127; ++c) {
    const std::uint8_t* rows = plat::FontGlyph(char(c));
    for (int r = 0; r < plat::kFontGlyphHeight; ++r)
      for (int b = 0; b < plat::kFontGlyphWidth; ++b)
        if (rows[r] & (0x10 >> b))
          for (int d = 0; d < 4; ++d) p.at((c % 16) * 16 + 3 + b * 2 + d % 2, (c / 16) * 16 + r * 2 + d / 2) = 0xFFFFFFFF;
  }
  return p;
}

// Blue-grey tiles with light and dark edges.
Picture BackdropPicture() {
  Picture p = Solid(64, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int cx = x % 32, cy = y % 32;
      int shade = 70 + ((x * 7 + y * 13) % 9);
      if (cx == 0 || cy == 0) shade = 120;
      else if (cx == 31 || cy == 31) shade = 30;
      p.at(x, y) = 0xFF000000u | std::uint32_t(shade / 2) << 16 | std::uint32_t(shade * 2 / 3) << 8 | std::uint32_t(shade);
    }
  return p;
}

struct Bmp {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t Rgb(int x, int y) const {
    const std::size_t at = 54 + (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 3;
    return std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 1]) << 8 | bytes[at];
  }
};

class GlModuleTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    std::filesystem::create_directories(home_.path() / "Data" / "Graphics");
    // The module's start loads the error model.
    std::filesystem::create_directories(home_.path() / "Data" / "Models");
    std::filesystem::copy_file(std::string(TARVEX_TEST_GAME_DIR) + "/Data/Models/err.mmg",
                               home_.path() / "Data" / "Models" / "err.mmg");
    WriteFile("Data/Graphics/TetextD1.tga", Tga(FontPicture(), 24));
    WriteFile("Data/Graphics/bak.tga", Tga(BackdropPicture(), 24));
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    ASSERT_EQ(g_fileService->FileServiceAddFolder((home_.path() / "Data").string().c_str(), nullptr, kFolderMustExist,
                                                  nullptr),
              kResultOk);
    g_worldSettings = WorldSettings{};
    g_quitFlag = 0;
    testsupport::CaptureConsole();
  }
  void TearDown() override {
    Stop();
    testsupport::StopCapturingConsole();
    if (g_fileService) g_fileService->Release();
    g_fileService = nullptr;
    TempHomeTest::TearDown();
  }
  void WriteFile(const std::string& relative, const std::string& bytes) {
    std::ofstream(home_.path() / relative, std::ios::binary) << bytes;
  }
  void Start(const char* module) {
    const Result r = StartScreenModule((kDllFolder + module + ".so").c_str());
    ASSERT_EQ(r, kResultOk) << testsupport::ConsoleText();
  }
  void Stop() {
    g_consoleView = nullptr;
    StopScreenModule();
  }

  // The backdrop on the base view, the console with two lines (one yellow), the
  // tally, a quarter fade; two frames; the screenshot.
  Bmp ShowSceneAndShoot(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);  // the screen opens (and says so)
    EXPECT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
    EXPECT_EQ(ConsoleCreateView(), kResultOk);
    g_screenApi.ViewOn(g_consoleView, 1);
    g_screenApi.ViewSetData(g_consoleView, "C", nullptr);
    ConsolePrintf("Tarvex II console\n");
    ConsolePrintf("\x02" "fyellow line\x06 and white\n");
    ExecuteCommandLine("+tally");
    g_screenApi.SetFadeLevel(0.25f);
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    return Shoot(name);
  }

  // Two frames, then the screenshot `name`.
  Bmp Shoot(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const std::string shot = "ScreenShots\\" + name + ".bmp";
    EXPECT_EQ(g_screenApi.ScreenShot(shot.c_str()), kResultOk);
    Bmp bmp;
    const auto file = home_.path() / "Data" / "ScreenShots" / (name + ".bmp");
    std::ifstream in(file, std::ios::binary);
    bmp.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bmp.bytes.size() >= 54) {
      bmp.width = int(LoadU32(&bmp.bytes[18]));
      bmp.height = int(LoadU32(&bmp.bytes[22]));
    }
    std::filesystem::copy_file(file, std::string(TARVEX_TEST_OUTPUT_DIR) + "/" + name + ".bmp",
                               std::filesystem::copy_options::overwrite_existing);
    return bmp;
  }
};

// Frames that change a part of the screen (the idle console's: the edit cursor's glyph
// steps with the clock) are drawn in that part alone, and in a window larger than the
// game only that part of the window's picture is drawn again. After each change, and
// after the clock alone moved, the picture and the window's picture are those that a
// whole redraw gives: in a window of the game's size, of twice its size, and of a size
// that leaves black bars.
TEST_F(GlModuleTest, FramesDrawnInPartShowWhatAWholeRedrawShows) {
  plat::SetFixedClock(125, 1000);
  ASSERT_EQ(ConsoleInit(), kResultOk);
  Start("gfx_opengl");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  g_screenApi.ViewOn(g_consoleView, 1);
  g_screenApi.ViewSetData(g_consoleView, "C", nullptr);
  for (int i = 0; i < 40; ++i) ConsolePrintf("line %d of the console\n", i);
  auto settle = [] {
    // The redraws a change of the views asks for, then frames drawn in part.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  };
  auto shot = [this](const std::string& name) {
    const std::string file = "ScreenShots\\" + name + ".bmp";
    EXPECT_EQ(g_screenApi.ScreenShot(file.c_str()), kResultOk);
    std::ifstream in(home_.path() / "Data" / "ScreenShots" / (name + ".bmp"), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The window's picture as the last present left it (the swap keeps it here).
  auto windowPicture = [](int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  };
  auto differing = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t from) {
    int n = 0;
    for (std::size_t i = from; i + 2 < a.size() && i + 2 < b.size(); i += 3)
      n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return a.size() == b.size() ? n : -1;
  };
  struct Case {
    const char* name;
    void (*change)();
  };
  const Case cases[] = {
      {"the clock alone", [] {}},
      {"a new line", [] { ConsolePrintf("\x02" "fa yellow line\x06\n"); }},
      {"a character typed", [] { ConsoleEditKey('x'); }},
      {"the cursor moved", [] { ConsoleEditKey(0x100 | plat::kKeyLeft); }},
      {"scrolled up", [] { g_screenApi.ViewSetData(g_consoleView, "U", nullptr); }},
      {"scrolled back", [] { g_screenApi.ViewSetData(g_consoleView, "B", nullptr); }},
      {"a character deleted", [] { ConsoleEditKey(0x100 | plat::kKeyBackspace); }},
  };
  const int sizes[][2] = {{640, 480}, {1280, 960}, {1000, 500}};
  int n = 0;
  for (const auto& size : sizes) {
    ASSERT_TRUE(plat::InjectWindowSize(g_screenHost.window, size[0], size[1]));
    plat::PumpWindowMessages();
    settle();
    int dw = 0, dh = 0;
    plat::WindowGlDrawableSize(g_screenHost.window, dw, dh);
    ASSERT_EQ(dw, size[0]);
    ASSERT_EQ(dh, size[1]);
    for (const Case& c : cases) {
      for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(::testing::Message() << c.name << ", step " << step << ", window " << dw << "x" << dh);
        c.change();
        plat::StepFixedClock();
        ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
        const std::vector<std::uint8_t> partWindow = windowPicture(dw, dh);
        const std::vector<std::uint8_t> part = shot("part" + std::to_string(n));
        g_screenHost.redrawRequested = 1;
        ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
        const std::vector<std::uint8_t> wholeWindow = windowPicture(dw, dh);
        const std::vector<std::uint8_t> whole = shot("whole" + std::to_string(n++));
        ASSERT_EQ(part.size(), 54u + 640u * 480u * 3u);
        EXPECT_EQ(differing(part, whole, 54), 0) << "the picture";
        EXPECT_EQ(differing(partWindow, wholeWindow, 0), 0) << "the window's picture";
        settle();
      }
    }
  }
  plat::SetFixedClock(0);
  ConsoleShutdown();
}

TEST_F(GlModuleTest, RecordSaysOpenGl) {
  plat::Module* module = plat::ModuleLoad(kDllFolder + "gfx_opengl.so");
  ASSERT_NE(module, nullptr);
  auto info = reinterpret_cast<Result (*)(ModuleInfo*, std::uint32_t*)>(plat::ModuleSymbol(module, "GetScreenDLLInfo"));
  ASSERT_NE(info, nullptr);
  std::uint32_t size = 0;
  ASSERT_EQ(info(nullptr, &size), kResultRecordTooSmall);
  std::vector<std::uint8_t> block(size);
  auto* record = reinterpret_cast<ModuleInfo*>(block.data());
  ASSERT_EQ(info(record, &size), kResultOk);
  EXPECT_STREQ(record->name, "OpenGL");
  EXPECT_STREQ(record->version, "QN16.1.1.0");
  EXPECT_EQ(record->suitability, 90);
  EXPECT_EQ(record->availability, 100);
  EXPECT_EQ(record->score, 10000u);
  size = std::uint32_t(block.size()) + kModuleInfoNoProbe;
  ASSERT_EQ(info(record, &size), kResultOk);
  EXPECT_EQ(record->score, 0u);
  plat::ModuleFree(module);
}

TEST_F(GlModuleTest, ShowsBackdropConsoleAndFadeInItsScreenshot) {
  Start("gfx_opengl");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_TRUE(testsupport::ConsoleSaid("Screen size set to 640*480"));
  EXPECT_TRUE(testsupport::ConsoleSaid("GL Renderer:"));
  EXPECT_EQ(g_screenHost.screenWidth, 640);
  const Bmp bmp = ShowSceneAndShoot("opengl_scene");
  ASSERT_EQ(bmp.bytes.size(), 54u + 640u * 480u * 3u);
  EXPECT_EQ(bmp.bytes[0], 'B');
  EXPECT_EQ(LoadU32(&bmp.bytes[2]), bmp.bytes.size());
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR: GL!"));
  // The backdrop shows (bluish, never black) under the quarter fade.
  const std::uint32_t back = bmp.Rgb(600, 400);
  EXPECT_GT(back & 0xFF, (back >> 16) & 0xFF);
  EXPECT_NE(back, 0u);
  // Glyph pixels of both colours in the console's corner, none far outside it.
  int white = 0, yellow = 0, outside = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t c = bmp.Rgb(x, y);
      const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
      if (r > 150 && g > 150 && b > 150) ++white;
      if (r > 150 && g > 150 && b < 60) ++yellow;
    }
  for (int y = 240; y < 480; ++y)
    for (int x = 320; x < 640; ++x) outside += (bmp.Rgb(x, y) >> 16) > 150;
  EXPECT_GT(white, 40);
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(outside, 0);
}

TEST_F(GlModuleTest, ScreenOffAndOnUploadsTheTexturesAgain) {
  Start("gfx_opengl");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  Texture* font = g_screenApi.TextureFind("TetextD1");
  ASSERT_NE(font, nullptr);
  const GLuint before = reinterpret_cast<GlTexture*>(font)->glTexture;
  EXPECT_NE(before, 0u);
  ASSERT_EQ(g_screenApi.ScreenOnOff(0), kResultOk);
  EXPECT_EQ(reinterpret_cast<GlTexture*>(font)->glTexture, 0u);
  EXPECT_EQ(g_quitFlag, 0);
  ASSERT_EQ(g_screenApi.ScreenOnOff(1), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(g_screenApi.TextureFind("TetextD1"), font);
  const GLuint after = reinterpret_cast<GlTexture*>(font)->glTexture;
  EXPECT_NE(after, 0u);
  EXPECT_TRUE(glIsTexture(after));
  // The console still draws with its font after the new context.
  const Bmp bmp = ShowSceneAndShoot("opengl_after_onoff");
  int white = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) white += (bmp.Rgb(x, y) & 0xFF) > 150 && (bmp.Rgb(x, y) >> 16) > 150;
  EXPECT_GT(white, 50);
}

// The module's window carries the context from its start to its end: switching the
// screen off and on, or to full screen and back with Alt+Enter, keeps that one window,
// and the picture scaled into a full screen is the same picture in the screenshot.
TEST_F(GlModuleTest, OneWindowCarriesTheContextAndAltEnterKeepsThePicture) {
  Start("gfx_opengl");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  plat::Window* window = g_screenHost.window;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plat::WindowHasGl(window)) << "the game window does not carry the context";
  EXPECT_EQ(plat::WindowFind("Tarvex II"), window);
  ShowSceneAndShoot("opengl_scene_shown");
  // Both pictures drawn whole, as after any change of the window.
  g_screenHost.redrawRequested = 1;
  const Bmp windowed = Shoot("opengl_windowed");

  const plat::LParam altEnter = plat::LParam(plat::kKeyBitAlt);
  plat::SendWindowMessage(window, plat::kMsgSysKeyDown, plat::kKeyReturn, altEnter);
  EXPECT_TRUE(plat::WindowIsFullscreen(window));
  EXPECT_EQ(RegGetDword("FullScreen", 0), 1u);
  const Bmp full = Shoot("opengl_full_screen");
  ASSERT_EQ(full.bytes.size(), windowed.bytes.size());
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) differing += full.Rgb(x, y) != windowed.Rgb(x, y);
  EXPECT_EQ(differing, 0) << "the full-screen picture is not the windowed one";

  plat::SendWindowMessage(window, plat::kMsgSysKeyDown, plat::kKeyReturn, altEnter);
  EXPECT_FALSE(plat::WindowIsFullscreen(window));
  EXPECT_EQ(RegGetDword("FullScreen", 1), 0u);
  // A held Alt+Enter repeating does not switch back and forth.
  plat::SendWindowMessage(window, plat::kMsgSysKeyDown, plat::kKeyReturn,
                          plat::LParam(plat::kKeyBitAlt | plat::kKeyBitWasDown));
  EXPECT_FALSE(plat::WindowIsFullscreen(window));

  ASSERT_EQ(g_screenApi.ScreenOnOff(0), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenOnOff(1), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(g_screenHost.window, window);
  EXPECT_TRUE(plat::WindowExists(window));
  EXPECT_TRUE(plat::WindowHasGl(window));
  EXPECT_EQ(g_quitFlag, 0);
}

TEST_F(GlModuleTest, SceneMatchesTheGlideModulesScreenshot) {
  Start("gfx_opengl");
  const Bmp gl = ShowSceneAndShoot("compare_opengl");
  Stop();
  Start("gfx_glide");
  const Bmp glide = ShowSceneAndShoot("compare_glide");
  ASSERT_EQ(gl.bytes.size(), glide.bytes.size());
  ASSERT_EQ(gl.bytes.size(), 54u + 640u * 480u * 3u);
  // The Glide picture holds 5-6-5 colours: a channel may differ by its lost bits
  // and by rounding; edges of glyphs may fall on other pixels.
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t a = gl.Rgb(x, y), b = glide.Rgb(x, y);
      int worst = 0;
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      if (worst > 16) ++differing;
    }
  EXPECT_LT(differing, 640 * 480 / 100);
}

}  // namespace
}  // namespace gltest
