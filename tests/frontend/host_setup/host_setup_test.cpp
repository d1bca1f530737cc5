// The host set-up screen: which maps suit which game kind, the address line, the
// click rectangles' edges, what it publishes while hosting, and the screen itself on
// the program's own pictures and maps: the game kinds and the flags they offer, the
// start with a dark and a lit map light, F12, and what its lists store.
#include "game/frontend/screens/host_setup/host_setup_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/writers/map_writer.h"
#include "game/core/data/crc.h"
#include "game/core/data/file_service.h"
#include "game/core/data/ui_record.h"
#include "game/frontend/browser_list/game_rows.h"
#include "game/frontend/widgets/drop_list.h"
#include "game/frontend/widgets/text_field.h"
#include "game/net/connection/net_connection.h"
#include "game/net/connection/session_description.h"
#include "platform/input/keys.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/system.h"
#include "tests/frontend/screen_shell_fixture.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace hostsetup;
using screentest::At;

// A program folder of maps written here: their kinds and player counts.
class HostMapCheckTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    saved_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(home_.str()));
    testsupport::CaptureConsole();
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    home_.Write("Data/Maps/Broken.map", "not a map");
    Map("Four.map", 4);
    Map("Empty.map", 0);
    Map("Jets.maj", 0);
    ASSERT_EQ(g_fileService->FileServiceAddFolder((home_.str() + "/Data").c_str(), nullptr, kFolderMustExist, nullptr),
              kResultOk);
  }
  void TearDown() override {
    if (g_fileService) g_fileService->Release();
    g_fileService = nullptr;
    testsupport::StopCapturingConsole();
    plat::SetCurrentFolder(saved_);
    TempHomeTest::TearDown();
  }
  void Map(const std::string& file, int capacity) {
    MapFile m;
    m.title = file;
    m.playerCount = std::int8_t(capacity);
    const auto bytes = WriteMapFile(m, Crc32);
    home_.Write("Data/Maps/" + file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::string saved_;
};

TEST_F(HostMapCheckTest, AMapSuitsWhenItLoadsAndHoldsAPlayerUnlessADuel) {
  struct Case {
    const char* map;
    std::int32_t kind;
    bool suits;
  } cases[] = {
      {"Four", kRogue, true},    {"Four", kTeam, true},   {"Empty", kRogue, false}, {"Empty", kTeam, false},
      {"Nowhere", kRogue, false}, {"Broken", kRogue, false}, {"", kRogue, false},
      // A duel reads the "j" file, whatever it holds; the others never read it.
      {"Jets", kDuel, true},     {"Jets", kRogue, false}, {"Four", kDuel, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MapSuits(c.map, c.kind), c.suits) << c.map << " " << c.kind;
  // A map that does not suit only leaves the light dark: nothing is said.
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

TEST(HostSetupRules, TheAddressLineShowsTheFirstTwoAddresses) {
  using V = std::vector<std::string>;
  EXPECT_EQ(AddressLine(V{}), "");
  EXPECT_EQ(AddressLine(V{"10.0.0.5"}), "10.0.0.5");
  EXPECT_EQ(AddressLine(V{"10.0.0.5", "192.168.1.9"}), "10.0.0.5, 192.168.1.9");
  EXPECT_EQ(AddressLine(V{"10.0.0.5", "192.168.1.9", "172.16.0.1"}), "10.0.0.5, 192.168.1.9");
}

// Left and top edges inside, right and bottom outside; the first rectangle wins.
TEST(HostSetupRules, TheClickRectanglesKeepTheirRightAndBottomEdgesOutside) {
  struct Case {
    int x, y, area;
  } cases[] = {
      {594, 419, kAreaBack},   {593, 440, kAreaNone},     {639, 479, kAreaBack},  {640, 440, kAreaNone},
      {600, 480, kAreaNone},   {271, 401, kAreaStart},    {322, 448, kAreaStart}, {323, 420, kAreaNone},
      {300, 449, kAreaNone},   {8, 138, kAreaRogue},      {205, 215, kAreaRogue}, {206, 200, kAreaNone},
      {100, 216, kAreaNone},   {100, 225, kAreaTeam},     {180, 349, kAreaDuel},  {181, 330, kAreaNone},
      {462, 375, kAreaMapTable}, {584, 473, kAreaMapTable}, {585, 400, kAreaNone}, {30, 401, kAreaLaunchSwitch},
      {281, 300, kAreaComputer}, {609, 344, kAreaAssignTeams}, {610, 320, kAreaNone}, {400, 200, kAreaNone},
  };
  for (const Case& c : cases) EXPECT_EQ(AreaAt(c.x, c.y), c.area) << c.x << ", " << c.y;
}

// The published description: the join time of every choice, "no limit" within what
// the description's field holds, and the number of teams itself.
TEST(HostSetupRules, TheDescriptionCarriesTheRealTeamCountAndATimeItCanHold) {
  UiData ui;
  std::snprintf(ui.gameName, sizeof ui.gameName, "A very long game name");
  std::snprintf(ui.mapName, sizeof ui.mapName, "Sun");
  ui.flagsToWin = 2;
  ui.maxPlayers = 8;
  const struct {
    int teamsEntry, teams;
  } teams[] = {{1, 2}, {2, 3}, {3, 4}};
  for (const auto& t : teams) {
    ui.teamCountChoice = t.teamsEntry;
    EXPECT_EQ(SetupDescription(ui, true).teamCount, t.teams) << t.teamsEntry;
  }
  const std::uint32_t deadlines[] = {60000, 300000, 600000, 1200000, kSessionMaxTimeSteps * kSessionTimeStepMs};
  for (int entry = 1; entry <= 5; ++entry) {
    ui.joinTimeChoice = entry;
    const SessionDescription d = SetupDescription(ui, true);
    EXPECT_EQ(d.joinDeadline, deadlines[entry - 1]) << entry;
    EXPECT_LE(d.joinDeadline / kSessionTimeStepMs, kSessionMaxTimeSteps) << entry;
    // What a browser reads back is what was published.
    SessionDescription back;
    ASSERT_TRUE(SessionDescriptionParseName(back, d.instance, SessionDescriptionText(d))) << entry;
    EXPECT_EQ(back.joinDeadline / kSessionTimeStepMs, d.joinDeadline / kSessionTimeStepMs) << entry;
    EXPECT_EQ(back.teamCount, 4);
  }
  // Not started, with the kind's bits, which a browser's row reads back as the kind.
  const struct {
    std::int32_t kind;
    std::uint8_t mode;
    const char* row;
  } kinds[] = {{kRogue, 0x70, "Rogue"}, {kTeam, 0x20, "Team "}, {kDuel, 0x74, "Duel "}};
  for (const auto& k : kinds) {
    ui.gameKind = k.kind;
    const SessionDescription d = SetupDescription(ui, true);
    EXPECT_EQ(d.mode, k.mode) << k.row;
    SessionDescription back;
    ASSERT_TRUE(SessionDescriptionParseName(back, d.instance, SessionDescriptionText(d)));
    EXPECT_EQ(back.mode, k.mode) << k.row;
    EXPECT_EQ(GameRowText(back).substr(39, 5), k.row);
    EXPECT_EQ(JoinColumnText(back), "SETUP");
  }
  ui.gameKind = kTeam;
  const SessionDescription lit = SetupDescription(ui, true), dark = SetupDescription(ui, false);
  EXPECT_EQ(lit.mode, 0x20);
  EXPECT_STREQ(lit.gameName, "A very long gam");
  EXPECT_STREQ(lit.mapName, "Sun");
  EXPECT_STREQ(dark.mapName, "");
  EXPECT_EQ(lit.flagsToWin, 2);
  EXPECT_EQ(lit.playerLimit, 8);
  EXPECT_EQ(lit.playersIn, 0);
}

// The screen as the shell opens it, on the program's pictures and maps.
class HostSetupScreenTest : public screentest::ScreenShellTest {
 protected:
  void SetUp() override {
    ScreenShellTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseProgramData());
    ui_.localPlayerCountLess1 = 1;
    ui_.multiplayer = 1;
    ui_.connectionKind = kConnectionSingle;
    std::snprintf(ui_.gameName, sizeof ui_.gameName, "ABE");
  }
  HostSetupScreen* Open() { return ScreenShellTest::Open<HostSetupScreen>(108); }
  void Click(HostSetupScreen& s, int x, int y) {
    s.OnLButtonDown(0, At(x, y));
    s.OnLButtonUp(0, At(x, y));
  }
  static std::vector<std::string> Items(const DropList& l) { return l.items; }
  // Four seconds of frames: the fields typed in.
  void Frames(HostSetupScreen& s) {
    for (int i = 0; i < 400; ++i) {
      plat::StepFixedClock();
      if (i % 5 == 0) s.OnTimer(0, 0);
    }
  }
};

TEST_F(HostSetupScreenTest, EachGameKindLightsAloneAndOffersItsFlags) {
  ui_.gameKind = kRogue;
  ui_.flagsToWin = 7;
  ui_.teamCountChoice = 2;  // three teams
  HostSetupScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->Lit(HostSetupScreen::kLightRogue));
  EXPECT_FALSE(screen->Lit(HostSetupScreen::kLightTeam));
  EXPECT_EQ(Items(*screen->list(HostSetupScreen::kListFlags)).size(), 15u);
  EXPECT_EQ(screen->list(HostSetupScreen::kListFlags)->selected, 7);

  Click(*screen, 100, 250);  // Team
  EXPECT_FALSE(screen->Lit(HostSetupScreen::kLightRogue));
  EXPECT_TRUE(screen->Lit(HostSetupScreen::kLightTeam));
  EXPECT_EQ(Items(*screen->list(HostSetupScreen::kListFlags)), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(screen->list(HostSetupScreen::kListFlags)->selected, 1);
  EXPECT_EQ(ui_.gameKind, kTeam);
  EXPECT_EQ(ui_.flagsToWin, 1);

  // Two teams from the teams list (open it, take its first row): one flag to win.
  Click(*screen, 490, 238);
  Click(*screen, 490, 256);
  EXPECT_EQ(ui_.teamCountChoice, 1);
  EXPECT_EQ(Items(*screen->list(HostSetupScreen::kListFlags)), (std::vector<std::string>{"1"}));

  Click(*screen, 100, 330);  // Duel: no flags to choose
  EXPECT_TRUE(screen->Lit(HostSetupScreen::kLightDuel));
  EXPECT_FALSE(screen->Lit(HostSetupScreen::kLightTeam));
  EXPECT_TRUE(Items(*screen->list(HostSetupScreen::kListFlags)).empty());
  EXPECT_EQ(ui_.gameKind, kDuel);

  // Back to Rogue: its 15 flags with the record's choice, which the Team game changed.
  Click(*screen, 100, 160);
  EXPECT_EQ(Items(*screen->list(HostSetupScreen::kListFlags)).size(), 15u);
  EXPECT_EQ(ui_.gameKind, kRogue);
  EXPECT_TRUE(Codes().empty());
}

// The start rectangle starts only a map that suits the game; otherwise it leads to the
// map table. F12 starts whatever the light says; a press and a release in two
// rectangles do nothing.
TEST_F(HostSetupScreenTest, StartFollowsTheMapLightAndF12StartsAnyway) {
  struct Case {
    const char* map;
    std::int32_t kind;
    bool lit;
  } cases[] = {{"Nowhere", kRogue, false}, {"Sun", kTeam, true}, {"Solo", kRogue, true}, {"Sun", kDuel, true},
               {"Arena", kDuel, false}};
  for (const Case& c : cases) {
    std::snprintf(ui_.mapName, sizeof ui_.mapName, "%s", c.map);
    ui_.gameKind = c.kind;
    HostSetupScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Lit(HostSetupScreen::kLightMap), c.lit) << c.map;
    Click(*screen, 290, 420);
    EXPECT_EQ(Codes(), (std::vector<int>{c.lit ? 500 : 212})) << c.map;
    screen->OnKeyDown(plat::kKeyF1 + 11, 0);
    EXPECT_EQ(Codes(), (std::vector<int>{500})) << c.map;
    screen->OnLButtonDown(0, At(290, 420));
    screen->OnLButtonUp(0, At(610, 450));
    EXPECT_TRUE(Codes().empty()) << c.map;
    LeaveFrontEnd();
    FrontEndStop();
  }
}

TEST_F(HostSetupScreenTest, TheLightsAndTheBackCornerStoreIntoTheRecord) {
  ui_.noLSwitch = 1;
  ui_.netComputerOpponent = 0;
  ui_.hostSecondToggle = 0;
  ui_.hostingFlag = 1;
  std::snprintf(ui_.mapName, sizeof ui_.mapName, "Sun");
  HostSetupScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  Click(*screen, 100, 430);  // the launch switch
  Click(*screen, 300, 320);  // the computer player
  Click(*screen, 500, 330);  // assign teams
  EXPECT_EQ(ui_.noLSwitch, 0);
  EXPECT_EQ(ui_.netComputerOpponent, 1);
  EXPECT_EQ(ui_.hostSecondToggle, 1u);
  // A map that names no file stays out of the record; the one before stays.
  Frames(*screen);
  Click(*screen, 300, 386);
  ASSERT_TRUE(screen->mapField()->active);
  for (char c : std::string("\b\b\bNowhere")) screen->OnChar(plat::WParam(c), 0);
  EXPECT_FALSE(screen->Lit(HostSetupScreen::kLightMap));
  Click(*screen, 610, 450);  // back: the map field's editing ends, and the back corner acts
  EXPECT_EQ(Codes(), (std::vector<int>{503}));
  EXPECT_EQ(ui_.hostingFlag, 0u);
  EXPECT_STREQ(ui_.mapName, "Sun");
  EXPECT_STREQ(ui_.gameName, "ABE");
  // Leaving, the screen says whether the game is a multiplayer one: two local players.
  ui_.multiplayer = 0;
  LeaveFrontEnd();
  EXPECT_EQ(ui_.multiplayer, 1);
}

// The maximum players' 16 entries open as four rows with the record's choice in view,
// not a column down over the panels below; the wheel, through the shell, scrolls them
// and a row stores the number shown on it.
TEST_F(HostSetupScreenTest, TheMaximumPlayersListShowsFourRowsAndScrolls) {
  ui_.maxPlayers = 12;
  ui_.connectionKind = 302;  // a network game: the maximum players list shows
  HostSetupScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  const DropList& players = *screen->list(HostSetupScreen::kListMaxPlayers);
  Click(*screen, 490, 165);
  ASSERT_EQ(players.open, 1);
  EXPECT_EQ(DropListShownRows(players), 4);
  EXPECT_EQ(players.firstShown, 8);  // 9 to 12
  const plat::WParam notchDown = plat::WParam(std::uint16_t(std::int16_t(-120))) << 16;
  FrontEndWindowProc(window_, plat::kMsgMouseWheel, notchDown, At(490, 200));
  FrontEndWindowProc(window_, plat::kMsgMouseWheel, notchDown, At(490, 200));
  EXPECT_EQ(players.firstShown, 10);  // 11 to 14
  Click(*screen, 490, 160 + 16 * 4 + 3);  // the fourth row
  EXPECT_EQ(players.open, 0);
  EXPECT_EQ(ui_.maxPlayers, 14);
  // Closed, the wheel moves nothing.
  FrontEndWindowProc(window_, plat::kMsgMouseWheel, notchDown, At(490, 200));
  EXPECT_EQ(players.firstShown, 10);
}

// While this machine hosts, every action republishes the game as it is being set up:
// the session's name carries the real number of teams and a join time that fits.
TEST_F(HostSetupScreenTest, AHostPublishesTheGameAsItIsSetUp) {
  plat::SetEnv("TARVEX_NET_BROADCAST", "127.255.255.255:" + std::to_string(20000 + getpid() % 30000));
  g_netConnection.NetSetWindowAndApp(nullptr, kApplicationGuid);
  ASSERT_EQ(g_netConnection.NetHostSession(kNetKindIpx, "ABE", "HOST", nullptr, 0), 0u);
  ui_.connectionKind = kConnectionTcpIp;
  ui_.gameKind = kRogue;
  ui_.teamCountChoice = 2;
  ui_.joinTimeChoice = 5;
  ui_.maxPlayers = 6;
  std::snprintf(ui_.mapName, sizeof ui_.mapName, "Sun");
  ASSERT_EQ(FrontEndStart(window_, &sounds_, &g_netConnection), kResultOk);
  EnterFrontEnd(108, 0);
  Codes(true);
  auto* screen = dynamic_cast<HostSetupScreen*>(FrontEndCurrentScreen());
  ASSERT_NE(screen, nullptr);
  auto published = [] {
    SessionDescription d;
    const plat::NetSessionDesc* current = g_netConnection.NetGetSessionDesc();
    EXPECT_NE(current, nullptr);
    if (current) EXPECT_TRUE(SessionDescriptionParse(&d, *current)) << current->name;
    return d;
  };
  SessionDescription d = published();
  EXPECT_STREQ(d.gameName, "ABE");
  EXPECT_STREQ(d.mapName, "Sun");
  EXPECT_EQ(d.mode, 0x70) << "not started, Rogue";
  EXPECT_EQ(d.playerLimit, 6);
  EXPECT_EQ(d.teamCount, 3);
  EXPECT_EQ(d.joinDeadline / kSessionTimeStepMs, kSessionMaxTimeSteps);
  // A network game shows the player limit and the minutes to join; Team, four teams.
  EXPECT_TRUE(screen->ListShown(HostSetupScreen::kListMaxPlayers));
  Click(*screen, 100, 250);
  Click(*screen, 490, 238);
  Click(*screen, 490, 288);
  d = published();
  EXPECT_EQ(d.mode, 0x20) << "not started, Team";
  EXPECT_EQ(d.teamCount, 4);
  EXPECT_EQ(ui_.teamCountChoice, 3);
  EXPECT_EQ(Items(*screen->list(HostSetupScreen::kListFlags)), (std::vector<std::string>{"1", "2", "3"}));
  LeaveFrontEnd();
  g_netConnection.NetDisconnect();
  plat::UnsetEnv("TARVEX_NET_BROADCAST");
}

}  // namespace
