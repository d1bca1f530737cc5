// After a game in the real program: the medals, then the statistics of the game, the
// credits typed from "credits.dat" and back to the medals, the statistics again and
// "NEW PLAYERS" to the name screen, whose quit prompt ends the program. Each screen is
// told by its pictures at known places of the screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program/menu_shots.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using Shot = testsupport::MenuShot;
using testsupport::IsNameScreen;
bool Near(std::uint32_t pixel, std::uint32_t rgb) { return testsupport::NearMenuColor(pixel, rgb); }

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

Shot Read(const ScriptedProgram& program, const std::string& file) {
  return testsupport::ReadMenuShot(program, file, "after_game_");
}

// The statistics panel's face at its right edge.
bool IsStatistics(const Shot& s) { return Near(s.at(630, 200), 0x141E38); }

TEST(AfterGameRun, MedalsStatisticsCreditsAndNewPlayers) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  // A game against the computer: the statistics list two players.
  testsupport::ScriptRunOptions options = testsupport::SinglePlayerSunGame(program, 40);
  options.seconds = 480;
  const ScriptRun run = program.Run(
      "f60 con leave\n"
      "f100 shot medals.bmp\n"
      "f105 key ESC tap\n"
      "f150 shot stats.bmp\n"
      "f155 mouse 130 440 left down\nf156 mouse 130 440 left up\n"
      "f220 shot credits_early.bmp\n"
      "f320 shot credits_later.bmp\n"
      "f325 key SPACE tap\n"
      "f360 shot medals_again.bmp\n"
      "f365 key ESC tap\n"
      "f410 shot stats_again.bmp\n"
      "f415 mouse 520 440 left down\nf416 mouse 520 440 left up\n"
      "f470 shot name.bmp\n"
      "f475 key ESC tap\n"
      "f490 key Y tap\n"
      "f900 shot never.bmp\nf901 quit\n",
      options);
  testsupport::KeepMenuShots(program, "after_game_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
  EXPECT_FALSE(IsStatistics(Read(program, "medals.bmp")));
  const Shot stats = Read(program, "stats.bmp");
  EXPECT_TRUE(IsStatistics(stats));
  // The headings over the columns; the player's and the computer's rows, no third.
  EXPECT_GT(Bright(stats, 75, 10, 620, 48), 200);
  EXPECT_GT(Bright(stats, 22, 62, 70, 73), 20);
  EXPECT_GT(Bright(stats, 22, 79, 70, 90), 20);
  EXPECT_EQ(Bright(stats, 22, 96, 70, 107), 0);
  // The credits: no panel; lines typed at the bottom move up.
  const Shot early = Read(program, "credits_early.bmp"), later = Read(program, "credits_later.bmp");
  EXPECT_FALSE(IsStatistics(early));
  EXPECT_GT(Bright(later, 12, 0, 640, 372), Bright(early, 12, 0, 640, 372));
  EXPECT_GT(testsupport::ChangedPixels(early.pixels, later.pixels, 0, 640, 30), 500);
  // A key went back past the statistics, which keep no place in the history, to the
  // medals; Esc there opens the statistics again, "NEW PLAYERS" the name screen.
  const Shot medalsAgain = Read(program, "medals_again.bmp");
  EXPECT_FALSE(IsStatistics(medalsAgain));
  EXPECT_LT(testsupport::ChangedPixels(Read(program, "medals.bmp").pixels, medalsAgain.pixels, 0, 640, 30), 3000);
  EXPECT_TRUE(IsStatistics(Read(program, "stats_again.bmp")));
  EXPECT_TRUE(IsNameScreen(Read(program, "name.bmp")));
  EXPECT_FALSE(fs::exists(program.work() / "never.bmp"));
}

}  // namespace
