// The console's key in the real program, in the first bunker of a game on Sun: TAB
// opens the console over the bunker's picture and TAB again closes it, leaving the
// picture as it was. TAB used to open the console only: with the console open the
// key went to its edit line, which ignores it, and only typing "con" closed it. And
// the console opened during the fade-in leaves the software module's picture dark.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace {

TEST(ConsoleRun, TabOpensTheConsoleAndTabAgainClosesIt) {
  REQUIRE_SUN();
  testsupport::ScriptedProgram program("gfx_opengl");
  const auto run = program.Run(
      "f100 shot before.bmp\n"
      "f101 key TAB tap\n"
      "f110 shot open.bmp\n"
      "f111 key TAB tap\n"
      "f120 shot after.bmp\n"
      "f121 quit\n",
      testsupport::SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const auto before = testsupport::Shot(program, "before.bmp", "console_tab_before");
  const auto open = testsupport::Shot(program, "open.bmp", "console_tab_open");
  const auto after = testsupport::Shot(program, "after.bmp", "console_tab_after");
  // The console's panel and text cover a fifth of the picture (its 300 x 220 of 640 x 480).
  EXPECT_GT(testsupport::ChangedShare(before, open, 24), 0.1);
  EXPECT_LT(testsupport::ChangedShare(before, after, 24), 0.002);
}

}  // namespace

// The console opened while the picture fades in after the start, with the software
// module: the fade's overlay, which that module draws flat in the current constant
// colour, took the colour of the console's text and turned the screen white until the
// fade ended.
TEST(ConsoleRun, TheConsoleOpenedDuringTheFadeLeavesTheSoftwarePictureDark) {
  testsupport::ScriptedProgram program("gfx_soft");
  const auto run = program.Run("f12 key TAB tap\nf20 shot fading.bmp\nf21 quit\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  const auto fading = testsupport::Shot(program, "fading.bmp", "console_soft_fade");
  ASSERT_EQ(fading.size(), 640u * 480u);
  int bright = 0;
  for (std::uint32_t p : fading) bright += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 600;
  EXPECT_LT(bright, 640 * 480 / 10);
}
