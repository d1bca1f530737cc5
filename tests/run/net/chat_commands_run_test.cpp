// Chat commands in the real program, in the first bunker of a game on Sun, typed with
// the keys: an action word shows its self text in the message view, and "'?" lists
// the action word library in the full-screen view in place of the message views. The
// library is found at start-up.
#include <gtest/gtest.h>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace {

// The share of pixels that differ clearly in a box / in rows [top, bottom).
double Changed(const testsupport::Pixels& a, const testsupport::Pixels& b, int left, int right, int top, int bottom) {
  return testsupport::ChangedShareIn(a, b, left, right, top, bottom, 24);
}
double ChangedRows(const testsupport::Pixels& a, const testsupport::Pixels& b, int top, int bottom) {
  return Changed(a, b, 0, 640, top, bottom);
}

TEST(ChatCommandsRun, AnActionWordShowsItsSelfTextAndTheLibraryListsItsWordsInCells) {
  REQUIRE_SUN();
  testsupport::ScriptedProgram program("gfx_opengl");
  const auto run = program.Run(
      "f100 shot before.bmp\n"
      "f101 con chat\n"
      "f103 type 'wave\n"
      "f104 key RETURN tap\n"
      "f110 shot wave.bmp\n"
      "f111 type '?\n"
      "f112 key RETURN tap\n"
      "f120 shot library.bmp\n"
      "f121 quit\n",
      testsupport::SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  EXPECT_FALSE(run.Contains("Can't open action.txt")) << run.result.out;
  const auto before = testsupport::Shot(program, "before.bmp", "chat_commands_before");
  const auto wave = testsupport::Shot(program, "wave.bmp", "chat_commands_wave");
  const auto library = testsupport::Shot(program, "library.bmp", "chat_commands_library");
  ASSERT_EQ(before.size(), 640u * 480u);
  ASSERT_EQ(wave.size(), 640u * 480u);
  ASSERT_EQ(library.size(), 640u * 480u);
  // The self text in the newest line of the message view, above the input line at
  // 450; the rest of the screen stays the game's.
  EXPECT_GT(ChangedRows(before, wave, 430, 441), 0.1);
  EXPECT_LT(ChangedRows(before, wave, 0, 430), 0.002);
  // The listing hides the message views: its three lines are the newest of the full
  // screen's view, at its bottom, behind its 40 empty ones: the title, then the 13
  // sample words as 7 cells of 10 glyphs (80 pixels) and 6.
  EXPECT_LT(ChangedRows(before, library, 0, 441), 0.002);
  EXPECT_GT(ChangedRows(before, library, 441, 450), 0.1);
  EXPECT_GT(Changed(before, library, 480, 560, 451, 460), 0.05);  // the 7th cell of the first row
  EXPECT_GT(Changed(before, library, 400, 480, 461, 470), 0.05);  // the 6th of the second
  EXPECT_LT(Changed(before, library, 480, 640, 461, 470), 0.002);
  EXPECT_LT(ChangedRows(before, library, 471, 480), 0.002);
}

}  // namespace
