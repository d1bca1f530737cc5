// Quitting in every state of the program, on the sample map Sun: a game started while
// the start's fade to black runs (a console line or a script at its fifth frame) is
// played, and the script's quit, ESC then Q, a terminate and an interrupt each end
// the program with status 0. Such a game used to leave the program in the fade's loop for good:
// the game's fade back in kept the black from ever being reached, and that loop read
// no messages, so neither the quit nor a signal was seen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::ScriptedProgram;

namespace {

constexpr const char* kGameInTheFade = "f5 con map Sun\n";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The program started in the background on the fixed frame clock with `script`; its
// output goes to log.txt, its exit status to status.txt once it has ended.
struct Background {
  std::string pid;
  fs::path log, status;
};

Background StartInBackground(const ScriptedProgram& program, const std::string& script) {
  Background run{"", program.work() / "log.txt", program.work() / "status.txt"};
  const fs::path scriptFile = program.work() / "background.txt", pidFile = program.work() / "pid.txt";
  std::ofstream(scriptFile) << script;
  // The log of an earlier run in this folder goes first: its "Game started." would let the
  // test signal the new program before it runs (a signal the shell's background child
  // ignores until the program's own handler is in place).
  fs::remove(run.log);
  fs::remove(run.status);
  fs::remove(pidFile);
  const std::string command =
      "cd '" + program.program().string() + "' && ( TARVEX_HOME='" + program.home().string() +
      "' TARVEX_FRAME_MS=40 TARVEX_SEED=4711 TARVEX_RUN_SCRIPT='" + scriptFile.string() +
      "' ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0 ./TarvexII </dev/null >'" + run.log.string() +
      "' 2>&1 & echo $! >'" + pidFile.string() + "'; wait $!; echo $? >'" + run.status.string() +
      "' ) >/dev/null 2>&1 &";
  if (std::system(command.c_str()) != 0) return run;
  WaitUntil([&] { return ReadText(pidFile).find('\n') != std::string::npos; }, 20);
  std::ifstream(pidFile) >> run.pid;
  return run;
}

TEST(QuitRun, AGameStartedDuringTheStartFadeIsPlayedAndTheScriptsQuitEndsIt) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  testsupport::ScriptRunOptions options;
  options.env = {{"TARVEX_SEED", "4711"}};
  options.seconds = 120;
  const auto run = program.Run(std::string(kGameInTheFade) + "f150 shot game.bmp\nf151 quit\n", options);
  ASSERT_TRUE(testsupport::RanCleanly(run)) << run.result.out;
  EXPECT_TRUE(run.Contains("run: 152 frames")) << run.result.out;
  // The game's picture, faded in: the bunker's view of its lift, not the black of the
  // fade nor the backdrop of the console.
  const auto game = testsupport::Shot(program, "game.bmp", "quit_game_in_fade");
  ASSERT_EQ(game.size(), 640u * 480u);
  int lit = 0;
  for (std::uint32_t p : game) lit += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 90;
  EXPECT_GT(lit, 640 * 480 / 2);
}

// ESC opens the quit prompt and Q answers it, whatever the program is doing: the
// program ends at the frame of the Q, not at the script's quit far behind.
TEST(QuitRun, EscThenQEndsTheProgramInEveryState) {
  REQUIRE_SUN();
  struct Case {
    const char* name;
    bool map;  // "+map Sun" on the command line
    const char* script;
    const char* ended;  // the run's summary
  };
  const Case cases[] = {
      {"during the start's fade", true, "f3 key ESC tap\nf4 key Q tap\n", "run: 5 frames"},
      {"in the first bunker", true, "f100 key ESC tap\nf105 key Q tap\n", "run: 106 frames"},
      {"with the console open", true, "f100 key TAB tap\nf105 key ESC tap\nf110 key Q tap\n", "run: 111 frames"},
      {"in a game started during the fade", false, "f5 con map Sun\nf100 key ESC tap\nf105 key Q tap\n",
       "run: 106 frames"},
  };
  ScriptedProgram program("gfx_opengl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScriptRunOptions options = testsupport::SunGame();
    if (!c.map) options.args.clear();
    options.seconds = 120;
    const auto run = program.Run(std::string(c.script) + "f300 quit\n", options);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
    EXPECT_TRUE(run.Contains(c.ended)) << run.result.out;
  }
}

TEST(QuitRun, ATerminateAndAnInterruptEndAGameStartedDuringTheStartFade) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_opengl");
  for (const char* signal : {"TERM", "INT"}) {
    SCOPED_TRACE(signal);
    const Background run = StartInBackground(program, kGameInTheFade);
    ASSERT_FALSE(run.pid.empty());
    const bool started = WaitUntil(
        [&] { return ReadText(run.log).find("Game started.") != std::string::npos || fs::exists(run.status); }, 120);
    ASSERT_TRUE(started && !fs::exists(run.status)) << ReadText(run.log);
    const auto asked = std::chrono::steady_clock::now();
    std::system(("kill -" + std::string(signal) + " " + run.pid).c_str());
    const bool ended = WaitUntil([&] { return !ReadText(run.status).empty(); }, 60);
    if (!ended) {
      std::system(("kill -KILL " + run.pid + " 2>/dev/null").c_str());
      WaitUntil([&] { return !ReadText(run.status).empty(); }, 20);
    }
    ASSERT_TRUE(ended) << "the program went on after SIG" << signal << "\n" << ReadText(run.log);
    std::printf("SIG%s: ended %.1f s after the request\n", signal,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    EXPECT_EQ(ReadText(run.status), "0\n") << ReadText(run.log);
  }
}

}  // namespace
