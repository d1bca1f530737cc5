// Joining a game (records, teams and colour entries), taking a side back, vehicle
// requests, scoring and the close of joining.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/net/chat/chat.h"
#include "game/net/player_roster.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/objects/object_table.h"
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

// A player that records why it was refused.
class JoinPlayer : public TickPlayer {
 public:
  using TickPlayer::TickPlayer;
  void JoinFailed(int code) override {
    failures.push_back(code);
    TickPlayer::JoinFailed(code);
  }
  std::vector<int> failures;
};

class SessionJoinTest : public PlayersTest {
 protected:
  // A player in a local slot asking for a team (16 any) and a colour entry (25 any).
  JoinPlayer* Ask(int slot, int team = kNoTeam, int entry = 25, const char* name = nullptr) {
    auto* p = new JoinPlayer(slot);
    g_localPlayers[slot] = p;
    p->memberByte = std::uint8_t(slot);
    p->requestedTeam = std::uint8_t(team);
    p->requestedColourEntry = std::uint8_t(entry);
    if (name) std::snprintf(p->name, sizeof p->name, "%s", name);
    p->JoinGame();
    return p;
  }
  // Puts the free records in colour order, so that a case can name what it expects.
  static void FreeInColourOrder(GameSession* game) {
    std::vector<Participant*> free;
    while (Participant* p = game->freeParticipants.FirstOwner<Participant>()) {
      ListNodeUnlink(&p->sessionLink);
      free.push_back(p);
    }
    std::sort(free.begin(), free.end(), [](auto* a, auto* b) { return a->colour < b->colour; });
    for (Participant* p : free) game->freeParticipants.AddTail(&p->sessionLink);
  }
  static std::vector<int> JoinedColours(const GameSession* game) {
    std::vector<int> colours;
    for (ListNode* n = game->joinedParticipants.first(); n->next; n = n->next)
      colours.push_back(n->Owner<Participant>()->colour);
    return colours;
  }
};

TEST_F(SessionJoinTest, FourPlayersGetColoursTeamsAndColourEntries) {
  struct Joiner {
    int entry;  // asked for; 25 any
    int wantColour, wantTeam, wantEntry;
  };
  struct Case {
    const char* name;
    int teams;
    std::vector<Joiner> joiners;
  };
  const Case cases[] = {
      {"no teams",
       0,
       {{5, 0, 0, 5},     // free: granted
        {5, 1, 1, 0},     // taken by a joined side: the least used entry
        {20, 2, 2, 20},   // 20 may be asked for
        {25, 3, 3, 1}}},  // any: entries 0 and 5 are used, 20 is never chosen
      {"two teams",
       2,
       {{3, 0, 0, 2},     // below 4: refused; the team colours 0 and 1 weigh 127
        {7, 1, 1, 7},     // free
        {7, 2, 0, 7},     // 7 is only taken within a team
        {1, 3, 1, 3}}},   // below the team count: refused; 7 weighs 22 (two joined, one of team 1), 2 one
  };
  for (const Case& c : cases) {
    GameSession* game = Start(0, c.teams);
    ASSERT_EQ(game->state, kSessionStarted) << c.name;
    FreeInColourOrder(game);
    for (std::size_t i = 0; i < c.joiners.size(); ++i) {
      const Joiner& j = c.joiners[i];
      JoinPlayer* player = Ask(int(i), kNoTeam, j.entry);
      ASSERT_NE(player->participant, nullptr) << c.name << " player " << i;
      EXPECT_EQ(player->participant->colour, j.wantColour) << c.name << " player " << i;
      EXPECT_EQ(player->participant->team, j.wantTeam) << c.name << " player " << i;
      EXPECT_EQ(player->participant->colourEntry, j.wantEntry) << c.name << " player " << i;
      EXPECT_EQ(player->state, 3) << c.name << " player " << i;
    }
    EXPECT_EQ(JoinedColours(game), (std::vector<int>{0, 1, 2, 3})) << c.name;
    EXPECT_TRUE(game->freeParticipants.empty()) << c.name;
    GameSessionDelete();
  }
}

