// The chat in the real program, in the first bunker of a game on Sun: "chat" opens
// the input line at the bottom of the screen, a typed line shows in the message view
// above it with this machine's name, and the help file is found at start-up.
#include <gtest/gtest.h>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/sun_run.h"

namespace {

// The share of pixels that differ in rows [top, bottom) of two 640 x 480 pictures.
double ChangedRows(const testsupport::Pixels& a, const testsupport::Pixels& b, int top, int bottom) {
  int changed = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t p = a[std::size_t(y) * 640 + std::size_t(x)], q = b[std::size_t(y) * 640 + std::size_t(x)];
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 24) {
          ++changed;
          break;
        }
    }
  return double(changed) / double((bottom - top) * 640);
}

TEST(ChatRun, ATypedLineShowsInTheMessageViewAboveTheInputLine) {
  REQUIRE_SUN();
  testsupport::ScriptedProgram program("gfx_opengl");
  const auto run = program.Run(
      "f100 shot before.bmp\n"
      "f101 con chat\n"
      "f103 type Meet at the bridge\n"
      "f104 key RETURN tap\n"
      "f110 shot chat.bmp\n"
      "f111 quit\n",
      testsupport::SunGame());
  ASSERT_TRUE(testsupport::RanCleanly(run));
  EXPECT_FALSE(run.Contains("Can't open chat.txt")) << run.result.out;
  const auto before = testsupport::Shot(program, "before.bmp", "chat_before");
  const auto chat = testsupport::Shot(program, "chat.bmp", "chat_line");
  ASSERT_EQ(before.size(), 640u * 480u);
  ASSERT_EQ(chat.size(), 640u * 480u);
  // In the bunker the input line sits at 450 and the message view's six lines above it.
  EXPECT_GT(ChangedRows(before, chat, 402, 450), 0.01);
  // The top of the screen is left alone.
  EXPECT_LT(ChangedRows(before, chat, 0, 300), 0.002);
}

}  // namespace
