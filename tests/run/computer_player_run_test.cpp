// The computer player in the real program on the sample map Sun with gfx_opengl, on
// the fixed frame clock: a single-player game brings it in ("Computer player on"); its
// small view ("cpcam") shows the water backdrop while it waits in the bunker, then the
// chase camera on the tank it takes out of its bunker five seconds into the game. Two
// runs of the game trace the same world.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/game_trace.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::Pixels;
using testsupport::Shot;

int RedPixels(const Pixels& px) { return testsupport::CpViewRedPixels(px); }
int WaterPixels(const Pixels& px) { return testsupport::CpViewWaterPixels(px); }
int ViewArea() { return testsupport::CpViewArea(); }
double ViewChange(const Pixels& a, const Pixels& b) { return testsupport::CpViewChange(a, b); }

TEST(ComputerPlayerRun, ASinglePlayerGameBringsItInAndItTakesATankOutOfItsBunker) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  // The command line is cut at every " -": the single-player option comes from a script.
  std::ofstream(program.program() / "Data" / "single.cfg") << "map Sun -1\n";
  ScriptRunOptions options = testsupport::SunGame();
  options.args = {"+exec", "single.cfg"};
  // The player rides its lift while the computer player waits in its bunker, then
  // drives off while the computer player's tank comes up.
  const ScriptRun run = program.Run(
      "t200 con cpcam\n"
      "t500 con vehicle 1 tank\n"
      "t4500 shot waiting.bmp\n"
      "t16000 shot out.bmp\n"
      "t16040 con cpcam off\n"
      "t17000 shot hidden.bmp\n"
      "t17040 quit\n",
      options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Computer player on")) << run.result.out;
  EXPECT_FALSE(run.Contains("ERROR:")) << run.result.out;
  const Pixels waiting = Shot(program, "waiting.bmp", "computer_waiting");
  const Pixels out = Shot(program, "out.bmp", "computer_out");
  const Pixels hidden = Shot(program, "hidden.bmp", "computer_hidden");
  for (const Pixels* px : {&waiting, &out, &hidden}) ASSERT_EQ(px->size(), 640u * 480u);
  // In the bunker the small view is the water backdrop.
  EXPECT_GT(WaterPixels(waiting), ViewArea() * 9 / 10);
  // Out of the bunker it follows the tank (red, the computer player's colour), which
  // stands on its bunker until the movement steps drive it.
  EXPECT_LT(WaterPixels(out), ViewArea() / 2);
  EXPECT_EQ(RedPixels(waiting), 0);
  EXPECT_GT(RedPixels(out), 100);
  EXPECT_GT(ViewChange(waiting, out), 0.3);
  // Hidden again, the player's own view shows there.
  EXPECT_LT(WaterPixels(hidden), ViewArea() / 2);

  // The same game without the small view, past the computer player's launch: the same
  // world tick by tick (the view changes nothing, and the plan depends on the game
  // alone).
  ScriptedProgram again("gfx_opengl");
  std::ofstream(again.program() / "Data" / "single.cfg") << "map Sun -1\n";
  const ScriptRun quiet = again.Run("t500 con vehicle 1 tank\nt9040 quit\n", options);
  ASSERT_EQ(quiet.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(quiet.trace);
  ASSERT_GT(b.size(), 60u);
  ASSERT_GT(a.size(), b.size());
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[i].hash, b[i].hash) << "tick " << a[i].tick;
}

}  // namespace
