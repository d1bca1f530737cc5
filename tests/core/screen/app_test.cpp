// The shell's rules: command-line pieces, the set-up switch, the frame clock and the
// tick words, the quit command and its prompt's answers, a game that ends itself, and
// the program started at exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/panels.h"
#include "game/frontend/front_end.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/display/window.h"
#include "game/players/session/game_session.h"
#include "interface/world_settings.h"
#include "game/core/data/db_schema.h"
#include "tests/core/screen/shell_fake_screen.h"
#include "tests/support/temp_folder.h"

using shelltest::FakeScreen;

namespace {

TEST(CommandLine, PiecesRunInTheirOrder) {
  struct Case {
    const char* line;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"-setup +map Sun -f3 +name Ann", {"map Sun", "f3", "name Ann"}},
      {"+map Sun +name Ann -f3", {"map Sun +name Ann", "f3"}},
      {"map Sun -f3", {}},
      {"", {}},
      {"x +a", {"a"}},
      {"+a -b", {"a", "b"}},
      {"+a +b", {"a", "b"}},
      {"+a +b -c", {"a +b", "c"}},
      {"+a\t-b", {"a", "b"}},  // tabs are blanks
      {"x+a -b", {}},           // a '+' inside a word starts nothing
      {"+", {""}},
      {"+map \"Sun -x\" -f3", {"map \"Sun", "x\"", "f3"}},  // quotes do not protect a sign
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLinePieces(c.line), c.pieces) << c.line;
  EXPECT_TRUE(CommandLinePieces(nullptr).empty());
}

TEST(CommandLine, SetupSwitch) {
  struct Case {
    const char* line;
    bool setup;
  };
  const Case cases[] = {{"-setup", true},   {"-SETUP", true},     {"+map Sun -Setup", true}, {"setup", false},
                        {"-setups", false}, {"--setup", false},   {"\"-setup\"", true},      {"", false},
                        {"+x -setup2", false}};
  for (const Case& c : cases) EXPECT_EQ(CommandLineHasSetup(c.line), c.setup) << c.line;
}

// What the start warns of: the words before the first command other than "-setup".
TEST(CommandLine, UntakenWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"--nosuchflag -x nonplus", {"--nosuchflag", "-x", "nonplus"}},
      {"-setup +map Sun -f3", {}},
      {"-x\t-SETUP y +map Sun -z", {"-x", "y"}},  // after the first command every word is the command's
      {"x+a -b", {"x+a", "-b"}},
      {"+quit now", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineUntaken(c.line), c.words) << c.line;
  EXPECT_TRUE(CommandLineUntaken(nullptr).empty());
}

TEST(Clock, TickTimeWords) {
  SetTickTime(0);
  EXPECT_EQ(g_worldSettings.stepMs, 0u);
  EXPECT_FLOAT_EQ(g_worldSettings.stepSeconds, 0.1f);
  EXPECT_FLOAT_EQ(g_worldSettings.stepRate, 10.0f);
  SetTickTime(125);
  EXPECT_EQ(g_worldSettings.stepMs, 125u);
  EXPECT_FLOAT_EQ(g_worldSettings.stepSeconds, 0.125f);
  EXPECT_FLOAT_EQ(g_worldSettings.stepRate, 8.0f);
}

TEST(Clock, FrameTimeIsScaledAndTruncated) {
  WorldSettings& ws = g_worldSettings;
  FrameMeterReset(&g_frameMeter);
  g_gameSpeed = 0.5f;
  ws.frameRealTimeMs = 1000;
  ws.frameTimeSumMs = 0;
  EXPECT_EQ(AdvanceFrameClock(1033), 33u);
  EXPECT_EQ(ws.frameMs, 16u);
  EXPECT_FLOAT_EQ(ws.frameSeconds, 0.016f);
  EXPECT_EQ(ws.frameTimeSumMs, 16u);
  EXPECT_EQ(ws.frameRealTimeMs, 1033u);
  EXPECT_EQ(ws.framesPerSecond1000, 30303u);  // from the unscaled 33 ms

  // Across the wrap of the millisecond clock.
  g_gameSpeed = 1.0f;
  ws.frameRealTimeMs = 0xFFFFFFF0u;
  EXPECT_EQ(AdvanceFrameClock(0x10), 0x20u);
  EXPECT_EQ(ws.frameMs, 0x20u);
  EXPECT_EQ(ws.frameTimeSumMs, 16u + 0x20u);
  FrameMeterReset(&g_frameMeter);
}

