// The end of a game: the result texts, a team's win, the draw check, the closing
// sequence in game-ms frames until the application state is the end code, and the
// screen module's questions about the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/core/sound/music.h"
#include "game/core/screen/panels.h"
#include "game/frontend/ui_data.h"
#include "game/net/chat/chat.h"
#include "tests/players/players_fixture.h"

namespace playertest {
namespace {


// True when one of the chat's five recent lines holds `text`.
bool ChatSaid(const std::string& text) {
  for (int i = 0; i < kRecentChatLines; ++i)
    if (const char* line = RecentChatLine(i, nullptr); line && std::string(line).find(text) != std::string::npos)
      return true;
  return false;
}

// A side whose controller is played at another machine.
class RemotePlayer : public Player {
 public:
  void JoinGame() override {}
  void OnEnterVehicle(std::uint32_t, int) override {}
  void Update() override {}
  void TickControl() override {}
};

class SessionEndTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    savedUi_ = g_pUiData;
    g_pUiData = &ui_;
    g_fade = FadeState{};
    g_chatMessagesShown = false;
    g_music.state = kMusicOff;
    ChatInit();
  }
  void TearDown() override {
    ChatShutdown();
    g_pUiData = savedUi_;
    g_fade = FadeState{};
    g_music.state = kMusicOff;
    PanelHide(&g_panel);
    PlayersTest::TearDown();
  }
  // One main-loop frame: the state set while the game runs, the game's frame, the fade.
  // Answers the application state afterwards.
  static int LoopFrame(int ms) {
    g_appState = kAppStateGameRuns;
    Frame(ms);
    FadeStep(ms);
    return g_appState;
  }
  // Frames of `ms` until the application state leaves 24 (at most `limit`); the game
  // ms they took.
  static int MsUntilTheEnd(int ms, int limit = 1000) {
    int total = 0;
    for (int i = 0; i < limit; ++i) {
      total += ms;
      if (LoopFrame(ms) != kAppStateGameRuns) return total;
    }
    return -1;
  }
  UiData ui_;
  UiData* savedUi_ = nullptr;
};

TEST_F(SessionEndTest, ResultTexts) {
  Participant winner;
  std::snprintf(winner.name, sizeof winner.name, "ZOE");
  struct Case {
    const char* name;
    int kind, teams, code;
    bool withWinner;
    int winnerTeam;
    const char* want;
  };
  const Case cases[] = {
      {"abandoned", 0, 2, 7, true, 1, "Game abandoned"},
      {"abandoned, code 12", 0, 2, 12, false, 16, "Game abandoned"},
      {"a draw", 0, 2, 11, false, 16, "The game was a draw"},
      {"lost without a winning side found", 0, 2, 10, false, 1, "You have lost"},
      {"lost to a team: its number from 1", 0, 2, 10, true, 1, "You have lost to TEAM 2"},
      {"code 8 reads as a loss", 0, 2, 8, true, 0, "You have lost to TEAM 1"},
      {"lost in a game without teams: the winner's name", 0, 0, 10, true, 3, "You have lost to ZOE"},
      {"lost in a jet duel: the winner's name", 4, 2, 10, true, 1, "You have lost to ZOE"},
  };
  for (const Case& c : cases) {
    steps_.hasBunkers = c.kind < 4;
    GameSession* game = Start(c.kind, c.teams);
    g_winnerTeam = std::uint8_t(c.winnerTeam);
    EXPECT_EQ(GameEndResultText(*game, c.code, c.withWinner ? &winner : nullptr), c.want) << c.name;
    GameSessionDelete();
  }
}

