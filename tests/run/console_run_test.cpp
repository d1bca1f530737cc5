// The console's key in the real program, in the first bunker of a game on Sun: TAB
// opens the console over the bunker's picture and TAB again closes it, leaving the
// picture as it was. TAB used to open the console only: with the console open the
// key went to its edit line, which ignores it, and only typing "con" closed it.
#include <gtest/gtest.h>

#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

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
