// Finding games, the connection kinds, liveness and host migration, and lobby
// settings, with several netpeer processes on loopback (and on a lossy LAN): each has
// its own user folder and port, and every test a broadcast port of its own.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/net/net_lobby.h"
#include "tests/net/netpeer_lines.h"
#include "tests/support/lossy_lan.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace netpeer_lines;

const std::string kApp = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0";
const std::string kOtherApp = "0f0e0d0c0b0a09080706050403020100";
const std::string kGameData = "0102030405060708091011121314151617181920212223242526272829303132";

// A UDP port free just now, for a test's broadcast queries.
int FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::map<std::string, std::string> Env(const std::string& broadcastHost = "127.255.255.255") {
  static const int port = FreeUdpPort();
  return {{"TARVEX_NET_BROADCAST", broadcastHost + ":" + std::to_string(port)}, {"TARVEX_NET_TIMEOUT", "2000"}};
}

int CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return int(std::count(lines.begin(), lines.end(), line));
}

// B lists A's game by broadcast, C by TCP/IP to A's port; a machine of another
// application lists nothing; a rename shows on the same game; a closed game drops out.
TEST(NetDiscovery, GamesAreListedByBroadcastAndByAddressAndFollowTheHost) {
  const std::string a =
      "application " + kApp + "\n"
      "host Alpha 4\n"
      "player A " + Identity(0) + "\n"
      "wait players 3\n"
      "barrier listed 3\n"
      "desc Beta 4\n"
      "barrier renamed 3\n"
      "close\n";
  const std::string b =
      "provider 1\n"
      "application " + kOtherApp + "\n"
      "listfor 1500\n"
      "application " + kApp + "\n"
      "list Alpha\n"
      "joinlisted Alpha\n"
      "player B " + Identity(1) + "\n"
      "wait players 3\n"
      "barrier listed 3\n"
      "list Beta\n"
      "barrier renamed 3\n"
      "wait sys sessionlost\n"
      "listgone Beta\n";
  const std::string c =
      "provider 2 127.0.0.1:PORT\n"
      "application " + kApp + "\n"
      "list Alpha\n"
      "joinlisted Alpha\n"
      "player C " + Identity(2) + "\n"
      "wait players 3\n"
      "barrier listed 3\n"
      "list Beta\n"
      "barrier renamed 3\n";
  ProcessGroup group;
  const std::string port = StartHost(group, a, {}, Env());
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, b, Env());
  group.Start(kPeer, Replace(c, "PORT", port), Env());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group.Wait(i, kSeconds), 0) << group.Output(i);
  const auto lb = group.Lines(1), lc = group.Lines(2);
  EXPECT_TRUE(Matching(lb, "seen ").empty()) << Show(lb);
  for (const auto& lines : {lb, lc}) {
    // One or two players, as the other lister may have joined already.
    const std::vector<std::string> alpha = Matching(lines, "listed \"Alpha\" limit 4 players ");
    ASSERT_EQ(alpha.size(), 1u) << Show(lines);
    EXPECT_TRUE(alpha[0].ends_with("players 1 flags 0x00000000") || alpha[0].ends_with("players 2 flags 0x00000000"))
        << alpha[0];
    EXPECT_TRUE(Has(lines, "> joinlisted Alpha = 0x00000000")) << Show(lines);
    EXPECT_TRUE(Has(lines, "listed \"Beta\" limit 4 players 3 flags 0x00000000")) << Show(lines);
  }
  EXPECT_TRUE(Has(lb, "unlisted Beta")) << Show(lb);
  // Every pass ended with its timed-out call.
  EXPECT_TRUE(Matching(lb, "list pass without").empty()) << Show(lb);
  EXPECT_TRUE(Matching(lc, "list pass without").empty()) << Show(lc);
  EXPECT_TRUE(Has(lc, "sys setdesc \"Beta\" limit 4")) << Show(lc);
}

