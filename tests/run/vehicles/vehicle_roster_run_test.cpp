// The vehicle roster in the real program: a game on the sample map Sun makes its
// vehicles at the start and frees them with the game, clean under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/program/scripted_program.h"

namespace {

TEST(VehicleRosterRun, SunBuildsTheRosterAndQuitsClean) {
  if (!std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map"))
    GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
  testsupport::ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.frameMs = 125;
  options.args = {"+map", "Sun"};
  options.env = {{"TARVEX_SEED", "99"}};
  // A second game on the same map: the roster of the first is gone, the new one made.
  const testsupport::ScriptRun run = program.Run("t1500 con map Sun\nt3000 quit\n", options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  int started = 0;
  for (const std::string& line : run.lines) started += line == "Game started." ? 1 : 0;
  EXPECT_EQ(started, 2) << run.result.out;
  EXPECT_FALSE(run.Contains("ERROR:")) << run.result.out;
  EXPECT_FALSE(run.Contains("was not freed")) << run.result.out;
  EXPECT_FALSE(run.Contains("still in object list")) << run.result.out;
  EXPECT_FALSE(run.result.err.find("AddressSanitizer") != std::string::npos) << run.result.err;
}

}  // namespace
