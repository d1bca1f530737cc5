// The single-player route in the real program, from the title: the name screen, the
// main menu, the single-player tab, the map table stepped to Sun and a game played
// there and left; after it the medals, then the statistics of the game, the credits
// typed from "credits.dat" and back to the medals, the statistics again and "NEW
// PLAYERS" to the name screen, the main menu once more by the right button and the name
// screen's quit prompt ending the program. Each screen is told by its pictures at known
// places of the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program/menu_shots.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"
#include "tests/run/game/flag_drive.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using Shot = testsupport::MenuShot;
using testsupport::IsNameScreen;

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

using testsupport::IsMainMenu;
using testsupport::IsMapTable;
using testsupport::IsMedals;
using testsupport::IsStatistics;

TEST(AfterGameRun, FromTheTitleThroughAGameOnSunToTheMedalsStatisticsCreditsAndNewPlayers) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.env = {{"TARVEX_SEED", "4711"}};
  options.seconds = 600;
  // The map table opens on mission 1's first map; mission 2's first is Ridge, the next
  // Sun. The game is against the computer: the statistics list two players.
  const ScriptRun run = program.Run(
      testsupport::InFrameOrder(std::string(testsupport::kTitleToTheMapTable) +
          "f20 shot title.bmp\n"
          "f50 shot name_first.bmp\n"
          "f90 shot to_menu.bmp\n"
          "f120 shot menu.bmp\n"
          "f225 shot to_table1.bmp\n"
          "f255 shot to_table2.bmp\n"
          "f340 shot table.bmp\n"
          "f342 mouse 60 400 left down\nf343 mouse 60 400 left up\n"
          "f380 key RIGHTARROW tap\n"
          "f420 shot sun.bmp\n"
          "f422 key RETURN tap\n"
          "f520 shot game.bmp\n"
          "f540 key ESC tap\n"
          "f560 key E tap\n"
          "f640 shot medals.bmp\n"
          "f645 key ESC tap\n"
          "f690 shot stats.bmp\n"
          "f695 mouse 130 440 left down\nf696 mouse 130 440 left up\n"
          "f760 shot credits_early.bmp\n"
          "f860 shot credits_later.bmp\n"
          "f865 key SPACE tap\n"
          "f900 shot medals_again.bmp\n"
          "f905 key ESC tap\n"
          "f950 shot stats_again.bmp\n"
          "f955 mouse 520 440 left down\nf956 mouse 520 440 left up\n"
          "f1010 shot name.bmp\n"
          "f1015 mouse 400 338 left down\nf1016 mouse 400 338 left up\n"
          "f1100 shot menu_again.bmp\n"
          "f1105 key ESC tap\n"
          "f1140 shot name_last.bmp\n"
          "f1145 key ESC tap\n"
          "f1160 shot prompt.bmp\n"
          "f1165 key Y tap\n"
          "f1600 shot never.bmp\nf1601 quit\n"),
      options);
  testsupport::KeepMenuShots(program, "after_game_");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
  // The title, the name screen, the main menu, the map table on its first map and then
  // on Sun; the launch lines with the typed name, Sun in single play and the computer.
  EXPECT_FALSE(IsNameScreen(Read(program, "title.bmp")));
  EXPECT_TRUE(IsNameScreen(Read(program, "name_first.bmp")));
  EXPECT_TRUE(testsupport::IsTransitionVideo(Read(program, "to_menu.bmp")));
  EXPECT_TRUE(IsMainMenu(Read(program, "menu.bmp")));
  // The tab's two videos, one after the other, to the map table.
  const Shot video1 = Read(program, "to_table1.bmp"), video2 = Read(program, "to_table2.bmp");
  EXPECT_TRUE(testsupport::IsTransitionVideo(video1));
  EXPECT_TRUE(testsupport::IsTransitionVideo(video2));
  EXPECT_GT(testsupport::ChangedPixels(video1.pixels, video2.pixels, 0, 640, 30), 500);
  const Shot table = Read(program, "table.bmp"), sun = Read(program, "sun.bmp");
  EXPECT_TRUE(IsMapTable(table));
  EXPECT_TRUE(IsMapTable(sun));
  EXPECT_GT(testsupport::ChangedPixels(table.pixels, sun.pixels, 51, 394, 30), 1000);
  EXPECT_TRUE(run.Contains("*** ABE ***")) << run.result.out;
  EXPECT_TRUE(run.Contains("map Sun -1 -f1")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_FALSE(IsMapTable(Read(program, "game.bmp")));
  EXPECT_TRUE(IsMedals(Read(program, "medals.bmp")));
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
  // The right button back to the main menu (the left one would start a game at once
  // now that ABE's single-player choices are saved), Esc back to the name screen, whose
  // quit prompt's Y ends the program.
  EXPECT_TRUE(IsMainMenu(Read(program, "menu_again.bmp")));
  const Shot nameLast = Read(program, "name_last.bmp"), prompt = Read(program, "prompt.bmp");
  EXPECT_TRUE(IsNameScreen(nameLast));
  EXPECT_TRUE(IsNameScreen(prompt));
  EXPECT_GT(testsupport::ChangedPixels(nameLast.pixels, prompt.pixels, 0, 640, 30), 2000);  // the question
  EXPECT_FALSE(fs::exists(program.work() / "never.bmp"));
}

