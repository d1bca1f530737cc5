// The menus in the real program, driven by run scripts with the shipped keys and the
// mouse on each screen module: the opening videos, the name screen, the main menu,
// starting a game from them, coming back to them after a game, and quitting from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scripted_program.h"

using testsupport::ScriptedProgram;

namespace {

// With TARVEX_TEST_SHOTS set to a folder, the run's screenshots are kept there.
void KeepShots(const ScriptedProgram& program, const std::string& prefix) {
  const char* folder = std::getenv("TARVEX_TEST_SHOTS");
  if (!folder) return;
  for (const auto& entry : std::filesystem::directory_iterator(program.work()))
    if (entry.path().extension() == ".bmp")
      std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / (prefix + entry.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
}

class MenusRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MenusRunTest, Explore) {
  ScriptedProgram program(GetParam());
  const auto run = program.Run(
      "f5 shot title.bmp\n"
      "f40 shot title2.bmp\n"
      "f60 key SPACE tap\n"
      "f80 shot lbox.bmp\n"
      "f120 shot name.bmp\n"
      "f125 type ABE\n"
      "f140 key TAB tap\n"
      "f150 mouse 240 70 left down\n"
      "f151 mouse 240 70 left up\n"
      "f160 shot name2.bmp\n"
      "f170 mouse 220 300 left down\n"
      "f171 mouse 220 300 left up\n"
      "f180 shot mon1.bmp\n"
      "f230 mouse 600 150 \n"
      "f260 shot menu.bmp\n"
      "f290 shot menu2.bmp\n"
      "f300 key ESC tap\n"
      "f340 shot back.bmp\n"
      "f420 quit\n");
  KeepShots(program, "explore_");
  std::printf("%s\n", run.result.out.c_str());
  std::printf("work %s\n", program.work().c_str());
  EXPECT_EQ(run.result.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, MenusRunTest, ::testing::Values("gfx_soft"));

}  // namespace
