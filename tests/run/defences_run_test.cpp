// The map's defences in the real program on the sample map Sun with gfx_opengl, on the
// fixed frame clock, in a single-player game: the computer player is given a tank,
// which drives west along the road over the bridge toward the human's turrets by the
// bridge's west end. Watched through the computer player's view made full size
// ("cpcamsize 1"). With the turrets on and off (every other defence off in both), the
// two games trace the same world until the tank comes within a turret's acquisition
// reach (200), where the turret rises; with them on, the tank stops short of the
// turret's firing reach (100) and fights it with its gun: fire and smoke fill its view
// where the other game, whose tank drives on, shows none.
//
// And SAM sites: in the same game (on frames of 1000 game ms) the computer player opens
// with its jet's raid over the human's side; with the SAM sites on, a site takes the
// jet as its target as it climbs (the traces with and without SAM sites part there),
// and the jet's view shows the lock-on warning, a red frame round the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/game_trace.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::Pixels;
using testsupport::Shot;

// The fight, watched every 250 ms.
constexpr int kFightFromMs = 127000, kFightToMs = 130750, kFightStepMs = 250;

std::string TurretScript(bool turrets) {
  std::string s = "t200 con cpcam\n"
                  "t250 con cpcamsize 1\n"
                  "t300 con carrier! on\n"
                  "t300 con sams! off\n"
                  "t300 con guns! off\n";
  if (!turrets) s += "t300 con turrets! off\n";
  s += "t1000 con vehicle 4 tank\n"
       "t124000 shot bridge.bmp\n";
  for (int t = kFightFromMs; t <= kFightToMs; t += kFightStepMs)
    s += "t" + std::to_string(t) + " shot fight" + std::to_string(t) + ".bmp\n";
  s += "t" + std::to_string(kFightToMs + 100) + " quit\n";
  return s;
}

struct TurretGame {
  ScriptRun run;
  Pixels bridge;
  int mostFire = 0;   // the most flame pixels in one picture of the fight
  int mostSmoke = 0;  // and of smoke
};

TurretGame PlayTurretGame(bool turrets, const std::string& tag) {
  TurretGame g;
  ScriptedProgram program("gfx_opengl");
  testsupport::ScriptRunOptions options = testsupport::SinglePlayerSunGame(program, 250);
  options.seconds = 480;
  g.run = program.Run(TurretScript(turrets), options);
  EXPECT_TRUE(testsupport::RanCleanly(g.run, {"Computer player on"}));
  if (g.run.result.exitCode != 0) return g;
  g.bridge = Shot(program, "bridge.bmp", tag + "bridge");
  for (int t = kFightFromMs; t <= kFightToMs; t += kFightStepMs) {
    const std::string file = "fight" + std::to_string(t) + ".bmp";
    const Pixels px = Shot(program, file, tag + std::to_string(t));
    if (px.size() != 640u * 480u) continue;
    const testsupport::FireLook look = testsupport::FireLookOf(px);
    g.mostFire = std::max(g.mostFire, look.fiery);
    g.mostSmoke = std::max(g.mostSmoke, look.dark);
  }
  return g;
}

TEST(DefencesRun, AComputerTankComingWithinReachRaisesTheHumansTurretAndFightsIt) {
  REQUIRE_SUN();
  const TurretGame on = PlayTurretGame(true, "turret_on_");
  const TurretGame off = PlayTurretGame(false, "turret_off_");
  ASSERT_EQ(on.bridge.size(), 640u * 480u);
  ASSERT_EQ(off.bridge.size(), 640u * 480u);
  // The same game up to the tank's coming within a turret's reach (the turret rises
  // at about 121 s).
  EXPECT_TRUE(testsupport::TracesPartBetween(on.run, off.run, 110000, 124000));
  // Before the fight both views show the tank on the bridge alike.
  EXPECT_LT(testsupport::ChangedShare(on.bridge, off.bridge, 24), 0.05);
  // The HUD's own red letters give some 210 flame pixels in every picture: above them,
  // the fire of the fight, and its smoke.
  EXPECT_GT(on.mostFire, 400);
  EXPECT_LT(off.mostFire, 260);
  EXPECT_GT(on.mostSmoke, off.mostSmoke + 1000);
  // The game with the turrets is the same game when played again.
  const TurretGame again = PlayTurretGame(true, "turret_again_");
  EXPECT_TRUE(testsupport::SameWorlds(on.run, again.run, 900));
}

std::string SamScript(bool sams) {
  std::string s = "t200 con cpcam\n"
                  "t250 con cpcamsize 1\n"
                  "t300 con god! on\n"
                  "t300 con carrier! on\n"
                  "t300 con turrets! off\n"
                  "t300 con guns! off\n";
  if (!sams) s += "t300 con sams! off\n";
  for (int t : {40, 56, 64}) s += "t" + std::to_string(t * 1000) + " shot lock" + std::to_string(t) + ".bmp\n";
  s += "t64500 quit\n";
  return s;
}

TEST(DefencesRun, ASamSiteTakesTheComputersRaidingJetAsItsTargetAndTheJetIsWarned) {
  REQUIRE_SUN();
  ScriptRun runs[2];
  int red[2][3] = {};
  for (int i = 0; i < 2; ++i) {
    const bool sams = i == 0;
    ScriptedProgram program("gfx_opengl");
    testsupport::ScriptRunOptions options = testsupport::SinglePlayerSunGame(program, 1000);
    options.seconds = 300;
    runs[i] = program.Run(SamScript(sams), options);
    ASSERT_TRUE(testsupport::RanCleanly(runs[i], {"Computer player on"}));
    int k = 0;
    for (int t : {40, 56, 64}) {
      const Pixels px = Shot(program, "lock" + std::to_string(t) + ".bmp", std::string(sams ? "sam_on_" : "sam_off_") + std::to_string(t));
      ASSERT_EQ(px.size(), 640u * 480u);
      red[i][k++] = testsupport::FireLookOf(px).fiery;
    }
  }
  // The same game until a site takes the climbing jet (at about 34.5 s).
  EXPECT_TRUE(testsupport::TracesPartBetween(runs[0], runs[1], 20000, 50000));
  // The warning frame's red, some 2800 pixels of the picture's 3D part, only with them.
  for (int k = 0; k < 3; ++k) EXPECT_GT(red[0][k], red[1][k] + 2000) << k;
}

}  // namespace