TEST(NetDiscovery, SerialCableModemAndBadAddressesSayWhy) {
  const std::string script =
      "providers\n"
      "provider 3\n"
      "provider 4\n"
      "provider 2 no-such-host.invalid\n"
      "provider 2 127.0.0.1:0\n"
      "provider 2\n"
      "provider 1\n";
  ProcessGroup group;
  group.Start(kPeer, script, Env());
  ASSERT_EQ(group.Wait(0, kSeconds), 0) << group.Output(0);
  const auto lines = group.Lines(0);
  const std::vector<std::string> expected = {
      "provider 1 54584e019c214f6a8b1702c45e903371 \"Local network\"",
      "provider 2 54584e021d7e4405a26bf0198c3a57e2 \"TCP/IP\"",
      "provider 3 54584e0366b04ad9912c7f08e54d12ab \"Serial cable\"",
      "provider 4 54584e04c73f418eb4500a6d29f18416 \"Modem\"",
      "ERROR: Serial cable connections are not available on this system: use the local network or TCP/IP.",
      "> provider 3 = 0x887700FA",
      "ERROR: Modem connections are not available on this system: use the local network or TCP/IP.",
      "> provider 4 = 0x887700FA",
      "ERROR: Net: the host name \"no-such-host.invalid\" does not resolve.",
      "> provider 2 no-such-host.invalid = 0x80070057",
      "ERROR: Net: \"127.0.0.1:0\" has no port from 1 to 65535 after its \":\".",
      "> provider 2 127.0.0.1:0 = 0x80070057",
      "> provider 2 = 0x00000000",  // no address: games are found by broadcast
      "> provider 1 = 0x00000000",
  };
  const std::vector<std::string> got(lines.begin() + 1, lines.begin() + 1 + std::min(lines.size() - 1, expected.size()));
  EXPECT_EQ(got, expected) << Show(lines);
}

// A is killed: B, whose player is the oldest left, becomes the host and orders the
// changes; C sees A's player leave; groups and their data stay. C, left alone, hosts.
TEST(NetDiscovery, AKilledHostHandsTheGameToTheOldestPlayer) {
  const std::string a =
      "host Mig 4 migrate\n"
      "player A " + Identity(0) + "\n"
      "group SV -\n"
      "add SV A\n"
      "group Game " + kGameData + "\n"
      "group *00* 090807060504030201\n"
      "add Game A\n"
      "wait players 3\n"
      "wait members Game 3\n"
      "barrier ready 3\n"
      "print ready\n"
      "pump 60000\n";
  const std::string b =
      "join 127.0.0.1:PORT\n"
      "player B " + Identity(1) + "\n"
      "add Game B\n"
      "wait members Game 3\n"
      "barrier ready 3\n"
      "wait sys host\n"
      "add SV B\n"
      "barrier after 2\n"
      "dump\n"
      "barrier end 2\n"
      "close\n";
  const std::string c =
      "join 127.0.0.1:PORT\n"
      "player C " + Identity(2) + "\n"
      "add Game C\n"
      "wait members Game 3\n"
      "barrier ready 3\n"
      "waitfile GOFILE\n"
      "setname C C2\n"
      "wait players 2\n"
      "wait members SV 1\n"
      "provider 1\n"
      "list Mig\n"
      "barrier after 2\n"
      "dump\n"
      "barrier end 2\n"
      "wait sys host\n"
      "print alone\n"
      "dump\n";
  ProcessGroup group;
  const std::string port = StartHost(group, a, {}, Env());
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(b, "PORT", port), Env());
  ASSERT_FALSE(group.WaitForLine(1, "> player", 30).empty()) << group.Output(1);
  // C asks for a change just after A is gone: unanswered, it goes to the next host.
  testsupport::TempFolder files;
  const std::string go = files.path().string() + "/go";
  group.Start(kPeer, Replace(Replace(c, "PORT", port), "GOFILE", go), Env());
  ASSERT_FALSE(group.WaitForLine(0, "ready", 60).empty()) << group.Output(0);
  group.Kill(0);
  std::ofstream(go) << "go\n";
  // A time-out of 2 s, then one round of changes.
  EXPECT_FALSE(group.WaitForLine(1, "sys host", 4).empty()) << group.Output(1);
  EXPECT_EQ(group.Wait(1, kSeconds), 0) << group.Output(1);
  EXPECT_EQ(group.Wait(2, kSeconds), 0) << group.Output(2);
  const auto lb = group.Lines(1), lc = group.Lines(2);
  EXPECT_TRUE(Has(lb, "Net: you are now the host.")) << Show(lb);
  EXPECT_TRUE(Has(lc, "sys destroy player 0x00000001")) << Show(lc);
  EXPECT_TRUE(Has(lc, "sys add B to SV")) << Show(lc);
  // The new host answers the listing now.
  EXPECT_TRUE(Has(lc, "listed \"Mig\" limit 4 players 2 flags 0x00000004")) << Show(lc);
  // C hosts only once B has left too.
  const std::vector<std::string> beforeDump(lc.begin(), std::find(lc.begin(), lc.end(), "dump begin"));
  EXPECT_FALSE(Has(beforeDump, "sys host")) << Show(lc);
  const std::vector<std::string> dump = Dump(lb);
  EXPECT_EQ(Dump(std::vector<std::string>(lc.begin(), std::find(lc.begin(), lc.end(), "alone"))), dump);
  // The ids depend on when B and C joined; names, data and members do not.
  ASSERT_EQ(dump.size(), 6u) << Show(dump);
  EXPECT_EQ(dump[0], "session \"Mig\" limit 4 flags 0x00000004 players 2");
  EXPECT_NE(dump[1].find("\"B\" data " + Identity(1)), std::string::npos) << Show(dump);
  EXPECT_NE(dump[2].find("\"C2\" data " + Identity(2)), std::string::npos) << Show(dump);
  // Answered by the new host: once C saw A go (system messages print later, when
  // netpeer next takes its messages; the layer's own line prints at once).
  const auto gone = std::find(lc.begin(), lc.end(), "Net: the host (machine 1) is gone.");
  EXPECT_TRUE(std::find(gone, lc.end(), "> setname C C2 = 0x00000000") != lc.end()) << Show(lc);
  EXPECT_NE(dump[3].find("\"SV\" data - members B"), std::string::npos) << Show(dump);
  EXPECT_NE(dump[4].find("\"Game\" data " + kGameData + " members B C"), std::string::npos) << Show(dump);
  EXPECT_NE(dump[5].find("\"*00*\" data 090807060504030201 members"), std::string::npos) << Show(dump);
  const std::vector<std::string> alone = Dump(lc);
  ASSERT_FALSE(alone.empty()) << Show(lc);
  EXPECT_EQ(alone[0], "session \"Mig\" limit 4 flags 0x00000004 players 1");
}

