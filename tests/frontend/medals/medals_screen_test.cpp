// The medals screen opened by the shell after a game: which roster records it counts
// into career files (humans of slots 0..15 that took part), their order by slot, the
// stepping between players, the award named over each place, a second opening and a
// tutorial that count nothing, and leaving once the panels have slid back.
#include "game/frontend/screens/medals/medals_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/front_end.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/string_table.h"
#include "game/net/player_roster.h"
#include "platform/display/window.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/widgets/modal_box.h"
#include "tests/frontend/menu_fixtures.h"
#include "tests/frontend/screen_shell_fixture.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using screentest::At;

class MedalsScreenTest : public screentest::ScreenShellTest {
 protected:
  void SetUp() override {
    ScreenShellTest::SetUp();
    for (RosterRecord& r : g_playerRoster) r = RosterRecord{};
    // Colour 3: ABE in slot 1, who won with 40 of 100 damage and three flags (medal
    // M6); colour 9: BOB in slot 0; a computer player, a player of slot 20 and a
    // colour that took no part are passed over.
    Player(3, "ABE", 1, kAwardTookPart | kAwardTeamWon);
    g_playerRoster[3].points = 40;
    g_playerRoster[3].captures = 3;
    g_playerRoster[0].assets = 100;
    Player(5, "CPU", 2, kAwardTookPart | kAwardNotHuman);
    Player(7, "FAR", 20, kAwardTookPart);
    Player(9, "BOB", 0, kAwardTookPart);
    // BOB made 20 of 100: ribbons R0, R3 and R7 of his buildings, towers and flag.
    g_playerRoster[9].points = 20;
    g_playerRoster[9].counters[0] = 4;
    g_playerRoster[9].counters[1] = 2;
    g_playerRoster[9].captures = 1;
    Player(11, "OFF", 3, 0);
  }
  void TearDown() override {
    for (RosterRecord& r : g_playerRoster) r = RosterRecord{};
    ScreenShellTest::TearDown();
  }
  static void Player(int colour, const char* name, int slot, std::uint32_t flags) {
    RosterRecord& r = g_playerRoster[colour];
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.localSlot = std::uint8_t(slot);
    r.flags = flags;
  }
  // The medals screen as the shell opens it after a game.
  MedalsScreen* Open() { return ScreenShellTest::Open<MedalsScreen>(112); }
  void Close() {
    LeaveFrontEnd();
    FrontEndStop();
  }
  bool Written(const char* file) const { return std::filesystem::exists(home_.path() / "CONFIG" / file); }
  PlayerRecord Career(const char* name) const { return ReadPlayerRecord(name, false); }

};

TEST_F(MedalsScreenTest, CountsTheHumanPlayersOfSlotsUpTo15InSlotOrder) {
  MedalsScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->places()[0], 9);  // BOB, slot 0
  EXPECT_EQ(screen->places()[1], 3);  // ABE, slot 1
  for (int i = 2; i < 16; ++i) EXPECT_EQ(screen->places()[std::size_t(i)], -1) << i;
  EXPECT_TRUE(Written("ABE_SW.DAT"));
  EXPECT_TRUE(Written("BOB_SW.DAT"));
  EXPECT_FALSE(Written("CPU_SW.DAT"));
  EXPECT_FALSE(Written("FAR_SW.DAT"));
  EXPECT_FALSE(Written("OFF_SW.DAT"));
  EXPECT_EQ(Career("ABE")[kWordMedal0 + 6], 1u);
  EXPECT_EQ(MedalsGameResult(1).medals[0], 7);
  // The screen shows BOB first; the arrows step to ABE and wrap back.
  EXPECT_EQ(screen->shown(), 0);
  screen->OnLButtonUp(0, At(390, 50));
  EXPECT_EQ(screen->shown(), 1);
  EXPECT_EQ(screen->shownRecord()[kWordFlags], 3u);
  screen->OnLButtonUp(0, At(390, 50));
  EXPECT_EQ(screen->shown(), 0);
  screen->OnLButtonUp(0, At(340, 50));
  EXPECT_EQ(screen->shown(), 1);
  // Over ABE's first medal place its name; over the empty second one none.
  const char* fallback = nullptr;
  EXPECT_EQ(screen->AwardNameAt(260, 230, &fallback), 24 + 7);
  EXPECT_STREQ(fallback, "Medal 1");
  EXPECT_EQ(screen->AwardNameAt(310, 230, &fallback), 0);
  EXPECT_EQ(screen->AwardNameAt(260, 140, &fallback), 0);
  // Over each of BOB's three ribbons the name of the ribbon drawn there.
  screen->OnLButtonUp(0, At(340, 50));
  EXPECT_EQ(screen->AwardNameAt(250, 135, &fallback), 12 + 1);
  EXPECT_STREQ(fallback, "Ribbon 1");
  EXPECT_EQ(screen->AwardNameAt(300, 135, &fallback), 12 + 4);
  EXPECT_EQ(screen->AwardNameAt(360, 140, &fallback), 12 + 8);
  EXPECT_STREQ(fallback, "Ribbon 3");
  EXPECT_EQ(screen->AwardNameAt(260, 230, &fallback), 0);  // no medal with ribbons
  // The cursor resting over a place names its award in the hover tooltip; off the
  // places the name goes.
  char text[128];
  screen->OnMouseMove(0, At(300, 135));
  const char* r4 = GetString(12 + 4, text, sizeof text, "Ribbon 2");
  EXPECT_EQ(screen->HoverName(), r4 ? r4 : "Ribbon 2");
  screen->OnMouseMove(0, At(360, 140));
  const char* r8 = GetString(12 + 8, text, sizeof text, "Ribbon 3");
  EXPECT_EQ(screen->HoverName(), r8 ? r8 : "Ribbon 3");
  screen->OnMouseMove(0, At(260, 230));
  EXPECT_EQ(screen->HoverName(), "");
  Close();

  // Opened again after the same game: nothing more is counted.
  Open();
  EXPECT_EQ(Career("ABE")[kWordMedal0 + 6], 1u);
  EXPECT_EQ(Career("ABE")[kWordFlags], 3u);
}

