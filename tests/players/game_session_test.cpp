// The game session: the world built in order at the start, the teams, the fixed
// tick under the frame clock, pausing, joining's close, the launch's console lines
// and the game description sent to other machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/frontend/ui_data.h"
#include "tests/players/players_fixture.h"

namespace playertest {
namespace {

using testsupport::ConsoleSaid;
using Names = std::vector<std::string>;

// Runs real game sessions over recorded world-building steps: steps_ decides which step fails,
// whether the map loads and which colours get bunkers and carriers, and keeps the names of the
// steps run. Start makes a session current, Frame moves its clock on, and the checks read the
// session, the globals and the console lines. The session, world settings and console are shared
// state, so rounds within a test delete their game and reset what they changed. The launch tests
// go through GameSessionLaunch, which replaces or removes the current game itself.
class GameStartTest : public PlayersTest {};

TEST_F(GameStartTest, BuildsThePoolsInTheirOrder) {
  struct Case {
    const char* name;
    int kind;
    bool bunkers;
    Names want;
  };
  // The map step's letter follows the kind asked for, not the kind that runs: the last case
  // records "map p" although the game ends up as kind 4.
  const Case cases[] = {
      {"multiplayer", 0, true,
       {"map p", "gate movers", "bunkers", "carriers", "vehicles", "submarine", "wrecks", "flags", "men", "mines",
        "turrets", "SAM sites", "gun towers", "rockets", "missiles", "mortar shells", "torpedoes"}},
      {"single player", 1, true,
       {"map s", "gate movers", "bunkers", "carriers", "vehicles", "submarine", "wrecks", "flags", "men", "mines",
        "turrets", "SAM sites", "gun towers", "rockets", "missiles", "mortar shells", "torpedoes"}},
      {"jet duel", 4, true, {"map j", "vehicles", "submarine", "wrecks", "missiles"}},
      {"a bunkerless map asked as multiplayer runs as a jet duel", 0, false,
       {"map p", "vehicles", "submarine", "wrecks", "missiles"}},
  };
  for (const Case& c : cases) {
    // The whole list is compared, so names left from the previous round would make this one fail.
    steps_.names.clear();
    steps_.hasBunkers = c.bunkers;
    GameSession* game = Start(c.kind);
    EXPECT_EQ(steps_.names, c.want) << c.name;
    EXPECT_EQ(game->state, kSessionStarted) << c.name;
    EXPECT_EQ(g_currentGame, game) << c.name;
    // The plain jet duel case keeps its bunkers, so these checks apply only to the game that was
    // converted for lack of them.
    if (!c.bunkers) {
      EXPECT_EQ(game->Kind(), 4) << c.name;
      EXPECT_EQ(game->freeParticipants.Count(), 16u) << c.name;
    }
    GameSessionDelete();
  }
}

// The failing step is recorded before it fails, so it must be the last name: "men" and the later
// pools are not attempted. The failed session stays available here to be examined.
TEST_F(GameStartTest, AFailingStepStopsTheStartThere) {
  steps_.failAt = "flags";
  GameSession* game = Start(0);
  EXPECT_EQ(steps_.names.back(), "flags");
  EXPECT_EQ(game->result, kResultOutOfMemory);
  EXPECT_EQ(game->state, kSessionFailed);
  EXPECT_TRUE(ConsoleSaid("ERROR: Can't start \"Test\"."));
}

// The console line is the same as for a failed pool, so the application state is what tells a map
// that did not load from other failures.
TEST_F(GameStartTest, AMapThatDoesNotLoadFailsWithState14) {
  steps_.mapLoads = false;
  GameSession* game = Start(0);
  EXPECT_EQ(game->state, kSessionFailed);
  EXPECT_EQ(g_appState, kAppStateCannotLoadMap);
  EXPECT_TRUE(ConsoleSaid("ERROR: Can't start \"Test\"."));
}

TEST_F(GameStartTest, NeedsTwoSidesWithBunkersAndWarnsOfSidesWithoutCarrier) {
  steps_.bunkerColours = {3};
  GameSession* game = Start(0);
  EXPECT_EQ(game->state, kSessionFailed);
  EXPECT_TRUE(ConsoleSaid("ERROR: Map must have at least two players."));
  GameSessionDelete();
  // Drops the first start's error, so the checks below see only what the second start prints.
  testsupport::ClearConsoleLines();
  steps_.bunkerColours = {0, 1, 2, 3};
  // Sides 2 and 3 have a bunker but no carrier, which earns a warning without failing the start.
  steps_.carrierColours = {0, 1};
  game = Start(0);
  EXPECT_EQ(game->state, kSessionStarted);
  EXPECT_TRUE(ConsoleSaid("Warning: Player 2 only has a bunker."));
  EXPECT_TRUE(ConsoleSaid("Warning: Player 3 only has a bunker."));
  EXPECT_FALSE(ConsoleSaid("Warning: Player 1 only"));
  // A side without a carrier has its helicopters, jets and PT boats set to zero but keeps its
  // tanks.
  EXPECT_EQ(game->participants[2].vehiclesLeft[kCountHeli], 0);
  EXPECT_EQ(game->participants[2].vehiclesLeft[kCountJet], 0);
  EXPECT_EQ(game->participants[2].vehiclesLeft[kCountPtBoat], 0);
  EXPECT_GT(game->participants[2].vehiclesLeft[kCountTank], 0);
  EXPECT_EQ(game->info.playerCount, 4);
  // Colours without a bunker are in no list.
  EXPECT_FALSE(game->participants[7].sessionLink.linked());
}

TEST_F(GameStartTest, TeamsAndFlagsToWin) {
  struct Case {
    const char* name;
    int sides, teams, flags;
    std::uint32_t modeFlags;
    int wantTeams, wantFlags;
    bool wantNoTeams;
  };
  // With no flags asked, the expected number is one less than the team count: 2 teams give 1, 3
  // give 2, 4 give 3. The exception is the first row, where asking for one team yields four
  // records but a single flag. Asking for too many is cut to the same limit, so 5 flags with 3
  // teams become 2.
  const Case cases[] = {
      {"one team asked: no teams, a record per side", 4, 1, 0, 0, 4, 1, true},
      {"four teams for two sides give two", 2, 4, 0, 0, 2, 1, false},
      {"no team count: no teams, a record per side", 3, 0, 0, 0, 3, 2, true},
      {"more than four teams give one per side", 4, 6, 0, 0, 4, 3, false},
      {"five flags with three teams give two", 3, 3, 5, 0, 3, 2, false},
      {"one flag asked stays one", 4, 2, 1, 0, 2, 1, false},
      {"automatic teams with one side per team: no teams", 3, 3, 0, kLaunchAutoTeams, 3, 2, true},
      {"automatic teams with fewer teams than sides", 4, 2, 0, kLaunchAutoTeams, 2, 1, false},
  };
  for (const Case& c : cases) {
    steps_.bunkerColours.clear();
    // Colours are spaced out, 0, 2, 4, 6, so code that confuses a side's position in the list with
    // its colour gives wrong results here.
    for (int i = 0; i < c.sides; ++i) steps_.bunkerColours.push_back(i * 2);
    steps_.carrierColours = steps_.bunkerColours;
    GameSession* game = Start(0, c.teams, c.flags, 0, c.modeFlags);
    // Stops at a failed start, since the team counts and the list walk below mean nothing without
    // a started game.
    ASSERT_EQ(game->state, kSessionStarted) << c.name;
    EXPECT_EQ(game->info.teamCount, c.wantTeams) << c.name;
    EXPECT_EQ(int(game->teams.Count()), c.wantTeams) << c.name;
    EXPECT_EQ(game->info.flagsToWin, c.wantFlags) << c.name;
    EXPECT_EQ((game->info.mode & kGameNoTeams) != 0, c.wantNoTeams) << c.name;
    // The walk ends at the node without a successor, which closes the list; its owner is not read.
    for (ListNode* n = game->freeParticipants.first(); n->next; n = n->next) {
      const Participant* p = n->Owner<Participant>();
      // The automatic row asks for three teams, so it skips this check and relies on the record
      // lookup below.
      if (c.wantNoTeams && c.teams < 2) EXPECT_EQ(p->team, p->colour) << c.name;
      // Without teams each side's team is its colour, and every colour has its record.
      if (c.wantNoTeams) {
        // Looks up by colour, not position: three sides have colours 0, 2 and 4, so a record
        // numbered 4 must exist although there are only three.
        const TeamList* record = GameTeamByNumber(p->colour);
        EXPECT_TRUE(record != nullptr) << c.name << ": no record for colour " << int(p->colour);
      }
      // Team numbers start at 0, so two teams allow only 0 and 1, whatever number was asked for.
      if (!c.wantNoTeams) EXPECT_LT(p->team, c.wantTeams) << c.name;
    }
    GameSessionDelete();
  }
}

TEST_F(GameStartTest, TeamsAreBalancedAndOnlySinglePlayerKeepsTheOrder) {
  // Single player: colour order, teams in turn.
  GameSession* game = Start(1, 2);
  std::vector<int> colours, teams;
  for (ListNode* n = game->freeParticipants.first(); n->next; n = n->next) {
    colours.push_back(n->Owner<Participant>()->colour);
    teams.push_back(n->Owner<Participant>()->team);
  }
  EXPECT_EQ(colours, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(teams, (std::vector<int>{0, 1, 0, 1}));
  GameSessionDelete();
  // Multiplayer: the same assignment, then rotated by the generator's next draw.
  RandomSeed(77);
  // A twin generator with the same seed foretells the start's draw. This holds only if nothing
  // draws between the seeding and the rotation; a new random call earlier in the start would break
  // the test.
  RandomGenerator twin(77);
  const int k = twin.Next() % 4;
  game = Start(0, 2);
  colours.clear();
  for (ListNode* n = game->freeParticipants.first(); n->next; n = n->next)
    colours.push_back(n->Owner<Participant>()->colour);
  std::vector<int> want{0, 1, 2, 3};
  // Moves element k to the front and keeps the cyclic order: k = 1 gives 1, 2, 3, 0.
  std::rotate(want.begin(), want.begin() + k, want.end());
  EXPECT_EQ(colours, want);
}

// The cap of 2 changes only the count in the game's description; all four sides remain free to be
// taken.
TEST_F(GameStartTest, AMaximumPlayerCountLowersOnlyThePublishedCount) {
  GameSession* game = Start(0, 2, 0, 2);
  EXPECT_EQ(game->info.playerCount, 2);
  EXPECT_EQ(game->freeParticipants.Count(), 4u);
}

TEST_F(GameStartTest, TheDescriptionGoesOutFieldByField) {
  GameSession* game = Start(0, 2, 1);
  // Four different bytes reveal the byte order: 0x44 at offset 24 and 0x11 at 27 mean the least
  // significant byte goes first.
  game->info.mapCrc = 0x11223344;
  game->info.scheme = 'S';
  std::uint8_t bytes[32];
  GameInfoWrite(game->info, bytes);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], game->info.mode);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 5), 4), "Test");
  // "Test" fills bytes 5 to 8, so the terminating zero falls on byte 9.
  EXPECT_EQ(bytes[9], 0);
  EXPECT_EQ(bytes[24], 0x44);
  EXPECT_EQ(bytes[27], 0x11);
  EXPECT_EQ(bytes[28], 'S');
  EXPECT_EQ(bytes[29], 2);
  EXPECT_EQ(bytes[30], 4);
  GameInfo back;
  // One byte short of the full 32 is refused, and the player count stays 0.
  EXPECT_FALSE(GameInfoRead(&back, bytes, 31));
  EXPECT_EQ(back.playerCount, 0);
  ASSERT_TRUE(GameInfoRead(&back, bytes, 32));
  EXPECT_EQ(back.mapCrc, 0x11223344u);
  EXPECT_EQ(std::string(back.mapName, 4), "Test");
}

