// The computer player's helicopter in the real program on the sample map Sun with
// gfx_opengl, on the fixed frame clock: in a single-player game (god mode, an
// impervious carrier, the map's defences switched off) the computer player is given a
// helicopter one second in; its carrier raises it onto the deck while the brain runs
// the helicopter's flight step. Its small view ("cpcam") shows it on the deck. Two runs
// of the game trace the same world, the flight step's input included. Then, on frames
// of 1000 game ms with the defences on, the attack run: the helicopter takes off from
// its carrier, flies over the land to the human's flag tower and fires its rockets at
// it, and heads back to sea for its carrier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/game_trace.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::CpViewArea;
using testsupport::CpViewRedPixels;
using testsupport::CpViewWaterPixels;
using testsupport::Pixels;
using testsupport::Shot;

constexpr char kScript[] =
    "t200 con cpcam\n"
    "t300 con god! on\n"
    "t300 con carrier! on\n"
    "t300 con turrets! off\n"
    "t300 con sams! off\n"
    "t300 con guns! off\n"
    "t1000 con vehicle 4 heli\n"
    "t10000 shot deck.bmp\n"
    "t12040 quit\n";

ScriptRun RunGame(ScriptedProgram& program) {
  return program.Run(kScript, testsupport::SinglePlayerSunGame(program));
}

TEST(ComputerHeliRun, TheComputerPlayerGivenAHelicopterTakesItUpOnItsCarrierAlikeInTwoRuns) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = RunGame(program);
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  const Pixels deck = Shot(program, "deck.bmp", "cpheli_deck");
  ASSERT_EQ(deck.size(), 640u * 480u);
  // On the deck the view shows the helicopter from behind (red, the computer player's
  // colour), not the bunker's water backdrop.
  EXPECT_GT(CpViewRedPixels(deck), 100);
  EXPECT_LT(CpViewWaterPixels(deck), CpViewArea() / 2);

  ScriptedProgram again("gfx_opengl");
  const ScriptRun second = RunGame(again);
  ASSERT_EQ(second.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(second.trace);
  ASSERT_GT(a.size(), 80u);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(testsupport::FirstDifferentTick(a, b), a.size());
}

// White smoke in the small view: the puffs of the rockets leaving their pods.
int CpViewSmokePixels(const Pixels& px) {
  int n = 0;
  for (int y = testsupport::kCpViewY0; y < testsupport::kCpViewY0 + testsupport::kCpViewH; ++y)
    for (int x = testsupport::kCpViewX0; x < testsupport::kCpViewX0 + testsupport::kCpViewW; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += r > 200 && g > 200 && b > 200 && std::abs(r - b) < 25;
    }
  return n;
}
// The helicopter in the small view, lit or in its own shade (red, the computer's colour).
int CpViewHeliPixels(const Pixels& px) {
  int n = 0;
  for (int y = testsupport::kCpViewY0; y < testsupport::kCpViewY0 + testsupport::kCpViewH; ++y)
    for (int x = testsupport::kCpViewX0; x < testsupport::kCpViewX0 + testsupport::kCpViewW; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += r > 90 && g * 2 < r && b * 2 < r;
    }
  return n;
}

