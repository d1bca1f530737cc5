// The program as a player on Linux meets it: the quit prompt seen with each screen
// module and no key lost after it, help for every console command, --help and
// --version, and console lines typed at the terminal the program runs in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/run_program.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/temp_folder.h"

using testsupport::ScriptedProgram;
using testsupport::ScriptRun;

namespace {

// Pixels of the panel's yellow frame (the quit picture sits at 192,112, 256 x 256).
int FramePixels(const std::vector<std::uint32_t>& px) {
  int n = 0;
  for (int y = 112; y < 368; ++y)
    for (int x = 192; x < 448; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      if (r > 150 && g > 120 && b < 100) ++n;
    }
  return n;
}

class QuitPromptTest : public ::testing::TestWithParam<const char*> {};

// ESC opens the quit prompt, which is drawn over the backdrop; N closes it, and the
// console then takes every letter typed.
TEST_P(QuitPromptTest, IsDrawnAndNoKeyIsLostAfterIt) {
  ScriptedProgram program(GetParam());
  // Frames of 100 ms keep the run short with the slow (sanitized) Glide board.
  testsupport::ScriptRunOptions options;
  options.frameMs = 100;
  const ScriptRun run = program.Run(
      "t1000 key ESC tap\n"
      "t2400 shot quit.bmp\n"
      "t2500 key N tap\n"
      "t2700 shot closed.bmp\n"
      "t2800 key TAB tap\n"
      "t3000 type echo screenshot\n"
      "t3600 key RETURN tap\n"
      "t3900 quit\n",
      options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const auto open = testsupport::ReadScreenshot(program.work() / "quit.bmp", std::string("quit_prompt_") + GetParam());
  const auto closed = testsupport::ReadScreenshot(program.work() / "closed.bmp", std::string("quit_closed_") + GetParam());
  ASSERT_EQ(open.size(), 640u * 480u);
  ASSERT_EQ(closed.size(), 640u * 480u);
  EXPECT_GT(FramePixels(open), 1500) << "no quit picture on the screen";
  EXPECT_LT(FramePixels(closed), 100) << "the quit picture stays after N";
  // The typed line reached the console whole.
  EXPECT_TRUE(run.HasLine("]echo screenshot")) << run.result.out;
  EXPECT_TRUE(run.HasLine("screenshot")) << run.result.out;
}

INSTANTIATE_TEST_SUITE_P(Modules, QuitPromptTest, ::testing::Values("gfx_glide", "gfx_opengl", "gfx_soft"));

// The commands "help!" lists with a module loaded.
std::vector<std::string> ListedCommands(const ScriptRun& run) {
  std::vector<std::string> names;
  bool listing = false;
  for (const std::string& line : run.lines) {
    if (line == "Full List of commands:") {
      listing = true;
      continue;
    }
    if (!listing) continue;
    if (line.rfind("     ", 0) != 0) break;
    std::istringstream words(line);
    for (std::string name; words >> name;) names.push_back(name);
  }
  return names;
}

class HelpTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpTest, EveryListedCommandHasItsHelpText) {
  ScriptedProgram program(GetParam());
  const ScriptRun list = program.Run("f1 con help!\nf2 quit\n");
  ASSERT_EQ(list.result.exitCode, 0) << list.result.out;
  const std::vector<std::string> names = ListedCommands(list);
  ASSERT_GT(names.size(), 60u) << list.result.out;
  std::string script;
  for (std::size_t i = 0; i < names.size(); ++i) script += "f1 con help " + names[i] + "\n";
  script += "f2 quit\n";
  const ScriptRun help = program.Run(script);
  ASSERT_EQ(help.result.exitCode, 0) << help.result.out;
  // Each help line is followed by its text, never by the missing-help line.
  for (std::size_t i = 0; i + 1 < help.lines.size(); ++i) {
    if (help.lines[i].rfind("]help ", 0) != 0) continue;
    EXPECT_NE(help.lines[i + 1], "There is no help for this keyword") << help.lines[i];
  }
  EXPECT_FALSE(help.Contains("There is no help for this keyword")) << help.result.out;
}

// The Glide module's commands are the core's table, which the other two list as well.
INSTANTIATE_TEST_SUITE_P(Modules, HelpTest, ::testing::Values("gfx_opengl", "gfx_soft"));

TEST(ProgramArgumentsTest, HelpAndVersionAnswerWithoutStartingTheGame) {
  testsupport::TempFolder program, home;
  testsupport::CopyProgramFolder(program.path(), {"gfx_soft"});
  const std::map<std::string, std::string> env = {
      {"TARVEX_HOME", home.str()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
  const std::string exe = (program.path() / "TarvexII").string();
  const auto help = testsupport::RunProgram(exe, {"--help"}, env, 60);
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"Usage: TarvexII", "-setup", "+command", "Tab", "TARVEX_HOME", "TARVEX_CD", "--version"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
  const auto version = testsupport::RunProgram(exe, {"--version"}, env, 60);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("Tarvex II (tm) Version: ", 0), 0u) << version.out;
  // Neither started the game: no start-up script ran, nothing was written.
  EXPECT_EQ(help.out.find("AutoExec.cfg"), std::string::npos);
  EXPECT_EQ(version.out.find("AutoExec.cfg"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// Lines typed at the terminal run as console commands, so a headless game started
// from a terminal can be driven and ended there; `script` gives the program a terminal.
TEST(TerminalConsoleTest, TypedLinesRunAsConsoleCommands) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
  testsupport::TempFolder program, home, capture;
  testsupport::CopyProgramFolder(program.path(), {"gfx_soft"});
  std::ofstream(home.path() / "registry.txt") << "[Software\\Quendral\\TarvexII\\1.0]\nGfxDLL=sz:gfx_soft\n";
  const std::string out = (capture.path() / "out.txt").string();
  const std::string command = "printf 'echo typed at the terminal\\nquit now\\n' | env TARVEX_HOME='" + home.str() +
                              "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TARVEX_FRAME_MS=20 timeout 120 "
                              "script -qfec '" + (program.path() / "TarvexII").string() + "' /dev/null >'" + out +
                              "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  bool echoed = false;
  for (const std::string& line : testsupport::SplitLines(text.str())) echoed = echoed || line == "typed at the terminal";
  EXPECT_TRUE(echoed) << text.str();
}

}  // namespace

namespace {

// The sample music CD in the drive: the menus' music starts with the program and is
// heard through the sound device (the dummy driver takes the samples).
TEST(MusicTest, TheCdPlaysFromTheStart) {
  ScriptedProgram program("gfx_soft");
  testsupport::ScriptRunOptions options;
  options.env = {{"TARVEX_CD", std::string(TARVEX_TEST_GAME_DIR) + "/CD"}, {"TARVEX_SOUND_REPORT", "1"}};
  const ScriptRun run = program.Run("t2000 con echo music check\nt2400 quit\n", options);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const std::string key = "Sound: loudest sample sent to the device: ";
  // The layer's log line (standard error once the console has gone).
  auto loudest = [&](const ScriptRun& r) {
    int value = -1;
    for (const std::string& line : testsupport::SplitLines(r.result.out + "\n" + r.result.err))
      if (line.rfind(key, 0) == 0) value = std::atoi(line.c_str() + key.size());
    return value;
  };
  EXPECT_GT(loudest(run), 1000) << run.result.out << run.result.err;

  // With the music switched off by the start-up settings nothing is heard.
  const ScriptRun off = program.Run("t2400 quit\n", [&] {
    testsupport::ScriptRunOptions o = options;
    o.args = {"+cdaudio", "off"};
    return o;
  }());
  ASSERT_EQ(off.result.exitCode, 0) << off.result.out;
  EXPECT_EQ(loudest(off), 0) << off.result.out << off.result.err;
}

}  // namespace
