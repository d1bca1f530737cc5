// The menus' shell on a real front-end window and menu display: the navigation codes the screens post are taken from the queue
// one by one as the menu loop takes them, so the chain each code starts can be read;
// the screen history that "back" walks; the console lines that start a game; the
// menus' music track and the player names the name screen accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/front_end.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/video_screen.h"
#include "game/frontend/menu_music.h"
#include "game/frontend/screens/name_screen.h"
#include "game/frontend/screens/setup_screen.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/core/sound/sound_manager.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/display/window.h"
#include "game/core/data/data_files.h"
#include "tests/support/program/console_capture.h"
#include "platform/input/keys.h"
#include "tests/frontend/screen_shell_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using Codes = std::vector<int>;

// The test's own folder, without the menus' pictures and videos: the screens are made
// without them (quickly), the videos are skipped with their next codes, and the name
// screen saves the choices into the user's folder.
class FrontEndShellTest : public screentest::FrontEndWindowTest {
 protected:
  void SetUp() override {
    FrontEndWindowTest::SetUp();
    if (HasFatalFailure()) return;
    plat::WindowActivate(window_);
    g_ScreenHistory.Reset();
    g_quitFlag = 0;
    g_appState = kAppStateStart;
  }
  void TearDown() override {
    FrontEndWindowTest::TearDown();
    g_quitFlag = 0;
  }
  // The menus opened on a code, as the menu step opens them.
  void Open(int code, int override = 0) {
    ASSERT_EQ(FrontEndStart(window_, &sounds_, nullptr), kResultOk);
    ASSERT_NE(FrontEndCurrentScreen(), nullptr);
    EnterFrontEnd(code, override);
  }
  // Takes the queue's messages one by one and dispatches them until it is empty; the
  // navigation codes met, in their order.
  std::vector<int> Taken() {
    std::vector<int> codes;
    plat::Message m;
    for (int guard = 0; guard < 200 && plat::PeekWindowMessage(m); ++guard) {
      if (m.message == kMsgChangeScreen) codes.push_back(int(m.lParam));
      if (m.message == plat::kMsgQuit) break;
      plat::DispatchWindowMessage(m);
    }
    return codes;
  }
  void Post(int code, plat::WParam w = 0) { PostScreenCode(code, w); }
  std::vector<int> History() const {
    return std::vector<int>(g_ScreenHistory.entries, g_ScreenHistory.entries + g_ScreenHistory.depth);
  }
};


// The chains of codes the shell's navigation starts with videos off: each video code
// turns into its next code at once, the single-player code 102 leads to the map table
// (one player) or the host set-up (two), and "back" passes over the 0 entries that 102
// and the screens without history leave.
TEST_F(FrontEndShellTest, NavigationCodesLeadWhereTheyBelong) {
  struct Case {
    const char* what;
    int players;     // local players less one
    Codes history;   // before the code
    int code;
    plat::WParam w;
    Codes chain;     // the codes taken, the first one included
    Codes after;     // the history afterwards
  };
  const Case cases[] = {
      {"107 does nothing", 0, {100, 101}, 107, 0, {107}, {100, 101}},
      {"videos off run the chain", 0, {100}, 200, 0, {200, 201, 202, 203, 204, 217, 205, 100}, {100}},
      {"one player's single play", 0, {100, 101}, 102, 0, {102, 212, 109}, {100, 101, 0, 109}},
      {"two players host", 1, {100, 101}, 102, 0, {102, 108}, {100, 101, 0, 108}},
      {"back over a 0 entry", 0, {100, 101, 0}, 503, 0, {503, 101}, {100, 101}},
      {"back from the name screen", 0, {100}, 503, 0, {503, 100}, {100}},
      {"back with nothing", 0, {}, 503, 0, {503, 100}, {100}},
      {"back to a screen", 0, {100, 101, 0}, 504, 101, {504, 100}, {100}},
      {"back to a screen not in the history", 0, {100, 101}, 504, 111, {504, 100}, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.localPlayerCountLess1 = c.players;
    Open(100);
    Taken();
    g_ScreenHistory = ScreenHistory{};
    g_ScreenHistory.depth = int(c.history.size());
    for (std::size_t i = 0; i < c.history.size(); ++i) g_ScreenHistory.entries[i] = std::uint8_t(c.history[i]);
    Post(c.code, c.w);
    EXPECT_EQ(Taken(), c.chain);
    EXPECT_EQ(History(), c.after);
    EXPECT_NE(FrontEndCurrentScreen(), nullptr);
    LeaveFrontEnd();
    FrontEndStop();
  }
  // The single-player route chose single play.
  EXPECT_EQ(ui_.connectionKind, kConnectionKindSingle);
}

// The screens that are built open on their codes and push their history bytes; the
// main menu opens through its video, whose next code the shell passed on.
TEST_F(FrontEndShellTest, ScreensOpenAndPushTheirHistory) {
  Open(100);
  EXPECT_EQ(Taken(), Codes({100}));
  EXPECT_NE(dynamic_cast<NameScreen*>(FrontEndCurrentScreen()), nullptr);
  Post(206);
  EXPECT_EQ(Taken(), Codes({206, 101}));
  EXPECT_NE(dynamic_cast<SetupScreen*>(FrontEndCurrentScreen()), nullptr);
  EXPECT_EQ(History(), Codes({100, 101}));
  Post(114);
  plat::Message m;
  ASSERT_TRUE(plat::PeekWindowMessage(m));
  plat::DispatchWindowMessage(m);
  EXPECT_EQ(History(), Codes({100, 101, 0}));
}

// The main menu goes back on the release of an Esc pressed on it, not on a release
// whose press went to the screen before it (which came back here on that press).
TEST_F(FrontEndShellTest, TheMainMenuTakesOnlyTheReleaseOfAnEscPressedOnIt) {
  Open(100);
  Post(206);
  EXPECT_EQ(Taken(), Codes({100, 206, 101}));
  MenuScreen* menu = FrontEndCurrentScreen();
  ASSERT_NE(dynamic_cast<SetupScreen*>(menu), nullptr);
  menu->OnKeyUp(plat::kKeyEscape, 0);
  EXPECT_EQ(Taken(), Codes({}));
  menu->OnKeyDown(plat::kKeyEscape, 0);
  menu->OnKeyUp(plat::kKeyEscape, 0);
  const Codes codes = Taken();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), kCodeBack);
}

