// The local players in the real program on the sample map Sun with gfx_opengl, on the
// fixed frame clock: the first player joins and waits in the bunker, chooses the tank
// and rides its lift; the vehicle choice moves with a virtual joystick; four players
// split the screen, three in the stacked layout, one at half size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::Pixels;
using testsupport::HighlightedRow;
using testsupport::Shot;
using testsupport::SunGame;

// Pixels brighter than the black between the views.
int Lit(const Pixels& px, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += (px[std::size_t(y) * 640 + std::size_t(x)] & 0xFFFFFF) > 0x181818;
  return n;
}
int Area(int x0, int y0, int x1, int y1) { return (x1 - x0 + 1) * (y1 - y0 + 1); }

TEST(LocalPlayerRun, ThePlayerWaitsInTheBunkerThenRidesTheTanksLift) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(
      "t2000 shot bunker.bmp\n"
      "t2040 con vehicle 1 tank\n"
      "t4000 shot lift.bmp\n"
      "t8000 shot launched.bmp\n"
      "t8040 quit\n",
      SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels bunker = Shot(program, "bunker.bmp", "local_bunker");
  const Pixels lift = Shot(program, "lift.bmp", "local_lift");
  ASSERT_EQ(bunker.size(), 640u * 480u);
  ASSERT_EQ(lift.size(), 640u * 480u);
  EXPECT_GT(Lit(bunker, 0, 0, 639, 479), 20000);
  EXPECT_GT(testsupport::ChangedShare(bunker, lift, 24), 0.05);
}

// Rows of the choice: tank, ASV, jeep, jet, helicopter, PT boat. The stick's y is
// reversed: pulled back (+32767) it moves the highlight down the row.
TEST(LocalPlayerRun, TheStickAndTheButtonsMoveTheHighlightAndButtonOneChooses) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(
      "t2000 shot start.bmp\n"
      "t2040 joy 1 axis y 32767\n"
      "t2200 shot moved.bmp\n"
      "t2760 shot held.bmp\n"
      "t3000 shot repeated.bmp\n"
      "t3040 joy 1 axis y 0\n"
      "t3200 joy 1 button 2 down\n"
      "t3400 shot button.bmp\n"
      "t3440 joy 1 button 2 up\n"
      "t3600 joy 1 button 1 down\n"
      "t3800 joy 1 button 1 up\n"
      "t6000 shot lift.bmp\n"
      "t6040 quit\n",
      SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run, {}));
  EXPECT_EQ(HighlightedRow(Shot(program, "start.bmp", "choice_start")), 0) << "the tank";
  EXPECT_EQ(HighlightedRow(Shot(program, "moved.bmp", "choice_moved")), 1) << "the ASV at once";
  EXPECT_EQ(HighlightedRow(Shot(program, "held.bmp", "choice_held")), 1) << "not before 800 ms";
  EXPECT_EQ(HighlightedRow(Shot(program, "repeated.bmp", "choice_repeated")), 2) << "the jeep after 800 ms";
  EXPECT_EQ(HighlightedRow(Shot(program, "button.bmp", "choice_button")), 1) << "button 2: back to the ASV";
  // Button 1 fires button 0: the ASV's lift instead of the panel.
  const Pixels lift = Shot(program, "lift.bmp", "choice_asv_lift");
  EXPECT_EQ(HighlightedRow(lift), -1);
}

// Pixels of a region that differ clearly from the same pixels of another picture.
int Changed(const Pixels& a, const Pixels& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const std::uint32_t p = a[std::size_t(y) * 640 + std::size_t(x)], q = b[std::size_t(y) * 640 + std::size_t(x)];
      for (int shift : {0, 8, 16}) {
        const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
        if (d > 24 || d < -24) {
          ++n;
          break;
        }
      }
    }
  return n;
}

// The cells of the split screen in the 640 x 480 picture (inclusive), each a view that
// covers what is behind the views, and the regions between them, where that shows.
struct Cell {
  int x0, y0, x1, y1;
};
void ExpectCells(const Pixels& px, const Pixels& behind, const std::vector<Cell>& views,
                 const std::vector<Cell>& gaps) {
  for (const Cell& c : views)
    EXPECT_GT(Changed(px, behind, c.x0, c.y0, c.x1, c.y1), Area(c.x0, c.y0, c.x1, c.y1) / 3)
        << "a view at " << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  for (const Cell& c : gaps)
    EXPECT_EQ(Changed(px, behind, c.x0, c.y0, c.x1, c.y1), 0)
        << "no view at " << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
}

// With four players, then three in the stacked layout, then one at size 50; at the end
// no player, which shows what lies behind the views.
TEST(LocalPlayerRun, TheSplitScreenPlacesOneViewPerPlayer) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(
      "t1000 con player all on\n"
      "t2000 shot four.bmp\n"
      "t2040 con player 4 off\n"
      "t2080 con view v\n"
      "t2400 shot three.bmp\n"
      "t2440 con player 3 off\n"
      "t2480 con player 2 off\n"
      "t2520 con size 50\n"
      "t2800 shot half.bmp\n"
      "t2840 con player 1 off\n"
      "t3200 shot none.bmp\n"
      "t3240 quit\n",
      SunGame());
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.HasLine("Player 4 on.")) << run.result.out;
  EXPECT_FALSE(run.Contains("CAN'T START")) << run.result.out;
  const Pixels behind = Shot(program, "none.bmp", "split_none");
  ExpectCells(Shot(program, "four.bmp", "split_four"), behind,
              {{0, 0, 318, 238}, {322, 0, 639, 238}, {0, 242, 318, 479}, {322, 242, 639, 479}},
              {{319, 0, 321, 479}, {0, 239, 639, 241}});
  ExpectCells(Shot(program, "three.bmp", "split_three_stacked"), behind,
              {{0, 0, 318, 238}, {322, 0, 639, 236}, {161, 242, 479, 479}},
              {{319, 0, 321, 238}, {322, 237, 639, 241}, {0, 239, 160, 479}, {480, 242, 639, 479}});
  ExpectCells(Shot(program, "half.bmp", "split_half"), behind, {{160, 120, 480, 360}},
              {{0, 0, 639, 119}, {0, 361, 639, 479}, {0, 120, 159, 360}, {481, 120, 639, 360}});
}

}  // namespace