TEST_F(SessionJoinTest, TeamRequests) {
  GameSession* game = Start(0, 2);
  FreeInColourOrder(game);  // colours 0..3 of teams 0, 1, 0, 1
  EXPECT_EQ(Ask(0, 1)->participant->colour, 1);
  EXPECT_EQ(Ask(1, 1)->participant->colour, 3);
  // Team 1 is full: the team with the most free records instead.
  JoinPlayer* third = Ask(2, 1);
  EXPECT_EQ(third->participant->colour, 0);
  EXPECT_EQ(third->participant->team, 0);
  // A team the game does not have.
  JoinPlayer* fourth = Ask(3, 5);
  EXPECT_EQ(fourth->participant, nullptr);
  EXPECT_EQ(fourth->failures, std::vector<int>{2});
  EXPECT_EQ(fourth->state, 9);
  GameSessionDelete();

  // With automatic teams the request counts for nothing.
  game = Start(0, 2, 0, 0, kLaunchAutoTeams);
  FreeInColourOrder(game);
  EXPECT_EQ(Ask(0, 5)->participant->colour, 0);
  EXPECT_EQ(Ask(1, 0)->participant->team, 1);
}

TEST_F(SessionJoinTest, InASinglePlayerGameTheHumanIsColour0AndTheComputerColour1) {
  Start(1, 2);
  ComputerPlayer* cpu = ComputerPlayerCreate(3);
  ASSERT_NE(cpu, nullptr);
  cpu->JoinGame();
  JoinPlayer* human = Ask(0, 1);
  ASSERT_NE(cpu->participant, nullptr);
  ASSERT_NE(human->participant, nullptr);
  EXPECT_EQ(cpu->participant->colour, 1);
  EXPECT_EQ(human->participant->colour, 0);
  EXPECT_EQ(human->participant->team, 0);  // the colour's team, whatever was asked
}

// A game without teams on a map whose sides are colours 0 and 2 (no colour 1): the
// computer, which asks for colour 1, takes colour 2, and that colour's team has its
// record, so the bunker and the carrier belong to it.
TEST_F(SessionJoinTest, WithoutTeamsASideAboveTheTeamCountHasATeamForItsBunkerAndCarrier) {
  steps_.bunkerColours = steps_.carrierColours = {0, 2};
  GameSession* game = Start(1, 0);
  ASSERT_TRUE(game->info.mode & kGameNoTeams);
  JoinPlayer* human = Ask(0);  // the launch puts the human in first
  ComputerPlayer* cpu = ComputerPlayerCreate(3);
  ASSERT_NE(cpu, nullptr);
  cpu->JoinGame();
  ASSERT_NE(cpu->participant, nullptr);
  ASSERT_NE(human->participant, nullptr);
  for (const Participant* p : {human->participant, cpu->participant}) {
    EXPECT_EQ(p->team, p->colour);
    ASSERT_NE(p->teamRecord, nullptr) << "colour " << int(p->colour);
    EXPECT_EQ(p->teamRecord->team, p->colour);
    EXPECT_EQ(p->teamRecord->memberCount, 1);
    EXPECT_EQ(p->carrier->GetInstance()->team, p->colour);
    EXPECT_EQ(p->bunker->GetInstance()->team, p->colour);
  }
  EXPECT_EQ(cpu->participant->colour, 2);
}

TEST_F(SessionJoinTest, RefusalsWhenClosedOrFull) {
  GameSession* game = Start(0, 2, 0, 2);  // two players at most
  Ask(0);
  Ask(1);
  JoinPlayer* third = Ask(2);
  EXPECT_EQ(third->failures, std::vector<int>{2});
  // A side its network member left may be taken when there is no room.
  JoinPlayer* second = static_cast<JoinPlayer*>(g_localPlayers[1]);
  Participant* left = second->participant;
  delete second;
  left->memberByte = kNoMemberByte;
  JoinPlayer* taker = Ask(3);
  EXPECT_EQ(taker->participant, left);
  game->GameSessionCloseJoin();
  JoinPlayer* late = Ask(1);
  EXPECT_EQ(late->failures, std::vector<int>{3});
  EXPECT_EQ(late->participant, nullptr);
}