TEST_F(MedalsScreenTest, ATutorialOfflineWritesNothing) {
  std::snprintf(ui_.mapName, sizeof ui_.mapName, "01-Learn");
  MedalsScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->tutorial());
  EXPECT_FALSE(Written("ABE_SW.DAT"));
  EXPECT_FALSE(Written("BOB_SW.DAT"));
  EXPECT_TRUE(g_playerRoster[3].flags & kAwardCounted);
}

TEST_F(MedalsScreenTest, ContinueAndF12LeaveOnceThePanelsHaveSlidBack) {
  // The program's own pictures: the panels slide, 40 ms a frame.
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  plat::SetFixedClock(40, 1000);
  MedalsScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  auto frame = [screen] {
    plat::StepFixedClock();
    screen->Draw(0, 0);
  };
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(Codes().empty());
  // In: BOB's page with his three ribbons from the award pictures (their left halves'
  // colours), on the black the panels leave.
  plat::Frame shown;
  ASSERT_TRUE(plat::WindowLastFrame(MenuShownWindow() ? MenuShownWindow() : window_, shown));
  ASSERT_EQ(shown.width, 640);
  auto near = [&shown](int x, int y, std::uint32_t rgb) {
    const std::uint32_t p = shown.pixels[std::size_t(y) * 640 + std::size_t(x)];
    for (int bit : {0, 8, 16})
      if (std::abs(int((p >> bit) & 255) - int((rgb >> bit) & 255)) > 8) return false;
    return true;
  };
  EXPECT_TRUE(near(242 + 32, 133 + 6, 0xC82828));  // R1
  EXPECT_TRUE(near(298 + 32, 133 + 6, 0x28A050));  // R4
  EXPECT_TRUE(near(353 + 32, 133 + 6, 0xC8C8C8));  // R8
  menutest::KeepShot(shown, "medals_page.bmp");
  screen->OnLButtonUp(0, At(600, 440));  // continue
  frame();
  EXPECT_TRUE(Codes().empty());  // sliding back
  std::vector<int> codes;
  int frames = 1;
  for (; frames < 40 && codes.empty(); ++frames) {
    frame();
    codes = Codes();
  }
  EXPECT_EQ(codes, (std::vector<int>{113}));
  EXPECT_GT(frames, 5);
  screen->OnLButtonUp(0, At(600, 440));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(Codes().empty());  // posted once
  screen->OnKeyUp(plat::kKeyF1 + 11, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{100}));
}

// The quit button asks first: No stays on the page, Yes slides the panels back and then
// quits.
plat::WParam g_answer = 0;
plat::Window* g_answerWindow = nullptr;
int g_asked = 0;
void AnswerQuestion() {
  if (g_answer == 0) return;
  ++g_asked;
  plat::PostWindowMessage(g_answerWindow, plat::kMsgKeyUp, g_answer, 0);
  g_answer = 0;
}
struct AnswerHook {
  explicit AnswerHook(plat::Window* window) {
    g_answerWindow = window;
    g_asked = 0;
    SetModalFrameHook(AnswerQuestion);
  }
  ~AnswerHook() {
    SetModalFrameHook(nullptr);
    g_answer = 0;
  }
};

TEST_F(MedalsScreenTest, QuitAsksFirstAndQuitsOnceThePanelsHaveSlidBack) {
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  plat::SetFixedClock(40, 1000);
  MedalsScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  const AnswerHook hook(window_);
  auto frames = [&](int count) {
    std::vector<int> codes;
    for (int i = 0; i < count && codes.empty(); ++i) {
      plat::StepFixedClock();
      screen->Draw(0, 0);
      codes = Codes();
    }
    return codes;
  };
  EXPECT_TRUE(frames(30).empty());
  g_answer = 'N';
  screen->OnLButtonUp(0, At(520, 440));
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(frames(40).empty());
  EXPECT_EQ(screen->shown(), 0);
  g_answer = 'Y';
  screen->OnLButtonUp(0, At(520, 440));
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(frames(1).empty());  // sliding back first
  EXPECT_EQ(frames(40), (std::vector<int>{502}));
  // Leaving, the buttons ask nothing more.
  g_answer = 'Y';
  screen->OnLButtonUp(0, At(520, 440));
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(frames(5).empty());
  // Esc goes to the statistics at once, Alt+F4 quits.
  screen->OnKeyUp(plat::kKeyEscape, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{113}));
  screen->OnSysKeyDown(plat::kKeyF4, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{502}));
}

}  // namespace