TEST_F(SessionEndTest, ATeamWinShowsEachLocalHumanItsResult) {
  GameSession* game = Start(0, 2);
  TickPlayer* a = Join(0);
  TickPlayer* b = Join(1);
  ASSERT_NE(a->participant->team, b->participant->team);
  TeamList* winners = GameTeamByIndex(b->participant->team);
  game->GameSessionTeamWins(winners);
  EXPECT_EQ(g_winnerTeam, b->participant->team);
  EXPECT_EQ(g_localTeamWon, 1);
  EXPECT_EQ(g_music.cueFlagReturn, 1);
  EXPECT_EQ(game->endState, kAppStateGameWon);
  EXPECT_EQ(game->endTime, std::int32_t(g_worldSettings.gameTimeMs));
  EXPECT_STREQ(LocalPlayerResultText(b), "You have won");
  const std::string lost = "You have lost to TEAM " + std::to_string(b->participant->team + 1);
  EXPECT_STREQ(LocalPlayerResultText(a), lost.c_str());
  EXPECT_EQ(a->state, 7);
  EXPECT_EQ(game->logoCountdown, 5000);
  EXPECT_EQ(game->viewCountdown, 5000);
  // A second end keeps the first code.
  game->GameSessionEnd(11);
  EXPECT_EQ(game->endState, kAppStateGameWon);
  GameSessionDelete();

  // Nobody of the winning team plays here: lost.
  game = Start(0, 2);
  a = Join(0);
  const int other = 1 - a->participant->team;
  game->GameSessionTeamWins(GameTeamByIndex(other));
  EXPECT_EQ(g_localTeamWon, 0);
  EXPECT_EQ(game->endState, kAppStateGameLost);
  EXPECT_EQ(std::string(LocalPlayerResultText(a)), "You have lost to TEAM " + std::to_string(other + 1));
}

TEST_F(SessionEndTest, TheClosingSequenceRunsInGameMsUntilTheStateIsTheEndCode) {
  struct Case {
    const char* name;
    bool human;
    int connectionKind;
    int wantMs;  // game ms of frames until the state is the end code
    bool wantChat;
  };
  // A frame sees the fade that the frames before it stepped.
  const Case cases[] = {
      // View 5000, logo 5000, fade 3000.
      {"a local human", true, 301, 13000, true},
      {"a single-player game has no chat", true, 300, 13000, false},
      // No human told: the fade starts at once.
      {"only the computer plays here", false, 301, 3125, false},
  };
  for (const Case& c : cases) {
    testsupport::ClearConsoleLines();
    ChatShutdown();  // forgets the recent chat lines
    ChatInit();
    ui_.connectionKind = c.connectionKind;
    GameSession* game = Start(0, 2);
    if (c.human) Join(0);
    ComputerPlayer* cpu = ComputerPlayerCreate(3);
    cpu->JoinGame();
    LoopFrame(0);
    game->GameSessionTeamWins(GameTeamByIndex(cpu->participant->team));
    EXPECT_EQ(game->endState, kAppStateGameLost) << c.name;
    // The fade's steps of 1/24 may need one frame more to add up to 1.0.
    EXPECT_NEAR(MsUntilTheEnd(125), c.wantMs, 125) << c.name;
    EXPECT_EQ(g_appState, kAppStateGameLost) << c.name;
    EXPECT_EQ(ChatSaid("Press ENTER on a blank line"), c.wantChat) << c.name;
    EXPECT_EQ(g_chatMessagesShown, c.wantChat) << c.name;
    EXPECT_FLOAT_EQ(g_fade.current, 1.0f) << c.name;
    GameSessionDelete();
    g_fade = FadeState{};
    g_chatMessagesShown = false;
    PanelHide(&g_panel);
  }
}

TEST_F(SessionEndTest, AnAbandonedGameFadesFasterAndTheEndMusicHoldsTheGame) {
  GameSession* game = Start(0, 2);
  game->GameSessionEnd(7);
  EXPECT_EQ(MsUntilTheEnd(125), 1125);
  EXPECT_EQ(g_appState, 7);
  GameSessionDelete();

  g_fade = FadeState{};
  game = Start(0, 2);
  game->GameSessionEnd(kAppStateGameDrawn);
  g_musicEnabled = 1;
  g_music.state = kMusicFlagReturn;
  for (int i = 0; i < 40; ++i) EXPECT_EQ(LoopFrame(125), kAppStateGameRuns);
  g_music.state = kMusicIdle;
  EXPECT_EQ(LoopFrame(125), kAppStateGameDrawn);
}

TEST_F(SessionEndTest, ANetworkGameFadesOnceTheChatIsClosed) {
  g_netConnection.isConnected = 1;
  GameSession* game = Start(0, 2);
  Join(0);
  game->GameSessionEnd(kAppStateGameLost);
  for (int i = 0; i < 40; ++i) LoopFrame(125);  // the view delay: the chat opens
  EXPECT_TRUE(g_chatMessagesShown);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(LoopFrame(125), kAppStateGameRuns);
  EXPECT_EQ(game->logoCountdown, 5000);
  ChatKeyInput('\r');  // Enter on the blank input line closes the chat
  EXPECT_NEAR(MsUntilTheEnd(125), 3125, 125);
}