TEST_F(GameStartTest, TickRatesBelowOneOrAboveAThousandUseEight) {
  for (int rate : {0, -3, 5000}) {
    g_worldSettings.prefs.keys_per_second = std::int16_t(rate);
    testsupport::ClearConsoleLines();
    // Constructing a session is enough to work out the tick length; no start is needed. The
    // fallback of 8 ticks a second gives 1000 / 8 = 125 ms.
    GameSession game;
    EXPECT_EQ(g_worldSettings.tickMs, 125u) << rate;
    EXPECT_TRUE(ConsoleSaid("ERROR: prefs.keys_per_second")) << rate;
  }
  g_worldSettings.prefs.keys_per_second = 10;
  GameSession game;
  EXPECT_EQ(g_worldSettings.tickMs, 100u);
}

// ---------------------------------------------------------------------------
// The clock

class GameClockTest : public PlayersTest {};

TEST_F(GameClockTest, FramesRunTheTicksThatFallDue) {
  struct Case {
    const char* name;
    int cap;
    std::vector<int> frames;
    std::uint32_t wantTicks;
    std::uint32_t wantClock;
    std::uint32_t wantStep;  // the step after the last frame
  };
  // A tick is due once the clock reaches its time, the first at 0. Three 60 ms frames reach 180,
  // passing only the tick at 125, so two have run. With the cap at 300, a 5000 ms stall reaches
  // 300 and runs the ticks at 0, 125 and 250.
  const Case cases[] = {
      {"the first frame ticks at once, even of 0 ms", 1000, {0}, 1, 0, 0},
      {"later frames of 0 ms run no tick", 1000, {0, 0, 0}, 1, 0, 0},
      {"a frame of one tick length runs one tick", 1000, {0, 125}, 2, 125, 125},
      {"frames of 60 ms", 1000, {0, 60, 60, 60}, 2, 180, 60},
      {"a 5000 ms stall advances 1000 ms and runs 8 ticks", 1000, {0, 5000}, 9, 1000, 1000},
      {"a smaller cap", 300, {0, 5000}, 3, 300, 300},
      {"tick n at n x 125 ms", 1000, {0, 125, 125, 125, 125, 125, 125, 125, 125}, 9, 1000, 125},
  };
  for (const Case& c : cases) {
    g_worldSettings.prefs.max_game_update_time = c.cap;
    GameSession* game = Start(0);
    for (int ms : c.frames) Frame(ms);
    EXPECT_EQ(game->tickNumber, c.wantTicks) << c.name;
    EXPECT_EQ(g_worldSettings.gameTimeMs, c.wantClock) << c.name;
    EXPECT_EQ(g_worldSettings.stepMs, c.wantStep) << c.name;
    // The next tick stays on the 125 ms grid even when a frame ends between ticks: at clock 180
    // with two ticks run it is 250, not 305.
    EXPECT_EQ(g_worldSettings.nextTickMs, 125u * c.wantTicks) << c.name;
    GameSessionDelete();
  }
}

