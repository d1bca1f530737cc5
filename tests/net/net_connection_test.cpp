// The network connection: its calls out of turn, a host and a joiner in one process
// on loopback (the host's layer served by a thread of its own while the other side
// waits), the send estimate on a clock of the test's, and the lobby start.
#include "game/net/connection/net_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "game/core/console/console_output.h"
#include "platform/net/net_lobby.h"
#include "platform/system/system.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ConsoleSaid;
using testsupport::CountConsoleLines;

std::uint32_t g_now = 1000;
std::uint32_t TestClock() { return g_now; }

class NetConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    plat::SetEnv("TARVEX_NET_PORT", "0");
    plat::SetEnv("TARVEX_NET_TIMEOUT", "2000");
    plat::UnsetEnv("TARVEX_LOBBY");
  }
  void TearDown() override {
    host.NetDisconnect();
    client.NetDisconnect();
    testsupport::StopCapturingConsole();
  }
  NetConnection host, client;
  // Each connection of the test stands for a machine of its own identity.
  void Prepare(NetConnection& c) {
    c.NetSetWindowAndApp(nullptr, kApplicationGuid);
    static std::uint8_t next = 1;
    c.identity.fill(next++);
  }
  // Runs `work` while a thread keeps the host's layer answering.
  void WithHostServed(const std::function<void()>& work) {
    std::atomic<bool> stop{false};
    std::thread serve([&] {
      while (!stop) {
        host.directPlay->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    work();
    stop = true;
    serve.join();
  }
  // Hosts "Duel" on the local network kind and joins it by TCP/IP at the host's port.
  void HostAndJoin() {
    Prepare(host);
    Prepare(client);
    ASSERT_EQ(host.NetHostSession(kNetKindIpx, "Duel", "HOST", nullptr, 0), 0u);
    const std::string address = "127.0.0.1:" + std::to_string(host.directPlay->Port());
    struct Seen {
      std::vector<std::string> calls;
      plat::NetGuid instance{};
    } seen;
    auto callback = [](const plat::NetSessionDesc* d, std::uint32_t*, std::uint32_t flags, void* context) {
      auto* s = static_cast<Seen*>(context);
      if (!d) {
        s->calls.push_back(flags & kNetEnumTimedOut ? "end" : "new pass");
        return false;
      }
      s->calls.push_back(d->name);
      s->instance = d->instance;
      return true;
    };
    WithHostServed([&] {
      // The address with a size of 0: its text and its terminating zero.
      ASSERT_EQ(client.NetEnumSessions(kNetKindTcpIp, address.c_str(), 0, callback, &seen), 0u);
      for (int i = 0; i < 400 && std::find(seen.calls.begin(), seen.calls.end(), "Duel") == seen.calls.end(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        client.NetRefreshSessions();
      }
      // Every pass begins by telling the caller to empty its list.
      ASSERT_FALSE(seen.calls.empty());
      EXPECT_EQ(seen.calls.front(), "new pass");
      EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), "new pass"),
                std::count(seen.calls.begin(), seen.calls.end(), "end"));
      ASSERT_NE(std::find(seen.calls.begin(), seen.calls.end(), "Duel"), seen.calls.end());
      ASSERT_EQ(client.NetJoinSession(seen.instance), 0u);
      EXPECT_TRUE(client.sessionOpen);
      EXPECT_FALSE(client.enumerating);
      ASSERT_EQ(client.NetCreateLocalPlayer("JOIN"), 0u);
    });
  }
  // Serves both sides until `done` holds (at most 4 s).
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      host.directPlay->Poll();
      client.directPlay->Poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(NetConnectionTest, CallsOutOfTurnAnswerAsTheirTableSays) {
  struct Case {
    const char* what;
    std::function<std::uint32_t(NetConnection&)> call;
    std::uint32_t result;
  };
  const std::vector<Case> cases = {
      {"join before any listing", [](NetConnection& c) { return c.NetJoinSession(plat::NetGuid{}); }, 0x88770140},
      {"host with kind 5", [](NetConnection& c) { return c.NetHostSession(5, "Duel", "P", nullptr, 0); }, 0x80004005},
      {"host with kind 0", [](NetConnection& c) { return c.NetHostSession(0, "Duel", "P", nullptr, 0); }, 0x80004005},
      {"the local player without a session", [](NetConnection& c) { return c.NetCreateLocalPlayer("P"); }, 0x887700AA},
      {"a receive without a session",
       [](NetConnection& c) {
         std::uint32_t size = 0;
         return c.NetReceive(nullptr, nullptr, nullptr, &size, 0);
       },
       0x887700BE},
      {"a session description set by a client",
       [](NetConnection& c) { return c.NetSetSessionDesc(plat::NetSessionDesc{}); }, 0x8877000A},
      {"the local player on the host",
       [](NetConnection& c) {
         EXPECT_EQ(c.NetHostSession(kNetKindIpx, "Duel", "P", nullptr, 0), 0u);
         return c.NetCreateLocalPlayer("Q");
       },
       0x80004005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetConnection connection;
    Prepare(connection);
    EXPECT_EQ(c.call(connection), c.result);
    // A failed host leaves nothing behind.
    if (std::string(c.what).rfind("host with", 0) == 0) EXPECT_EQ(connection.directPlay, nullptr);
    connection.NetDisconnect();
  }
}

TEST_F(NetConnectionTest, AJoinerFindsTheHostMakesOnePlayerAndBothListTheSession) {
  HostAndJoin();
  // A second call makes no second player.
  EXPECT_EQ(client.NetCreateLocalPlayer("JOIN"), 0u);
  EXPECT_EQ(CountConsoleLines("*** HOSTING ***"), 1);
  EXPECT_EQ(CountConsoleLines("*** Connected ***"), 1);
  ASSERT_TRUE(Until([&] { return host.directPlay->Players().size() == 2; }));
  EXPECT_EQ(client.directPlay->Players().size(), 2u);
  EXPECT_TRUE(host.isHost && host.isConnected);
  EXPECT_TRUE(!client.isHost && client.isConnected);

  testsupport::ClearConsoleLines();
  client.NetDumpPlayers();
  const std::vector<std::string> lines = testsupport::ConsoleLines();
  const std::vector<std::string> want = {"\n*** PLAYERS ***\n", "0x00000001: (p) \"HOST\" remote  server-player\n",
                                         "0x00000002: (p) \"JOIN\" local  \n", "*** Groups ***\n"};
  EXPECT_EQ(lines, want) << testsupport::ConsoleText();

  // Both listen to the same session description; only the host may change it.
  const plat::NetSessionDesc* desc = client.NetGetSessionDesc();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->name, "Duel");
  EXPECT_EQ(desc->flags, plat::kNetSessionMigrateHost);
  EXPECT_EQ(client.NetSetSessionDesc(*desc), 0x8877000Au);

  // Every connection reads the capabilities: the budget of a joined or hosted session
  // is not 0 (it was, when only the dialog read them).
  EXPECT_GT(host.NetSendBudget(1000, 0, 0), 0);
  EXPECT_GT(client.NetSendBudget(1000, 0, 0), 0);

  // The host leaves a game that migrates: the joiner's receive sees the layer's "you
  // are the host" message (once the host is silent for the layer's timeout), answers
  // it with sender 0 and makes this machine the host.
  host.NetDisconnect();
  bool sawHost = false;
  for (int i = 0; i < 1000 && !sawHost; ++i) {
    std::uint8_t buffer[256];
    std::uint32_t size = sizeof buffer;
    plat::NetId from = 99, to = 99;
    const std::uint32_t r = client.NetReceive(&from, &to, buffer, &size, 0);
    if (r == 0 && from == 0 && size >= 4 && buffer[0] == 0x01 && buffer[1] == 0x01) sawHost = true;
    if (r == plat::kNetNoMessages) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(sawHost);
  EXPECT_TRUE(client.isHost && client.isConnected);

  // Leaving: the line once, then nothing.
  testsupport::ClearConsoleLines();
  client.NetDisconnect();
  client.NetDisconnect();
  EXPECT_EQ(CountConsoleLines("*** DISCONNECTED ***"), 1);
  EXPECT_EQ(client.directPlay, nullptr);
  EXPECT_EQ(client.localPlayer, 0u);
}

TEST_F(NetConnectionTest, GroupsDataAndLocalValues) {
  Prepare(host);
  ASSERT_EQ(host.NetHostSession(kNetKindIpx, "Duel", "HOST", nullptr, 0), 0u);
  plat::NetId groups[5];
  for (int i = 0; i < 5; ++i) {
    const std::string name = "*0" + std::to_string(i) + "*";
    groups[i] = host.NetCreateGroup(name.c_str(), nullptr, 0);
    ASSERT_NE(groups[i], 0u) << name;
  }
  plat::NetId ids[2] = {};
  EXPECT_EQ(host.NetListGroups(ids, 2), 2u);
  EXPECT_EQ(ids[1], groups[1]);
  EXPECT_EQ(host.NetFindGroup("*03*"), groups[3]);
  EXPECT_EQ(host.NetFindGroup("*3*"), 0u);

  // A group without data: 0, and the reason left behind. The trace of the result is a
  // network debug line: nothing on standard error or the console unless class 8 is on.
  std::uint8_t buffer[16];
  const std::uint32_t mask = g_debugClassMask;
  g_debugClassMask = 0;
  testsupport::ClearConsoleLines();
  testing::internal::CaptureStderr();
  EXPECT_EQ(host.NetGetData(groups[0], buffer, sizeof buffer, 0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CountConsoleLines("Connected!"), 0);
  EXPECT_EQ(host.lastResult, 0x80004005u);
  g_debugClassMask = 8;
  EXPECT_EQ(host.NetGetData(groups[0], buffer, sizeof buffer, 0), 0u);
  EXPECT_EQ(CountConsoleLines("Connected!"), 1);
  g_debugClassMask = mask;
  // 20 bytes of player data into 16 bytes: 16 copied, 20 answered.
  std::uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = std::uint8_t(i + 1);
  ASSERT_EQ(host.NetSetPlayerData(host.localPlayer, data, sizeof data), 0u);
  std::uint8_t out[17] = {};
  EXPECT_EQ(host.NetGetData(host.localPlayer, out, 16, 1), 20u);
  EXPECT_EQ(out[15], 16);
  EXPECT_EQ(out[16], 0);
  // Asked as a group, a player has no data.
  EXPECT_EQ(host.NetGetData(host.localPlayer, out, 16, 0), 0u);

  // Local values hold this machine's 8-byte pointers.
  const std::uint64_t value = 0x1122334455667788ull;
  EXPECT_EQ(host.NetSetGroupLocalValue(groups[2], value), 0u);
  EXPECT_EQ(host.NetGetGroupLocalValue(groups[2]), value);
  EXPECT_EQ(host.NetGetPlayerLocalValue(0xDEAD), 0u);

  EXPECT_EQ(host.NetGetGroupName(groups[4]), std::string("*04*"));
  EXPECT_EQ(host.NetGetPlayerName(groups[4]), nullptr);
  EXPECT_EQ(host.NetDestroyGroup(groups[4]), 0u);
  EXPECT_EQ(host.NetFindGroup("*04*"), 0u);
}

TEST_F(NetConnectionTest, TheSendBudgetFollowsTheBacklog) {
  NetConnection c;
  c.clock = TestClock;
  // The rate of the built-in 1288 hundred-baud.
  const float rate = float(1.0 / (1288 * 12.5));
  struct Case {
    const char* what;
    float backlog, seconds;
    std::uint32_t elapsedMs;
    std::int32_t timeMs;
    std::uint32_t flags;
    std::int32_t budget;
  };
  const std::vector<Case> cases = {
      {"a quarter second queued, 200 ms", 0.25f, rate, 0, 200, 0, 0},
      {"a quarter second queued, 1000 ms", 0.25f, rate, 0, 1000, 0, 12075},
      {"guaranteed: half the time", 0.25f, rate, 0, 1000, plat::kNetSendGuaranteed, 6037},
      {"the queue drained in real time", 0.25f, rate, 250, 1000, 0, 16100},
      {"more than drained", 0.25f, rate, 5000, 1000, 0, 16100},
      {"no capabilities read", 0.0f, 0.0f, 0, 1000, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.secondsPerByte = c.guaranteedSecondsPerByte = k.seconds;
    c.sendBacklog = k.backlog;
    c.lastSendTime = g_now;
    g_now += k.elapsedMs;
    EXPECT_EQ(c.NetSendBudget(k.timeMs, 0, k.flags), k.budget);
  }
  // A guaranteed send of 100 bytes with headers of 20: (100 + 20) * 2 bytes' worth.
  c.sendBacklog = 0.0f;
  c.lastSendTime = g_now;
  c.guaranteedCaps.headerLength = 20;
  c.guaranteedSecondsPerByte = rate;
  std::uint8_t bytes[100] = {};
  c.NetRawSend(bytes, sizeof bytes, 0, plat::kNetSendGuaranteed);
  EXPECT_FLOAT_EQ(c.sendBacklog, 240 * rate);
}

TEST_F(NetConnectionTest, ALobbyStartHostsWithAtLeastTwoPlayersAndOnlyTheMigrateHostFlag) {
  testsupport::TempFolder folder;
  for (const std::uint32_t limit : {0u, 1u, 5u}) {
    SCOPED_TRACE(limit);
    plat::NetLobbySettings s;
    s.create = true;
    s.game = "Lobby Game";
    s.maxPlayers = limit;
    s.flags = 0;
    s.player = "LOBB";
    s.kind = plat::kNetKindTcpIp;
    std::string text = plat::WriteLobbySettings(s);
    plat::SetEnv("TARVEX_LOBBY", folder.Write("lobby.txt", text));
    NetConnection c;
    Prepare(c);
    ASSERT_EQ(c.NetLobbyConnect(), 0u);
    EXPECT_TRUE(c.isConnected && c.isHost && c.lobbyConnected);
    const plat::NetSessionDesc* desc = c.NetGetSessionDesc();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->maxPlayers, limit < 2 ? 16u : limit);
    EXPECT_EQ(desc->flags, plat::kNetSessionMigrateHost);
    EXPECT_EQ(c.NetGetPlayerName(c.localPlayer), std::string("LOBB"));
    EXPECT_GT(c.NetSendBudget(1000, 0, 0), 0);
    c.NetDisconnect();
    EXPECT_FALSE(c.lobbyConnected);
  }
  EXPECT_EQ(CountConsoleLines("*** CONNECTED ***"), 3);
  // Without a lobby file: not lobbied, and nothing connected.
  plat::UnsetEnv("TARVEX_LOBBY");
  NetConnection c;
  EXPECT_EQ(c.NetLobbyConnect(), 0x8877042Eu);
  EXPECT_FALSE(c.isConnected);
}

// The game browser's way back from a game's information: a machine with a port of its
// own joins to look, leaves and closes, lists anew from the same port, joins the same
// game again and reads its description before it makes its player (as JOIN on the
// list does).
TEST_F(NetConnectionTest, AMachineThatLookedAndWentBackJoinsAgainAndReadsTheDescriptionFirst) {
  Prepare(host);
  Prepare(client);
  ASSERT_EQ(host.NetHostSession(kNetKindIpx, "Duel", "HOST", nullptr, 0), 0u);
  const std::string address = "127.0.0.1:" + std::to_string(host.directPlay->Port());
  const std::string clientPort = std::to_string(20000 + (getpid() % 9000) * 5 + 1);
  plat::SetEnv("TARVEX_NET_PORT", clientPort.c_str());
  struct Seen {
    plat::NetGuid instance{};
    bool listed = false;
  } seen;
  auto callback = [](const plat::NetSessionDesc* d, std::uint32_t*, std::uint32_t flags, void* context) {
    auto* s = static_cast<Seen*>(context);
    if (!d) {
      if (!(flags & kNetEnumTimedOut)) s->listed = false;  // a new pass
      return true;
    }
    s->instance = d->instance;
    s->listed = true;
    return true;
  };
  auto listed = [&] {
    for (int i = 0; i < 400 && !seen.listed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      client.NetRefreshSessions();
    }
    return seen.listed;
  };
  WithHostServed([&] {
    ASSERT_EQ(client.NetEnumSessions(kNetKindTcpIp, address.c_str(), 0, callback, &seen), 0u);
    ASSERT_TRUE(listed());
    ASSERT_EQ(client.NetJoinSession(seen.instance), 0u);
    ASSERT_EQ(client.NetCreateLocalPlayer("LOOK"), 0u);
    ASSERT_EQ(client.directPlay->Port(), std::stoi(clientPort));
    // Back to the list: leave, close, list again.
    client.NetBrowseSessions();
    client.NetCloseSession();
    seen.listed = false;
    ASSERT_EQ(client.NetEnumSessions(kNetKindTcpIp, address.c_str(), 0, callback, &seen), 0u);
    ASSERT_TRUE(listed());
    EXPECT_EQ(client.NetJoinSession(seen.instance), 0u);
    // Joined, before its player: the description reads (the browser decides by it).
    const plat::NetSessionDesc* desc = client.NetGetSessionDesc();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->name, "Duel");
    EXPECT_EQ(client.NetCreateLocalPlayer("PLAY"), 0u);
  });
  EXPECT_TRUE(Until([&] { return host.directPlay->Players().size() == 2; }));
}

TEST(NetResultText, NamesTheCodesAndOwnsUpToTheRest) {
  EXPECT_STREQ(NetResultText(0), "Connected!");
  EXPECT_STREQ(NetResultText(0x8877042E), "Not lobbied");
  EXPECT_STREQ(NetResultText(0x887700F0), "Connection timed out..");
  EXPECT_STREQ(NetResultText(0x80004005), "Some error happened and I don't know what it is!");
  EXPECT_STREQ(NetResultText(0x12345678), "Some error happened and I don't know what it is!");
}

}  // namespace