// Without the migrate flag a client loses the game when its host goes: it hears so
// once, and its next send says so once.
TEST(NetDiscovery, WithoutMigrationAClientLosesTheGameOnce) {
  const std::string a =
      "host NoMig 2\n"
      "player A " + Identity(0) + "\n"
      "wait players 2\n"
      "barrier ready 2\n"
      "print ready\n"
      "pump 60000\n";
  const std::string b =
      "join 127.0.0.1:PORT\n"
      "player B " + Identity(1) + "\n"
      "barrier ready 2\n"
      "wait sys sessionlost\n"
      "pump 500\n"
      "send all g first\n"
      "send all g second\n"
      "dump\n";
  ProcessGroup group;
  const std::string port = StartHost(group, a, {}, Env());
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(b, "PORT", port), Env());
  ASSERT_FALSE(group.WaitForLine(0, "ready", 60).empty()) << group.Output(0);
  group.Kill(0);
  EXPECT_EQ(group.Wait(1, kSeconds), 0) << group.Output(1);
  const auto lb = group.Lines(1);
  EXPECT_EQ(CountOf(lb, "sys sessionlost"), 1) << Show(lb);
  EXPECT_FALSE(Has(lb, "sys host")) << Show(lb);
  EXPECT_TRUE(Has(lb, "> send all g first = 0x88770136")) << Show(lb);
  EXPECT_TRUE(Has(lb, "> send all g second = 0x887700AA")) << Show(lb);
}

// Lobby settings files in a folder of their own, and the environment naming one.
struct LobbyFiles {
  testsupport::TempFolder files;
  std::string Write(const std::string& name, const plat::NetLobbySettings& s) {
    const std::string path = files.path().string() + "/" + name;
    std::ofstream(path) << plat::WriteLobbySettings(s);
    return path;
  }
  static std::map<std::string, std::string> EnvFor(const std::string& path) {
    auto e = Env();
    e["TARVEX_LOBBY"] = path;
    return e;
  }
  // A host's settings: the game named, 4 players, migrating, player "LH".
  static plat::NetLobbySettings Host(const std::string& game) {
    plat::NetLobbySettings host;
    host.create = true;
    host.game = game;
    host.maxPlayers = 4;
    host.flags = plat::kNetSessionMigrateHost;
    host.player = "LH";
    return host;
  }
};

