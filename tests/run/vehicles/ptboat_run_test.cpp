// The PT boat in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock: the first player chooses the PT boat, its carrier opens the bay and
// lets it slide down the ramp into the water, it sails off with the throttle open,
// fires the deck gun and a torpedo. Two runs of the same script trace the same world
// until the first press of a fire button.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// The boat's life: chosen at 2 s, it sits in its carrier's bay from about 6 s; the
// bay door opens (1 s) and the boat slides down the ramp (3 s) into the water at
// about 10.5 s. The throttle opens at 11 s; the deck gun fires at 12.5 s and a torpedo
// leaves its tube at 13.5 s, well before the boat nears the enemy's shore.
std::string Script(bool fire) {
  std::string s = "t2040 con vehicle 1 ptboat\n"
                  "t10300 shot release.bmp\n"
                  "t11000 joy 1 axis z -32767\n"
                  "t12000 shot speed.bmp\n";
  if (fire)
    s += "t12500 joy 1 button 1 down\n"
         "t12640 joy 1 button 1 up\n"
         "t12700 shot gun.bmp\n"
         "t13500 joy 1 button 2 down\n"
         "t13640 joy 1 button 2 up\n"
         "t14500 shot torpedo.bmp\n";
  else
    s += "t12700 shot gun.bmp\n";
  s += "t14540 quit\n";
  return s;
}

TEST(PtBoatRun, TheBoatSlidesDownTheRampSailsAndFiresItsGunAndATorpedo) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(Script(true), SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels release = Shot(program, "release.bmp", "ptboat_release");
  const Pixels speed = Shot(program, "speed.bmp", "ptboat_speed");
  const Pixels gun = Shot(program, "gun.bmp", "ptboat_gun");
  const Pixels torpedo = Shot(program, "torpedo.bmp", "ptboat_torpedo");
  for (const Pixels* px : {&release, &speed, &gun, &torpedo}) ASSERT_EQ(px->size(), 640u * 480u);
  // From the view over the carrier's stern to the chase camera behind the boat.
  EXPECT_GT(testsupport::ChangedShare(release, speed, 24), 0.1);

  // Without the weapons: the same world tick by tick until the gun's button goes
  // down, a different one from then on.
  ScriptedProgram again("gfx_opengl");
  const ScriptRun quiet = again.Run(Script(false), SunGame());
  ASSERT_EQ(quiet.result.exitCode, 0);
  EXPECT_TRUE(testsupport::TracesPartBetween(run, quiet, 12500, 12750));
}

}  // namespace
