// The computer player's jet in the real program on the sample map Sun with gfx_opengl,
// on frames of 1000 game ms: in a single-player game (the human idle in god mode, the
// carriers impervious, the map's turrets, SAM sites and guns switched off) the
// computer player opens with its raid: with no enemy flag tower known it takes a jet,
// which its carrier raises onto the deck; the jet takes off, climbs to the raid height
// just under the clouds, flies out over the human's flag tower, comes home over the
// sea, lays its approach from behind the carrier and sets down on the lift, which
// takes it below; then the computer player is back in its bunker. The small view
// ("cpcam") follows it all the way. Two runs of the game trace the same world.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::CpViewAircraftPixels;
using testsupport::CpViewSkyPixels;
using testsupport::CpViewWaterPixels;
using testsupport::Pixels;
using testsupport::Shot;

// On the deck at about 7 s, off it at about 10 s, climbing into the clouds' haze until
// about 45 s, over the land and the human's side from about 55 s, home over the sea from
// about 85 s, on the lift at about 130 s and taken below from about 133 s; at 140 s the
// computer player is in its bunker.
const char kScript[] =
    "t200 con cpcam\n"
    "t300 con god! on\n"
    "t300 con carrier! on\n"
    "t300 con turrets! off\n"
    "t300 con sams! off\n"
    "t300 con guns! off\n"
    "t13000 shot climb.bmp\n"
    "t34000 shot high.bmp\n"
    "t100000 shot sea.bmp\n"
    "t131000 shot lift.bmp\n"
    "t137000 shot below.bmp\n"
    "t142000 shot bunker.bmp\n"
    "t143000 quit\n";

ScriptRun RunGame(ScriptedProgram& program) {
  return program.Run(kScript, testsupport::SinglePlayerSunGame(program, 1000));
}

TEST(ComputerJetRun, ItOpensWithItsJetsRaidOverTheHumansSideHomeAndOntoItsCarriersLiftAlikeInTwoRuns) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = RunGame(program);
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  const char* names[] = {"climb", "high", "sea", "lift", "below", "bunker"};
  Pixels shots[6];
  for (int i = 0; i < 6; ++i) {
    shots[i] = Shot(program, std::string(names[i]) + ".bmp", std::string("cpjet_") + names[i]);
    ASSERT_EQ(shots[i].size(), 640u * 480u) << names[i];
  }
  const Pixels &climb = shots[0], &high = shots[1], &sea = shots[2], &lift = shots[3], &below = shots[4],
               &bunker = shots[5];
  // The view follows the flying jet from the climb over the sea to the deck.
  for (int i = 0; i < 4; ++i) EXPECT_GT(CpViewAircraftPixels(shots[i]), 300) << names[i];
  // High up the sky and the haze fill the view, no water below the horizon; home over
  // the sea the water shows again.
  for (const Pixels* px : {&climb, &high}) {
    EXPECT_GT(CpViewSkyPixels(*px), 5000);
    EXPECT_EQ(CpViewWaterPixels(*px), 0);
  }
  EXPECT_GT(CpViewWaterPixels(sea), 500);
  // On the deck the jet is seen from close behind with the island beside it, the sea
  // hidden; once the lift has taken it down the view looks up at the deck from below
  // (no sky), then shows the bunker's backdrop.
  EXPECT_GT(CpViewAircraftPixels(lift), 500);
  EXPECT_LT(CpViewWaterPixels(lift), 300);
  EXPECT_EQ(CpViewSkyPixels(below), 0);
  EXPECT_LT(CpViewAircraftPixels(below), CpViewAircraftPixels(lift) / 2);
  // (No jet there: only the striped border of the bunker's doors in the team's red.)
  EXPECT_LT(CpViewAircraftPixels(bunker), CpViewAircraftPixels(lift) / 2);
  EXPECT_EQ(CpViewSkyPixels(bunker), 0);

  ScriptedProgram again("gfx_opengl");
  EXPECT_TRUE(testsupport::SameWorlds(run, RunGame(again), 1000));
}

}  // namespace
