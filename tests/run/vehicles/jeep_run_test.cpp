// The jeep in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock: the first player (in god mode, with an impervious carrier, since the
// carriers' guns fire at everything until joining closes) chooses the jeep, which
// rises on the bunker lift, drives off, turns east over the land into the deep channel
// along the map's east edge, floats there on its swollen wheels while it turns about,
// and drives back ashore. Two runs of the same script trace the same world.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// Chosen at 2 s; the lift is up at about 10.3 s; full throttle from 10.5 s, a left
// turn from heading south to east (11.5 to 14.9 s), east at full speed (35 units a
// second) over the land (the picture at 18 s); from 18.3 s on full left lock: into the
// water at about 20 s, afloat (10 units a second, the wheels swollen, the picture at
// 27 s) round through north to west, ashore at about 37 s, where the wheel goes
// straight (the picture at 40 s).
const char* const kScript =
    "t2000 con god! on\n"
    "t2000 con carrier! on\n"
    "t2040 con vehicle 1 jeep\n"
    "t10200 shot lift.bmp\n"
    "t10540 joy 1 axis z -32767\n"
    "t11500 joy 1 axis x -32767\n"
    "t14900 joy 1 axis x 0\n"
    "t18000 shot land.bmp\n"
    "t18300 joy 1 axis x -32767\n"
    "t27000 shot afloat.bmp\n"
    "t37500 joy 1 axis x 0\n"
    "t40000 shot ashore.bmp\n"
    "t40040 quit\n";

// Shares of the picture's 3D part (left of the radar, above the gauges) in the blue of
// the water and in the green of the grass.
struct Ground {
  double water = 0, grass = 0;
};
Ground GroundOf(const Pixels& px) {
  int water = 0, grass = 0, all = 0;
  for (int y = 0; y < 330; ++y)
    for (int x = 80; x < 560; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      water += b > r + 30 && b > g + 10;
      grass += g > r + 20 && g > b + 20;
      ++all;
    }
  return {double(water) / all, double(grass) / all};
}

// 40 s of game at 25 frames a second: room for a loaded machine.
testsupport::ScriptRunOptions JeepGame() {
  testsupport::ScriptRunOptions o = SunGame();
  o.seconds = 480;
  return o;
}

TEST(JeepRun, TheJeepDrivesOffTheLiftFloatsOnTheChannelAndComesBackAshore) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(kScript, JeepGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels lift = Shot(program, "lift.bmp", "jeep_lift");
  const Pixels land = Shot(program, "land.bmp", "jeep_land");
  const Pixels afloat = Shot(program, "afloat.bmp", "jeep_afloat");
  const Pixels ashore = Shot(program, "ashore.bmp", "jeep_ashore");
  for (const Pixels* px : {&lift, &land, &afloat, &ashore}) ASSERT_EQ(px->size(), 640u * 480u);
  // From the view of the lift to the chase camera behind the jeep.
  EXPECT_GT(testsupport::ChangedShare(lift, land, 24), 0.1);
  // On land, heading for the channel, grass below and the water ahead (about half
  // each); afloat nearly all water; back ashore heading west, grass again.
  const Ground onLand = GroundOf(land), onWater = GroundOf(afloat), back = GroundOf(ashore);
  EXPECT_GT(onLand.grass, 0.3);
  EXPECT_LT(onLand.water, 0.7);
  EXPECT_GT(onWater.water, 0.85);
  EXPECT_GT(back.grass, 0.6);
  EXPECT_LT(back.water, 0.4);

  // The same script again: the same world tick by tick.
  ScriptedProgram again("gfx_opengl");
  EXPECT_TRUE(testsupport::SameWorlds(run, again.Run(kScript, JeepGame()), 300));
}

}  // namespace