// Opening the menus: 0 plays the title video, a negative code goes back to that
// screen, and the override replaces the first video's next code: the won game's video
// leads to the medals screen instead of the title.
TEST_F(FrontEndShellTest, EnteringTheMenus) {
  // The sample videos: the opening one plays until the code arrives.
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  ui_.videosOn = 100;
  Open(214, 112);
  EXPECT_TRUE(g_menusActive);
  plat::Message m;
  while (plat::PeekWindowMessage(m)) {
    plat::DispatchWindowMessage(m);
    if (m.message == kMsgChangeScreen && m.lParam == 214) break;
  }
  auto* video = dynamic_cast<VideoScreen*>(FrontEndCurrentScreen());
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->nextCode(), 112);
  LeaveFrontEnd();
  FrontEndStop();
  Taken();
  ASSERT_TRUE(plat::SetCurrentFolder(home_.str()));

  ui_.videosOn = 0;
  Open(0);
  EXPECT_EQ(Taken(), Codes({204, 217, 205, 100}));
  Taken();
  LeaveFrontEnd();
  FrontEndStop();

  g_ScreenHistory = ScreenHistory{};
  g_ScreenHistory.depth = 3;
  g_ScreenHistory.entries[1] = 101;
  g_ScreenHistory.entries[2] = 111;
  Open(-101);
  EXPECT_EQ(Taken(), Codes({504, 100}));
}

// The commands end the menus: 500 starts the game, 501 leaves without one (the map
// forgotten), 502 quits; after them no screen is left and codes are ignored.
TEST_F(FrontEndShellTest, CommandsEndTheMenus) {
  struct Case {
    int code;
    std::int32_t state;
    std::int32_t quit;
    const char* map;
  };
  for (const Case& c : {Case{500, kAppStateStartGame, 0, "Sun"}, Case{501, kAppStateStart, 0, ""},
                        Case{502, kAppStateStart, 1, "Sun"}}) {
    SCOPED_TRACE(c.code);
    g_appState = kAppStateStart;
    g_quitFlag = 0;
    std::snprintf(ui_.mapName, sizeof ui_.mapName, "Sun");
    Open(100);
    Taken();
    Post(c.code);
    Post(101);
    EXPECT_EQ(Taken(), Codes({c.code, 101}));
    EXPECT_EQ(FrontEndCurrentScreen(), nullptr);
    EXPECT_EQ(g_menusActive, 0);
    EXPECT_EQ(g_appState, c.state);
    EXPECT_EQ(g_quitFlag, c.quit);
    EXPECT_STREQ(ui_.mapName, c.map);
    LeaveFrontEnd();
    FrontEndStop();
  }
}

