// The map table screen on the program's own maps and pictures: two local players see
// only the maps for two or more, the colour swatches change the player they show, a
// map without its aerial picture has none, the keys act as the buttons, and the map
// shown is the record's map name when the screen closes.
#include "game/frontend/screens/map_table/map_table_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/core/data/data_files.h"
#include "game/core/data/file_service.h"
#include "game/core/data/ui_record.h"
#include "game/core/sound/sound_manager.h"
#include "game/frontend/front_end.h"
#include "game/frontend/shell/front_end_shell.h"
#include "game/frontend/ui_data.h"
#include "platform/display/window.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "game/frontend/menu/menu_display.h"
#include "tests/frontend/menu_fixtures.h"
#include "tests/frontend/screen_shell_fixture.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using screentest::At;

class MapTableScreenTest : public screentest::ScreenShellTest {
 protected:
  void SetUp() override {
    ScreenShellTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseProgramData());
    ui_.localPlayerCountLess1 = 1;
    ui_.multiplayer = 1;
    std::snprintf(ui_.playerNames[0], sizeof ui_.playerNames[0], "ABE");
    std::snprintf(ui_.playerNames[1], sizeof ui_.playerNames[1], "BOB");
    ui_.localPlayerColorIndex[0] = 9;
    ui_.localPlayerColorIndex[1] = 5;
    std::snprintf(ui_.mapName, sizeof ui_.mapName, "Solo");
  }
  MapTableScreen* Open() { return ScreenShellTest::Open<MapTableScreen>(109); }
  std::string Shown(const MapTableScreen& s) const { return s.list()[std::size_t(s.missions().index)].name; }

};

TEST_F(MapTableScreenTest, TwoPilotsStepMapsAndColours) {
  MapTableScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->mode(), MapMode::kMulti);
  // Solo holds one player: not listed, and Arena is shown in its place.
  std::vector<std::string> names;
  for (const MapListEntry& e : screen->list()) {
    names.push_back(e.name);
    EXPECT_GE(e.capacity, 2) << e.name;
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "Solo"), 0);
  EXPECT_EQ(Shown(*screen), "Arena");
  EXPECT_TRUE(screen->hasPicture());
  EXPECT_STREQ(ui_.mapName, "Arena");

  // Pair has no aerial picture; the list is sorted by capacity, so it is first.
  ASSERT_EQ(names[0], "Pair");
  for (std::size_t i = 0; i < screen->list().size() && Shown(*screen) != "Pair"; ++i)
    screen->OnKeyDown(plat::kKeyLeft, 0);
  EXPECT_EQ(Shown(*screen), "Pair");
  EXPECT_FALSE(screen->hasPicture());
  // Drawn: the no-picture text typed in over the empty frame, and the two pilots'
  // colours on the swatches (1, 2 on top and again below).
  for (int i = 0; i < 300; ++i) {
    plat::StepFixedClock();
    screen->Draw(0, 0);
  }
  plat::Frame shown;
  ASSERT_TRUE(plat::WindowLastFrame(MenuShownWindow() ? MenuShownWindow() : window_, shown));
  ASSERT_EQ(shown.width, 640);
  menutest::KeepShot(shown, "maptable_no_picture.bmp");
  auto pixel = [&shown](int x, int y) { return shown.pixels[std::size_t(y) * 640 + std::size_t(x)]; };
  auto near = [](std::uint32_t p, std::uint32_t rgb) {
    for (int bit : {0, 8, 16})
      if (std::abs(int((p >> bit) & 255) - int((rgb >> bit) & 255)) > 8) return false;
    return true;
  };
  int lit = 0;
  for (int y = 188; y < 204; ++y)
    for (int x = 100; x < 350; ++x) lit += (pixel(x, y) & 0xC0C0C0) != 0;
  EXPECT_GT(lit, 200);  // the text's glyphs
  EXPECT_TRUE(near(pixel(470, 150), 0x57FF57)) << std::hex << pixel(470, 150);  // pilot 1: colour 9
  EXPECT_TRUE(near(pixel(540, 150), 0xFFFF00)) << std::hex << pixel(540, 150);  // pilot 2: colour 5
  EXPECT_TRUE(near(pixel(470, 230), 0x57FF57)) << std::hex << pixel(470, 230);
  EXPECT_TRUE(near(pixel(540, 230), 0xFFFF00)) << std::hex << pixel(540, 230);
  screen->OnKeyDown(plat::kKeyRight, 0);
  EXPECT_EQ(Shown(*screen), names[1]);

  // The top-right swatch is player 2's: 5 becomes 6, then 8 (7 is never given); the
  // top-left one is player 1's, who passes over player 2's colour.
  screen->OnLButtonUp(0, At(540, 150));
  EXPECT_EQ(ui_.localPlayerColorIndex[1], 6);
  screen->OnLButtonUp(0, At(540, 150));
  EXPECT_EQ(ui_.localPlayerColorIndex[1], 8);
  EXPECT_EQ(ui_.localPlayerColorValue[1], LocalPlayerColourValue(8));
  ui_.localPlayerColorIndex[0] = 7 - 1;
  screen->OnLButtonUp(0, At(470, 230));  // bottom left: player 1 again with two players
  EXPECT_EQ(ui_.localPlayerColorIndex[0], 9);
  screen->OnLButtonUp(0, At(445, 150));  // the swatch's border is not inside
  EXPECT_EQ(ui_.localPlayerColorIndex[0], 9);

  // Mission arrows do nothing outside single play; the keys are the buttons.
  screen->OnLButtonUp(0, At(60, 400));
  EXPECT_EQ(Shown(*screen), names[1]);
  EXPECT_TRUE(Codes().empty());
  screen->OnKeyDown(plat::kKeyReturn, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{213}));
  screen->OnKeyDown(plat::kKeyEscape, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{503}));
  screen->OnLButtonUp(0, At(470, 400));
  EXPECT_EQ(Codes(), (std::vector<int>{503}));
  screen->OnKeyDown(plat::kKeyF1 + 11, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{500}));
  screen->OnSysKeyDown(plat::kKeyF4, 0);
  EXPECT_EQ(Codes(), (std::vector<int>{502}));

  // Closed, the screen leaves the map shown as the record's map name.
  std::snprintf(ui_.mapName, sizeof ui_.mapName, "elsewhere");
  LeaveFrontEnd();
  EXPECT_EQ(std::string(ui_.mapName), names[1]);
}

