// The Glide screen module loaded from the program folder through the game's binding,
// headless: its record without a screen, the screen opened at the first frame, views
// drawn in z order with the fade, its console commands, the window procedure, text
// colour codes, and a screenshot that shows the backdrop and the console.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/math/view_camera.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "interface/module_info.h"
#include "platform/glide/glide.h"
#include "platform/system/module.h"
#include "platform/display/window.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"

namespace {

namespace G = plat::Glide;

// TARVEX_TEST_GAME_DIR is a macro the build must define as a string; the tests load the module
// from this path, either through StartScreenModule or directly with ModuleLoad.
const std::string kModulePath = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/gfx_glide.so";

// Returns the argument strings of the recorded calls with this exact name, in the order they were
// recorded. Names carry no library prefix, as in "BufferSwap". An empty result also comes back
// when nothing was recorded, so a test that expects no calls has to switch recording on first.
std::vector<std::string> Calls(const std::string& name) {
  std::vector<std::string> out;
  for (const auto& c : G::RecordedCalls())
    if (c.name == name) out.push_back(c.args);
  return out;
}

// Packs 0xRRGGBB into the 16-bit pixel layout of the front buffer by dropping low bits, without
// rounding: red keeps its top 5 bits (16 + 3 = 19), green its top 6 (8 + 2 = 10), blue its top 5.
// So 0xFF0000 becomes 31 << 11 = 0xF800.
std::uint16_t Rgb565(std::uint32_t rgb) {
  return std::uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

// The game's file service over a fresh "Data" folder (written first) and the program
// folder's data set (read).
class GlideModuleTest : public testsupport::ScreenModuleTest {
 protected:

  // Called by each test itself and not from SetUp, so that tests of the module record and of a
  // refused start can set versions and board controls before the module is loaded.
  void Start() { ASSERT_EQ(StartScreenModule(kModulePath.c_str()), kResultOk); }

  // Reads the displayed picture, with row 0 at the top and a row stride of the current screen
  // width. It gives 0 while no screen is open, which looks the same as a black pixel, so update
  // the screen before relying on it.
  std::uint16_t Pixel(int x, int y) const {
    const std::uint16_t* front = G::FrontBuffer();
    return front ? front[y * g_screenHost.screenWidth + x] : 0;
  }
};

// ---- Module information --------------------------------------------------------------

struct ProbeCase {
  // The first three fields are fed to the simulated board; the remaining ones are what the
  // module's record must then report.
  int boards, type, units;
  std::uint8_t suitability, availability;
  std::uint32_t score;
};

TEST_F(GlideModuleTest, RecordWithoutAScreenRatesTheBoard) {
  plat::Module* module = plat::ModuleLoad(kModulePath);
  ASSERT_NE(module, nullptr);
  // The information function is fetched and called directly, without starting the module, so that
  // it has to work with no window, view or screen in place.
  auto info = reinterpret_cast<Result (*)(ModuleInfo*, std::uint32_t*)>(plat::ModuleSymbol(module, "GetScreenDLLInfo"));
  ASSERT_NE(info, nullptr);
  std::uint32_t size = 0;
  // Asking with no record and size 0 is the size query: the call fails with kResultRecordTooSmall
  // but still writes the number of bytes needed.
  ASSERT_EQ(info(nullptr, &size), kResultRecordTooSmall);
  const std::uint32_t needed = size;
  // The block holds the fixed record plus five strings. sizeof on a literal counts its terminating
  // zero, so "3DFX Glide" adds 11 bytes, not 10.
  EXPECT_EQ(needed, sizeof(ModuleInfo) + sizeof "3DFX Glide" + sizeof "Screen module by the Tarvex II developers" +
                        sizeof "QM10.1.2" + sizeof "(c) 2026 Quendral Games" + sizeof "Uses Glide2.x");

  // A type without a named constant here, 7, rates 90 like kBoardSst96. The score does not follow
  // the suitability: it is 10000 for a present board even at 50. With no board the ratings and the
  // score are zero, whatever the type says.
  const ProbeCase cases[] = {
      {1, G::kBoardVoodoo, 2, 100, 100, 10000}, {1, G::kBoardSst96, 1, 90, 100, 10000},
      {1, G::kBoardAt3d, 2, 50, 100, 10000},    {1, 7, 2, 90, 100, 10000},
      {0, G::kBoardVoodoo, 2, 0, 0, 0},
  };
  for (const ProbeCase& c : cases) {
    G::TestControls controls;
    controls.boardCount = c.boards;
    controls.boardType = c.type;
    controls.texelUnits = c.units;
    G::SetTestControls(controls);
    // The 0xEE filling makes a rating the module forgets to write show up: it would read 238,
    // which matches no expected value.
    std::vector<std::uint8_t> block(needed, 0xEE);
    auto* record = reinterpret_cast<ModuleInfo*>(block.data());
    // The size is both input and output, so it is set again before each call.
    size = needed;
    ASSERT_EQ(info(record, &size), kResultOk);
    // Fatal on purpose of order: the strings below are read only from a record that passed this
    // check.
    ASSERT_TRUE(ModuleInfoIsSound(record, size));
    EXPECT_STREQ(record->name, "3DFX Glide");
    EXPECT_STREQ(record->version, "QM10.1.2");
    EXPECT_STREQ(record->description, "Uses Glide2.x");
    EXPECT_EQ(record->word6, 2);
    EXPECT_EQ(record->suitability, c.suitability) << "board type " << c.type;
    EXPECT_EQ(record->availability, c.availability);
    EXPECT_EQ(record->score, c.score);
  }
  // Without the probe: zeros, and the board is not touched.
  G::SetTestControls(G::TestControls{});
  G::SetRecording(true);
  std::vector<std::uint8_t> block(needed, 0);
  // The no-probe request travels inside the size argument, added to the byte count. The module
  // must take it off again, so the size comes back as the plain count.
  size = needed + kModuleInfoNoProbe;
  ASSERT_EQ(info(reinterpret_cast<ModuleInfo*>(block.data()), &size), kResultOk);
  EXPECT_EQ(size, needed);
  EXPECT_TRUE(G::RecordedCalls().empty());
  EXPECT_EQ(reinterpret_cast<ModuleInfo*>(block.data())->score, 0u);
  // No screen was ever opened by asking.
  EXPECT_EQ(G::FrontBuffer(), nullptr);
  // The info pointer leads into the loaded library, so the module is freed only after its last
  // call.
  plat::ModuleFree(module);
}

// ---- Lifecycle ------------------------------------------------------------------------

TEST_F(GlideModuleTest, OpensItsScreenAtTheFirstFrameAndRegistersItsCommands) {
  // Starting creates the window, the base view and the commands, but leaves the board's screen
  // closed until the first ScreenUpdate. Display mode 4 is the 640*480 one reported below.
  Start();
  EXPECT_NE(g_screenHost.window, nullptr);
  EXPECT_NE(g_screenHost.baseView, nullptr);
  EXPECT_EQ(g_screenHost.screenWidth, 640);
  EXPECT_EQ(g_screenHost.displayMode, 4);
  EXPECT_EQ(G::FrontBuffer(), nullptr) << "ScreenInit opens no screen";
  for (const char* name : {"crosshairs", "stats", "tally", "+tally", "-tally", "2mon"})
    EXPECT_NE(FindCommand(name), nullptr) << name;

  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_NE(G::FrontBuffer(), nullptr);
  EXPECT_TRUE(testsupport::ConsoleSaid("Screen size set to 640*480"));

  // A change of the display mode reopens the screen in it; a second update keeps it.
  testsupport::ClearConsoleLines();
  g_screenHost.displayMode = 5;
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_TRUE(testsupport::ConsoleSaid("Screen size set to 800*600"));
  EXPECT_EQ(g_screenHost.screenWidth, 800);
  // The captured lines are dropped first, or the message of the previous mode change would still
  // be found and the check for no reopening would fail.
  testsupport::ClearConsoleLines();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_FALSE(testsupport::ConsoleSaid("Screen size set"));

  // A mode the board cannot open falls back to the one in use.
  G::TestControls refuse;
  refuse.failWinOpen = true;
  // Switching the screen off and on again makes the next update open it anew, which is where the
  // refusal takes effect. Once the controls are back to normal a plain ScreenUpdate succeeds, with
  // no further ScreenOnOff needed.
  g_screenApi.ScreenOnOff(0);
  G::SetTestControls(refuse);
  g_screenApi.ScreenOnOff(1);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultScreenOpenFailed);
  G::SetTestControls(G::TestControls{});
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);

