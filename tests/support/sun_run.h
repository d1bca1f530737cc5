// What the run tests on the sample map Sun share: whether the program folder holds the
// map (a test skips without it), the options of a game on Sun with a fixed seed, and a
// screenshot of a run read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"

namespace testsupport {

inline bool HaveSun() {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map");
}
#define REQUIRE_SUN() \
  if (!testsupport::HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder"

// "+map Sun" on the fixed frame clock of frameMs, generator seed 4711.
inline ScriptRunOptions SunGame(int frameMs = 40) {
  ScriptRunOptions o;
  o.frameMs = frameMs;
  o.args = {"+map", "Sun"};
  o.env = {{"TARVEX_SEED", "4711"}};
  return o;
}

using Pixels = std::vector<std::uint32_t>;

// The run's screenshot `file` (in its work folder), kept under `name` when asked.
inline Pixels Shot(const ScriptedProgram& program, const std::string& file, const std::string& name) {
  return ReadScreenshot(program.work() / file, name);
}

}  // namespace testsupport
