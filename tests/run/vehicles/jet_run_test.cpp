// The jet in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock. In an ordinary game the first player (in god mode, with an impervious
// carrier, since the map's defences fire at aircraft) chooses the jet, which rises on
// its carrier's lift and takes off. Landed one way, it flies on at full throttle, then
// throttles back into a hover until the sailing carrier comes up under it into the
// landing box; landed the other, it flies a circuit round the carrier and comes back
// from astern through the landing window into the automatic final approach. Either way
// the deck step sets it down on the lift, the carrier takes it below and the player is
// back in the bunker. In a jet-only game the jet starts in the air on the ring round
// the map centre, facing the centre. Two runs of one script trace the same world.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::MapPictureShare;
using testsupport::Pixels;
using testsupport::Shot;
using testsupport::SunGame;

// Chosen at 2 s; the lift is up at about 8.6 s and lets go; the take-off run (1.5 s)
// ends at about 10.2 s; full throttle until 11 s, then no throttle: the jet slows into
// a hover ahead of the carrier. From 12.5 s the stick held back raises the nose and the
// hover slides the jet astern, back toward the carrier sailing up (left alone, the
// hover's wobble drifts it sideways out of the width of the landing box before the
// carrier arrives). The box takes it at about 24.5 s; the deck step turns it to the
// carrier's heading and sets it on the lift at about 27.5 s; the carrier takes it
// below and the player is back in the bunker.
const char* kScript =
    "t2000 con god! on\n"
    "t2000 con carrier! on\n"
    "t2040 con vehicle 1 jet\n"
    "t8700 shot deck.bmp\n"
    "t9400 joy 1 axis z -32767\n"
    "t9800 shot takeoff.bmp\n"
    "t10600 shot flight.bmp\n"
    "t11000 joy 1 axis z 32767\n"
    "t12500 joy 1 axis y 32767\n"
    "t14000 shot hover.bmp\n"
    "t26000 shot landing.bmp\n"
    "t45000 shot bunker.bmp\n"
    "t45040 quit\n";

TEST(JetRun, TheJetTakesOffFromItsCarrierFliesAndLandsBack) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  // Forty-five seconds of game: more than the usual limit of a run on a busy machine.
  ScriptRunOptions options = SunGame();
  options.seconds = 900;
  const ScriptRun run = program.Run(kScript, options);
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels deck = Shot(program, "deck.bmp", "jet_deck");
  const Pixels takeoff = Shot(program, "takeoff.bmp", "jet_takeoff");
  const Pixels flight = Shot(program, "flight.bmp", "jet_flight");
  const Pixels hover = Shot(program, "hover.bmp", "jet_hover");
  const Pixels landing = Shot(program, "landing.bmp", "jet_landing");
  const Pixels bunker = Shot(program, "bunker.bmp", "jet_bunker");
  for (const Pixels* px : {&deck, &takeoff, &flight, &hover, &landing, &bunker}) ASSERT_EQ(px->size(), 640u * 480u);
  // The view follows the jet off the deck; after the landing the player is back at
  // the bunker's map screen (a jet shot down would leave a wreck in view instead).
  EXPECT_GT(testsupport::ChangedShare(deck, flight, 24), 0.3);
  EXPECT_GT(testsupport::ChangedShare(flight, hover, 24), 0.3);
  EXPECT_LT(MapPictureShare(landing), 0.25);
  EXPECT_GT(MapPictureShare(bunker), 0.5);

  ScriptedProgram again("gfx_opengl");
  EXPECT_TRUE(testsupport::SameWorlds(run, again.Run(kScript, options), 100));
}