// The computer player, given a helicopter, is sent to attack the human's flag towers:
// it lifts off its carrier (whose deck no other carrier's guns reach), crosses the
// land, hovers before the tower and fires, then turns for the sea and its carrier.
TEST(ComputerHeliRun, GivenAHelicopterItFliesToATowerFiresAtItAndHeadsBackAlikeInTwoRuns) {
  REQUIRE_SUN();
  const std::string script =
      "t200 con cpcam\n"
      "t300 con god! on\n"
      "t1000 con vehicle 4 heli\n"
      "t20000 shot sea.bmp\n"
      "t60000 shot land.bmp\n"
      "t119000 shot fire1.bmp\n"
      "t120000 shot fire2.bmp\n"
      "t121000 shot fire3.bmp\n"
      "t250000 shot back.bmp\n"
      "t251000 quit\n";
  ScriptRun runs[2];
  for (ScriptRun& run : runs) {
    ScriptedProgram program("gfx_opengl");
    run = program.Run(script, testsupport::SinglePlayerSunGame(program, 1000));
    ASSERT_TRUE(testsupport::RanCleanly(run, {}));
    if (&run != &runs[0]) continue;
    const Pixels sea = Shot(program, "sea.bmp", "cpheli_sea");
    const Pixels land = Shot(program, "land.bmp", "cpheli_land");
    const Pixels back = Shot(program, "back.bmp", "cpheli_back");
    for (const Pixels* px : {&sea, &land, &back}) ASSERT_EQ(px->size(), 640u * 480u);
    // Off the deck over the sea, over the land, and over the sea again near its
    // carrier: the view follows the flying helicopter.
    for (const Pixels* px : {&sea, &land, &back}) EXPECT_GT(CpViewHeliPixels(*px), 80);
    EXPECT_GT(CpViewWaterPixels(sea), 1000);
    EXPECT_LT(CpViewWaterPixels(land), 500);
    EXPECT_GT(CpViewWaterPixels(back), 1000);
    EXPECT_GT(testsupport::CpViewChange(sea, land), 0.25);
    // Before the tower its rockets leave the pods in white smoke.
    int smoke = 0;
    for (const char* name : {"fire1", "fire2", "fire3"})
      smoke = std::max(smoke, CpViewSmokePixels(Shot(program, std::string(name) + ".bmp", std::string("cpheli_") + name)));
    EXPECT_GT(smoke, 30);
  }
  const auto a = testsupport::ParseTrace(runs[0].trace), b = testsupport::ParseTrace(runs[1].trace);
  ASSERT_GT(a.size(), 1900u);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(testsupport::FirstDifferentTick(a, b), a.size());
}

// The same attack, then home: over the sea it comes up astern of its carrier, over
// the island at the docking height, sinks into the landing box starboard of the
// island, settles on the lift and the carrier takes it down. Joining closes on the way
// long before the landing: the computer's carrier, which is its own, stays.
TEST(ComputerHeliRun, GivenAHelicopterItAttacksReturnsAndLandsOnItsCarrierAlikeInTwoRuns) {
  REQUIRE_SUN();
  const std::string script =
      "t200 con cpcam\n"
      "t300 con god! on\n"
      "t1000 con vehicle 4 heli\n"
      "t290000 shot island.bmp\n"
      "t340000 shot astern.bmp\n"
      "t353000 shot box.bmp\n"
      "t356000 shot lift.bmp\n"
      "t362000 shot down.bmp\n"
      "t363000 quit\n";
  // The two games run side by side (each alone takes minutes).
  ScriptedProgram one("gfx_opengl"), other("gfx_opengl");
  ScriptedProgram* programs[2] = {&one, &other};
  ScriptRun runs[2];
  std::thread second;
  for (int i = 0; i < 2; ++i) {
    auto play = [&, i] {
      ScriptRunOptions options = testsupport::SinglePlayerSunGame(*programs[i], 1000);
      options.seconds = 290;
      runs[i] = programs[i]->Run(script, options);
    };
    if (i == 0) second = std::thread(play);
    else play();
  }
  second.join();
  for (const ScriptRun& run : runs) {
    ASSERT_TRUE(testsupport::RanCleanly(run, {}));
  }
  const auto shot = [&](const char* name) {
    return Shot(one, std::string(name) + ".bmp", std::string("cpheli_") + name);
  };
  const Pixels island = shot("island"), astern = shot("astern"), box = shot("box"), lift = shot("lift"),
               down = shot("down");
  for (const Pixels* px : {&island, &astern, &box, &lift, &down}) ASSERT_EQ(px->size(), 640u * 480u);
  // Flying over the sea on its way in (the view behind it shows the water), then over
  // the deck in the landing box and on the lift (deck and island, no water), then
  // inside the ship: the lift has taken it down.
  for (const Pixels* px : {&island, &astern}) {
    EXPECT_GT(CpViewHeliPixels(*px), 80);
    EXPECT_GT(CpViewWaterPixels(*px), 1000);
  }
  for (const Pixels* px : {&box, &lift}) {
    EXPECT_GT(CpViewHeliPixels(*px), 500);
    EXPECT_LT(CpViewWaterPixels(*px), 300);
  }
  EXPECT_LT(CpViewWaterPixels(down), 50);
  EXPECT_GT(testsupport::CpViewChange(lift, down), 0.25);
  const auto a = testsupport::ParseTrace(runs[0].trace), b = testsupport::ParseTrace(runs[1].trace);
  ASSERT_GT(a.size(), 2800u);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(testsupport::FirstDifferentTick(a, b), a.size());
}

}  // namespace