  // Stopped here and not left to the fixture, so that the removal of the commands and the window
  // and the untouched quit flag can be checked.
  StopScreenModule();
  for (const char* name : {"crosshairs", "stats", "2mon"}) EXPECT_EQ(FindCommand(name), nullptr) << name;
  EXPECT_EQ(plat::WindowFind("Tarvex II"), nullptr);
  EXPECT_EQ(g_quitFlag, 0) << "destroying its own window does not end the game";
}

TEST_F(GlideModuleTest, RefusesAnotherSettingsLayoutAndAFailedBoardUndoesEverything) {
  g_worldSettings.interfaceVersion = 2;
  EXPECT_EQ(StartScreenModule(kModulePath.c_str()), kResultAccessDenied);
  EXPECT_EQ(plat::WindowFind("Tarvex II"), nullptr);
  // The version has to be restored before the second start; otherwise that start would end in
  // kResultAccessDenied and never reach the failing hardware query.
  g_worldSettings.interfaceVersion = 1;

  G::TestControls controls;
  controls.failQueryHardware = true;
  G::SetTestControls(controls);
  EXPECT_EQ(StartScreenModule(kModulePath.c_str()), kResultFail);
  EXPECT_EQ(plat::WindowFind("Tarvex II"), nullptr);
  EXPECT_EQ(FindCommand("stats"), nullptr);
}