// The hidden click sequence: the four squares in their order open every mission for
// this visit; a release anywhere else on the way, or a square out of turn, starts the
// sequence again.
TEST_F(MapTableScreenTest, TheHiddenSequenceOpensEveryMission) {
  ui_.localPlayerCountLess1 = 0;
  ui_.multiplayer = 0;
  std::snprintf(ui_.mapName, sizeof ui_.mapName, "Arena");
  MapTableScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->mode(), MapMode::kSingle);
  EXPECT_EQ(screen->missions().highest, 2);  // a new pilot
  const auto& squares = MapTableScreen::kSecretSquares;
  auto square = [&](int i, int dx = 0, int dy = 0) { screen->OnLButtonUp(0, At(squares[i][0] + dx, squares[i][1] + dy)); };
  struct Case {
    const char* what;
    std::vector<int> squares;  // -1: a release elsewhere
    int highest;
  } cases[] = {
      {"three squares, elsewhere, the fourth", {0, 1, 2, -1, 3}, 2},
      {"out of turn", {1, 0, 2, 3}, 2},
      {"the second square twice", {0, 1, 1, 2, 3}, 2},
  };
  for (const Case& c : cases) {
    for (int i : c.squares) {
      if (i < 0) screen->OnLButtonUp(0, At(300, 200));
      else square(i);
    }
    EXPECT_EQ(screen->missions().highest, c.highest) << c.what;
    screen->OnLButtonUp(0, At(300, 200));  // a fresh start for the next case
  }
  // Each square is 6 x 6: its far corner counts, one pixel beyond does not.
  square(0, 6, 0);
  square(0);
  square(1, 5, 5);
  square(2);
  square(3);
  EXPECT_EQ(screen->missions().highest, kHighestMission);
  EXPECT_TRUE(Codes().empty());
}

TEST_F(MapTableScreenTest, DuelModeListsItsOwnMapsFromTheFirst) {
  ui_.gameKind = 402;
  MapTableScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->mode(), MapMode::kDuel);
  ASSERT_FALSE(screen->list().empty());
  EXPECT_EQ(screen->missions().index, 0);
  for (const MapListEntry& e : screen->list()) EXPECT_NE(std::string(e.name), "Arena");  // no ".maj"
}

}  // namespace
