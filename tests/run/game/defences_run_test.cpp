// The map's defences in the real program on the sample map Sun with gfx_opengl, on the
// fixed frame clock, in a single-player game: the computer player is given a tank,
// which drives west along the road over the bridge toward the human's turrets by the
// bridge's west end. Watched through the computer player's view made full size
// ("cpcamsize 1"). With the turrets on and off (every other defence off in both), the
// two games trace the same world until the tank comes within a turret's acquisition
// reach (200), where the turret rises; with them on, the tank stops short of the
// turret's firing reach (100; the computer player holds its tanks back from a turret's
// reach, at about 101 here) and fights it with its gun: fire and smoke fill its view
// where the other game, whose tank drives on, shows none. (The runs below drive the
// human's own vehicles into the reach of the enemy's turrets and SAM sites.)
//
// And SAM sites: in the same game (on frames of 1000 game ms) the computer player opens
// with its jet's raid over the human's side; with the SAM sites on, a site takes the
// jet as its target as it climbs (the traces with and without SAM sites part there),
// and the jet's view shows the lock-on warning, a red frame round the picture.
//
// And the human player's own vehicles driven into the enemy's defences by the run
// script's stick, in a game of one player ("+map Sun": player 1 has colour 2, in the
// east; nobody else plays, the other defences are off). A tank drives west along the
// road over the bridge past the turrets by its west end: a turret rises as the tank
// comes within 200, fires once it is within reach (100) and its rockets destroy the
// tank (the player is back in the bunker), where without turrets the tank drives on. A helicopter flies from
// its carrier south-west over the SAM site by the west bank: the site rises and takes
// it as its target (the lock-on frame), fires as it comes within 200 and its missiles
// bring the helicopter down (back in the bunker), where without SAM sites it flies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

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

// A game of one player driven by `script` on frames of 250 ms, its screenshots
// "shot<t>.bmp" taken at the game times `shots` (ms) and read back.
struct DrivenGame {
  ScriptRun run;
  std::vector<Pixels> shots;
};

DrivenGame PlayDrivenGame(const std::string& script, const std::vector<int>& shots, const std::string& tag) {
  DrivenGame g;
  std::string s = script;
  for (int t : shots) s += "t" + std::to_string(t) + " shot shot" + std::to_string(t) + ".bmp\n";
  s += "t" + std::to_string(shots.back() + 250) + " quit\n";
  ScriptedProgram program("gfx_opengl");
  g.run = program.Run(s, testsupport::SunGame(250));
  EXPECT_TRUE(testsupport::RanCleanly(g.run));
  for (int t : shots) {
    g.shots.push_back(Shot(program, "shot" + std::to_string(t) + ".bmp", tag + std::to_string(t)));
    if (g.shots.back().size() != 640u * 480u) ADD_FAILURE() << "no picture at " << t << " ms";
  }
  return g;
}

// The most flame and the most smoke in the pictures [from, to) of a game, in the 3D part
// below the lock-on frame's top edge (its 8 rows count as flame).
testsupport::FireLook MostFire(const DrivenGame& g, std::size_t from, std::size_t to) {
  testsupport::FireLook most;
  for (std::size_t k = from; k < to && k < g.shots.size(); ++k) {
    Pixels px = g.shots[k];
    if (px.size() != 640u * 480u) continue;
    std::fill(px.begin(), px.begin() + 16 * 640, 0x808080u);
    const testsupport::FireLook l = testsupport::FireLookOf(px);
    most.fiery = std::max(most.fiery, l.fiery);
    most.dark = std::max(most.dark, l.dark);
  }
  return most;
}

// The human's tank leaves its bunker (facing south) on the lift at about 10.3 s, turns
// to the west-north-west at full throttle, turns onto the road's line west of its own
// side's turrets (in two steps: the stick turns the tank by whole ticks, and the bridge
// is narrow), crosses the bridge at about 47-55 s and drives on west between the two
// turrets by its west end (64 off the road): a turret rises at about 52 s, fires from
// about 56 s; the first hit (57.9 s) shows on the damage gauge, the second (58.5 s)
// destroys the tank, which burns; the player is back in the bunker at about 67 s.
// Object detail 0 thins the nature away (at the default 100 the trees by the bridge
// hide the burning tank from the chase camera).
std::string TankScript(bool turrets) {
  std::string s = "t300 con detail object 0\n"
                  "t300 con guns! off\n"
                  "t300 con sams! off\n";
  if (!turrets) s += "t300 con turrets! off\n";
  s += "t2250 con vehicle 1 tank\n"
       "t10500 joy 1 axis z -32767\n"
       "t10500 joy 1 axis x 20000\n"
       "t15000 joy 1 axis x 0\n"
       "t40250 joy 1 axis x -20000\n"
       "t41000 joy 1 axis x 0\n"
       "t42000 joy 1 axis x 4000\n"
       "t42750 joy 1 axis x 0\n";
  return s;
}

// On the bridge; the hits and the fire; back in the bunker.
const std::vector<int> kTankShots = {50000, 58500, 59000, 59500, 60000, 61000, 62000, 68000};