// ---- Views ----------------------------------------------------------------------------

TEST_F(GlideModuleTest, DrawsViewsInZOrderAndSwapsOnlyForNewPictures) {
  Start();
  // This update opens the screen before recording begins, so the calls made while opening it do
  // not mix with those of the views.
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  // The base view is switched off so that its clip rectangle does not appear in the list compared
  // below.
  g_screenApi.ViewOn(g_screenHost.baseView, 0);
  // z 5, z 5, z 1, each told apart by its rectangle.
  View* first5 = g_screenApi.ViewCreate(0, 0, 100, 100, 5);
  View* second5 = g_screenApi.ViewCreate(200, 0, 100, 100, 5);
  View* z1 = g_screenApi.ViewCreate(400, 0, 100, 100, 1);
  for (View* v : {first5, second5, z1}) g_screenApi.ViewOn(v, 1);
  G::SetRecording(true);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  // Each view sets its clip rectangle before drawing, so the list shows the drawing order: lowest
  // z first, and among equal z the view created later first. first5 is therefore drawn last, on
  // top. Right and bottom are exclusive here: x 200 with width 100 gives 200 to 300.
  std::vector<std::string> clips = Calls("ClipWindow");
  ASSERT_GE(clips.size(), 3u);
  EXPECT_EQ(clips[0], "400, 0, 500, 100");
  EXPECT_EQ(clips[1], "200, 0, 300, 100");
  EXPECT_EQ(clips[2], "0, 0, 100, 100");
  // Null contents report nothing new: no swap.
  EXPECT_TRUE(Calls("BufferSwap").empty());

  // A stage content draws (and asks for the swap).
  ASSERT_EQ(g_screenApi.ViewSetStage(z1, nullptr, nullptr, 0x00FF0000), kResultOk);
  // Earlier calls are dropped while recording stays on, so exactly one swap can be expected from
  // the next update.
  G::ClearRecording();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(Calls("BufferSwap").size(), 1u);
  // The point (450, 50) lies inside z1, which covers x 400 to 499 and y 0 to 99.
  EXPECT_EQ(Pixel(450, 50), Rgb565(0xFF0000));

  // ViewSetRect on 640 x 480 keeps the last column; the base view covers the screen.
  const int rect[4] = {0, 0, 639, 479};
  g_screenApi.ViewSetRect(first5, rect);
  const ViewCamera* cam = g_screenApi.ViewGetMVView(first5);
  EXPECT_EQ(cam->right, 639);
  EXPECT_EQ(cam->bottom, 479);
  EXPECT_EQ(g_screenApi.ViewGetMVView(nullptr), nullptr);
  EXPECT_EQ(g_screenApi.ViewSetData(nullptr, "C", nullptr), kResultBadArgument);
  EXPECT_EQ(g_screenApi.ViewGetData(first5, nullptr, nullptr), kResultFail);
  g_screenApi.ViewRelease(first5);
  g_screenApi.ViewRelease(second5);
  g_screenApi.ViewRelease(z1);
}