TEST_F(SessionJoinTest, APlayerOfTheSameSlotTakesItsSideBackWithItsName) {
  GameSession* game = Start(0, 2);
  Ask(0, kNoTeam, 25, "ANNA");
  JoinPlayer* first = Ask(1, kNoTeam, 9, "BERT");
  Participant* side = first->participant;
  ASSERT_NE(side, nullptr);
  delete first;
  EXPECT_EQ(side->player, nullptr);
  EXPECT_EQ(game->joinedParticipants.Count(), 2u);  // the side stays joined
  JoinPlayer* again = Ask(1, kNoTeam, 4, "CARL");
  EXPECT_EQ(again->participant, side);
  EXPECT_STREQ(side->name, "BERT");
  EXPECT_EQ(side->colourEntry, 9);
  EXPECT_EQ(side->player, again);
  // A second join of a bound player only binds it again.
  again->JoinGame();
  EXPECT_EQ(again->participant, side);
  EXPECT_EQ(game->joinedParticipants.Count(), 2u);
}

TEST_F(SessionJoinTest, VehicleRequests) {
  Start();
  JoinPlayer* player = Ask(0);
  Participant* p = player->participant;
  ASSERT_NE(p, nullptr);
  GameSession* game = g_currentGame;
  p->vehiclesLeft[kCountHeli] = 0;
  EXPECT_EQ(game->GameSessionRequestVehicle(nullptr, kObjectTank), 0);
  EXPECT_EQ(game->GameSessionRequestVehicle(p, kObjectHeli), 0);  // none left
  EXPECT_EQ(game->GameSessionRequestVehicle(p, 12), 0);           // nothing to give up
  EXPECT_EQ(p->chosenKind, 0);
  p->launchRequest = 1;
  EXPECT_EQ(game->GameSessionRequestVehicle(p, kObjectTank), 1);
  EXPECT_EQ(p->chosenKind, kObjectTank);
  EXPECT_EQ(p->launchRequest, 0);
  EXPECT_EQ(game->GameSessionRequestVehicle(p, kObjectJeep), 0);  // a kind is chosen already
  EXPECT_EQ(p->chosenKind, kObjectTank);
  // Driving: any kind answers 1; 12 destroys the vehicle by its own doing.
  TestVehicle tank;
  p->currentVehicle = &tank;
  EXPECT_EQ(game->GameSessionRequestVehicle(p, kObjectJeep), 1);
  EXPECT_EQ(tank.damage, 0);
  EXPECT_EQ(game->GameSessionRequestVehicle(p, 12), 1);
  EXPECT_EQ(tank.damage, 32000);
  EXPECT_EQ(tank.selfDestroyed, 1) << "the chase camera stops at once on a vehicle lost by its own doing";
  EXPECT_EQ(tank.outOfFuel, 0) << "its fuel did not run out";
  // Leaving the game wrecks the vehicle driven.
  delete player;
  EXPECT_EQ(tank.damage, 33000);
  EXPECT_EQ(p->player, nullptr);
  p->currentVehicle = nullptr;
}

TEST_F(SessionJoinTest, KillsScoreIntoOneTable) {
  struct Case {
    const char* name;
    int killer, victim;
    int row, column, want;  // the entry that changes
    int wantTotal, wantDeaths;
  };
  const Case cases[] = {
      {"a kill", 1, 2, 1, 2, 1, 1, 1},
      {"a side's own loss", 2, 2, 2, 2, -1, -1, 1},
      {"the environment counts as the victim", 16, 3, 3, 3, -1, -1, 1},
      {"any killer colour past 15", 200, 3, 3, 3, -1, -1, 1},
      {"a negative killer colour", -4, 3, 3, 3, -1, -1, 1},
  };
  for (const Case& c : cases) {
    GameSession* game = Start();
    game->GameSessionScoreKill(c.killer, c.victim);
    EXPECT_EQ(ScoreOf(c.row, c.column), c.want) << c.name;
    EXPECT_EQ(ScoreOf(c.row, 16), c.wantTotal) << c.name;
    EXPECT_EQ(DeathsOf(c.victim), c.wantDeaths) << c.name;
    int sum = 0;
    for (std::int16_t v : g_scoreTable) sum += v < 0 ? -v : v;
    EXPECT_EQ(sum, std::abs(c.want) + std::abs(c.wantTotal) + c.wantDeaths) << c.name;
    GameSessionDelete();
  }
  // Victims outside 0..15 change nothing.
  GameSession* game = Start();
  for (int victim : {16, 255, -1, 100000}) game->GameSessionScoreKill(1, victim);
  for (std::int16_t v : g_scoreTable) EXPECT_EQ(v, 0);
  // Totals stop at the ends of 16 bits.
  for (int i = 0; i < 40000; ++i) game->GameSessionScoreKill(4, 5);
  EXPECT_EQ(ScoreOf(4, 5), 32767);
  EXPECT_EQ(DeathsOf(5), 32767);
  // A new game starts with the whole table clear, the unused last entry too.
  g_scoreTable[kScoreTableEntries - 1] = 9;
  GameSessionDelete();
  GameSession fresh;
  for (std::int16_t v : g_scoreTable) EXPECT_EQ(v, 0);
}

