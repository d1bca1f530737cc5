// The tank in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock: the first player chooses the tank, rides the bunker lift up, drives
// off with the stick pushed forward, fires, and destroys it, which leaves a burning
// wreck. Two runs of the same script trace the same world.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// The tank's life: chosen at 2 s; at 10.2 s the bunker's view shows it on the raised
// lift, which lets it go at about 10.3 s; it drives off with the throttle open (the
// stick's z pushed forward), fires at 14 s, is destroyed at 15 s and burns from 17.5 s
// (three pictures half a second apart: the flames flicker, one frame may catch them low).
std::string Script(bool fire) {
  return std::string("t2040 con vehicle 1 tank\n"
                     "t10200 shot lift.bmp\n"
                     "t10540 joy 1 axis z -32767\n"
                     "t14000 shot drive.bmp\n") +
         (fire ? "t14040 joy 1 button 1 down\n" : "") + "t14200 shot fire.bmp\n" +
         (fire ? "t14240 joy 1 button 1 up\n" : "") +
         "t15000 con -killself 1\n"
         "t17500 shot wreck.bmp\n"
         "t18000 shot wreck2.bmp\n"
         "t18500 shot wreck3.bmp\n"
         "t18540 quit\n";
}

TEST(TankRun, TheTankRisesOnTheLiftDrivesFiresAndBurnsOut) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(Script(true), SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels lift = Shot(program, "lift.bmp", "tank_lift");
  const Pixels drive = Shot(program, "drive.bmp", "tank_drive");
  const Pixels fire = Shot(program, "fire.bmp", "tank_fire");
  const Pixels wreck = Shot(program, "wreck.bmp", "tank_wreck");
  const Pixels wreck2 = Shot(program, "wreck2.bmp", "tank_wreck2");
  const Pixels wreck3 = Shot(program, "wreck3.bmp", "tank_wreck3");
  for (const Pixels* px : {&lift, &drive, &fire, &wreck, &wreck2, &wreck3}) ASSERT_EQ(px->size(), 640u * 480u);
  // From the bunker's view of the lift to the chase camera behind the tank on Sun (both
  // mostly the same calm grass: the pads, the tank and the HUD make the change).
  EXPECT_GT(testsupport::ChangedShare(lift, drive, 24), 0.04);
  // Driving, nothing burns; the wreck burns under its smoke.
  const testsupport::FireLook driving = testsupport::FireLookOf(drive), burning = testsupport::FireLookOf(wreck);
  EXPECT_LT(driving.fiery, 5);
  EXPECT_LT(driving.dark, 500);
  const int flames = std::max({burning.fiery, testsupport::FireLookOf(wreck2).fiery, testsupport::FireLookOf(wreck3).fiery});
  EXPECT_GT(flames, 20);
  EXPECT_GT(burning.dark, 2000);

  // The same run without the shot: the same world tick by tick until the button, a
  // different one from the tick that fires.
  ScriptedProgram again("gfx_opengl");
  const ScriptRun quiet = again.Run(Script(false), SunGame());
  ASSERT_EQ(quiet.result.exitCode, 0);
  EXPECT_TRUE(testsupport::TracesPartBetween(run, quiet, 14040, 14250));
}

}  // namespace
