// The helicopter in the real program on the sample map Sun with gfx_opengl, on the
// fixed frame clock: the first player (in god mode, with an impervious carrier, since
// the map's defences fire at aircraft) chooses the helicopter, which rises on its
// carrier's lift, takes off, flies ahead of the carrier firing rocket pairs, hovers and
// sinks until the sailing carrier comes up under it into the landing box, and is
// brought down onto the lift by the approach; the carrier takes it below and the
// player is back in the bunker. Two runs of the same script trace the same world until
// the first press of the fire button.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::MapPictureShare;
using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// Chosen at 2 s; the lift is up at about 8.6 s and lets go; the take-off (4 s in the
// sample data) ends at 13 s; full throttle from 13 s, rockets from 14.5 s, hovering
// from 16 s, sinking from 17 to 19 s; the carrier comes up under the helicopter at
// about 25 s, the approach puts it on the lift at about 28 s, and the lift takes it
// below.
std::string Script(bool fire) {
  std::string s = "t2000 con god! on\n"
                  "t2000 con carrier! on\n"
                  "t2040 con vehicle 1 heli\n"
                  "t8700 shot deck.bmp\n"
                  "t11000 shot takeoff.bmp\n"
                  "t13000 joy 1 axis z -32767\n"
                  "t14000 shot flight.bmp\n";
  if (fire)
    s += "t14500 joy 1 button 1 down\n"
         "t14600 shot rockets.bmp\n"
         "t15500 joy 1 button 1 up\n";
  s += "t16000 joy 1 axis z 0\n"
       "t17000 joy 1 button 4 down\n"
       "t19000 joy 1 button 4 up\n"
       "t25800 shot landing.bmp\n"
       "t28300 shot landed.bmp\n"
       "t33000 shot bunker.bmp\n"
       "t33040 quit\n";
  return s;
}

TEST(HeliRun, TheHelicopterTakesOffFromItsCarrierFliesFiresAndLandsBack) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(Script(true), SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "God mode on for all players"}));
  const Pixels deck = Shot(program, "deck.bmp", "heli_deck");
  const Pixels takeoff = Shot(program, "takeoff.bmp", "heli_takeoff");
  const Pixels flight = Shot(program, "flight.bmp", "heli_flight");
  const Pixels rockets = Shot(program, "rockets.bmp", "heli_rockets");
  const Pixels landing = Shot(program, "landing.bmp", "heli_landing");
  const Pixels landed = Shot(program, "landed.bmp", "heli_landed");
  const Pixels bunker = Shot(program, "bunker.bmp", "heli_bunker");
  for (const Pixels* px : {&deck, &takeoff, &flight, &rockets, &landing, &landed, &bunker})
    ASSERT_EQ(px->size(), 640u * 480u);
  // The view follows the helicopter up from the deck; once the carrier has taken it
  // down the player is back at the bunker's map screen (a helicopter shot down would
  // leave a wreck in view instead).
  EXPECT_GT(testsupport::ChangedShare(deck, takeoff, 24), 0.3);
  EXPECT_LT(MapPictureShare(landed), 0.05);
  EXPECT_GT(MapPictureShare(bunker), 0.5);

  // Without the rockets: the same world tick by tick until the button goes down, a
  // different one from then on; the landing brings that player back to the bunker too.
  ScriptedProgram again("gfx_opengl");
  const ScriptRun quiet = again.Run(Script(false), SunGame());
  ASSERT_EQ(quiet.result.exitCode, 0);
  EXPECT_GT(MapPictureShare(Shot(again, "bunker.bmp", "heli_bunker_quiet")), 0.5);
  EXPECT_TRUE(testsupport::TracesPartBetween(run, quiet, 14500, 14750));
}

}  // namespace
