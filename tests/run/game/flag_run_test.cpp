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
#include "tests/run/game/flag_drive.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

using testsupport::Pixels;
using testsupport::Shot;
using testsupport::kFlagDriveHome;

const std::string kScript = std::string(kFlagDriveHome) + "t74500 quit\n";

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