// The menu step saves the player's menu settings (into the relative configuration
// folder, as no user folder was set): the test runs in a fresh folder of its own, so
// that nothing is left where the test program was started.
class QuitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(folder_.str()));
    FakeScreen::Bind();
    g_quitFlag = 0;
    g_quitPrompt = nullptr;
  }
  void TearDown() override {
    DeleteAllPrompts();
    g_quitPrompt = nullptr;
    g_quitFlag = 0;
    FakeScreen::Unbind();
    plat::SetCurrentFolder(previousFolder_);
  }
  testsupport::TempFolder folder_;
  std::string previousFolder_;
};

TEST_F(QuitTest, NowQuitsWithoutAPrompt) {
  for (const char* args : {"now", "NOW", " Now "}) {
    g_quitFlag = 0;
    EXPECT_EQ(QuitCommand("quit", args, 0, nullptr), kResultOk);
    EXPECT_EQ(g_quitFlag, 1) << args;
    EXPECT_EQ(PromptCount(), 0);
  }
}

TEST_F(QuitTest, QuitTwiceOpensOnePrompt) {
  EXPECT_EQ(QuitCommand("quit", "", 0, nullptr), kResultOk);
  EXPECT_EQ(QuitCommand("quit", "now please", 0, nullptr), kResultOk);  // two arguments: no "now"
  EXPECT_EQ(g_quitFlag, 0);
  EXPECT_EQ(PromptCount(), 1);
  ASSERT_NE(g_quitPrompt, nullptr);
  ASSERT_EQ(FakeScreen::Live().size(), 1u);
  EXPECT_EQ(FakeScreen::Live()[0]->texture, "VX2_QRC");
  EXPECT_EQ(FakeScreen::Live()[0]->z, 25000);
}

class FakeGame : public GameSession {
 public:
  explicit FakeGame(int endState) : endState_(endState) {}
  ~FakeGame() override { ++deleted; }
  int GameSessionFrame() override {
    ++frames;
    if (endState_) g_appState = endState_;
    return state;
  }
  static inline int deleted = 0;
  static inline int frames = 0;

 private:
  int endState_;
};

TEST_F(QuitTest, AnswersOfThePrompt) {
  struct Case {
    std::uint32_t result;
    bool game;
    int quit;
    int state;
    bool gameLeft;
  };
  const Case cases[] = {
      {6, false, 1, 24, false}, {7, false, 0, 24, false}, {7, true, 0, 6, true},
      {2, true, 0, 24, false},  {6, true, 1, 24, false},
  };
  for (const Case& c : cases) {
    g_quitFlag = 0;
    g_appState = kAppStateGameRuns;
    FakeGame::deleted = 0;
    if (c.game) g_currentGame = new FakeGame(0);
    ASSERT_EQ(QuitCommand("quit", "", 0, nullptr), kResultOk);
    EXPECT_EQ(QuitPromptResult(c.result, 0), 1);
    EXPECT_EQ(g_quitPrompt, nullptr);
    EXPECT_EQ(g_quitFlag, c.quit) << c.result;
    EXPECT_EQ(g_appState, c.state) << c.result;
    EXPECT_EQ(FakeGame::deleted, c.gameLeft ? 1 : 0) << c.result;
    EXPECT_EQ(g_currentGame == nullptr, !c.game || c.gameLeft) << c.result;
    delete g_currentGame;
    g_currentGame = nullptr;
    DeleteAllPrompts();
  }
}

