// The computer player in the real program on the sample map Sun with gfx_opengl, on
// the fixed frame clock: a single-player game brings it in ("Computer player on"); its
// small view ("cpcam") shows the water backdrop while it waits in the bunker, then the
// chase camera on the tank it takes out of its bunker five seconds into the game. Two
// runs of the game trace the same world.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/game_trace.h"
#include "tests/support/scripted_program.h"
#include "tests/support/screenshot_pixels.h"
#include "tests/support/sun_run.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;
using testsupport::ScriptRunOptions;

namespace {

using testsupport::Pixels;
using testsupport::Shot;

// The small view: 0.237 of the screen, 16 from the right and the top edge.
constexpr int kX0 = 473, kY0 = 16, kW = 151, kH = 113;

// Pixels of the small view in the computer player's colour (red: its tank).
int RedPixels(const Pixels& px) {
  int n = 0;
  for (int y = kY0; y < kY0 + kH; ++y)
    for (int x = kX0; x < kX0 + kW; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      n += (int(p >> 16) & 0xFF) > 150 && (int(p >> 8) & 0xFF) < 90 && (int(p) & 0xFF) < 90;
    }
  return n;
}

// Pixels of the small view in the backdrop's water colours (dark, mostly blue).
int WaterPixels(const Pixels& px) {
  int n = 0;
  for (int y = kY0 + 2; y < kY0 + kH - 2; ++y)
    for (int x = kX0 + 2; x < kX0 + kW - 2; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
      n += r < 40 && b > g + 20 && b > 80;
    }
  return n;
}
int ViewArea() { return (kW - 4) * (kH - 4); }

// The share of the small view's pixels that changed between two shots.
double ViewChange(const Pixels& a, const Pixels& b) {
  int changed = 0;
  for (int y = kY0; y < kY0 + kH; ++y)
    for (int x = kX0; x < kX0 + kW; ++x) {
      const std::uint32_t p = a[std::size_t(y) * 640 + std::size_t(x)], q = b[std::size_t(y) * 640 + std::size_t(x)];
      for (int s : {0, 8, 16}) {
        if (std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)) > 40) {
          ++changed;
          break;
        }
      }
    }
  return double(changed) / double(kW * kH);
}

TEST(ComputerPlayerRun, ASinglePlayerGameBringsItInAndItTakesATankOutOfItsBunker) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  // The command line is cut at every " -": the single-player option comes from a script.
  std::ofstream(program.program() / "Data" / "single.cfg") << "map Sun -1\n";
  ScriptRunOptions options = testsupport::SunGame();
  options.args = {"+exec", "single.cfg"};
  // The player rides its lift while the computer player waits in its bunker, then
  // drives off while the computer player's tank comes up.
  const ScriptRun run = program.Run(
      "t200 con cpcam\n"
      "t500 con vehicle 1 tank\n"
      "t4500 shot waiting.bmp\n"
      "t16000 shot out.bmp\n"
      "t16040 con cpcam off\n"
      "t17000 shot hidden.bmp\n"
      "t17040 quit\n",
      options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.HasLine("Game started.")) << run.result.out;
  EXPECT_TRUE(run.HasLine("Computer player on")) << run.result.out;
  EXPECT_FALSE(run.Contains("ERROR:")) << run.result.out;
  const Pixels waiting = Shot(program, "waiting.bmp", "computer_waiting");
  const Pixels out = Shot(program, "out.bmp", "computer_out");
  const Pixels hidden = Shot(program, "hidden.bmp", "computer_hidden");
  for (const Pixels* px : {&waiting, &out, &hidden}) ASSERT_EQ(px->size(), 640u * 480u);
  // In the bunker the small view is the water backdrop.
  EXPECT_GT(WaterPixels(waiting), ViewArea() * 9 / 10);
  // Out of the bunker it follows the tank (red, the computer player's colour), which
  // stands on its bunker until the movement steps drive it.
  EXPECT_LT(WaterPixels(out), ViewArea() / 2);
  EXPECT_EQ(RedPixels(waiting), 0);
  EXPECT_GT(RedPixels(out), 100);
  EXPECT_GT(ViewChange(waiting, out), 0.3);
  // Hidden again, the player's own view shows there.
  EXPECT_LT(WaterPixels(hidden), ViewArea() / 2);

  // The same game without the small view, past the computer player's launch: the same
  // world tick by tick (the view changes nothing, and the plan depends on the game
  // alone).
  ScriptedProgram again("gfx_opengl");
  std::ofstream(again.program() / "Data" / "single.cfg") << "map Sun -1\n";
  const ScriptRun quiet = again.Run("t500 con vehicle 1 tank\nt9040 quit\n", options);
  ASSERT_EQ(quiet.result.exitCode, 0);
  const auto a = testsupport::ParseTrace(run.trace), b = testsupport::ParseTrace(quiet.trace);
  ASSERT_GT(b.size(), 60u);
  ASSERT_GT(a.size(), b.size());
  for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[i].hash, b[i].hash) << "tick " << a[i].tick;
}

}  // namespace
