// The joystick camera in the real program on the sample map Sun with gfx_opengl,
// flown by a virtual joystick on the fixed frame clock: it opens over the map's
// highest cell, dives into the ground and stops on it, reopens where it was closed,
// starts over the highest cell again after a launch, and a joystick slot without a
// device leaves it still.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

bool HaveSun() { return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map"); }

using Pixels = std::vector<std::uint32_t>;

// The share of pixels whose colour differs by more than a little in one channel.
double Difference(const Pixels& a, const Pixels& b) { return testsupport::ChangedShare(a, b, 24); }

// Pixels where green leads: the map's grass.
int Grass(const Pixels& px) {
  int n = 0;
  for (std::uint32_t p : px) {
    const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
    n += g > r + 15 && g > b + 15;
  }
  return n;
}

// The status line's text at the bottom left: where the dark glyph pixels are. It
// spells the camera's position, cell and ground, so two pictures of one pose have the
// same line whatever the terrain's level of detail draws behind it.
std::vector<bool> StatusText(const Pixels& px) {
  std::vector<bool> mask;
  for (int y = 460; y < 480; ++y)
    for (int x = 0; x < 340; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      mask.push_back(((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40);
    }
  return mask;
}

int Count(const std::vector<bool>& mask) {
  int n = 0;
  for (bool b : mask) n += b;
  return n;
}

// At 40 ms a frame. The stick's y axis is reversed: full forward (-32768) pitches
// down; so is its throttle (z): -32768 is full ahead.
const char kScript[] =
    "f30 con joycam\n"
    "t2000 shot open.bmp\n"
    "t2100 joy 1 axis y -32768\n"
    "t3200 joy 1 axis y 0\n"
    "t3240 joy 1 axis z -32768\n"
    "t6000 joy 1 axis z 0\n"
    "t6200 shot ground.bmp\n"
    "t6300 con joycam\n"
    "t6400 con joycam\n"
    "t6600 shot reopened.bmp\n"
    "t6700 con joycam\n"
    "t6800 con map Sun\n"
    "t8000 con joycam\n"
    "t9000 shot relaunched.bmp\n"
    "t9100 con joycam\n"
    "t9200 con joycam -j 3\n"
    "t9400 shot still.bmp\n"
    "t9500 joy 1 axis x 32767\n"
    "t9540 joy 1 axis z -32768\n"
    "t10500 shot still2.bmp\n"
    "t10600 quit\n";

TEST(JoyCamRun, FliesOverSunAndKeepsItsPose) {
  if (!HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
  ScriptedProgram program("gfx_opengl");
  ScriptRunOptions options;
  options.args = {"+map", "Sun"};
  options.env = {{"TARVEX_SEED", "4711"}};
  const ScriptRun run = program.Run(kScript, options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.Contains("ERROR")) << run.result.out;
  EXPECT_FALSE(run.Contains("JoyCam not available")) << run.result.out;

  auto shot = [&](const char* name) {
    return testsupport::ReadScreenshot(program.work() / (std::string(name) + ".bmp"), std::string("joycam_") + name);
  };
  const Pixels open = shot("open"), ground = shot("ground"), reopened = shot("reopened"),
               relaunched = shot("relaunched"), still = shot("still"), still2 = shot("still2");
  ASSERT_EQ(open.size(), 640u * 480u);
  ASSERT_GT(Count(StatusText(open)), 100) << "no status line";
  // Over the highest cell, looking along the map: the ground, the shore, the sea.
  EXPECT_GT(Grass(open), 5000);
  // Diving 80 degrees down it comes to rest on the ground: grass fills the picture.
  EXPECT_NE(StatusText(open), StatusText(ground));
  EXPECT_GT(Difference(open, ground), 0.3);
  EXPECT_GT(Grass(ground), 250000);
  // Closed and opened again: the same pose and picture.
  EXPECT_EQ(StatusText(ground), StatusText(reopened));
  EXPECT_LT(Difference(ground, reopened), 0.02);
  // A new game forgets the pose: over the highest cell again.
  EXPECT_EQ(StatusText(open), StatusText(relaunched));
  // "-j 3" opens where the camera of the new game was closed, and joystick 3 has no
  // device: the stick moves nothing.
  EXPECT_EQ(StatusText(relaunched), StatusText(still));
  EXPECT_EQ(StatusText(still), StatusText(still2));
  EXPECT_LT(Difference(still, still2), 0.02);
}

}  // namespace
