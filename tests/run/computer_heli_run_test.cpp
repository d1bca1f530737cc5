// The computer player's helicopter in the real program on the sample map Sun with
// gfx_opengl, on the fixed frame clock: in a single-player game (god mode, an
// impervious carrier, the map's defences switched off) the computer player is given a
// helicopter one second in; its carrier raises it onto the deck while the brain runs
// the helicopter's flight step. Its small view ("cpcam") shows it on the deck. Two runs
// of the game trace the same world, the flight step's input included.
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

using testsupport::CpViewArea;
using testsupport::CpViewRedPixels;
using testsupport::CpViewWaterPixels;
using testsupport::Pixels;
using testsupport::Shot;

constexpr char kScript[] =
    "t200 con cpcam\n"
    "t300 con god! on\n"
    "t300 con carrier! on\n"
    "t300 con turrets! off\n"
    "t300 con sams! off\n"
    "t300 con guns! off\n"
    "t1000 con vehicle 4 heli\n"
    "t10000 shot deck.bmp\n"
    "t12040 quit\n";

ScriptRun RunGame(ScriptedProgram& program) {
  // The command line is cut at every " -": the single-player option comes from a script.
  std::ofstream(program.program() / "Data" / "single.cfg") << "map Sun -1\n";
  ScriptRunOptions options = testsupport::SunGame();
  options.args = {"+exec", "single.cfg"};
  return program.Run(kScript, options);
}

TEST(ComputerHeliRun, TheComputerPlayerGivenAHelicopterTakesItUpOnItsCarrierAlikeInTwoRuns) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = RunGame(program);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Computer player on")) << run.result.out;
  EXPECT_FALSE(run.Contains("ERROR:")) << run.result.out;
  const Pixels deck = Shot(program, "deck.bmp", "cpheli_deck");
  ASSERT_EQ(deck.size(), 640u * 480u);
  // On the deck the view shows the helicopter from behind (red, the computer player's
  // colour), not the bunker's water backdrop.
  EXPECT_GT(CpViewRedPixels(deck), 100);
  EXPECT_LT(CpViewWaterPixels(deck), CpViewArea() / 2);

  ScriptedProgram again("gfx_opengl");
  const ScriptRun second = RunGame(again);
  ASSERT_EQ(second.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(second.trace);
  ASSERT_GT(a.size(), 80u);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(testsupport::FirstDifferentTick(a, b), a.size());
}

}  // namespace
