// The computer player's helicopter in the real program on the sample map Sun with
// gfx_opengl, on the fixed frame clock: in a single-player game (god mode, an
// impervious carrier, the map's defences switched off) the computer player is given a
// helicopter one second in; its carrier raises it onto the deck while the brain runs
// the helicopter's flight step. Its small view ("cpcam") shows it on the deck. Two runs
// of the game trace the same world, the flight step's input included. (Given this early
// it flies the computer's opening raid; its attack on the human's tower and its landing
// are followed in the game harness, GlSunComputerTest.)
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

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
  return program.Run(kScript, testsupport::SinglePlayerSunGame(program));
}

TEST(ComputerHeliRun, TheComputerPlayerGivenAHelicopterTakesItUpOnItsCarrierAlikeInTwoRuns) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = RunGame(program);
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  const Pixels deck = Shot(program, "deck.bmp", "cpheli_deck");
  ASSERT_EQ(deck.size(), 640u * 480u);
  // On the deck the view shows the helicopter from behind (red, the computer player's
  // colour), not the bunker's water backdrop.
  EXPECT_GT(CpViewRedPixels(deck), 100);
  EXPECT_LT(CpViewWaterPixels(deck), CpViewArea() / 2);

  ScriptedProgram again("gfx_opengl");
  EXPECT_TRUE(testsupport::SameWorlds(run, RunGame(again), 80));
}

}  // namespace