TEST_F(SessionJoinTest, TheHostAnnouncesKillsAndOwnLosses) {
  GameSession* game = Start();
  game->GameSessionScoreKill(1, 2);
  EXPECT_TRUE(g_netSendLog.empty());  // no network game
  g_netConnection.isConnected = 1;
  g_netConnection.isHost = 1;
  game->GameSessionScoreKill(1, 2);
  game->GameSessionScoreKill(16, 3);
  ASSERT_EQ(g_netSendLog.size(), 2u);
  EXPECT_EQ(g_netSendLog[0].kind, "event");
  EXPECT_EQ(g_netSendLog[0].target, 5u);
  EXPECT_EQ(g_netSendLog[0].bytes, (std::vector<std::uint8_t>{2, 1}));
  EXPECT_EQ(g_netSendLog[1].target, 6u);
  EXPECT_EQ(g_netSendLog[1].bytes, (std::vector<std::uint8_t>{3}));
}

TEST_F(SessionJoinTest, ClosingTheJoin) {
  ChatShutdown();  // forgets the recent chat lines of the tests before
  // Three teams of which two have members: flags to win drop from 2 to 1; the
  // colours nobody joined are absent.
  steps_.bunkerColours = steps_.carrierColours = {0, 1, 2, 3, 4, 5};
  GameSession* game = Start(0, 3);
  FreeInColourOrder(game);  // teams 0, 1, 2, 0, 1, 2
  ASSERT_EQ(game->info.flagsToWin, 2);
  Ask(0, 0);
  Ask(1, 1);
  g_worldSettings.gameTimeMs = 5000;
  game->GameSessionCloseJoin();
  EXPECT_EQ(game->info.flagsToWin, 1);
  EXPECT_TRUE(game->info.mode & kGameJoinClosed);
  EXPECT_EQ(game->joinClosedTime, 5000);
  EXPECT_EQ(game->absentColours, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
  EXPECT_FALSE(ChatSaid("New players can no longer join."));
  // Closing again changes nothing.
  g_worldSettings.gameTimeMs = 6000;
  game->GameSessionCloseJoin();
  EXPECT_EQ(game->joinClosedTime, 5000);
  GameSessionDelete();

  // Every colour joined: nothing to remove. A network game says so in the chat.
  g_netConnection.isConnected = 1;
  steps_.bunkerColours = steps_.carrierColours = {0, 1, 2, 3};
  game = Start(0, 2);
  for (int slot = 0; slot < 4; ++slot) Ask(slot);
  g_worldSettings.gameTimeMs = 0;
  game->GameSessionCloseJoin();
  EXPECT_EQ(game->joinClosedTime, -1);
  EXPECT_EQ(game->absentColours, 0u);
  EXPECT_EQ(game->info.flagsToWin, 1);
  EXPECT_TRUE(ChatSaid("New players can no longer join."));
  EXPECT_TRUE(g_chatMessagesShown);
}

// A vehicle of the roster standing at a point for a team.
class PlacedVehicle : public Vehicle {
 public:
  PlacedVehicle(Vec3 at, int team) {
    type = kObjectTank;
    record.layout = "*";
    record.team = std::uint8_t(team);
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
    record.parts[0].pos[0] = at.x;
    record.parts[0].pos[1] = at.y;
    record.parts[0].pos[2] = at.z;
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  ModelInstanceOf<1> record{};
};

TEST_F(SessionJoinTest, TheNearestEnemyOfATurret) {
  GameSession* game = Start();
  struct Placed {
    Vec3 at;
    int team;
    bool awake;
  };
  const Placed placed[] = {
      {{10, 0, 0}, 1, true},   // 0
      {{1, 0, 0}, 0, true},    // 1: the turret's own team
      {{5, 0, 0}, 2, false},   // 2: asleep, still found
      {{3, 50, 0}, 1, true},   // 3: above the ceiling
      {{3, -45, 0}, 1, true},  // 4: below the floor
      {{300, 0, 0}, 1, true},  // 5: out of range
  };
  std::vector<PlacedVehicle*> v;
  g_roster.ClearAll();
  g_roster.firstSlot = g_objectTable.nextSlot;
  for (const Placed& p : placed) {
    v.push_back(new PlacedVehicle(p.at, p.team));
    ASSERT_NE(g_roster.AddObject(v.back()), nullptr);
    ListNodeUnlink(&v.back()->managerLink);
    (p.awake ? g_roster.active : g_roster.dormant).AddTail(&v.back()->managerLink);
  }
  const float origin[3] = {0, 0, 0};
  float distance = 0;
  EXPECT_EQ(game->GameSessionNearestEnemy(0, origin, -40, 30, 200, 0, 0, &distance), v[2]);
  EXPECT_FLOAT_EQ(distance, 5.0f);
  // As near as the sleeping one and awake: walked first, and a tie does not replace it.
  v.push_back(new PlacedVehicle({0, 0, 5}, 3));
  ASSERT_NE(g_roster.AddObject(v.back()), nullptr);
  ListNodeUnlink(&v.back()->managerLink);
  g_roster.active.AddTail(&v.back()->managerLink);
  EXPECT_EQ(game->GameSessionNearestEnemy(0, origin, -40, 30, 200, 0, 0, nullptr), v.back());
  // The window's bounds count as inside: 10 .. 50 above the ground here.
  const float high[3] = {3, 20, 0};
  EXPECT_EQ(game->GameSessionNearestEnemy(0, high, -10, 30, 200, 0, 0, nullptr), v[3]);
  // Nothing within reach, or a reserved argument set: none, at 1e10.
  EXPECT_EQ(game->GameSessionNearestEnemy(0, origin, -40, 30, 0.5f, 0, 0, &distance), nullptr);
  EXPECT_FLOAT_EQ(distance, 1e10f);
  EXPECT_EQ(game->GameSessionNearestEnemy(0, origin, -40, 30, 200, 1, 0, &distance), nullptr);
  EXPECT_EQ(game->GameSessionNearestEnemy(2, origin, -40, 30, 4.5f, 0, 0, &distance), v[1]);
  g_roster.ClearAll();
}

TEST_F(SessionJoinTest, BuildingPointsGoToTheColoursRosterRecord) {
  GameSession* game = Start();
  const std::uint32_t before = g_playerRoster[3].points;
  game->GameSessionAddTeamStat(3, 40);
  game->GameSessionAddTeamStat(3, 20);
  EXPECT_EQ(g_playerRoster[3].points, before + 60);
  for (int colour : {16, 255, -1}) game->GameSessionAddTeamStat(colour, 1000);  // nobody's
  EXPECT_EQ(g_playerRoster[3].points, before + 60);
}

TEST_F(SessionJoinTest, TheJoinDeadlineAndTeamLookups) {
  GameSession* game = Start(0, 3, 0, 0, 0);
  EXPECT_EQ(game->GameSessionSetJoinDeadline(4242), 1);
  EXPECT_EQ(game->joinDeadline, 4242);
  ASSERT_NE(GameTeamByIndex(2), nullptr);
  EXPECT_EQ(GameTeamByIndex(2)->team, 2);
  EXPECT_EQ(GameTeamByIndex(3), nullptr);
  EXPECT_EQ(GameTeamByIndex(-1), nullptr);
}

}  // namespace
}  // namespace playertest