TEST_F(GameClockTest, InputActsUntilTheFirstTickPastItsExpiry) {
  Start(0);
  TickPlayer* player = Join(0);
  Frame(0);  // tick at 0
  ParticipantInput input;
  input.x = 0.5f;
  input.fireBits = 3;
  // The clock is still at 0, so this input expires at 1000.
  g_currentGame->GameSessionSetInput(player->participant, input, 1000);
  // Forgets the tick at 0, leaving exactly the eleven ticks below to compare.
  player->seenX.clear();
  player->seenClock.clear();
  for (int i = 0; i < 11; ++i) Frame(125);  // ticks at 125 .. 1375
  std::vector<std::int32_t> clocks;
  for (int i = 1; i <= 11; ++i) clocks.push_back(125 * i);
  EXPECT_EQ(player->seenClock, clocks);
  // 125 .. 1000 at or before the expiry, 1125 once more, then zero.
  std::vector<float> want(9, 0.5f);
  // The nine values cover 125 to 1125; the two zeros are the ticks at 1250 and 1375.
  want.insert(want.end(), {0.0f, 0.0f});
  want[8] = 0.5f;
  EXPECT_EQ(player->seenX, want);
  // Expiry clears the fire bits as well as the axes, and resets the expiry time itself.
  EXPECT_EQ(player->participant->input.fireBits, 0u);
  EXPECT_EQ(player->participant->inputExpiry, 0);
}

