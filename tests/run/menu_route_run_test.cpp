// The whole route through the menus in one run of the real program, as two players at
// one machine take it: the title video, both names, the main menu, the options
// (turrets off) and the controls set-up (W on TANK FORWARD, saved), the single-player
// tab to the host set-up, its map table and back, a Team game of two teams started on
// Sun in split screen where W drives the first player's tank, the game left, the
// medals and the statistics, the main menu again and Alt+F4. Each screen is told by its
// pictures at known places of its screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/menu_shots.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using Shot = testsupport::MenuShot;
using testsupport::IsMainMenu;
using testsupport::IsMedals;
using testsupport::IsNameScreen;
using testsupport::IsStatistics;
bool Near(std::uint32_t pixel, std::uint32_t rgb) { return testsupport::NearMenuColor(pixel, rgb); }

Shot Read(const ScriptedProgram& program, const std::string& file) {
  return testsupport::ReadMenuShot(program, file, "route_");
}

// The host set-up screen: the launch switch's face on the bottom panel.
bool IsHostSetup(const Shot& s) { return Near(s.at(120, 465), 0x46381E); }
// The options screen: the emblem's lit gear at the top left.
bool IsOptions(const Shot& s) { return Near(s.at(12, 33), 0xF0D25A); }
// A light of the host set-up (its 14 x 14 cell at x, y) lit green, not dark grey.
bool Lit(const Shot& s, int x, int y) {
  const std::uint32_t p = s.at(x + 7, y + 7);
  const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return g > r + 40 && g > b + 40;
}
// Pixels brighter than the screens' dark fields in the box: text.
int Bright(const Shot& s, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::uint32_t p = s.at(x, y);
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 400) ++n;
    }
  return n;
}

using testsupport::frame_steps::At;
using testsupport::frame_steps::Click;

// W goes down 250 frames (10 s) after the first player's tank was chosen (the lift
// needs 8.3) and up 70 frames later.
constexpr int kWDown = 1170, kWUp = 1240;

// The route up to the game, W held down in it when `drive`.
std::string Route(bool drive) {
  std::string s =
      At(20, "shot title.bmp") + At(30, "key SPACE tap") + At(50, "shot name.bmp") +
      "f52 key BACKSPACE tap\nf54 key BACKSPACE tap\nf56 key BACKSPACE tap\nf58 key BACKSPACE tap\n" +
      At(60, "type ABE") + Click(70, 245, 75) + At(74, "key TAB tap") +
      "f76 key BACKSPACE tap\nf78 key BACKSPACE tap\nf80 key BACKSPACE tap\nf82 key BACKSPACE tap\n" +
      // BOB typed on the second row; the set-up route keeps both players.
      At(84, "type BOB") + At(90, "shot names.bmp") + Click(92, 400, 338) + At(180, "shot menu.bmp") +
      // The gear, the Local page's turrets, the Controls tab.
      Click(182, 40, 30) + At(230, "shot options.bmp") + Click(232, 80, 120) + Click(240, 501, 30) +
      At(300, "shot controls.bmp") +
      // TANK FORWARD, W; the preset's name rubbed out, MYKEYS typed, Enter saves; Esc.
      Click(302, 140, 45) + At(306, "key W tap") + At(310, "shot assigned.bmp") + Click(312, 40, 189);
  for (int f = 315; f <= 327; f += 2) s += At(f, "key BACKSPACE tap");
  s += At(330, "type MYKEYS") + At(336, "key RETURN tap") + At(344, "shot saved.bmp") + At(346, "key ESC tap") +
       At(400, "shot options_again.bmp") + Click(402, 600, 440) + At(460, "shot menu_again.bmp") +
       // The single-player tab: two players go to the host set-up.
       At(462, "mouse 600 30") + Click(492, 600, 30) + At(620, "shot host.bmp") +
       // The map table: the next map after Arena is Sun; Back.
       Click(622, 500, 420) + At(720, "shot table.bmp") + Click(722, 370, 398) + At(760, "shot sun.bmp") +
       Click(762, 470, 400) + At(840, "shot host_again.bmp") +
       // Team; the teams list opened and its first row, two teams; START.
       Click(842, 100, 250) + Click(846, 490, 238) + At(849, "shot teams_open.bmp") + Click(850, 490, 256) +
       At(854, "shot team.bmp") + Click(856, 290, 420) + At(920, "con vehicle 1 tank") +
       At(kWDown - 10, "shot lift.bmp") + (drive ? At(kWDown, "key W down") : std::string()) +
       At(kWUp - 20, "shot drive.bmp");
  return s;
}

// The game left, the medals, the statistics, NEW PLAYERS to the name screen with both
// names kept, the set-up route to the main menu, and Alt+F4 there.
std::string AfterTheGame() {
  return At(kWUp, "key W up") + At(1250, "key ESC tap") + At(1270, "key E tap") + At(1360, "shot medals.bmp") +
         At(1362, "key ESC tap") + At(1420, "shot stats.bmp") + Click(1422, 520, 440) + At(1490, "shot again.bmp") +
         Click(1492, 400, 338) + At(1580, "shot menu_last.bmp") + At(1582, "key ALT down") + At(1584, "key F4 tap") +
         At(1586, "key ALT up") + At(1900, "shot never.bmp");
}