TEST(DefencesRun, AHumansTankDrivenWithinATurretsReachIsHitAndDestroyed) {
  REQUIRE_SUN();
  const DrivenGame on = PlayDrivenGame(TankScript(true), kTankShots, "tank_turret_on_");
  const DrivenGame off = PlayDrivenGame(TankScript(false), kTankShots, "tank_turret_off_");
  ASSERT_EQ(on.shots.size(), kTankShots.size());
  ASSERT_EQ(off.shots.size(), kTankShots.size());
  // The same game until the turret rises for the tank coming within 200 (at about 52 s).
  EXPECT_TRUE(testsupport::TracesPartBetween(on.run, off.run, 50000, 54000));
  // On the bridge both views show the tank alike.
  EXPECT_LT(testsupport::ChangedShare(on.shots[0], off.shots[0], 24), 0.05);
  // The hit tank bursts into flame (small flames, some 50 pixels) and burns under its
  // smoke (some 15000); without turrets it drives on unhurt (neither).
  const testsupport::FireLook hit = MostFire(on, 1, kTankShots.size() - 1);
  const testsupport::FireLook unhurt = MostFire(off, 1, kTankShots.size() - 1);
  EXPECT_GT(hit.fiery, unhurt.fiery + 20) << unhurt.fiery;
  EXPECT_GT(hit.dark, unhurt.dark + 5000) << unhurt.dark;
  // The tank is lost: the player is back in the bunker's vehicle choice, where the other
  // still drives.
  EXPECT_EQ(testsupport::HighlightedRow(on.shots.back()), 0);
  EXPECT_EQ(testsupport::HighlightedRow(off.shots.back()), -1);
}

// The tank's fight is the same fight when played again (a test of its own: each run of
// these games takes a while on a loaded machine).
TEST(DefencesRun, TheTurretsFightWithTheHumansTankPlaysAlikeTwice) {
  REQUIRE_SUN();
  const DrivenGame first = PlayDrivenGame(TankScript(true), {kTankShots.back()}, "tank_turret_first_");
  const DrivenGame again = PlayDrivenGame(TankScript(true), {kTankShots.back()}, "tank_turret_again_");
  EXPECT_TRUE(testsupport::SameWorlds(first.run, again.run, 500));
}

// The human's helicopter rises on its carrier's lift in the sea north-east and takes off
// at about 10 s; at full throttle (20 a second) the stick turns it to the south-west,
// toward the SAM site by the river's west bank, which it nears 35 above the site: the
// site rises at about 68.5 s and takes it as its target (the lock-on frame), fires at
// about 73.4 s and 78.4 s, once the helicopter is within 200, and the second hit (80.5
// s) brings it down; the player is back in the bunker at about 88 s.
std::string HeliScript(bool sams) {
  std::string s = "t300 con detail object 0\n"
                  "t300 con guns! off\n"
                  "t300 con turrets! off\n";
  if (!sams) s += "t300 con sams! off\n";
  s += "t2000 con carrier! on\n"
       "t2250 con vehicle 1 heli\n"
       "t13000 joy 1 axis z -32767\n"
       "t13000 joy 1 axis x -32767\n"
       "t16500 joy 1 axis x 0\n";
  return s;
}

// Before the site rises; locked on; the hits and the fall; back in the bunker.
const std::vector<int> kHeliShots = {66000, 73500, 75000, 80500, 81000, 81500, 82000, 89000};

TEST(DefencesRun, ASamSiteFiresAtAHumansHelicopterWithinItsReachAndBringsItDown) {
  REQUIRE_SUN();
  const DrivenGame on = PlayDrivenGame(HeliScript(true), kHeliShots, "heli_sam_on_");
  const DrivenGame off = PlayDrivenGame(HeliScript(false), kHeliShots, "heli_sam_off_");
  ASSERT_EQ(on.shots.size(), kHeliShots.size());
  ASSERT_EQ(off.shots.size(), kHeliShots.size());
  // The same game until the site rises for the helicopter (at about 68.5 s).
  EXPECT_TRUE(testsupport::TracesPartBetween(on.run, off.run, 66000, 70000));
  // Before that both views show the same flight.
  EXPECT_LT(testsupport::ChangedShare(on.shots[0], off.shots[0], 24), 0.05);
  // The site holds the helicopter as its target: the lock-on frame's red.
  for (std::size_t k : {1u, 2u}) {
    const int locked = testsupport::FireLookOf(on.shots[k]).fiery, free = testsupport::FireLookOf(off.shots[k]).fiery;
    EXPECT_GT(locked, free + 2000) << kHeliShots[k] << " ms: " << free;
  }
  // The hit helicopter bursts into flame and falls in smoke; the other flies on.
  const testsupport::FireLook hit = MostFire(on, 3, kHeliShots.size() - 1);
  const testsupport::FireLook unhurt = MostFire(off, 3, kHeliShots.size() - 1);
  EXPECT_GT(hit.fiery, unhurt.fiery + 200) << unhurt.fiery;
  EXPECT_GT(hit.dark, unhurt.dark + 1000) << unhurt.dark;
  // The helicopter is lost: the player is back in the bunker.
  EXPECT_EQ(testsupport::HighlightedRow(on.shots.back()), 0);
  EXPECT_EQ(testsupport::HighlightedRow(off.shots.back()), -1);
}

TEST(DefencesRun, TheSamSitesFightWithTheHumansHelicopterPlaysAlikeTwice) {
  REQUIRE_SUN();
  const DrivenGame first = PlayDrivenGame(HeliScript(true), {kHeliShots.back()}, "heli_sam_first_");
  const DrivenGame again = PlayDrivenGame(HeliScript(true), {kHeliShots.back()}, "heli_sam_again_");
  EXPECT_TRUE(testsupport::SameWorlds(first.run, again.run, 600));
}

}  // namespace