// A frame of "Win.smk": its dark green field with the word in yellow.
bool IsWinVideo(const Shot& s) {
  int field = 0, word = 0;
  for (int y = 0; y < 480; y += 4)
    for (int x = 0; x < 640; x += 4) {
      field += testsupport::NearMenuColor(s.at(x, y), 0x0C2810);
      word += testsupport::NearMenuColor(s.at(x, y), 0xFFE040);
    }
  return field > 640 * 480 / 16 / 2 && word > 100;
}

// A game that ends by itself: the first player's jeep brings the computer player's flag
// home on Sun in a game of one flag to win. The world shows "You have won", then fades;
// the menus open with the win video, and after it the medals; Esc there opens the
// statistics of the game.
TEST(AfterGameRun, AGameWonByAFlagCaptureShowsTheWinVideoBeforeTheMedals) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  testsupport::ScriptRunOptions options = testsupport::SunGame(100);
  std::ofstream(program.program() / "Data" / "onewin.cfg") << "map Sun -f1\n";
  options.args = {"+exec", "onewin.cfg"};
  options.seconds = 600;
  std::string script = std::string(testsupport::kFlagDriveHome) + "t76000 shot won.bmp\n";
  std::vector<std::string> ends;
  for (int t = 80000; t <= 96000; t += 500) {
    ends.push_back("end" + std::to_string(t) + ".bmp");
    script += "t" + std::to_string(t) + " shot " + ends.back() + "\n";
  }
  script += "t97000 key ESC tap\nt99000 shot stats.bmp\nt99500 quit\n";
  const ScriptRun run = program.Run(script, options);
  testsupport::KeepMenuShots(program, "won_");
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  // The result in the world's view: no menu yet.
  const Shot won = Read(program, "won.bmp");
  EXPECT_FALSE(IsMedals(won));
  EXPECT_FALSE(IsWinVideo(won));
  // Frames of the win video, then the medals to the end (the last frames of the world's
  // fade aside, no medals before the video's end).
  std::vector<bool> video, medals;
  for (const std::string& file : ends) {
    const Shot s = Read(program, file);
    video.push_back(IsWinVideo(s));
    medals.push_back(IsMedals(s));
  }
  const auto firstVideo = std::find(video.begin(), video.end(), true) - video.begin();
  const auto lastVideo = video.rend() - std::find(video.rbegin(), video.rend(), true) - 1;
  ASSERT_LT(firstVideo, std::ptrdiff_t(ends.size())) << "no frame of the win video";
  EXPECT_GE(lastVideo - firstVideo, 4);  // 2 s of it
  for (auto i = firstVideo; i <= lastVideo; ++i) EXPECT_FALSE(medals[std::size_t(i)]) << ends[std::size_t(i)];
  const auto firstMedals = std::find(medals.begin() + lastVideo, medals.end(), true) - medals.begin();
  EXPECT_LE(firstMedals - lastVideo, 4) << "no medals within 2 s of the video's end";
  for (auto i = firstMedals; i < std::ptrdiff_t(ends.size()); ++i) EXPECT_TRUE(medals[std::size_t(i)]) << ends[std::size_t(i)];
  // The statistics: the player's row first, the flag captured in its first column where
  // the computer's row has none.
  const Shot stats = Read(program, "stats.bmp");
  EXPECT_TRUE(IsStatistics(stats));
  EXPECT_GT(Bright(stats, 22, 62, 70, 73), 20);
  EXPECT_GT(Bright(stats, 22, 79, 70, 90), 20);
  int differ = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 80; x < 110; ++x) differ += stats.at(x, 62 + y) != stats.at(x, 79 + y);
  EXPECT_GT(differ, 5) << "the two rows' flag counts look alike";
}

}  // namespace