// Stick and rudder values of the circuit's script: the joystick's dead zone is a tenth
// of the travel, so -7700 is a push of 0.15 (the nose drops at 0.15 x pitch_max) and
// 18022 half the rudder.
//
// With the full controls ("jetmode 1 on") an axis at rest holds its rate at 0, so the
// circuit is flown in flat turns on the rudder alone. The carrier sails straight at 5
// units a second here. The take-off run ends at about 10.2 s with the nose 13.4 degrees
// up; eight ticks of the push level it at about 25 above the carrier's origin. Then
// full right rudder for 35 ticks and half of it for one: exactly 180 degrees, 155 to
// the carrier's right, flying astern past it. At 18.6 s the same turn again brings the
// jet onto the carrier's heading and its lift's line, about 150 astern and 25 up;
// still at full speed it overtakes the carrier and its nose crosses the window (local
// z -125, x -22..12, y 0..120) at about 23.4 s. The final approach carries it to the
// lift point (the deck step from about 24.8 s), the lift takes it at about 26.8 s and
// the carrier takes it below; by 30 s the player is in the bunker. The throttle stays
// full from the take-off on, never below the landing box's limit: the box cannot take
// this jet, only the window can.
const char* kCircuitScript =
    "t2000 con god! on\n"
    "t2000 con carrier! on\n"
    "t2000 con jetmode 1 on\n"
    "t2040 con vehicle 1 jet\n"
    "t9400 joy 1 axis z -32767\n"
    "t9800 shot takeoff.bmp\n"
    "t10200 joy 1 axis y -7700\n"
    "t11200 joy 1 axis y 0\n"
    "t11200 joy 1 axis v 32767\n"
    "t15600 joy 1 axis v 18022\n"
    "t15700 joy 1 axis v 0\n"
    "t17000 shot flight.bmp\n"
    "t18600 joy 1 axis v 32767\n"
    "t22920 joy 1 axis v 18022\n"
    "t23000 shot approach.bmp\n"
    "t23080 joy 1 axis v 0\n"
    "t25000 shot landing.bmp\n"
    "t31000 shot bunker.bmp\n"
    "t31040 quit\n";

TEST(JetRun, TheJetFliesACircuitAndLandsThroughTheWindowFromAstern) {
  REQUIRE_SUN();
  const char* script = kCircuitScript;
  ScriptedProgram program("gfx_opengl");
  ScriptRunOptions options = SunGame();
  options.seconds = 900;
  const ScriptRun run = program.Run(script, options);
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Jetmode 1 on (pro)"}));
  const Pixels takeoff = Shot(program, "takeoff.bmp", "jet_circuit_takeoff");
  const Pixels flight = Shot(program, "flight.bmp", "jet_circuit_flight");
  const Pixels approach = Shot(program, "approach.bmp", "jet_circuit_approach");
  const Pixels landing = Shot(program, "landing.bmp", "jet_circuit_landing");
  const Pixels bunker = Shot(program, "bunker.bmp", "jet_circuit_bunker");
  for (const Pixels* px : {&takeoff, &flight, &approach, &landing, &bunker}) ASSERT_EQ(px->size(), 640u * 480u);
  // Off the deck over the open sea, then lined up behind the carrier; landed at full
  // throttle, the player is back at the bunker's map screen (a jet that missed the
  // window would still be flying, one shot down would leave a wreck in view).
  EXPECT_GT(testsupport::ChangedShare(takeoff, flight, 24), 0.3);
  EXPECT_GT(testsupport::ChangedShare(flight, approach, 24), 0.3);
  for (const Pixels* px : {&takeoff, &flight, &approach, &landing}) EXPECT_LT(MapPictureShare(*px), 0.25);
  EXPECT_GT(MapPictureShare(bunker), 0.5);

  ScriptedProgram again("gfx_opengl");
  EXPECT_TRUE(testsupport::SameWorlds(run, again.Run(script, options), 100));
}

TEST(JetRun, AJetOnlyGameStartsTheJetInTheAirFacingTheMapCentre) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  // The command line is cut at every " -": the game's options come from a script.
  std::ofstream(program.program() / "Data" / "duel.cfg") << "map Sun -duel\n";
  ScriptRunOptions options = SunGame();
  options.args = {"+exec", "duel.cfg"};
  const char* script =
      "t2000 con god! on\n"
      "t2040 con vehicle 1 jet\n"
      "t3000 shot airstart.bmp\n"
      "t3200 joy 1 axis z -32767\n"
      "t6000 shot airflight.bmp\n"
      "t6040 quit\n";
  const ScriptRun run = program.Run(script, options);
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels start = Shot(program, "airstart.bmp", "jet_airstart");
  const Pixels flight = Shot(program, "airflight.bmp", "jet_airflight");
  ASSERT_EQ(start.size(), 640u * 480u);
  ASSERT_EQ(flight.size(), 640u * 480u);
  // In the air, not at the bunker's map screen; flying on, the view changes.
  EXPECT_LT(MapPictureShare(start), 0.05);
  EXPECT_GT(testsupport::ChangedShare(start, flight, 24), 0.1);

  ScriptedProgram again("gfx_opengl");
  std::ofstream(again.program() / "Data" / "duel.cfg") << "map Sun -duel\n";
  EXPECT_TRUE(testsupport::SameWorlds(run, again.Run(script, options), 40));
}

}  // namespace
