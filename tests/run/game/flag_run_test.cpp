// A team flag in the real program on the sample map Sun with gfx_opengl, on the fixed
// frame clock: the computer player joins (colour 3, a team of its own, whose one flag
// tower stands on the slope of the south-east hill), the first player (colour 2, in
// god mode with the defences and the carriers' guns quiet) takes the jeep off its lift,
// drives to that tower and shoots it down; the tower's fall brings the computer's flag
// out at it, waving, and the jeep drives over it and carries it away on its back. Two
// runs of the same script trace the same world.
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

// The jeep is up at about 10.3 s; full throttle from 10.6 s, a right turn from north
// round to south-south-west (11.6 to 16.1 s) and a nudge at 20 s put it on the line to
// the tower (cell 48,34); it rolls to a stop 40 units short of it, up the hill's slope,
// and fires from 27.5 s; the tower falls at about 42 s with the flag at its foot (the
// pictures at 44 s and 44.2 s, the jeep standing still). Full throttle again from 45 s
// towards the flag (the picture at 48.6 s, just short of it), over it (taken at about 50 s)
// and round to the left with it (the picture at 51 s) onto the line home (north-east);
// the throttle off at 68.1 s with the first button held, it rolls onto its lift (the
// picture at 69.5 s, the flag still aboard) and goes down with it: at the foot of the
// pit the jeep leaves play, the flag it drops there lies below the bunker's top and
// the first player's team captures it (about 74 s): the bunker screen's team list (the
// pictures at 1.5 s and 74 s) shows the flag in the team's first slot.
const char* const kScript =
    "t1000 con cpuplayer on\n"
    "t2000 con god! on\n"
    "t2000 con carrier! on\n"
    "t2000 con turrets! off\n"
    "t2000 con sams! off\n"
    "t2000 con guns! off\n"
    "t2000 con ammo! on\n"
    "t2000 con vehicle 1 jeep\n"
    "t1500 shot bunker.bmp\n"
    "t10600 joy 1 axis z -32767\n"
    "t11600 joy 1 axis x 32767\n"
    "t16100 joy 1 axis x 0\n"
    "t20000 joy 1 axis x 9000\n"
    "t20200 joy 1 axis x 0\n"
    "t27500 joy 1 axis z 0\n"
    "t27500 con +fire 1 1\n"
    "t42500 con -fire 1 1\n"
    "t44000 shot tower.bmp\n"
    "t44200 shot tower2.bmp\n"
    "t45000 joy 1 axis z -32767\n"
    "t48600 shot near.bmp\n"
    "t49500 joy 1 axis x -32767\n"
    "t51000 shot carry.bmp\n"
    "t54200 joy 1 axis x 0\n"
    "t62500 joy 1 axis x 9000\n"
    "t62700 joy 1 axis x 0\n"
    "t68100 joy 1 axis z 0\n"
    "t68100 con +fire 1 1\n"
    "t69500 shot home.bmp\n"
    "t74000 shot captured.bmp\n"
    "t74000 con -fire 1 1\n"
    "t74500 quit\n";

// Pixels in the computer player's colour (red) around the jeep, which the chase camera
// keeps low in the middle of the picture.
int RedAroundTheJeep(const Pixels& px) {
  int n = 0;
  for (int y = 280; y < 380; ++y)
    for (int x = 260; x < 380; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      n += (int(p >> 16) & 0xFF) > 150 && (int(p >> 8) & 0xFF) < 90 && (int(p) & 0xFF) < 90;
    }
  return n;
}

// Pixels of a captured flag in the first flag slot of a team (row 0 the first) of the
// bunker screen's team list: its cloth in the captured team's colour (the computer's
// red) and its light grey pole (empty, the slot is dark).
int FlagSlotPixels(const Pixels& px, int row) {
  int n = 0;
  for (int y = 362 + 18 * row; y < 378 + 18 * row; ++y)
    for (int x = 172; x < 190; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += (r > 150 && g < 80 && b < 80) || r + g + b > 360;
    }
  return n;
}

// 74.5 s of game in 100 ms frames: room for a loaded machine.
testsupport::ScriptRunOptions FlagGame() {
  testsupport::ScriptRunOptions o = testsupport::SunGame(100);
  o.seconds = 280;
  return o;
}

TEST(FlagRun, TheJeepShootsDownTheComputersTowerAndBringsItsFlagHome) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  const ScriptRun run = program.Run(kScript, FlagGame());
  ASSERT_TRUE(testsupport::RanCleanly(run, {"Game started.", "Computer player on"}));
  const Pixels bunker = Shot(program, "bunker.bmp", "flag_bunker_before");
  const Pixels tower = Shot(program, "tower.bmp", "flag_at_fallen_tower");
  const Pixels waved = Shot(program, "tower2.bmp", "flag_at_fallen_tower_waved");
  const Pixels near = Shot(program, "near.bmp", "flag_at_fallen_tower_near");
  const Pixels carry = Shot(program, "carry.bmp", "flag_on_jeep");
  const Pixels home = Shot(program, "home.bmp", "flag_on_jeep_at_bunker");
  const Pixels captured = Shot(program, "captured.bmp", "flag_captured");
  for (const Pixels* px : {&bunker, &tower, &waved, &near, &carry, &home, &captured})
    ASSERT_EQ(px->size(), 640u * 480u);
  // Before it drives over the flag the jeep carries nothing red; after, the flag
  // stands on its back.
  EXPECT_EQ(RedAroundTheJeep(tower), 0);
  EXPECT_GT(RedAroundTheJeep(carry), 5);
  EXPECT_GT(RedAroundTheJeep(home), 5);
  // Down in the bunker the first player's row of the team list holds the captured flag;
  // the computer player's team (the second row) has none.
  EXPECT_EQ(FlagSlotPixels(bunker, 0), 0);
  EXPECT_EQ(FlagSlotPixels(bunker, 1), 0);
  EXPECT_GT(FlagSlotPixels(captured, 0), 20);
  EXPECT_EQ(FlagSlotPixels(captured, 1), 0);

  // The same script again: the same world tick by tick.
  ScriptedProgram again("gfx_opengl");
  EXPECT_TRUE(testsupport::SameWorlds(run, again.Run(kScript, FlagGame()), 300));
}

}  // namespace
