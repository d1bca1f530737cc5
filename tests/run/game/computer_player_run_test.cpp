// The computer player in the real program on the sample map Sun with gfx_opengl, on
// the fixed frame clock: a single-player game brings it in ("Computer player on"); its
// small view ("cpcam") shows the water backdrop while it waits, then the chase camera on
// the jet it opens the game with (off its carrier five seconds in) and later on the tank
// it takes out of its bunker. Two runs of the game trace the same world.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::Pixels;
using testsupport::Shot;

// Pixels of the small view in the computer player's colour (red: its jet or its tank,
// lit or in its own shade as it moves away from the sun).
int RedPixels(const Pixels& px) {
  return testsupport::CpViewCount(px, 0, [](int r, int g, int b) { return r > 90 && g * 2 < r && b * 2 < r; });
}
// Pixels of the small view in white smoke (launches and their trails).
int SmokePixels(const Pixels& px) {
  return testsupport::CpViewCount(
      px, 0, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200 && std::abs(r - b) < 25; });
}
int WaterPixels(const Pixels& px) { return testsupport::CpViewWaterPixels(px); }
int ViewArea() { return testsupport::CpViewArea(); }
double ViewChange(const Pixels& a, const Pixels& b) { return testsupport::CpViewChange(a, b); }

TEST(ComputerPlayerRun, ASinglePlayerGameBringsItInAndItsJetTakesOff) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRunOptions options = testsupport::SinglePlayerSunGame(program);
  // The player rides its lift while the computer player waits, then drives off while
  // the computer player's jet takes off from its carrier for its raid.
  const ScriptRun run = program.Run(
      "t200 con cpcam\n"
      "t500 con vehicle 1 tank\n"
      "t4500 shot waiting.bmp\n"
      "t16000 shot out.bmp\n"
      "t16040 con cpcam off\n"
      "t17000 shot hidden.bmp\n"
      "t17040 quit\n",
      options);
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  const Pixels waiting = Shot(program, "waiting.bmp", "computer_waiting");
  const Pixels out = Shot(program, "out.bmp", "computer_out");
  const Pixels hidden = Shot(program, "hidden.bmp", "computer_hidden");
  for (const Pixels* px : {&waiting, &out, &hidden}) ASSERT_EQ(px->size(), 640u * 480u);
  // Before the launch the small view is the water backdrop.
  EXPECT_GT(WaterPixels(waiting), ViewArea() * 9 / 10);
  // Then it follows the jet (red, the computer player's colour) as it climbs away.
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
  const ScriptRun quiet = again.Run("t500 con vehicle 1 tank\nt9040 quit\n", testsupport::SinglePlayerSunGame(again));
  ASSERT_EQ(quiet.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(quiet.trace);
  ASSERT_GT(b.size(), 60u);
  ASSERT_GT(a.size(), b.size());
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[i].hash, b[i].hash) << "tick " << a[i].tick;
}

// With the human idle in its bunker, on frames of 1000 game ms: the computer player
// opens with its jet's raid (off its carrier at about 5 s, high to the human's flag
// tower and home over the sea, on its lift at about 135 s), then takes a tank out of
// its bunker (at about 143 s) and drives it along its path to the human's side, which
// it reaches within the five minutes. The small view follows the jet in the sky and
// then the tank (shots kept to be looked at); two runs of the same script trace the same
// world. Its attack on the human's tower and the capture of the flag are followed in
// the game harness (GlSunComputerTest), which runs the half hour they take.
TEST(ComputerPlayerRun, ItRaidsWithItsJetThenDrivesOutAlongItsPathWithTheHumanIdleAndTwoRunsTraceAlike) {
  REQUIRE_SUN();
  const std::string script =
      "t2000 con cpcam\n"
      "t4000 shot cp_wait.bmp\n"
      "t20000 shot cp_raid.bmp\n"
      "t170000 shot cp_drive.bmp\n"
      "t230000 shot cp_far.bmp\n"
      "t284000 shot cp_attack3.bmp\n"
      "t288000 shot cp_attack4.bmp\n"
      "t292000 shot cp_attack.bmp\n"
      "t296000 shot cp_attack5.bmp\n"
      "t300000 shot cp_attack2.bmp\n"
      "t301000 quit\n";
  ScriptRun runs[2];
  for (ScriptRun& run : runs) {
    ScriptedProgram program("gfx_opengl");
    run = program.Run(script, testsupport::SinglePlayerSunGame(program, 1000));
    ASSERT_TRUE(testsupport::RanCleanly(run, {"Computer player on"}));
    if (&run != &runs[0]) continue;
    const Pixels wait = Shot(program, "cp_wait.bmp", "computer_wait");
    const Pixels raid = Shot(program, "cp_raid.bmp", "computer_raid");
    const Pixels drive = Shot(program, "cp_drive.bmp", "computer_drive");
    const Pixels far = Shot(program, "cp_far.bmp", "computer_far");
    const Pixels attack = Shot(program, "cp_attack.bmp", "computer_attack");
    const Pixels attack2 = Shot(program, "cp_attack2.bmp", "computer_attack2");
    for (const Pixels* px : {&wait, &raid, &drive, &far, &attack, &attack2}) ASSERT_EQ(px->size(), 640u * 480u);
    // Before the launch the small view is the water backdrop; in the raid it follows
    // the jet (red) high up, with little but sky around it.
    EXPECT_GT(WaterPixels(wait), ViewArea() * 9 / 10);
    EXPECT_GT(RedPixels(raid), 60);
    EXPECT_GT(testsupport::CpViewSkyPixels(raid), ViewArea() * 2 / 3);
    EXPECT_EQ(WaterPixels(raid), 0);
    // Out of the bunker the small view follows its tank (red) over the land all the
    // way; while it drives there is no launch smoke in it.
    for (const Pixels* px : {&drive, &far, &attack, &attack2}) {
      EXPECT_LT(WaterPixels(*px), ViewArea() / 2);
      EXPECT_GT(RedPixels(*px), 60);
    }
    EXPECT_EQ(SmokePixels(drive), 0);
    for (const char* name : {"cp_attack3", "cp_attack4", "cp_attack5"})
      EXPECT_GT(RedPixels(Shot(program, std::string(name) + ".bmp", std::string("computer_") + name)), 60) << name;
  }
  EXPECT_TRUE(testsupport::SameWorlds(runs[0], runs[1], 2000));
}

}  // namespace
