// The name screen as the shell opens it on the program's pictures: the rows the player
// count leaves usable, the names every route checks first, the game named after the
// first player, the left button's two ways out, and the Esc that needs its own press.
#include "game/frontend/screens/name_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/screen/app_state.h"
#include "game/frontend/ui_data.h"
#include "game/frontend/widgets/glyph_field.h"
#include "game/frontend/widgets/modal_box.h"
#include "platform/input/inject.h"
#include "platform/input/keys.h"
#include "tests/frontend/screen_shell_fixture.h"

namespace {

using screentest::At;

// Each prompt the screen asks is counted and closed with Esc (no answer).
int g_prompts = 0, g_passes = 0;
void ClosePrompt() {
  plat::StepFixedClock();
  if (++g_passes == 1) ++g_prompts;
  if (g_passes == 3) plat::InjectKeyCode(plat::kKeyEscape, true);
  if (g_passes == 4) {
    plat::InjectKeyCode(plat::kKeyEscape, false);
    g_passes = 0;
  }
}

class NameScreenTest : public screentest::ScreenShellTest {
 protected:
  void SetUp() override {
    ScreenShellTest::SetUp();
    ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
    // The routes load and save the menus' one record.
    savedRecord_ = g_uiRecord;
    g_uiRecord = ui_;
    g_pUiData = &g_uiRecord;
    plat::WindowActivate(window_);
    g_prompts = g_passes = 0;
    SetModalFrameHook(ClosePrompt);
  }
  void TearDown() override {
    SetModalFrameHook(nullptr);
    ScreenShellTest::TearDown();
    g_uiRecord = savedRecord_;
  }
  UiData& ui() { return g_uiRecord; }
  NameScreen* OpenWith(int playersLess1, std::vector<std::string> names) {
    ui() = UiData{};
    ui().videosOn = 0;
    ui().localPlayerCountLess1 = playersLess1;
    std::snprintf(ui().mapName, sizeof ui().mapName, "Sun");
    std::snprintf(ui().gameName, sizeof ui().gameName, "GameName");
    for (std::size_t i = 0; i < names.size(); ++i)
      std::snprintf(ui().playerNames[i], sizeof ui().playerNames[i], "%s", names[i].c_str());
    NameScreen* screen = Open<NameScreen>(100);
    Codes();  // the save of the opening
    g_prompts = 0;
    return screen;
  }
  void Click(NameScreen& s, int x, int y) {
    s.OnLButtonDown(0, At(x, y));
    s.OnLButtonUp(0, At(x, y));
  }
  void Key(NameScreen& s, plat::WParam key) {
    s.OnKeyDown(key, 0);
    s.OnKeyUp(key, 0);
  }
  static constexpr int kMoreX = 230, kMoreY = 70, kFewerX = 230, kFewerY = 220;
  static constexpr int kLeftX = 228, kMiddleX = 310, kRightX = 400, kButtonsY = 338;