// Lobby settings make one netpeer host and the others join, by address and by
// broadcast; a bad file is not lobbied and says why.
TEST(NetDiscovery, LobbySettingsHostAndJoinAtOnce) {
  LobbyFiles lobby;
  testsupport::TempFolder& files = lobby.files;
  auto write = [&](const std::string& name, const plat::NetLobbySettings& s) { return lobby.Write(name, s); };
  const plat::NetLobbySettings host = LobbyFiles::Host("Lobby game");
  const std::string script =
      "lobby\n"
      "wait players 3\n"
      "barrier done 3\n"
      "dump\n"
      "barrier end 3\n";
  ProcessGroup group;
  auto env = LobbyFiles::EnvFor;
  const std::string port = StartHost(group, script, {}, env(write("host.txt", host)));
  ASSERT_FALSE(port.empty());
  plat::NetLobbySettings byAddress = host;
  byAddress.create = false;
  byAddress.player = "LA";
  byAddress.address = "127.0.0.1:" + port;
  plat::NetLobbySettings byBroadcast = byAddress;
  byBroadcast.player = "LB";
  byBroadcast.kind = plat::kNetKindLocal;
  byBroadcast.address.clear();
  group.Start(kPeer, script, env(write("address.txt", byAddress)));
  group.Start(kPeer, script, env(write("broadcast.txt", byBroadcast)));
  {
    std::ofstream(files.path().string() + "/bad.txt") << "tarvex-lobby 1\ncreate perhaps\n";
  }
  group.Start(kPeer, "lobby\n", env(files.path().string() + "/bad.txt"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(group.Wait(i, kSeconds), 0) << group.Output(i);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Has(group.Lines(i), "> lobby = 0x00000000")) << group.Output(i);
    EXPECT_EQ(Dump(group.Lines(i)), Dump(group.Lines(0))) << group.Output(i);
  }
  EXPECT_EQ(Dump(group.Lines(0)).size(), 4u) << group.Output(0);
  EXPECT_EQ(Dump(group.Lines(0))[0], "session \"Lobby game\" limit 4 flags 0x00000004 players 3");
  const auto bad = group.Lines(3);
  EXPECT_TRUE(Has(bad, "> lobby = 0x8877042E")) << Show(bad);
  EXPECT_EQ(Matching(bad, "ERROR: Lobby: ").size(), 1u) << Show(bad);
}

// On the lossy LAN three machines find the game by broadcast on their subnet and
// survive the host's SIGKILL with one state.
TEST(NetDiscovery, LossyLanListsByBroadcastAndSurvivesTheHostsKill) {
  testsupport::LossyLan lan(3);
  if (!lan.Unavailable().empty()) GTEST_SKIP() << "no lossy LAN: " << lan.Unavailable();
  const auto env = Env("10.88.0.255");
  const std::string a =
      "host Far 3 migrate\n"
      "player A " + Identity(0) + "\n"
      "group Game " + kGameData + "\n"
      "add Game A\n"
      "wait members Game 3\n"
      "barrier ready 3\n"
      "print ready\n"
      "pump 60000\n";
  auto joiner = [&](const std::string& p) {
    return "provider 1\n"
           "list Far\n"
           "joinlisted Far\n"
           "player " + p + " " + Identity(p[0]) + "\n"
           "wait groups 1\n"
           "add Game " + p + "\n"
           "wait members Game 3\n"
           "barrier ready 3\n"
           "print past ready\n"
           "wait players 2\n"
           "wait members Game 2\n"
           "barrier after 2\n"
           "dump\n"
           "barrier end 2\n";
  };
  ProcessGroup group;
  const std::string port = StartHost(group, a, lan.Prefix(0), env);
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, joiner("B"), env, lan.Prefix(1));
  ASSERT_FALSE(group.WaitForLine(1, "> player", 60).empty()) << group.Output(1);
  group.Start(kPeer, joiner("C"), env, lan.Prefix(2));
  // A dies only once every machine has passed the barrier: a message of A's still
  // in flight when it dies is lost, and that is no fault of the survivors.
  ASSERT_FALSE(group.WaitForLine(0, "ready", 90).empty()) << group.Output(0);
  ASSERT_FALSE(group.WaitForLine(1, "past ready", 30).empty()) << group.Output(1);
  ASSERT_FALSE(group.WaitForLine(2, "past ready", 30).empty()) << group.Output(2);
  group.Kill(0);
  EXPECT_EQ(group.Wait(1, 120), 0) << group.Output(1);
  EXPECT_EQ(group.Wait(2, 120), 0) << group.Output(2);
  const auto lb = group.Lines(1), lc = group.Lines(2);
  EXPECT_TRUE(Has(lb, "sys host")) << Show(lb);
  EXPECT_TRUE(Has(lb, "> joinlisted Far = 0x00000000")) << Show(lb);
  EXPECT_TRUE(Has(lc, "> joinlisted Far = 0x00000000")) << Show(lc);
  EXPECT_EQ(Dump(lb), Dump(lc));
  ASSERT_EQ(Dump(lb).size(), 4u) << Show(lb);
  EXPECT_NE(Dump(lb)[3].find("\"Game\" data " + kGameData + " members B C"), std::string::npos) << Show(lb);
}