TEST_F(GlideModuleTest, FadeDarkensTheViewsAndFullFadeDrawsNone) {
  Start();
  View* stage = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  g_screenApi.ViewOn(stage, 1);
  ASSERT_EQ(g_screenApi.ViewSetStage(stage, nullptr, nullptr, 0x00F8F8F8), kResultOk);
  struct Case {
    float fade;
    bool drawn;
    int maxRed;  // red of the pixel, out of 31
    int minRed;
  };
  // A fade of 0.01 must leave full red at 31. Half fade gives about 31 / 2 = 15.5, hence the range
  // 14 to 16. At 1.0 the stage is not drawn, so its pixel is not examined.
  const Case cases[] = {{0.0f, true, 31, 31}, {0.01f, true, 31, 31}, {0.5f, true, 16, 14}, {1.0f, false, 0, 0}};
  for (const Case& c : cases) {
    g_screenApi.SetFadeLevel(c.fade);
    EXPECT_EQ(g_screenApi.GetFadeLevel(), c.fade);
    G::SetRecording(true);
    G::ClearRecording();
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    G::SetRecording(false);
    bool stageDrawn = false;
    // rfind with position 0 is a prefix test. The stage is recognised by its own clear colour, so
    // clears in other colours do not count as drawing it.
    for (const auto& a : Calls("BufferClear")) stageDrawn = stageDrawn || a.rfind("0x00F8F8F8", 0) == 0;
    EXPECT_EQ(stageDrawn, c.drawn) << "fade " << c.fade;
    if (c.drawn) {
      // Shifting by 11 drops green and blue and leaves the 5-bit red, 0 to 31.
      const int red = Pixel(320, 240) >> 11;
      EXPECT_LE(red, c.maxRed) << "fade " << c.fade;
      EXPECT_GE(red, c.minRed) << "fade " << c.fade;
    }
  }
}

// ---- Commands and the window procedure ---------------------------------------------------

TEST_F(GlideModuleTest, CommandsSwitchStatsTallyAndTwoMonitorMode) {
  Start();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ExecuteCommandLine("stats");
  EXPECT_TRUE(testsupport::ConsoleSaid("Stats window On."));
  ExecuteCommandLine("stats");
  EXPECT_TRUE(testsupport::ConsoleSaid("Stats window Off."));
  ExecuteCommandLine("2mon");
  EXPECT_TRUE(testsupport::ConsoleSaid("Two Monitor Mode ON"));
  EXPECT_EQ(ExecuteCommandLine("+tally off"), kResultOk);
  EXPECT_EQ(ExecuteCommandLine("crosshairs of"), kResultOk);

  // While the screen is enabled a close sets the quit flag and keeps the window;
  // deactivation keeps the board active in two-monitor mode.
  G::SetRecording(true);
  // The close message must return 0 with the window still there: ending is left to whoever reads
  // g_quitFlag.
  EXPECT_EQ(plat::SendWindowMessage(g_screenHost.window, plat::kMsgClose, 0, 0), 0);
  EXPECT_EQ(g_quitFlag, 1);
  EXPECT_TRUE(plat::WindowExists(g_screenHost.window));
  // The third argument tells deactivation (0) from activation (1). With two-monitor mode switched
  // on above, only activation may reach the board's Control call.
  plat::SendWindowMessage(g_screenHost.window, plat::kMsgActivate, 0, 0);
  EXPECT_TRUE(Calls("Control").empty());
  plat::SendWindowMessage(g_screenHost.window, plat::kMsgActivate, 1, 0);
  ASSERT_EQ(Calls("Control").size(), 1u);
  EXPECT_EQ(Calls("Control")[0], "1");
  // While disabled every message goes to the game first: the game's close handling.
  g_quitFlag = 0;
  g_screenApi.ScreenOnOff(0);
  g_screenApi.ScreenOnOff(0);
  plat::SendWindowMessage(g_screenHost.window, plat::kMsgActivate, 0, 0);
  // Recording was never cleared, so the count of 1 is the earlier activation; the disabled
  // screen's deactivation added nothing.
  EXPECT_EQ(Calls("Control").size(), 1u);
}