TEST_F(GameClockTest, PauseFreezesTheClockAndTheWinCheck) {
  GameSession* game = Start(0);
  Frame(0);
  Frame(125);
  g_pauseRequested = 1;
  // A winner is already named during the pause, so an unchanged end state shows that the win check
  // is held back too.
  g_winnerTeam = 1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(125), kSessionStarted);
  EXPECT_EQ(g_gamePaused, 1);
  EXPECT_EQ(g_worldSettings.gameTimeMs, 125u);
  EXPECT_EQ(game->tickNumber, 2u);
  EXPECT_EQ(game->endState, kSessionRunning);
  // The request takes effect in the next frame, which advances the clock from 125 to 250. The 625
  // ms spent paused are not made up.
  g_pauseRequested = 0;
  Frame(125);
  EXPECT_EQ(g_gamePaused, 0);
  EXPECT_EQ(g_worldSettings.gameTimeMs, 250u);
  EXPECT_EQ(game->endState, 10);  // the other team won
  // After the end "pause" no longer stops the clock.
  g_pauseRequested = 1;
  Frame(125);
  EXPECT_EQ(g_worldSettings.gameTimeMs, 375u);
}

TEST_F(GameClockTest, JoiningClosesInTheFirstFramePastTheDeadlineOnce) {
  GameSession* game = Start(0);
  // The deadline itself still counts as open: at clock 250 joining is allowed, and the frame
  // reaching 375 closes it and records that time.
  game->joinDeadline = 250;
  Frame(0);
  Frame(125);
  Frame(125);
  EXPECT_FALSE(game->info.mode & kGameJoinClosed);
  Frame(125);
  EXPECT_TRUE(game->info.mode & kGameJoinClosed);
  EXPECT_EQ(game->joinClosedTime, 375);
}

