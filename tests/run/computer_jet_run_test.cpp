// The computer player's jet in the real program on the sample map Sun with gfx_opengl,
// on frames of 1000 game ms: in a single-player game (the human idle in god mode, the
// carriers impervious, the map's turrets, SAM sites and guns switched off) the
// computer player is given a jet one second in, for its attack on the human's flag
// tower: its carrier raises the jet onto the deck, the jet takes off, crosses the land
// low toward the tower, releases its bomb when it would land within 30 of the tower
// (the bomb itself falls out of the small view, which stays on the jet),
// turns for home over the sea, lays its approach from behind the carrier, asks for the
// landing near the lift, and the final approach sets it down on the lift, which takes
// it below. The small view ("cpcam") follows it all the way. Two runs of the game
// trace the same world.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/game_trace.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::CpViewWaterPixels;
using testsupport::Pixels;
using testsupport::Shot;

// Pixels of the small view in the pale blue of the sky.
int CpViewSkyPixels(const Pixels& px) {
  int n = 0;
  for (int y = testsupport::kCpViewY0 + 2; y < testsupport::kCpViewY0 + testsupport::kCpViewH - 2; ++y)
    for (int x = testsupport::kCpViewX0 + 2; x < testsupport::kCpViewX0 + testsupport::kCpViewW - 2; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += b > 200 && r > 140 && g > 140 && b > r + 20;
    }
  return n;
}
// The jet in the small view, lit or in its own shade (red, the computer's colour).
int CpViewJetPixels(const Pixels& px) {
  int n = 0;
  for (int y = testsupport::kCpViewY0 + 2; y < testsupport::kCpViewY0 + testsupport::kCpViewH - 2; ++y)
    for (int x = testsupport::kCpViewX0 + 2; x < testsupport::kCpViewX0 + testsupport::kCpViewW - 2; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += r > 90 && g * 2 < r && b * 2 < r;
    }
  return n;
}

// Given at 1 s: on the deck at about 5 s, flying from about 9.5 s, over the land
// toward the human's flag tower from about 30 s; the bomb released at about 42.7 s
// (its impact within 30 of the tower), then home over the sea; the landing asked for
// at about 77 s, the final approach in the same tick, on the lift at about 83.7 s.
const char kScript[] =
    "t200 con cpcam\n"
    "t300 con god! on\n"
    "t300 con carrier! on\n"
    "t300 con turrets! off\n"
    "t300 con sams! off\n"
    "t300 con guns! off\n"
    "t1000 con vehicle 4 jet\n"
    "t14000 shot climb.bmp\n"
    "t35000 shot land.bmp\n"
    "t43000 shot bomb1.bmp\n"
    "t44000 shot bomb2.bmp\n"
    "t45000 shot bomb3.bmp\n"
    "t46000 shot bomb4.bmp\n"
    "t65000 shot sea.bmp\n"
    "t78000 shot final.bmp\n"
    "t84000 shot lift.bmp\n"
    "t95000 shot below.bmp\n"
    "t96000 quit\n";

ScriptRun RunGame(ScriptedProgram& program) {
  return program.Run(kScript, testsupport::SinglePlayerSunGame(program, 1000));
}

TEST(ComputerJetRun, GivenAJetForItsAttackItFliesToTheHumansTowerHomeAndOntoItsCarriersLiftAlikeInTwoRuns) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = RunGame(program);
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  const char* names[] = {"climb", "land", "bomb1", "bomb2", "bomb3", "bomb4", "sea", "final", "lift", "below"};
  Pixels shots[10];
  for (int i = 0; i < 10; ++i) {
    shots[i] = Shot(program, std::string(names[i]) + ".bmp", std::string("cpjet_") + names[i]);
    ASSERT_EQ(shots[i].size(), 640u * 480u) << names[i];
  }
  const Pixels &climb = shots[0], &land = shots[1], &sea = shots[6], &lift = shots[8], &below = shots[9];
  // The view follows the flying jet from the climb over the sea to the deck.
  for (int i = 0; i < 9; ++i) EXPECT_GT(CpViewJetPixels(shots[i]), 300) << names[i];
  EXPECT_GT(CpViewWaterPixels(climb), 500);
  EXPECT_LT(CpViewWaterPixels(land), 500);
  EXPECT_GT(CpViewWaterPixels(sea), 500);
  // Flying, the sky fills much of the view; on the deck the jet is seen from close
  // behind, and once the lift has taken it below it is gone from the view.
  EXPECT_GT(CpViewSkyPixels(climb), 5000);
  EXPECT_GT(CpViewJetPixels(lift), 1500);
  EXPECT_LT(CpViewJetPixels(below), 100);
  EXPECT_EQ(CpViewSkyPixels(below), 0);

  ScriptedProgram again("gfx_opengl");
  const ScriptRun second = RunGame(again);
  ASSERT_EQ(second.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(second.trace);
  ASSERT_GT(a.size(), 700u);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(testsupport::FirstDifferentTick(a, b), a.size());
}

}  // namespace
