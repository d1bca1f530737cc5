// The menus in the real program, driven by run scripts with the shipped keys and the
// mouse on each screen module: the opening videos, the name screen, the main menu,
// starting a game from them, coming back to them after a game, the message of a game
// that could not start, and quitting from them. Each screen is told by pictures of
// the sample data at known places of its screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/frontend/ui_data.h"
#include "platform/system/profile.h"
#include "tests/support/program/menu_shots.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using Shot = testsupport::MenuShot;
using testsupport::IsMainMenu;
using testsupport::IsMedals;
using testsupport::IsNameScreen;
bool Near(std::uint32_t pixel, std::uint32_t rgb) { return testsupport::NearMenuColor(pixel, rgb); }

Shot Read(const ScriptedProgram& program, const std::string& file) {
  return testsupport::ReadMenuShot(program, file, "menus_");
}

// A transition video's background.
bool IsTransition(const Shot& s) { return testsupport::IsTransitionVideo(s); }

// The sanitized Glide board is slow: a walk through the menus takes minutes.
testsupport::ScriptRunOptions Long() {
  testsupport::ScriptRunOptions options;
  options.seconds = 900;
  return options;
}

class MenusRunTest : public ::testing::TestWithParam<const char*> {};

// Through the menus as a player goes: a title video, Space to the name screen, a name
// typed, Tab, the count arrows clicked, the left button through the transition video
// to the main menu with a tab slid out under the cursor; Esc back to the name screen;
// F12 there starts the game with the typed name.
TEST_P(MenusRunTest, FromTheTitleThroughTheMenusIntoAGame) {
  ScriptedProgram program(GetParam());
  const ScriptRun run = program.Run(
      "f20 shot title.bmp\n"
      "f30 key SPACE tap\n"
      "f50 shot name.bmp\n"
      "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n"
      "f60 type ABE\n"
      "f70 key TAB tap\n"
      "f72 mouse 245 75 left down\nf73 mouse 245 75 left up\n"
      "f75 shot two.bmp\n"
      "f76 mouse 245 227 left down\nf77 mouse 245 227 left up\n"
      "f80 shot typed.bmp\n"
      "f82 mouse 228 338 left down\nf83 mouse 228 338 left up\n"
      "f90 shot transition.bmp\n"
      "f140 mouse 600 150\n"
      "f175 shot menu.bmp\n"
      "f180 key ESC tap\n"
      "f200 shot back.bmp\n"
      "f210 key F12 tap\n"
      "f240 quit\n",
      Long());
  testsupport::KeepMenuShots(program, std::string("walk_") + GetParam() + "_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  // The title chain's first video plays from row 90: black above it, its picture in it.
  const Shot title = Read(program, "title.bmp");
  EXPECT_FALSE(IsNameScreen(title));
  EXPECT_TRUE(IsNameScreen(Read(program, "name.bmp")));
  // Two pilots: the name plate moved down a row, uncovering the second row's field.
  const Shot two = Read(program, "two.bmp"), typed = Read(program, "typed.bmp");
  EXPECT_GT(testsupport::ChangedPixels(two.pixels, typed.pixels, 310, 440, 30), 200);
  EXPECT_TRUE(IsTransition(Read(program, "transition.bmp")));
  const Shot menu = Read(program, "menu.bmp");
  EXPECT_TRUE(IsMainMenu(menu));
  // The third tab under the cursor has slid out to the left.
  EXPECT_TRUE(Near(menu.at(300, 190), 0x2C426E)) << std::hex << menu.at(300, 190);
  EXPECT_TRUE(IsNameScreen(Read(program, "back.bmp")));
  // F12 started the game with the typed name.
  EXPECT_TRUE(run.Contains("*** ABE ***")) << run.result.out;
  EXPECT_TRUE(run.Contains(" -1 -f1")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
}

// The quit prompt of the name screen: Esc asks, Y ends the program at once.
TEST_P(MenusRunTest, TheNameScreensQuitPromptEndsTheProgram) {
  ScriptedProgram program(GetParam());
  const ScriptRun run = program.Run(
      "f30 key SPACE tap\n"
      "f50 key ESC tap\n"
      "f60 shot prompt.bmp\n"
      "f62 key Y tap\n"
      "f900 shot never.bmp\n");
  testsupport::KeepMenuShots(program, std::string("quit_") + GetParam() + "_");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const Shot prompt = Read(program, "prompt.bmp");
  EXPECT_TRUE(IsNameScreen(prompt));
  EXPECT_FALSE(fs::exists(program.work() / "never.bmp"));
  EXPECT_TRUE(run.Contains("run: 6")) << run.result.out;  // ended in the 60s of frames
}

INSTANTIATE_TEST_SUITE_P(Modules, MenusRunTest, ::testing::Values("gfx_soft", "gfx_glide", "gfx_opengl"));

// A damaged video of the title chain says so and the chain goes on to the next.
TEST(MenusRun, ADamagedTitleVideoIsSkipped) {
  ScriptedProgram program("gfx_soft");
  std::ofstream(program.program() / "Data" / "UIArt" / "Kelvory.smk", std::ios::binary) << "SMK2 not a video";
  const ScriptRun run = program.Run("f30 shot next.bmp\nf40 quit\n");
  testsupport::KeepMenuShots(program, "damaged_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_TRUE(run.Contains("ERROR: video \"Data\\UIArt\\Kelvory.smk\" is damaged")) << run.result.out;
  // The next video of the chain plays: its dark green background.
  EXPECT_TRUE(Near(Read(program, "next.bmp").at(4, 4), 0x182010));
}

// The sixth tab leaves for the lobby service only when the player says yes: no keeps
// the main menu, and Alt+F4 there ends the program.
TEST(MenusRun, TheLobbyTabAsksFirstAndAltF4Quits) {
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run(
      std::string(testsupport::kTitleToTheMainMenu) +
      "f140 mouse 600 360\n"
      "f175 shot menu.bmp\n"
      "f180 mouse 600 360 left down\nf181 mouse 600 360 left up\n"
      "f200 shot ask.bmp\n"
      "f205 key N tap\n"
      "f230 shot kept.bmp\n"
      "f240 key ALT down\nf242 key F4 tap\nf244 key ALT up\n"
      "f900 shot never.bmp\n",
      Long());
  testsupport::KeepMenuShots(program, "lobby_");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const Shot menu = Read(program, "menu.bmp"), ask = Read(program, "ask.bmp"), kept = Read(program, "kept.bmp");
  EXPECT_TRUE(IsMainMenu(menu));
  // The question's box in the middle of the screen, gone after no.
  EXPECT_GT(testsupport::ChangedPixels(ask.pixels, kept.pixels, 208, 432, 30), 2000);
  EXPECT_TRUE(IsMainMenu(kept));
  EXPECT_FALSE(fs::exists(program.work() / "never.bmp"));
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
}

// A game from the command line starts with no menu; left, the menus open on the
// medals screen; a map that cannot be loaded is said on the message screen, and a key
// goes back to the name screen.
TEST(MenusRun, AfterAGameTheMenusOpen) {
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.args = {"+map Sun"};
  const ScriptRun left = program.Run("f40 shot game.bmp\nf50 con leave\nf90 shot menus.bmp\nf100 quit\n", options);
  testsupport::KeepMenuShots(program, "left_");
  ASSERT_EQ(left.result.exitCode, 0) << left.result.out;
  EXPECT_TRUE(left.HasLine("Game started.")) << left.result.out;
  EXPECT_FALSE(IsNameScreen(Read(program, "game.bmp")));
  EXPECT_TRUE(IsMedals(Read(program, "menus.bmp")));

  // A map that cannot be loaded ends the game: the menus open on the message.
  const ScriptRun missing =
      program.Run("f40 con map Nowhere\nf80 shot message.bmp\nf85 key ESC tap\nf110 shot after.bmp\nf120 quit\n",
                  options);
  testsupport::KeepMenuShots(program, "missing_");
  ASSERT_EQ(missing.result.exitCode, 0) << missing.result.out;
  const Shot message = Read(program, "message.bmp"), after = Read(program, "after.bmp");
  // The message's box over the set-up background, then the name screen.
  EXPECT_FALSE(IsNameScreen(message));
  EXPECT_GT(testsupport::ChangedPixels(message.pixels, after.pixels, 208, 432, 30), 5000);
  EXPECT_TRUE(IsNameScreen(after));
}

// The host set-up's maximum players list (16 entries) opens as four rows under its
// box: the rows below them show what lay there before, not a column of numbers
// running down the screen.
TEST(MenusRun, TheHostSetUpsPlayersListOpensAsFourRows) {
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run(
      std::string(testsupport::kTitleToTheMainMenu) +
      // The TCP/IP tab; a second click skips its video or falls on nothing.
      "f180 mouse 600 100\n"
      "f210 mouse 600 100 left down\nf211 mouse 600 100 left up\n"
      "f260 mouse 600 100 left down\nf261 mouse 600 100 left up\n"
      "f340 shot browser.bmp\n"
      // HOST, and again should the first have come early.
      "f400 mouse 442 444 left down\nf401 mouse 442 444 left up\n"
      "f440 mouse 442 444 left down\nf441 mouse 442 444 left up\n"
      "f600 mouse 560 140\n"
      "f610 shot closed.bmp\n"
      "f612 mouse 490 165 left down\nf613 mouse 490 165 left up\nf614 mouse 560 140\n"
      "f618 shot open.bmp\n"
      "f620 quit\n",
      Long());
  testsupport::KeepMenuShots(program, "players_list_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  const Shot closed = Read(program, "closed.bmp"), open = Read(program, "open.bmp");
  // The host set-up: the launch switch's face on the bottom panel.
  EXPECT_TRUE(Near(closed.at(120, 465), 0x46381E)) << std::hex << closed.at(120, 465);
  // Rows 1 to 4 (16 pixels each below the box at 160) show numbers; below them, over
  // the next lists and the panel, nothing of the list.
  EXPECT_GT(testsupport::ChangedShareIn(closed.pixels, open.pixels, 483, 519, 177, 240, 40), 0.05);
  EXPECT_LT(testsupport::ChangedShareIn(closed.pixels, open.pixels, 483, 519, 242, 420, 40), 0.01);
}

// A player's file of choices with the videos off and a map that is not there: the
// menus open on the name screen at once, F12 starts the named map, and its failure is
// said on the message screen, from which a key goes back to the name screen.
TEST(MenusRun, VideosOffOpenOnTheNameScreenAndAMissingMapIsSaid) {
  ScriptedProgram program("gfx_soft");
  // A first run leaves the record's file, which the next start reads.
  const ScriptRun first = program.Run("t800 quit\n");
  ASSERT_EQ(first.result.exitCode, 0) << first.result.out;
  fs::path file;
  for (const auto& entry : fs::directory_iterator(program.home() / "CONFIG"))
    if (entry.path().extension() == ".UI") file = entry.path();
  ASSERT_FALSE(file.empty()) << first.result.out;
  std::ifstream in(file);
  std::vector<std::string> sections;
  for (std::string line; std::getline(in, line);)
    if (line.size() > 2 && line[0] == '[' && line.find("TARVEXII") == std::string::npos)
      sections.push_back(line.substr(1, line.find(']') - 1));
  ASSERT_FALSE(sections.empty());
  for (const std::string& section : sections) {
    std::uint8_t bytes[kUiDataSize] = {};
    ASSERT_TRUE(plat::ProfileGetStruct(file.string(), section, "DATA", bytes, sizeof bytes)) << section;
    UiData ui;
    UiDataFromBytes(bytes, ui);
    ui.videosOn = 0;
    std::snprintf(ui.mapName, sizeof ui.mapName, "Nowhere");
    std::snprintf(ui.playerNames[0], sizeof ui.playerNames[0], "ABE");
    UiDataToBytes(ui, bytes);
    ASSERT_TRUE(plat::ProfileWriteStruct(file.string(), section, "DATA", bytes, sizeof bytes)) << section;
  }

  const ScriptRun run =
      program.Run("f19 shot name.bmp\nf20 key F12 tap\nf80 shot message.bmp\nf85 key ESC tap\n"
                  "f110 shot after.bmp\nf120 quit\n");
  testsupport::KeepMenuShots(program, "novideos_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_TRUE(IsNameScreen(Read(program, "name.bmp")));
  EXPECT_TRUE(run.Contains("*** ABE ***")) << run.result.out;
  EXPECT_TRUE(run.Contains("map Nowhere")) << run.result.out;
  EXPECT_FALSE(run.HasLine("Game started.")) << run.result.out;
  const Shot message = Read(program, "message.bmp"), after = Read(program, "after.bmp");
  EXPECT_FALSE(IsNameScreen(message));
  EXPECT_GT(testsupport::ChangedPixels(message.pixels, after.pixels, 208, 432, 30), 5000);
  EXPECT_TRUE(IsNameScreen(after));
}

}  // namespace