  UiData savedRecord_;
};

// Tab and the row areas reach only the rows the count uses; lowering the count below
// the current row makes row 0 current; the arrows wrap.
TEST_F(NameScreenTest, TheRowsFollowThePlayerCount) {
  NameScreen* screen = OpenWith(0, {"ABE"});
  ASSERT_NE(screen, nullptr);
  Key(*screen, plat::kKeyTab);
  EXPECT_EQ(screen->currentRow(), 0);
  Click(*screen, 370, 70 + 44 + 10);  // row 1, under the plate
  EXPECT_EQ(screen->currentRow(), 0);

  Click(*screen, kFewerX, kFewerY);  // 1 wraps to 4
  EXPECT_EQ(screen->playersLess1(), 3);
  for (int row : {1, 2, 3}) {
    Key(*screen, plat::kKeyTab);
    EXPECT_EQ(screen->currentRow(), row);
  }
  Click(*screen, kFewerX, kFewerY);  // 4 to 3: row 3 is gone
  EXPECT_EQ(screen->playersLess1(), 2);
  EXPECT_EQ(screen->currentRow(), 0);
  Click(*screen, 370, 70 + 44 * 2 + 10);
  EXPECT_EQ(screen->currentRow(), 2);
  Key(*screen, plat::kKeyTab);
  EXPECT_EQ(screen->currentRow(), 0);
  Click(*screen, kMoreX, kMoreY);
  Click(*screen, kMoreX, kMoreY);  // 4 wraps to 1
  EXPECT_EQ(screen->playersLess1(), 0);
  EXPECT_TRUE(Codes().empty());
}

// A used row without a valid name stops every route with the valid-name prompt and
// becomes current; nothing is posted and nothing stored.
TEST_F(NameScreenTest, ABadNameInAUsedRowBlocksEveryRoute) {
  struct Route {
    const char* what;
    bool click;
    int x;
    plat::WParam key;
  };
  const Route routes[] = {{"left", true, kLeftX, 0},     {"middle", true, kMiddleX, 0},
                          {"right", true, kRightX, 0},   {"Enter", false, 0, plat::kKeyReturn},
                          {"F12", false, 0, plat::kKeyF1 + 11}};
  for (const Route& r : routes) {
    SCOPED_TRACE(r.what);
    NameScreen* screen = OpenWith(1, {"ABE", ""});
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->currentRow(), 0);
    if (r.click)
      Click(*screen, r.x, kButtonsY);
    else
      Key(*screen, r.key);
    EXPECT_EQ(g_prompts, 1);
    EXPECT_EQ(screen->currentRow(), 1);
    EXPECT_TRUE(Codes().empty());
    EXPECT_STREQ(ui().gameName, "GameName");
    LeaveFrontEnd();
    FrontEndStop();
  }
}

// With the default game name the game is named after the first player; a name of the
// player's own stays. Both names and the count are stored.
TEST_F(NameScreenTest, TheDefaultGameNameTakesTheFirstName) {
  NameScreen* screen = OpenWith(1, {"ABE", "BO"});
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->ValidatePlayerNames(), 1);
  EXPECT_STREQ(ui().gameName, "ABE's Game");
  EXPECT_STREQ(ui().playerNames[1], "BO");
  EXPECT_EQ(ui().localPlayerCountLess1, 1);
  EXPECT_EQ(ui().multiplayer, 1);
  std::snprintf(ui().gameName, sizeof ui().gameName, "Duel");
  EXPECT_EQ(screen->ValidatePlayerNames(), 1);
  EXPECT_STREQ(ui().gameName, "Duel");
  EXPECT_EQ(g_prompts, 0);
}

// The left button: a new player goes to the main menu through its video (206); one
// whose single-player choices are stored starts the game with them at once (500).
TEST_F(NameScreenTest, TheLeftButtonStartsAKnownPlayersGame) {
  // A player's file holds the choices of the screen module in use, which a complete
  // file has a section of.
  const std::string module = g_screenModuleName;
  std::snprintf(g_screenModuleName, sizeof g_screenModuleName, "gfx_soft");
  NameScreen* screen = OpenWith(0, {"ABE"});
  ASSERT_NE(screen, nullptr);
  Click(*screen, kLeftX, kButtonsY);
  EXPECT_EQ(Codes(), (std::vector<int>{206}));
  EXPECT_EQ(ui().connectionKind, kConnectionKindSingle);
  ASSERT_EQ(SaveUiConfig(), 1);  // ABE's choices, single play
  LeaveFrontEnd();
  FrontEndStop();

  screen = OpenWith(0, {"ABE"});
  ASSERT_NE(screen, nullptr);
  Click(*screen, kLeftX, kButtonsY);
  EXPECT_EQ(Codes(), (std::vector<int>{500}));
  std::snprintf(g_screenModuleName, sizeof g_screenModuleName, "%s", module.c_str());
}

// Esc asks to quit only when it was also pressed here: the release of an Esc pressed
// on the screen before does nothing. Yes quits.
TEST_F(NameScreenTest, EscAsksOnlyAfterItsOwnPress) {
  NameScreen* screen = OpenWith(0, {"ABE"});
  ASSERT_NE(screen, nullptr);
  screen->OnKeyUp(plat::kKeyEscape, 0);
  EXPECT_EQ(g_prompts, 0);
  Key(*screen, plat::kKeyEscape);
  EXPECT_EQ(g_prompts, 1);
  EXPECT_TRUE(Codes().empty());  // closed without a yes
}

}  // namespace