testsupport::ScriptRunOptions Options() {
  testsupport::ScriptRunOptions options;
  options.env = {{"TARVEX_SEED", "4711"}};
  options.seconds = 900;
  return options;
}

TEST(MenuRouteRun, TwoPlayersSetUpATeamGameThroughEveryMenu) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run(Route(true) + AfterTheGame(), Options());
  testsupport::KeepMenuShots(program, "route_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
  EXPECT_FALSE(fs::exists(program.work() / "never.bmp"));

  EXPECT_FALSE(IsNameScreen(Read(program, "title.bmp")));
  EXPECT_TRUE(IsNameScreen(Read(program, "name.bmp")));
  EXPECT_TRUE(IsNameScreen(Read(program, "names.bmp")));
  EXPECT_TRUE(IsMainMenu(Read(program, "menu.bmp")));
  EXPECT_TRUE(IsOptions(Read(program, "options.bmp")));
  EXPECT_FALSE(IsOptions(Read(program, "controls.bmp")));
  EXPECT_TRUE(IsOptions(Read(program, "options_again.bmp")));
  EXPECT_TRUE(IsMainMenu(Read(program, "menu_again.bmp")));
  // The preset saved with W on TANK FORWARD for the first player.
  std::ifstream vfg(program.home() / "CONFIG" / "MYKEYS.vfg", std::ios::binary);
  const std::string preset((std::istreambuf_iterator<char>(vfg)), std::istreambuf_iterator<char>());
  EXPECT_NE(preset.find("1, 0, 0, 0, 162, 0\r\n"), std::string::npos) << preset;

  // The host set-up of a new pilot: Rogue lit; the map table and back; then Team lit
  // alone, and the map light lit for Sun.
  const Shot host = Read(program, "host.bmp"), again = Read(program, "host_again.bmp"),
             team = Read(program, "team.bmp");
  for (const Shot* s : {&host, &again, &team}) EXPECT_TRUE(IsHostSetup(*s));
  EXPECT_TRUE(Lit(host, 20, 165));
  EXPECT_FALSE(Lit(host, 20, 254));
  EXPECT_FALSE(IsHostSetup(Read(program, "table.bmp")));
  const Shot table = Read(program, "table.bmp"), sun = Read(program, "sun.bmp");
  EXPECT_GT(testsupport::ChangedPixels(table.pixels, sun.pixels, 51, 394, 30), 1000);  // another map's picture
  EXPECT_FALSE(Lit(team, 20, 165));
  EXPECT_TRUE(Lit(team, 20, 254));
  EXPECT_FALSE(Lit(team, 20, 325));
  EXPECT_TRUE(Lit(team, 356, 408));
  // The teams list open below its box.
  EXPECT_GT(testsupport::ChangedShareIn(again.pixels, Read(program, "teams_open.bmp").pixels, 483, 520, 250, 300, 30),
            0.3);

  // The Team game of two teams on Sun in split screen, turrets off.
  EXPECT_TRUE(run.Contains("map Sun -t2 -f1")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(run.Contains("*** BOB ***")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Player 2 on.")) << run.result.out;
  EXPECT_TRUE(run.Contains("Turrets: OFF")) << run.result.out;

  // After the game: the medals, the statistics with both players' rows, the name
  // screen and the main menu.
  EXPECT_TRUE(IsMedals(Read(program, "medals.bmp")));
  const Shot stats = Read(program, "stats.bmp");
  EXPECT_TRUE(IsStatistics(stats));
  EXPECT_GT(Bright(stats, 22, 79, 70, 90), 20);    // ABE
  EXPECT_GT(Bright(stats, 22, 113, 70, 124), 20);  // BOB
  EXPECT_TRUE(IsNameScreen(Read(program, "again.bmp")));
  EXPECT_TRUE(IsMainMenu(Read(program, "menu_last.bmp")));

  // W drove the first player's tank: the world parts from a run without the key, and
  // only once the key went down.
  ScriptedProgram quiet("gfx_soft");
  const ScriptRun still = quiet.Run(Route(false) + At(kWUp, "quit"), Options());
  ASSERT_EQ(still.result.exitCode, 0) << still.result.out;
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(still.trace);
  ASSERT_GT(b.size(), 100u);
  ASSERT_GE(a.size(), b.size());
  const std::size_t part = testsupport::FirstDifferentTick(a, b);
  ASSERT_LT(part, b.size()) << "W changed nothing";
  EXPECT_GT(a[part].gameMs, b.back().gameMs - 3000) << "parted at " << a[part].gameMs << " of " << b.back().gameMs;
  const Shot lift = Read(program, "lift.bmp"), drive = Read(program, "drive.bmp");
  EXPECT_GT(testsupport::ChangedPixels(lift.pixels, drive.pixels, 0, 320, 30), 2000);  // the first player's view
}

// A game from the command line still starts at once, past every menu.
TEST(MenuRouteRun, AGameFromTheCommandLineSkipsTheMenus) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run("f40 shot game.bmp\nf50 quit\n", testsupport::SunGame());
  testsupport::KeepMenuShots(program, "command_line_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  const Shot game = Read(program, "game.bmp");
  EXPECT_FALSE(IsNameScreen(game));
  EXPECT_FALSE(IsHostSetup(game));
  EXPECT_FALSE(IsMainMenu(game));
}

}  // namespace