// Deactivating the program while the menus run makes the window ask itself back.
TEST_F(FrontEndShellTest, DeactivationComesBack) {
  Open(100);
  Taken();
  EXPECT_EQ(FrontEndWindowProc(window_, plat::kMsgActivateApp, 0, 7), 0);
  plat::Message m;
  bool back = false;
  while (plat::PeekWindowMessage(m))
    if (m.message == plat::kMsgActivateApp && m.wParam == 1 && m.lParam == 7) back = true;
  EXPECT_TRUE(back);
}

// A full history drops its oldest entry above the name screen: the bottom stays and
// the newest screens stay reachable.
TEST(ScreenHistoryTest, AFullHistoryDropsItsOldestEntryAboveTheBottom) {
  ScreenHistory h;
  for (int i = 0; i < 300; ++i) h.Push(std::uint8_t(101 + i % 10));
  EXPECT_EQ(h.depth, ScreenHistory::kSize);
  EXPECT_EQ(h.entries[0], 100);
  EXPECT_EQ(h.entries[ScreenHistory::kSize - 1], 101 + 299 % 10);
  EXPECT_EQ(h.entries[ScreenHistory::kSize - 2], 101 + 298 % 10);
  EXPECT_EQ(h.entries[1], 101 + (300 - 255) % 10);
}

// The console lines that start the chosen game.
TEST(LaunchLinesTest, TheMapLineFollowsTheChoices) {
  struct Case {
    const char* what;
    int gameKind, multiplayer, teams, flags, noL;
    bool joining;
    const char* mapLine;  // null: none
  };
  const Case cases[] = {
      {"single rogue", 400, 0, 2, 1, 1, false, "map Sun -1 -f1"},
      {"single duel", 402, 0, 2, 3, 1, false, "map Sun -duel -f3"},
      {"network rogue", 400, 1, 2, 2, 0, false, "map Sun -f2 -L"},
      {"network team", 401, 1, 3, 5, 1, false, "map Sun -t4 -f5"},
      {"joiner", 401, 1, 3, 5, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiData ui;
    std::snprintf(ui.mapName, sizeof ui.mapName, "Sun");
    std::snprintf(ui.gameName, sizeof ui.gameName, "Abe\"s \"Game");
    std::snprintf(ui.playerNames[0], sizeof ui.playerNames[0], "ABE");
    std::snprintf(ui.playerNames[1], sizeof ui.playerNames[1], "B\"O");
    ui.localPlayerCountLess1 = 1;
    ui.gameKind = c.gameKind;
    ui.multiplayer = c.multiplayer;
    ui.teamCountChoice = c.teams;
    ui.flagsToWin = c.flags;
    ui.noLSwitch = c.noL;
    std::vector<std::string> expected = {"ECHO \"****** Abes Game ******\" \n\n", "setname 1 ABE",
                                         "ECHO \"*** ABE ***\" \n", "setname 2 BO", "ECHO \"*** BO ***\" \n"};
    if (c.mapLine) {
      expected.push_back(c.mapLine);
      expected.push_back(std::string("ECHO \"") + c.mapLine + "\"");
    }
    EXPECT_EQ(FrontEndLaunchLines(ui, c.joining), expected);
  }
}

TEST(MenuMusicTest, TheTrackFollowsTheSettingsAndTheDisc) {
  struct Case {
    int level, ownDisc, tracks, chosen, game, played;
  };
  const Case cases[] = {
      {0, 0, 20, -1, 3, -1},  // music off
      {75, 1, 20, 7, 3, 7},   // the player's own track
      {75, 1, 20, -1, 3, 3},  // own disc, none chosen
      {75, 0, 20, 7, 3, 3},   // the game's disc
      {75, 0, 0, -1, 3, -1},  // no disc
      {75, 0, 99, -1, 3, -1}, // not an audio disc
      {75, 0, 98, -1, 3, 3},
  };
  for (const Case& c : cases) {
    UiData ui;
    ui.musicLevel = c.level;
    ui.cdOwnDisc = c.ownDisc;
    EXPECT_EQ(MenuMusicTrack(ui, c.tracks, c.chosen, c.game), c.played)
        << c.level << " " << c.ownDisc << " " << c.tracks << " " << c.chosen;
  }
}

TEST(PlayerNameTest, OneToFourLettersOrDigits) {
  for (const char* good : {"A", "ABE", "Z9", "1234"}) EXPECT_TRUE(PlayerNameValid(good)) << good;
  for (const char* bad : {"", "ABCDE", "A B", "A\"", "A-B", "\x80"}) EXPECT_FALSE(PlayerNameValid(bad)) << bad;
}

}  // namespace