TEST_F(SessionEndTest, TheDrawCheck) {
  enum Side { kOut, kJeep, kElsewhere, kNobody, kFree };  // the four sides of the game
  struct Case {
    const char* name;
    std::vector<Side> sides;
    bool joinClosed;
    bool wantDraw;
  };
  const Case cases[] = {
      {"every side is played here and out of jeeps", {kOut, kOut, kOut, kOut}, false, true},
      {"one side still has a jeep", {kOut, kJeep, kOut, kOut}, false, false},
      {"sides may still join", {kOut, kOut, kFree, kFree}, false, false},
      {"sides may still join, but joining closed", {kOut, kOut, kFree, kFree}, true, true},
      {"a side played elsewhere blocks the draw", {kOut, kElsewhere, kOut, kOut}, false, false},
      {"until joining closes", {kOut, kElsewhere, kOut, kOut}, true, true},
      {"a side without a controller", {kOut, kNobody, kOut, kOut}, false, false},
      {"nobody here is out of jeeps", {kElsewhere, kElsewhere, kNobody, kFree}, true, false},
  };
  for (const Case& c : cases) {
    RemotePlayer remote;
    GameSession* game = Start(0, 2);
    int slot = 0;
    for (Side side : c.sides) {
      if (side == kOut || side == kJeep) {
        TickPlayer* p = Join(slot++);
        if (side == kOut) p->participant->flags |= kParticipantNoJeep;
      } else if (side != kFree) {
        game->GameSessionAddPlayer(game->freeParticipants.FirstOwner<Participant>(),
                                   side == kElsewhere ? &remote : nullptr, 5, 0, 0, "FAR");
      }
    }
    if (c.joinClosed) game->info.mode |= kGameJoinClosed;
    game->drawCheckRequested = 1;
    game->GameSessionCheckDraw();
    EXPECT_EQ(game->drawCheckRequested, 0) << c.name;
    EXPECT_EQ(g_gameDrawn, c.wantDraw ? 1 : 0) << c.name;
    EXPECT_EQ(game->endState, c.wantDraw ? int(kAppStateGameDrawn) : kSessionRunning) << c.name;
    GameSessionDelete();
    g_gameDrawn = 0;
  }
  // Only while the game runs.
  GameSession* game = Start(0, 2);
  for (int slot = 0; slot < 4; ++slot) Join(slot)->participant->flags |= kParticipantNoJeep;
  g_appState = kAppStateGameLost;
  game->GameSessionCheckDraw();
  EXPECT_EQ(g_gameDrawn, 0);
  EXPECT_EQ(game->endState, kSessionRunning);
}

TEST_F(SessionEndTest, TheScreenModulesQuestions) {
  EXPECT_EQ(HostParticipantName(0), nullptr);  // no game
  EXPECT_EQ(HostFirstTeam(), nullptr);
  EXPECT_EQ(HostGameQuery(2), 0);
  GameSession* game = Start(0, 3);
  TickPlayer* p = Join(0);
  std::snprintf(p->participant->name, sizeof p->participant->name, "ANNA");
  const int colour = p->participant->colour;
  EXPECT_STREQ(HostParticipantName(colour), "ANNA");
  EXPECT_EQ(HostParticipantName((colour + 1) % 4), nullptr);  // nobody joined it
  EXPECT_EQ(HostParticipantName(16), nullptr);
  EXPECT_EQ(HostParticipantName(-1), nullptr);
  std::vector<int> teams;
  for (TeamList* t = HostFirstTeam(); t; t = HostNextTeam(t)) teams.push_back(t->team);
  EXPECT_EQ(teams, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(HostNextTeam(nullptr), nullptr);
  EXPECT_EQ(HostTeamByIndex(1), GameTeamByIndex(1));
  EXPECT_EQ(HostTeamByIndex(3), nullptr);
  game->info.flagsToWin = 2;
  const std::pair<int, int> queries[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
  for (auto [query, want] : queries) EXPECT_EQ(HostGameQuery(query), want) << query;
  game->info.mode |= kGameNoTeams | kGameKindJetDuel;
  EXPECT_EQ(HostGameQuery(0), kGameNoTeams);
  EXPECT_EQ(HostGameQuery(1), 1);
}

}  // namespace
}  // namespace playertest
