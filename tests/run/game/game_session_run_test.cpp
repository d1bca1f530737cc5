// A game on the sample map Sun, run by the real program on the fixed frame clock:
// it starts, ticks every 125 game ms, stands still while paused, ends on "leave",
// and two runs from the same script trace the same ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program/game_trace.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

using testsupport::ParseTrace;
using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;
using testsupport::TraceTick;

namespace {

// A game on Sun with one tick a frame.
ScriptRunOptions SunGame() { return testsupport::SunGame(125); }

TEST(GameSessionRun, SunStartsAndTicksEvery125GameMs) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const ScriptRun run = program.Run("t4000 quit\n", SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  const std::vector<TraceTick> ticks = ParseTrace(run.trace);
  ASSERT_GE(ticks.size(), 10u) << run.result.out;
  for (std::size_t n = 0; n < ticks.size(); ++n) {
    EXPECT_EQ(ticks[n].tick, n);
    EXPECT_EQ(ticks[n].gameMs, 125u * n);
  }
}

TEST(GameSessionRun, PauseStopsTheClockAndLeaveEndsTheGame) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const ScriptRun plain = program.Run("t4000 quit\n", SunGame());
  const ScriptRun paused = program.Run("t2000 con pause\nt3000 con pause\nt4000 quit\n", SunGame());
  const ScriptRun left = program.Run("t2000 con leave\nt4000 quit\n", SunGame());
  ASSERT_EQ(paused.result.exitCode, 0) << paused.result.out;
  const auto a = ParseTrace(plain.trace), b = ParseTrace(paused.trace), c = ParseTrace(left.trace);
  // Eight frames of 125 ms stood still: eight ticks fewer, the clock still in step.
  ASSERT_EQ(a.size(), b.size() + 8) << paused.result.out;
  for (std::size_t n = 0; n < b.size(); ++n) EXPECT_EQ(b[n].gameMs, 125u * n);
  EXPECT_TRUE(left.HasLine("Leaving the Game...")) << left.result.out;
  ASSERT_FALSE(c.empty());
  EXPECT_LT(c.size(), a.size());
  EXPECT_LE(c.back().gameMs, 2000u);
}

TEST(GameSessionRun, TwoRunsOfOneScriptTraceTheSameTicks) {
  REQUIRE_SUN();
  const char script[] = "f30 con player 1 off\nf31 con player 1 on\nt3000 quit\n";
  ScriptedProgram first("gfx_soft");
  ScriptedProgram second("gfx_soft");
  const ScriptRun a = first.Run(script, SunGame());
  const ScriptRun b = second.Run(script, SunGame());
  ASSERT_FALSE(a.trace.empty()) << a.result.out;
  EXPECT_EQ(a.trace, b.trace);
}

}  // namespace
