// The network layer on one machine: the host's own state, limits and result codes.
// Sessions of several machines are tested with netpeer processes (tests/net).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/net/net_play.h"

namespace {

using plat::NetId;
using plat::NetPlay;


// Start opens a port but no session. Calls that need a session must say so with kNetNoConnection,
// while Receive just reports that there is nothing to read.
TEST(NetPlay, WithoutASessionEverythingAnswersNoConnection) {
  NetPlay net;
  ASSERT_EQ(net.Start(0), plat::kNetOk);
  EXPECT_NE(net.Port(), 0);
  // Not 0 beforehand, so that the check after CreatePlayer shows the failed call clearing it.
  NetId id = 7;
  const char hi[] = "hi";
  EXPECT_EQ(net.Send(1, 0, 0, hi, 2), plat::kNetNoConnection);
  EXPECT_EQ(net.CreatePlayer("P", nullptr, 0, id), plat::kNetNoConnection);
  EXPECT_EQ(id, 0u);
  plat::NetSessionDesc desc;
  EXPECT_EQ(net.GetSessionDesc(desc), plat::kNetNoConnection);
  // Set to 9 for the same reason: Receive clears the sender even when no message waits.
  NetId from = 9, to = 9;
  std::uint32_t size = 4;
  char buffer[4];
  EXPECT_EQ(net.Receive(from, to, buffer, size), plat::kNetNoMessages);
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(net.Join("127.0.0.1", plat::NetGuid{}), plat::kNetInvalidParams);  // no port
  EXPECT_EQ(net.Join("127.0.0.1:0", plat::NetGuid{}), plat::kNetInvalidParams);
  // An object that was never started gives a code of its own, distinct from one that is started
  // but has no session.
  NetPlay unstarted;
  EXPECT_EQ(unstarted.Host(desc), plat::kNetUninitialized);
}

// Gives each test a fresh session hosted by this process alone, with room for two players. A
// failed assertion in SetUp skips the test body, so the tests can rely on the session being there.
class HostedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(net_.Start(0), plat::kNetOk);
    desc_.name = "Battle";
    desc_.maxPlayers = 2;
    desc_.flags = plat::kNetSessionMigrateHost;
    // Host also fills in desc_.instance, which is not set here; the tests compare later
    // descriptions with that id.
    ASSERT_EQ(net_.Host(desc_), plat::kNetOk);
  }
  NetPlay net_;
  plat::NetSessionDesc desc_;
};