// ---- Colour tables ---------------------------------------------------------------------

TEST_F(GlideModuleTest, ColourTablesAfterInit) {
  Start();
  // Values are 0xRRGGBB colours, while entries are indexes into a shared palette; setting an entry
  // changes the value read back. Player index 16 and palette entry 25 are accepted, and the next
  // ones up, 17 and 26, are refused below.
  EXPECT_EQ(g_screenApi.GetTeamColorValue(4), 0xFF0000u);
  EXPECT_EQ(g_screenApi.GetPlayerColorValue(16), 0u);
  EXPECT_EQ(g_screenApi.GetPlayerColorEntry(16), 25);
  // An index below the range reads as 0 instead of reaching outside the table.
  EXPECT_EQ(g_screenApi.GetTeamColorEntry(-3), 0);
  EXPECT_EQ(g_screenApi.SetTeamColorEntry(2, 24), kResultOk);
  EXPECT_EQ(g_screenApi.GetTeamColorValue(2), 0xFFFFFFu);
  // Team and player tables are separate: the new team entry 2 does not turn player colour 2 white.
  EXPECT_EQ(g_screenApi.GetPlayerColorValue(2), 0xE3C763u);
  EXPECT_EQ(g_screenApi.SetPlayerColorEntry(17, 3), kResultBadArgument);
  EXPECT_EQ(g_screenApi.SetPlayerColorEntry(3, 26), kResultBadArgument);
}

// ---- Text and screenshot ----------------------------------------------------------------

struct ColourCodeCase {
  const char* text;
  bool pink;  // palette entry 17 "r" selected
};

TEST_F(GlideModuleTest, ColourCodeNeedsTextBehindItsLetter) {
  Start();
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  g_screenApi.ViewOn(g_consoleView, 1);
  // A single character behind the code's letter is not enough: "rC" leaves the colour alone, "rCD"
  // selects it. The letter r is no hexadecimal digit, so the \x02 escape ends before it.
  const ColourCodeCase cases[] = {{"AB\x02rC", false}, {"AB\x02rCD", true}};
  for (const auto& c : cases) {
    g_screenApi.ViewSetData(g_consoleView, "C", nullptr);
    g_screenApi.ViewSendText(g_consoleView, c.text);
    // The line end is sent in a call of its own, so that it does not count as text behind the
    // letter and spoil the first case.
    g_screenApi.ViewSendText(g_consoleView, "\n");
    G::SetRecording(true);
    G::ClearRecording();
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    G::SetRecording(false);
    bool pink = false;
    // The colour is looked for among the constant colours sent to the board, not in pixels, so the
    // result does not depend on the shapes of the glyphs.
    for (const auto& a : Calls("ConstantColorValue")) pink = pink || a == "0x00FFCBDB";
    EXPECT_EQ(pink, c.pink) << c.text;
  }
}

