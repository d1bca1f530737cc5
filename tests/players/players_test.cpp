// The player list, its per-frame update and the local player slots and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "common/registry.h"
#include "game/core/screen/app_state.h"
#include "platform/system/system.h"
#include "tests/players/players_fixture.h"

namespace playertest {
namespace {

// Checks that player objects, g_playerList and the slot array g_localPlayers stay in step.
// Constructing a TickPlayer puts it in the list, while tests without a session fill the slot
// themselves; deleting a player empties its slot again. The later tests start a session and use
// Join, so that a player leaving also affects its side and the application state.
class PlayerSlotsTest : public PlayersTest {};

TEST_F(PlayerSlotsTest, NamesComeFromTheSlotsPlayerTheRegistryOrTheUser) {
  // The expected name is built like the looked-up one: at most four characters, in upper case. The
  // lambda takes unsigned char because toupper is undefined for negative values.
  std::string user = plat::CurrentUserName().substr(0, 4);
  std::transform(user.begin(), user.end(), user.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  EXPECT_EQ(std::string(LocalPlayerName(0)), user);
  // Slots 1 and 3 do not fall back on the user name, and the out-of-range 4 and -1 give an empty
  // text, not a null pointer.
  EXPECT_EQ(std::string(LocalPlayerName(1)), "");
  EXPECT_EQ(std::string(LocalPlayerName(3)), "");
  EXPECT_EQ(std::string(LocalPlayerName(4)), "");
  EXPECT_EQ(std::string(LocalPlayerName(-1)), "");
  // Registry names count from 1, so "name2" serves slot 1, where "abcdef" is cut to "ABCD".
  ASSERT_TRUE(RegSetString("name2", "abcdef"));
  ASSERT_TRUE(RegSetString("name1", "zo"));
  EXPECT_EQ(std::string(LocalPlayerName(1)), "ABCD");
  EXPECT_EQ(std::string(LocalPlayerName(0)), "ZO");
  auto* p = new TickPlayer(2);
  g_localPlayers[2] = p;
  std::memcpy(p->name, "kiwi", 4);
  EXPECT_EQ(std::string(LocalPlayerName(2)), "KIWI");
}

TEST_F(PlayerSlotsTest, SlotLookups) {
  EXPECT_EQ(LocalPlayerSlot(-1), nullptr);
  EXPECT_EQ(FirstFreeLocalSlot(), 0);
  auto* p = new TickPlayer(2);
  g_localPlayers[2] = p;
  // -1 asks for any local player, here the one in slot 2.
  EXPECT_EQ(LocalPlayerSlot(-1), p);
  EXPECT_EQ(LocalPlayerSlot(2), p);
  EXPECT_EQ(LocalPlayerSlot(0), nullptr);
  EXPECT_EQ(LocalPlayerSlot(4), nullptr);
  EXPECT_EQ(LocalPlayerParticipant(2), nullptr);
  Participant part;
  p->participant = &part;
  EXPECT_EQ(LocalPlayerParticipant(2), &part);
  EXPECT_EQ(LocalPlayerParticipant(-1), &part);
  EXPECT_EQ(LocalPlayerParticipant(5), nullptr);
  // The side lives on the stack, so it is detached before the player is destroyed.
  p->participant = nullptr;
  delete p;
  EXPECT_EQ(g_localPlayers[2], nullptr);
}

TEST_F(PlayerSlotsTest, PlayersTakeConsecutiveIdsAndStartUnbound) {
  auto* a = new TickPlayer(0);
  auto* b = new TickPlayer(1);
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(std::string(a->name), "????");
  EXPECT_EQ(a->requestedTeam, 16);
  EXPECT_EQ(a->requestedColourEntry, 25);
  EXPECT_EQ(a->participant, nullptr);
  EXPECT_EQ(g_playerList.Count(), 2u);
}

TEST_F(PlayerSlotsTest, APlayerThatAsksToBeDeletedGoesInTheSameUpdateAndTheWalkGoesOn) {
  auto* a = new TickPlayer(0);
  auto* b = new TickPlayer(1);
  auto* c = new TickPlayer(2);
  g_localPlayers[0] = a;
  g_localPlayers[1] = b;
  g_localPlayers[2] = c;
  // The middle player goes, so the walk must get past a removed entry to reach c.
  b->deleteOnUpdate = true;
  UpdateAllPlayers();
  EXPECT_EQ(g_playerList.Count(), 2u);
  EXPECT_EQ(g_localPlayers[1], nullptr);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(c->updates, 1);
}

TEST_F(PlayerSlotsTest, TheLastLocalPlayerLeavingARunningGameEndsIt) {
  struct Case {
    const char* name;
    bool joined;
    int want;
  };
  const Case cases[] = {{"a side had been joined", true, 6}, {"nobody had joined", false, 15}};
  for (const Case& c : cases) {
    Start();
    TickPlayer* p = Join(0);
    // Set after Join so that the case decides the value: true ends in state 6, false in 15.
    g_playerJoined = c.joined;
    g_appState = kAppStateGameRuns;
    p->deleteOnUpdate = true;
    UpdateAllPlayers();
    EXPECT_EQ(g_appState, c.want) << c.name;
    EXPECT_EQ(g_localPlayerRemoved, 0) << c.name;
    GameSessionDelete();
  }
  // Another local player left: the game goes on.
  Start();
  TickPlayer* p = Join(0);
  Join(1);
  g_appState = kAppStateGameRuns;
  p->deleteOnUpdate = true;
  UpdateAllPlayers();
  EXPECT_EQ(g_appState, kAppStateGameRuns);
}

TEST_F(PlayerSlotsTest, DeletingLocalPlayersUnbindsTheirSides) {
  Start();
  TickPlayer* p = Join(0);
  // Fetched now, because p must not be read once DeleteLocalPlayers has run.
  Participant* side = p->participant;
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->player, p);
  DeleteLocalPlayers();
  EXPECT_EQ(side->player, nullptr);
  EXPECT_EQ(LocalPlayerSlot(-1), nullptr);
  // The side stays joined and can be taken again.
  EXPECT_FALSE(g_currentGame->joinedParticipants.empty());
}

}  // namespace
}  // namespace playertest