TEST_F(HostedSession, PlayersAndGroupsKeepTheirOrderDataAndLimits) {
  EXPECT_NE(desc_.instance, plat::NetGuid{}) << "a fresh instance id";
  EXPECT_TRUE(net_.IsHost());
  const std::uint8_t identity[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  NetId player = 0;
  ASSERT_EQ(net_.CreatePlayer("HOST", identity, sizeof identity, player), plat::kNetOk);
  EXPECT_NE(player, 0u);
  EXPECT_EQ(net_.LocalPlayer(), player);
  NetId second = 0;
  // The session has room for two, so the refusal comes from the rule for each machine and not from
  // the player limit.
  EXPECT_NE(net_.CreatePlayer("TWO", nullptr, 0, second), plat::kNetOk) << "one player per machine";

  const std::vector<std::uint8_t> info(32, 0x33), colour(9, 0x09);
  NetId sv = 0, game = 0, red = 0;
  ASSERT_EQ(net_.CreateGroup("SV", nullptr, 0, sv), plat::kNetOk);
  ASSERT_EQ(net_.CreateGroup("Game", info.data(), info.size(), game), plat::kNetOk);
  ASSERT_EQ(net_.CreateGroup("*00*", colour.data(), colour.size(), red), plat::kNetOk);
  EXPECT_EQ(net_.Groups(), (std::vector<NetId>{sv, game, red}));
  NetId bad = 0;
  // 16 characters is one more than a name may have, and the 1025 bytes below are one more than the
  // data limit.
  EXPECT_EQ(net_.CreateGroup(std::string(16, 'g'), nullptr, 0, bad), plat::kNetInvalidParams);
  std::vector<std::uint8_t> tooMuch(1025);
  EXPECT_EQ(net_.CreateGroup("Big", tooMuch.data(), tooMuch.size(), bad), plat::kNetInvalidParams);

  // Data: a size query, a short buffer (copies what fits, says the full size), a whole read.
  std::uint32_t size = 0;
  // With a null buffer nothing is copied, and size goes from 0 to the 32 bytes that the group
  // holds.
  EXPECT_EQ(net_.GetData(game, nullptr, size), plat::kNetBufferTooSmall);
  EXPECT_EQ(size, 32u);
  std::uint8_t part[16] = {};
  // size is both input and output. The last call left 32 in it, so without this line the next one
  // would be told that the 16-byte array has room for 32.
  size = sizeof part;
  EXPECT_EQ(net_.GetData(game, part, size), plat::kNetBufferTooSmall);
  EXPECT_EQ(size, 32u);
  // The last byte of the short buffer is filled too, so the copy uses all the room it was given.
  EXPECT_EQ(part[15], 0x33);
  std::uint8_t whole[64] = {};
  size = sizeof whole;
  // This group was made without data: the read succeeds and size drops from 64 to 0.
  EXPECT_EQ(net_.GetData(sv, whole, size), plat::kNetOk);
  EXPECT_EQ(size, 0u);

  // Members in insertion order; a player leaves its groups when it goes.
  EXPECT_EQ(net_.AddPlayerToGroup(game, player), plat::kNetOk);
  EXPECT_EQ(net_.AddPlayerToGroup(game, player), plat::kNetInvalidParams);
  // The code tells which of the two ids is unknown, the player here and the group in the next
  // call.
  EXPECT_EQ(net_.AddPlayerToGroup(sv, 12345), plat::kNetInvalidPlayer);
  EXPECT_EQ(net_.AddPlayerToGroup(12345, player), plat::kNetInvalidGroup);
  std::vector<NetId> members;
  EXPECT_EQ(net_.GroupPlayers(game, members), plat::kNetOk);
  EXPECT_EQ(members, std::vector<NetId>{player});
  // The vector still holds the player from the call before, so the empty result also shows that
  // GroupPlayers replaces its contents instead of adding to them.
  EXPECT_EQ(net_.GroupPlayers(game, members, true), plat::kNetOk);
  EXPECT_TRUE(members.empty()) << "the host's own player is not remote";

  // The local value holds 64 bits and is the machine's own.
  EXPECT_EQ(net_.SetLocalValue(game, 0x0123456789ABCDEFull), plat::kNetOk);
  std::uint64_t value = 0;
  EXPECT_EQ(net_.GetLocalValue(game, value), plat::kNetOk);
  EXPECT_EQ(value, 0x0123456789ABCDEFull);

  ASSERT_EQ(net_.DestroyPlayer(player), plat::kNetOk);
  EXPECT_EQ(net_.GroupPlayers(game, members), plat::kNetOk);
  EXPECT_TRUE(members.empty());
  EXPECT_TRUE(net_.Players().empty());
  // Groups outlive the player that made them; ids are never used again.
  EXPECT_EQ(net_.Groups().size(), 3u);
  NetId again = 0;
  ASSERT_EQ(net_.CreatePlayer("HOST", identity, sizeof identity, again), plat::kNetOk);
  // red was the last id given out before this, so a greater one shows that the destroyed player's
  // id was not handed out again.
  EXPECT_GT(again, red);
}

TEST_F(HostedSession, SendsCheckSizeSenderAndTarget) {
  NetId player = 0;
  ASSERT_EQ(net_.CreatePlayer("HOST", nullptr, 0, player), plat::kNetOk);
  std::vector<std::uint8_t> message(4097, 1);
  // 4097 bytes is one over the limit; the next call sends 4096 and passes.
  EXPECT_EQ(net_.Send(player, 0, plat::kNetSendGuaranteed, message.data(), message.size()), plat::kNetSendTooBig);
  EXPECT_EQ(net_.Send(player, 0, 0, message.data(), 4096), plat::kNetOk) << "nobody else: nothing sent";
  EXPECT_EQ(net_.Send(player, 999, 0, message.data(), 10), plat::kNetInvalidPlayer) << "target gone";
  EXPECT_EQ(net_.Send(999, 0, 0, message.data(), 10), plat::kNetInvalidPlayer) << "not this machine's player";
  NetId from = 0, to = 0;
  std::uint32_t size = 16;
  std::uint8_t buffer[16];
  EXPECT_EQ(net_.Receive(from, to, buffer, size), plat::kNetNoMessages) << "never looped back";
}

TEST_F(HostedSession, TheHostSetsTheDescriptionWithinItsLimits) {
  plat::NetSessionDesc d;
  ASSERT_EQ(net_.GetSessionDesc(d), plat::kNetOk);
  EXPECT_EQ(d.instance, desc_.instance);
  EXPECT_EQ(d.name, "Battle");
  EXPECT_EQ(d.maxPlayers, 2u);
  // Starts from the full current description and makes only the name too long, so the name is what
  // gets refused.
  d.name = std::string(64, 'x');
  EXPECT_EQ(net_.SetSessionDesc(d), plat::kNetInvalidParams);
  d.name = "Renamed";
  d.maxPlayers = 8;
  // An empty instance is not an error here: the call succeeds, changes the other fields and keeps
  // the session's id.
  d.instance = plat::NetGuid{};
  EXPECT_EQ(net_.SetSessionDesc(d), plat::kNetOk);
  plat::NetSessionDesc now;
  ASSERT_EQ(net_.GetSessionDesc(now), plat::kNetOk);
  EXPECT_EQ(now.name, "Renamed");
  EXPECT_EQ(now.maxPlayers, 8u);
  EXPECT_EQ(now.instance, desc_.instance) << "the session keeps its id";
}

}  // namespace