TEST_F(GlideModuleTest, ScreenshotShowsTheBackdropAndTheConsole) {
  Start();
  ASSERT_EQ(g_screenApi.ViewSetBackdrop(g_screenHost.baseView, "bak", 64, 64, 1), kResultOk);
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  g_screenApi.ViewOn(g_consoleView, 1);
  ConsolePrintf("Tarvex II console\n");
  // The literal is split because f is a hexadecimal digit: written together, \x02f would be read
  // as the single character 0x2F.
  ConsolePrintf("\x02" "fyellow line\x06 and white\n");
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);

  // The name uses backslashes and is relative; the file must appear below the game's Data folder
  // with its subfolder in place.
  ASSERT_EQ(g_screenApi.ScreenShot("ScreenShots\\Scr001.bmp"), kResultOk);
  const auto file = home_.path() / "Data" / "ScreenShots" / "Scr001.bmp";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good());
  std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes of headers come before the pixels. A row takes 640 * 3 = 1920 bytes, already a
  // multiple of 4, so no row padding is added: 921654 bytes in total.
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  // Assembles a little-endian number byte by byte, as the header fields sit at offsets that are
  // not aligned for a 32-bit read.
  auto u32 = [&](std::size_t at) { return std::uint32_t(bmp[at]) | bmp[at + 1] << 8 | bmp[at + 2] << 16 | std::uint32_t(bmp[at + 3]) << 24; };
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(u32(2), bmp.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(18), 640u);
  EXPECT_EQ(u32(22), 480u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(u32(38), 2834u);
  // With this variable set, the picture is also copied to the path it names, for looking at by
  // eye; overwriting lets the test run repeatedly with the same path.
  if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOT")) std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);

  // The first stored row is the bottom screen row, each pixel expanded by shifting.
  auto fileRgb = [&](int x, int y) {
    // Row 479 starts at byte 54 and row 0 is stored last: pixel (639, 0) begins at 54 + 479 * 1920
    // + 1917 = 921651, the final three bytes. Bytes are stored blue, green, red.
    const std::size_t at = 54 + std::size_t(479 - y) * 640 * 3 + std::size_t(x) * 3;
    return std::uint32_t(bmp[at + 2]) << 16 | std::uint32_t(bmp[at + 1]) << 8 | bmp[at];
  };
  for (int y : {0, 100, 479})
    for (int x : {0, 300, 639}) {
      // The file is compared with the live front buffer, so no ScreenUpdate may run between the
      // screenshot and this loop.
      const std::uint16_t c = Pixel(x, y);
      // The low bits stay zero after the shifts, so full white 0xFFFF becomes 0xF8FCF8 and not
      // 0xFFFFFF. The exact colours counted below follow from this.
      EXPECT_EQ(fileRgb(x, y), std::uint32_t((c >> 11) << 19 | ((c >> 5) & 0x3F) << 10 | (c & 0x1F) << 3));
    }
  // Backdrop outside the console: blue above green above red, never black.
  const std::uint32_t back = fileRgb(600, 400);
  EXPECT_GT(back & 0xFF, (back >> 16) & 0xFF);
  EXPECT_NE(back, 0u);
  // Console text: white glyph pixels and yellow ones inside the console's rectangle
  // (10, 10)..(309, 229), and none of either outside it.
  int white = 0, yellow = 0;
  for (int y = 10; y < 230; ++y)
    for (int x = 10; x < 310; ++x) {
      const std::uint32_t c = fileRgb(x, y);
      if (c == 0xF8FCF8) ++white;
      if (c == 0xF8FC00) ++yellow;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(yellow, 20);
  int outside = 0;
  // The region starts a few pixels beyond the console's right and bottom edges, at 320 and 240.
  for (int y = 240; y < 480; ++y)
    for (int x = 320; x < 640; ++x) outside += fileRgb(x, y) == 0xF8FCF8;
  EXPECT_EQ(outside, 0);

  // A name that would leave the data folders is refused.
  EXPECT_EQ(g_screenApi.ScreenShot("..\\outside.bmp"), kResultBadArgument);
}

}  // namespace