// The lobby file's reader: every field is checked.
TEST(NetLobbyFile, EveryFieldIsChecked) {
  const std::string good =
      "tarvex-lobby 1\ncreate no\ngame Duel at dawn\nlimit 16\nflags 0x4\nplayer BOB\nkind 2\naddress host.example:4000\n";
  plat::NetLobbySettings s;
  std::string error;
  ASSERT_TRUE(plat::ParseLobbySettings(good, s, error)) << error;
  EXPECT_FALSE(s.create);
  EXPECT_EQ(s.game, "Duel at dawn");
  EXPECT_EQ(s.maxPlayers, 16u);
  EXPECT_EQ(s.flags, plat::kNetSessionMigrateHost);
  EXPECT_EQ(s.player, "BOB");
  EXPECT_EQ(s.address, "host.example:4000");
  plat::NetLobbySettings again;
  ASSERT_TRUE(plat::ParseLobbySettings(plat::WriteLobbySettings(s), again, error)) << error;
  EXPECT_EQ(plat::WriteLobbySettings(again), plat::WriteLobbySettings(s));

  struct Case {
    std::string from, to, error;
  };
  const Case bad[] = {
      {"tarvex-lobby 1", "tarvex-lobby 2", "line 1: not a lobby file of version 1"},
      {"create no", "create maybe", "line 2: bad create \"maybe\""},
      {"game Duel at dawn", "game " + std::string(64, 'x'), "line 3: bad game"},
      {"game Duel at dawn", "game Du\tel", "line 3: bad game"},
      {"limit 16", "limit 65", "line 4: bad limit \"65\""},
      {"limit 16", "limit -1", "line 4: bad limit \"-1\""},
      {"limit 16", "limit 99999999999", "line 4: bad limit"},
      {"flags 0x4", "flags 0x5", "line 5: bad flags \"0x5\""},
      {"player BOB", "player BO B", "line 6: bad player"},
      {"player BOB", "player " + std::string(16, 'B'), "line 6: bad player"},
      {"kind 2", "kind 3", "line 7: bad kind \"3\""},
      {"address host.example:4000", "address host.example:70000", "line 8: bad address"},
      {"address host.example:4000", "address :4000", "line 8: bad address"},
      {"address host.example:4000", "colour red", "line 8: unknown key \"colour\""},
      {"address host.example:4000", "kind 1", "line 8: \"kind\" given twice"},
      {"address host.example:4000\n", "", "a TCP/IP join without an \"address\" line"},
      {"player BOB\n", "", "no \"player\" line"},
  };
  for (const Case& c : bad) {
    std::string text = good;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    EXPECT_FALSE(plat::ParseLobbySettings(text, s, error)) << c.to;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.to << ": " << error;
  }
  EXPECT_FALSE(plat::ParseLobbySettings(good + std::string(5000, '#'), s, error));
}

}  // namespace