// In a started game the very first frame would tick, so a tick number of 0 shows that the frame
// stopped at the state check.
TEST_F(GameClockTest, TheStateOtherThanStartedRunsNothing) {
  GameSession* game = Start(0);
  game->state = kSessionFailed;
  EXPECT_EQ(Frame(125), kSessionFailed);
  EXPECT_EQ(game->tickNumber, 0u);
}

// ---------------------------------------------------------------------------
// The launch

class GameLaunchTest : public PlayersTest {
 protected:
  // The base fixture is set up first; then the global menu data points at this test's own record.
  void SetUp() override {
    PlayersTest::SetUp();
    saved_ = g_pUiData;
    g_pUiData = &ui_;
  }
  // Restores the pointer before the fixture goes, because ui_ is destroyed with it and the global
  // would be left dangling.
  void TearDown() override {
    g_pUiData = saved_;
    PlayersTest::TearDown();
  }
  UiData ui_;
  UiData* saved_ = nullptr;
};

TEST_F(GameLaunchTest, TheMenusChoicesBecomeConsoleLines) {
  // The menu stores the count less one, so 1 means two local players.
  ui_.localPlayerCountLess1 = 1;
  ui_.localPlayerTeam[0] = 2;
  ui_.localPlayerTeam[1] = 7;  // not a team: no option
  ui_.heliMode = 0;
  ui_.jetMode = 100;
  ui_.turretsOn = 0;
  ui_.unlimitedFuel = 100;
  ui_.viewSize = 50;
  ui_.musicLevel = 0;
  ui_.soundVolume = 60;
  ui_.computerOpponent = 0;
  // The menu's size is a percentage of the range from this minimum to 100: 30 + 50% of 70 gives
  // the "size 65" expected below.
  g_worldSettings.prefs.min_window_scale = 30;
  GameSession* game = Start(1);
  const Names want = {"player 1 on -t2 -c9", "player 2 on -c5", "helimode 1 off", "jetmode 1 on",
                      "helimode 2 off", "jetmode 2 on", "turrets! off", "fuel! on", "centerturret all off",
                      "crosshairs on", "size 65", "cdaudio off", "volume 60", "detail auto 100"};
  EXPECT_EQ(GameLaunchLines(game, 1), want);
  // One local player only when the mode byte says so.
  game->info.mode |= kGameOneLocalPlayer;
  // Index 1 held player 2's line before; now the first mode line has moved up into its place.
  EXPECT_EQ(GameLaunchLines(game, 1)[1], "helimode 1 off");
}