TEST_F(QuitTest, AGameThatEndsItselfIsDeletedInTheSameFrame) {
  FakeGame::deleted = FakeGame::frames = 0;
  g_currentGame = new FakeGame(kAppStateCannotLoadMap);
  g_appState = kAppStateStartGame;
  const std::uint32_t before = plat::TimeMs();
  MainLoopFrame();
  EXPECT_EQ(FakeGame::frames, 1);
  EXPECT_EQ(FakeGame::deleted, 1);
  EXPECT_EQ(g_currentGame, nullptr);
  EXPECT_EQ(g_appState, kAppStateCannotLoadMap);

  // The next frame runs the menus, on the message screen of the state; the time spent
  // there adds nothing to the scaled time.
  const std::uint32_t sum = g_worldSettings.frameTimeSumMs;
  MainLoopFrame();
  ASSERT_NE(g_pMessageString, nullptr);
  EXPECT_STREQ(g_pMessageString, "Cannot load\nthe map.");
  EXPECT_EQ(g_skipFrameTime, 1);
  EXPECT_EQ(g_appState, kAppStateStartGame);  // the least menus chose to play on
  // At most the real time of the two frames themselves, however slow the machine.
  EXPECT_LE(g_worldSettings.frameTimeSumMs - sum, plat::TimeMs() - before);
  FadeTo(0.0f, 0);
  g_appState = 0;
  g_skipFrameTime = 0;
}

// The mouse is held in the window only while a game is driven: the console, a
// prompt, a pause, the game's end or no game at all let it go.
TEST_F(QuitTest, TheMouseIsHeldOnlyWhileAGameIsDriven) {
  plat::WindowDesc desc;
  plat::Window* window = plat::WindowCreate(desc);
  ASSERT_NE(window, nullptr);
  plat::Window* const before = g_mainWindow;
  g_mainWindow = window;
  g_currentGame = new FakeGame(0);
  g_appState = kAppStateGameRuns;
  const int pausedBefore = g_gamePaused;
  auto frame = [] {
    MainLoopFrame();
    return plat::MouseCaptured();
  };
  EXPECT_TRUE(frame()) << "a driven game";
  g_textEntryMode = 1;
  EXPECT_FALSE(frame()) << "the console";
  g_textEntryMode = 0;
  EXPECT_TRUE(frame());
  ASSERT_EQ(QuitCommand("quit", "", 0, nullptr), kResultOk);
  EXPECT_FALSE(frame()) << "the quit prompt";
  DeleteAllPrompts();
  g_quitPrompt = nullptr;
  EXPECT_TRUE(frame());
  g_gamePaused = 1;
  EXPECT_FALSE(frame()) << "a pause";
  g_gamePaused = pausedBefore;
  EXPECT_TRUE(frame());
  delete g_currentGame;
  g_currentGame = nullptr;
  g_appState = kAppStateMenusClosed;
  EXPECT_FALSE(frame()) << "no game";

  PanelHide(&g_panel);
  FadeTo(0.0f, 0);
  g_appState = 0;
  g_mainWindow = before;
  plat::WindowDestroy(window);
}

std::vector<std::string> s_printed;
void Capture(const char* text, void*) { s_printed.push_back(text); }

TEST(ExitLaunch, OnlyAProgramBesideTheGameIsStarted) {
  testsupport::TempFolder folder;
  s_printed.clear();
  SetConsoleOutputHook(Capture, nullptr);
  EXPECT_FALSE(StartExitProgram(0, folder.str()));
  EXPECT_TRUE(s_printed.empty());
  EXPECT_FALSE(StartExitProgram(1, folder.str()));
  EXPECT_FALSE(StartExitProgram(2, folder.str()));
  SetConsoleOutputHook(nullptr, nullptr);
  ASSERT_EQ(s_printed.size(), 2u);
  EXPECT_NE(s_printed[0].find("\"AUTORUN.EXE\" is not there"), std::string::npos) << s_printed[0];
  EXPECT_NE(s_printed[1].find("\"MPlayNow.exe\" is not there"), std::string::npos) << s_printed[1];
}

}  // namespace
