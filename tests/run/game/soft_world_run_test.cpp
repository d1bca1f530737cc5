// The real program with the software screen module, as a player sees it: on Sun the
// tank driving off its bunker in its owner's colour (not the pale grey of the skin's
// tinted plates).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

namespace {

using testsupport::Pixels;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::Shot;

int Red(std::uint32_t p) { return int(p >> 16) & 0xFF; }
int Green(std::uint32_t p) { return int(p >> 8) & 0xFF; }
int Blue(std::uint32_t p) { return int(p) & 0xFF; }
std::uint32_t At(const Pixels& px, int x, int y) { return px[std::size_t(y) * 640 + std::size_t(x)]; }

TEST(SoftWorldRun, TheTankWearsItsOwnersColour) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  // Chosen at 2 s, off the lift with the throttle open from 10.5 s to 13 s, seen by the
  // chase camera at 14 s in the middle of the picture's lower half.
  const ScriptRun run = program.Run(
      "t2040 con vehicle 1 tank\n"
      "t10540 joy 1 axis z -32767\n"
      "t13000 joy 1 axis z 0\n"
      "t14000 shot drive.bmp\n"
      "t14040 quit\n",
      testsupport::SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const Pixels px = Shot(program, "drive.bmp", "soft_tank_drive");
  ASSERT_EQ(px.size(), 640u * 480u);
  // Where the tank stands: colour 0's green plates and dark seams, no pale grey ones.
  int pale = 0, dark = 0;
  for (int y = 300; y < 395; ++y)
    for (int x = 270; x < 370; ++x) {
      const std::uint32_t p = At(px, x, y);
      const int lo = std::min({Red(p), Green(p), Blue(p)}), hi = std::max({Red(p), Green(p), Blue(p)});
      pale += lo > 170 && hi - lo < 40;
      dark += hi < 80;
    }
  EXPECT_LT(pale, 100) << "pale grey plates where the owner's colour belongs";
  EXPECT_GT(dark, 150) << "the tank's seams and camouflage: is the tank there?";
}

}  // namespace