namespace {

// The received texts of `prefix` in order must be "PREFIX 1" to "PREFIX n" and "PREFIX end".
bool InOrderWithoutGaps(const std::vector<std::string>& lines, const std::string& from, const std::string& prefix) {
  const std::vector<std::string> got = Matching(lines, "recv from " + from + ": " + prefix + " ");
  if (got.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < got.size(); ++i)
    if (got[i] != "recv from " + from + ": " + prefix + " " + std::to_string(i + 1)) return false;
  return got.back() == "recv from " + from + ": " + prefix + " end";
}

// For 30 s a member sends unreadable, truncated, oversized and forged frames, change
// requests it has no right to (and again), handshake frames out of place and junk to
// the listing port, while two good machines keep exchanging guaranteed messages: they
// get every one in order, all three end with one state, and the warnings stay few.
TEST(NetSoak, AHostileMemberChangesNothingForTheOthers) {
  const std::string a =
      "host Soak 3\n"
      "player A " + Identity(0) + "\n"
      "group Game " + kGameData + "\n"
      "add Game A\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "chatter B 30 from-A\n"
      "wait text from-B end\n"
      "barrier done 3\n"
      "dump\n"
      "barrier end 3\n";
  const std::string b =
      "join 127.0.0.1:PORT\n"
      "player B " + Identity(1) + "\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "chatter A 30 from-B\n"
      "wait text from-A end\n"
      "barrier done 3\n"
      "dump\n"
      "barrier end 3\n";
  const std::string s =
      "join 127.0.0.1:PORT\n"
      "player S " + Identity(2) + "\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "soak 30\n"
      "barrier done 3\n"
      "dump\n"
      "barrier end 3\n";
  ProcessGroup group;
  const std::string port = StartHost(group, a, {}, Env());
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(b, "PORT", port), Env());
  ASSERT_FALSE(group.WaitForLine(1, "> player", 30).empty()) << group.Output(1);
  group.Start(kPeer, Replace(s, "PORT", port), Env());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group.Wait(i, 150), 0) << group.Output(i);
  const auto la = group.Lines(0), lb = group.Lines(1), ls = group.Lines(2);
  EXPECT_TRUE(InOrderWithoutGaps(lb, "A", "from-A")) << Show(Matching(lb, "recv from A"));
  EXPECT_TRUE(InOrderWithoutGaps(la, "B", "from-B")) << Show(Matching(la, "recv from B"));
  const std::vector<std::string> dump = Dump(la);
  EXPECT_EQ(Dump(lb), dump);
  EXPECT_EQ(Dump(ls), dump);
  ASSERT_EQ(dump.size(), 5u) << Show(dump);
  EXPECT_EQ(dump[0], "session \"Soak\" limit 3 flags 0x00000000 players 3");
  EXPECT_NE(dump[4].find("\"Game\" data " + kGameData + " members A"), std::string::npos) << Show(dump);
  ASSERT_EQ(Matching(ls, "soak sent ").size(), 1u) << Show(ls);
  EXPECT_TRUE(Matching(ls, "soak: ").empty()) << Show(ls);
  // At most one warning line a second, each counting the ones held back.
  for (const auto* lines : {&la, &lb}) {
    EXPECT_LE(Matching(*lines, "Warning: Net: ").size(), 40u) << Show(*lines);
    EXPECT_FALSE(Matching(*lines, "Warning: Net: ").empty()) << Show(*lines);
  }
}

}  // namespace

// Once the hosted game publishes its description in the session's name ("<game cut
// at 15>|<map>|..."), a lobby join still finds it by the game's name, whole or cut;
// another name finds nothing.
TEST(NetDiscovery, ALobbyJoinFindsTheGameByNameAfterItPublishedItsDescription) {
  LobbyFiles lobby;
  auto write = [&](const std::string& name, const plat::NetLobbySettings& s) { return lobby.Write(name, s); };
  auto env = LobbyFiles::EnvFor;
  const plat::NetLobbySettings host = LobbyFiles::Host("LobbyGameWithALongName");
  ProcessGroup group;
  const std::string hostScript =
      "lobby\ndesc LobbyGameWithAL|Sun|12 4\nprint described\nwait players 3\nbarrier done 3\nbarrier end 3\n";
  const std::string port = StartHost(group, hostScript, {}, env(write("host.txt", host)));
  ASSERT_FALSE(port.empty());
  ASSERT_FALSE(group.WaitForLine(0, "described", 30).empty()) << group.Output(0);
  plat::NetLobbySettings join = host;
  join.create = false;
  join.address = "127.0.0.1:" + port;
  const std::vector<std::string> games = {"LobbyGameWithALongName", "LobbyGameWithAL", "LobbyGame"};
  for (std::size_t i = 0; i < games.size(); ++i) {
    join.game = games[i];
    join.player = "J" + std::to_string(i);
    const std::string script = i < 2 ? "lobby\nwait players 3\nbarrier done 3\nbarrier end 3\n" : "lobby\n";
    group.Start(kPeer, script, env(write(join.player + ".txt", join)));
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(group.Wait(i, kSeconds), 0) << group.Output(i);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Has(group.Lines(i), "> lobby = 0x00000000")) << group.Output(i);
  EXPECT_TRUE(Has(group.Lines(3), "> lobby = 0x887700DC")) << group.Output(3);
}
