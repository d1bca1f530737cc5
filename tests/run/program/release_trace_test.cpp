// One script gives one trace in every build: the release program (built by ./check
// into build/) and this sanitizer build play the same single-player game on Sun, on
// the same data, seed and frame clock, and trace the same world tick by tick. The game
// runs past the computer player's jet rising on its carrier's lift, so the carriers'
// state is in the trace with each of its layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

namespace {

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

TEST(ReleaseTraceRun, TheReleaseAndTheSanitizerProgramTraceTheSameGame) {
  REQUIRE_SUN();
  const std::filesystem::path release = TARVEX_RELEASE_GAME_DIR;
  if (!std::filesystem::exists(release / "TarvexII") || !std::filesystem::exists(release / "Data/DLL"))
    GTEST_SKIP() << "no release program in " << release << " (./check builds it)";
  const char* script = "t40000 quit\n";
  ScriptRun runs[2];
  const std::filesystem::path folders[2] = {TARVEX_TEST_GAME_DIR, release};
  for (int i = 0; i < 2; ++i) {
    ScriptedProgram program("gfx_opengl", folders[i]);
    runs[i] = program.Run(script, testsupport::SinglePlayerSunGame(program, 200));
    ASSERT_TRUE(testsupport::RanCleanly(runs[i], {"Game started.", "Computer player on"})) << folders[i];
  }
  const auto sanitizer = testsupport::ParseTrace(runs[0].trace), plain = testsupport::ParseTrace(runs[1].trace);
  ASSERT_GT(sanitizer.size(), 300u);
  ASSERT_EQ(sanitizer.size(), plain.size());
  const std::size_t first = testsupport::FirstDifferentTick(sanitizer, plain);
  EXPECT_EQ(first, sanitizer.size()) << "the builds' worlds part at tick " << sanitizer[first].tick << " ("
                                     << sanitizer[first].gameMs << " ms)";
}

}  // namespace
