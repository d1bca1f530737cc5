// The options screen in the real program, driven by run scripts with the mouse: the
// gear of the main menu opens it, each page is shown, what its pages set reaches the
// next game, the own-CD track choices are kept per disc across a restart, another
// screen module is chosen for the next start, and the Controls tab leaves for the
// controls screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/frontend/ui_data.h"
#include "platform/system/profile.h"
#include "tests/support/program/menu_shots.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::KeepMenuShots;
using Shot = testsupport::MenuShot;
using testsupport::IsMainMenu;
bool Near(std::uint32_t pixel, std::uint32_t rgb) { return testsupport::NearMenuColor(pixel, rgb); }
Shot Read(const ScriptedProgram& program, const std::string& file) {
  return testsupport::ReadMenuShot(program, file, "options_");
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// From the title to the main menu: Space, a name, the right route (the set-up) through
// its video, also for a player whose file exists.
constexpr const char* kToMainMenu =
    "f30 key SPACE tap\n"
    "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n"
    "f60 type ABE\n"
    "f82 mouse 400 338 left down\nf83 mouse 400 338 left up\n";
// The gear, once the main menu shows.
constexpr const char* kGear = "f170 mouse 40 30 left down\nf171 mouse 40 30 left up\n";

using testsupport::frame_steps::At;
using testsupport::frame_steps::Click;
int TabX(int page) { return 96 + 90 * page + 45; }

// The options screen: the emblem's lit gear at the top left.
bool IsOptions(const Shot& s) { return Near(s.at(12, 33), 0xF0D25A); }

testsupport::ScriptRunOptions Long() {
  testsupport::ScriptRunOptions options;
  options.seconds = 900;
  return options;
}

// The gear opens the options on the Local page; each page is shown in turn; turrets
// off and the colour stepped on, Back returns to the main menu, and the next game, on
// Sun from the map table, runs with them.
TEST(OptionsRun, ThePagesSetTheNextGame) {
  ScriptedProgram program("gfx_soft");
  std::string script = std::string(kToMainMenu) + kGear + At(215, "shot local.bmp") + Click(220, 80, 120) +
                       Click(224, 140, 410) + At(230, "shot local_set.bmp");
  int frame = 232;
  for (int page : {1, 2, 3, 5}) {
    script += Click(frame, TabX(page), 30);
    frame += 60;
    script += At(frame, "shot page" + std::to_string(page) + ".bmp");
    frame += 2;
  }
  // Back to the main menu, its single-player tab, the map table's mission 2 and its
  // second map, Sun, played.
  script += Click(frame, 600, 440) + At(frame + 60, "shot back.bmp") + At(frame + 64, "mouse 600 30") +
            Click(frame + 94, 600, 30) + At(frame + 202, "shot table.bmp") + Click(frame + 204, 60, 400) +
            At(frame + 242, "key RIGHTARROW tap") + At(frame + 282, "shot sun.bmp") +
            At(frame + 284, "key RETURN tap") + At(frame + 370, "shot game.bmp") + At(frame + 380, "quit");
  const ScriptRun run = program.Run(script, Long());
  KeepMenuShots(program, "pages_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const Shot local = Read(program, "local.bmp"), set = Read(program, "local_set.bmp");
  EXPECT_TRUE(IsOptions(local));
  // The back corner's arrow shows through the page's panel, on every page.
  EXPECT_TRUE(Near(local.at(623, 439), 0xF0D25A)) << std::hex << local.at(623, 439);
  // The turrets' mark went dark, the colour swatch took the next colour.
  EXPECT_GT(testsupport::ChangedPixels(local.pixels, set.pixels, 200, 240, 30), 0);
  for (int page : {1, 2, 3, 5}) {
    const Shot shot = Read(program, "page" + std::to_string(page) + ".bmp");
    EXPECT_TRUE(IsOptions(shot)) << page;
    EXPECT_TRUE(Near(shot.at(623, 439), 0xF0D25A)) << page;
    EXPECT_GT(testsupport::ChangedPixels(local.pixels, shot.pixels), 5000) << page;
  }
  EXPECT_TRUE(IsMainMenu(Read(program, "back.bmp")));
  const Shot sun = Read(program, "sun.bmp");
  EXPECT_TRUE(testsupport::IsMapTable(sun));
  // The map table's swatches show the colour stepped to: number 10, cyan.
  EXPECT_TRUE(Near(sun.at(470, 150), 0x00FFFF)) << std::hex << sun.at(470, 150);
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(run.Contains("Turrets: OFF")) << run.result.out;
  EXPECT_TRUE(run.Contains("map Sun -1 -f1")) << run.result.out;
  // "player 1 on -c10": in the game the pilots' list shows ABE on colour 10's cyan.
  const Shot game = Read(program, "game.bmp");
  EXPECT_TRUE(Near(game.at(134, 366), 0x00FFFF)) << std::hex << game.at(134, 366);
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
  // The player's file kept what the pages set: the colour stepped on from 9, which
  // each local player's "player" line hands the game.
  std::uint8_t bytes[kUiDataSize] = {};
  ASSERT_TRUE(plat::ProfileGetStruct((program.home() / "CONFIG" / "ABE.UI").string(), "COMMON", "DATA", bytes,
                                     sizeof bytes));
  UiData saved;
  UiDataFromBytes(bytes, saved);
  EXPECT_EQ(saved.turretsOn, 0);
  EXPECT_EQ(saved.firstColorIndex, 10);
  EXPECT_EQ(saved.localPlayerColorIndex[0], 10);
  EXPECT_EQ(saved.localPlayerColorIndex[3], 13);
}

// With a disc of 12 tracks in the drive the own-CD choices are stepped on the Sound
// page and kept in the user's "CD.CFG" when the screen closes; after a restart the
// screen reads that file again (not the shipped defaults), keeping the other discs'
// lines behind the current disc's.
TEST(OptionsRun, OwnCdChoicesAreKeptPerDisc) {
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options = Long();
  options.env["TARVEX_CD"] = (fs::path(TARVEX_TEST_GAME_DIR) / "CD" / "Own12").string();
  const std::string toSound = std::string(kToMainMenu) + kGear + Click(215, TabX(1), 30);
  const std::string script = toSound + Click(280, 200, 420) + Click(284, 66, 120) + Click(288, 66, 120) +
                             Click(292, 356, 360) + At(300, "shot sound.bmp") + At(302, "key ESC tap") +
                             At(330, "quit");
  const ScriptRun run = program.Run(script, options);
  KeepMenuShots(program, "cd_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(IsOptions(Read(program, "sound.bmp")));
  const fs::path saved = program.home() / "CONFIG" / "CD.CFG";
  const std::string text = ReadText(saved);
  // The first drawing gave the tracks 1 to 7; tank up twice, the menus' track down.
  EXPECT_EQ(text.rfind("OWN-AUDIO-CD-12|3|2|3|4|5|6|6\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("TARVEXII-MUSIC-01|4|5|6|7|8|9|3\r\n"), std::string::npos) << text;  // the shipped line
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;

  // Other choices in the saved file: the next start reads them and saves them again.
  std::ofstream(saved, std::ios::binary) << "OTHER-DISC|1|1|1|1|1|1|1\r\nOWN-AUDIO-CD-12|9|8|7|6|5|4|3\r\n";
  const ScriptRun again = program.Run(toSound + At(280, "key ESC tap") + At(310, "quit"), options);
  ASSERT_EQ(again.result.exitCode, 0) << again.result.out << again.result.err;
  EXPECT_EQ(ReadText(saved), "OWN-AUDIO-CD-12|9|8|7|6|5|4|3\r\nOTHER-DISC|1|1|1|1|1|1|1\r\n");
}

// Another screen module on the Video page: the restart question, answered yes, stores
// the module for the next start and ends the program, saying that the restart program
// is not there; the next start runs the module chosen.
TEST(OptionsRun, AnotherScreenModuleIsUsedFromTheNextStart) {
  ScriptedProgram program("gfx_soft");
  fs::copy_file(fs::path(TARVEX_TEST_GAME_DIR) / "Data" / "DLL" / "gfx_opengl.so",
                program.program() / "Data" / "DLL" / "gfx_opengl.so");
  // The list's rows lie 12 pixels apart from 115; the module in use may be either row:
  // each row is chosen in turn and the question answered yes.
  const std::string script = std::string(kToMainMenu) + kGear + Click(215, TabX(5), 30) + At(278, "shot video.bmp") +
                             Click(280, 110, 104) + At(284, "shot list.bmp") + Click(286, 200, 121) +
                             At(292, "shot question.bmp") + At(294, "key Y tap") + Click(300, 110, 104) +
                             Click(304, 200, 133) + At(310, "key Y tap") + At(400, "shot never.bmp");
  const ScriptRun run = program.Run(script, Long());
  KeepMenuShots(program, "module_");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;  // the restart asked for
  EXPECT_TRUE(run.Contains("The program \"AUTORUN.EXE\" is not there beside the game")) << run.result.out;
  EXPECT_FALSE(fs::exists(program.work() / "never.bmp"));
  EXPECT_FALSE(run.Contains("GL Renderer:")) << run.result.out;
  // The OpenGL module names its renderer when it starts.
  const ScriptRun next = program.Run("f20 shot next.bmp\nf30 quit\n", Long());
  EXPECT_EQ(next.result.exitCode, 0) << next.result.out << next.result.err;
  EXPECT_TRUE(next.Contains("GL Renderer:")) << next.result.out;
}

// The Controls tab slides the page out and leaves for the controls screen; its Esc
// comes back to the options, on the page the tab was clicked from (Vehicle).
TEST(OptionsRun, TheControlsTabLeavesForTheControlsScreen) {
  ScriptedProgram program("gfx_soft");
  const std::string script = std::string(kToMainMenu) + kGear + Click(215, TabX(2), 30) +
                             At(275, "shot options.bmp") + Click(280, TabX(4), 30) + At(340, "shot controls.bmp") +
                             At(342, "key ESC tap") + At(420, "shot back.bmp") + At(424, "quit");
  const ScriptRun run = program.Run(script, Long());
  KeepMenuShots(program, "controls_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const Shot options = Read(program, "options.bmp"), controls = Read(program, "controls.bmp"),
             back = Read(program, "back.bmp");
  EXPECT_TRUE(IsOptions(options));
  EXPECT_FALSE(IsOptions(controls));
  EXPECT_TRUE(IsOptions(back));
  // The same page as before the tab: its panel as it was (the cursor lies on the tabs).
  EXPECT_LT(testsupport::ChangedShareIn(options.pixels, back.pixels, 0, 580, 69, 476, 40), 0.02);
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
}

}  // namespace