TEST_F(GameLaunchTest, JoinTimeChoices) {
  // Choices 1 to 4 are 1, 5, 10 and 20 minutes in milliseconds, and 5 is the largest 32-bit value.
  // Choice 9 is not on the menu and leaves the setting as it was.
  const std::pair<int, std::int32_t> cases[] = {
      {1, 60000}, {2, 300000}, {3, 600000}, {4, 1200000}, {5, 2147483647}, {9, 4242}};
  for (auto [choice, want] : cases) {
    // Reset each round; otherwise choice 9 would find the value written by choice 5.
    g_worldSettings.prefs.join_time = 4242;
    ui_.joinTimeChoice = choice;
    GameSessionLaunch("Test", 2, 'z', 0, 0, 0, 0);
    EXPECT_EQ(g_worldSettings.prefs.join_time, want) << choice;
    GameSessionDelete();
  }
}

TEST_F(GameLaunchTest, ASecondLaunchDeletesTheFirstGameAndItsPlayers) {
  ASSERT_EQ(GameSessionLaunch("Test", 2, 'z', 0, 0, 0, 0), kResultOk);
  GameSession* first = g_currentGame;
  ASSERT_NE(first, nullptr);
  Join(1);
  ASSERT_EQ(GameSessionLaunch("Test", 2, 'z', 0, 0, 0, 0), kResultOk);
  // Checked against null rather than against the first game, since the new one may be given the
  // address just freed.
  EXPECT_NE(g_currentGame, nullptr);
  // The player who joined the first game must be gone from slot 1, or it would outlive the session
  // it belonged to.
  EXPECT_EQ(LocalPlayerSlot(1), nullptr);
}

TEST_F(GameLaunchTest, AFailedLaunchLeavesNoGameAndState13) {
  steps_.failAt = "men";
  // Set to running beforehand, so the state seen afterwards must come from the failed launch.
  g_appState = kAppStateGameRuns;
  EXPECT_EQ(GameSessionLaunch("Test", 2, 'z', 0, 0, 0, 0), kResultOutOfMemory);
  EXPECT_EQ(g_currentGame, nullptr);
  EXPECT_EQ(g_appState, kAppStateCannotStart);
  // With the failing step cleared, the map is the only cause left, and both the result and the
  // application state differ from the first failure.
  steps_.failAt.clear();
  steps_.mapLoads = false;
  EXPECT_EQ(GameSessionLaunch("Test", 2, 'z', 0, 0, 0, 0), kResultFail);
  EXPECT_EQ(g_appState, kAppStateCannotLoadMap);
}

TEST_F(GameLaunchTest, ASinglePlayerGameWithoutAnOpponentCountsAsACheat) {
  ui_.computerOpponent = 0;
  ASSERT_EQ(GameSessionLaunch("Test", 2, 'z', 1, 0, 0, 0), kResultOk);
  EXPECT_EQ(g_cheatUsed, 1);
  // The opponent is still switched off, so the cleared flag shows that the rule applies to single
  // player only and that each launch sets the flag afresh.
  ASSERT_EQ(GameSessionLaunch("Test", 2, 'z', 0, 0, 0, 0), kResultOk);
  EXPECT_EQ(g_cheatUsed, 0);
}

}  // namespace
}  // namespace playertest
