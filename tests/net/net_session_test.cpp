// Sessions of several netpeer processes on loopback (and on a lossy LAN of network
// namespaces): every machine must end with the same state, see the others' changes
// in the host's one order, get every guaranteed message once and in order, and refuse
// what a machine may not do or what does not come from a member of the session.
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/net/netpeer_lines.h"
#include "tests/support/lossy_lan.h"
#include "tests/support/program/process_group.h"

namespace {

using namespace netpeer_lines;

// Starts the host's script, then each joiner's script with "PORT" replaced by the
// host's port; waits for all and answers their exit codes.
std::vector<int> RunSession(ProcessGroup& group, const std::string& hostScript, const std::vector<std::string>& joiners) {
  const std::string port = StartHost(group, hostScript);
  for (const std::string& script : joiners) group.Start(kPeer, Replace(script, "PORT", port));
  std::vector<int> codes;
  for (int i = 0; i < group.size(); ++i) codes.push_back(group.Wait(i, kSeconds));
  return codes;
}

// A session of `n` machines: the host makes "SV", then, once every machine has its
// player, "Game" (32 bytes) and "*00*" (9 bytes); every machine joins "Game" and
// sends one guaranteed and one unguaranteed message to all.
class MeshOfN : public ::testing::TestWithParam<int> {};

TEST_P(MeshOfN, AllMachinesEndWithOneStateAndSeeChangesInOneOrder) {
  const int n = GetParam();
  const std::string others = std::to_string(2 * (n - 1));
  const std::string all = std::to_string(n);
  const std::string host = "host Battle " + all + " migrate\n"
      "player P0 " + Identity(0) + "\n"
      "group SV -\n"
      "add SV P0\n"
      "wait players " + all + "\n"
      "group Game 0102030405060708091011121314151617181920212223242526272829303132\n"
      "group *00* 090807060504030201\n"
      "add Game P0\n"
      "wait members Game " + all + "\n"
      "send all g guaranteed from P0\n"
      "send all u unguaranteed from P0\n"
      "wait recv " + others + "\n"
      "barrier done " + all + "\n"
      "dump\n"
      "barrier end " + all + "\n";
  std::vector<std::string> joiners;
  for (int i = 1; i < n; ++i) {
    const std::string p = "P" + std::to_string(i);
    joiners.push_back("join 127.0.0.1:PORT\n"
                      "player " + p + " " + Identity(i) + "\n"
                      "wait groups 3\n"
                      "add Game " + p + "\n"
                      "wait members Game " + all + "\n"
                      "send all g guaranteed from " + p + "\n"
                      "send all u unguaranteed from " + p + "\n"
                      "wait recv " + others + "\n"
                      "barrier done " + all + "\n"
                      "dump\n"
                      "barrier end " + all + "\n");
  }
  ProcessGroup group;
  const std::vector<int> codes = RunSession(group, host, joiners);
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(codes[i], 0) << "machine " << i << ":\n" << group.Output(i);
    lines.push_back(group.Lines(i));
  }
  const std::vector<std::string> dump = Dump(lines[0]);
  ASSERT_FALSE(dump.empty()) << group.Output(0);
  EXPECT_EQ(dump.size(), std::size_t(1 + n + 3)) << Show(dump);
  EXPECT_EQ(dump[0], "session \"Battle\" limit " + all + " flags 0x00000004 players " + all);
  std::string gameMembers = " members";
  std::vector<std::string> sorted;
  for (int i = 0; i < n; ++i) sorted.push_back("P" + std::to_string(i));
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(Dump(lines[i]), dump) << "machine " << i;
    EXPECT_TRUE(Has(Dump(lines[i]), "player 0x00000001 \"P0\" data " + Identity(0)));
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      // Each message once, with its sender taken from the connection.
      const std::string from = "P" + std::to_string(j);
      EXPECT_EQ(Matching(lines[i], "recv from " + from + ": guaranteed").size(), 1u) << Show(lines[i]);
      EXPECT_TRUE(Has(lines[i], "recv from " + from + ": guaranteed from " + from));
      EXPECT_TRUE(Has(lines[i], "recv from " + from + ": unguaranteed from " + from));
    }
    EXPECT_TRUE(Matching(lines[i], "recv from P" + std::to_string(i)).empty()) << "never looped back";
  }
  // The groups keep their data and their members in the order they were added.
  bool sawGame = false;
  for (const std::string& l : dump) {
    if (l.find("\"SV\" data - members P0") != std::string::npos) continue;
    if (l.find("\"*00*\" data 090807060504030201 members") != std::string::npos) continue;
    if (l.find("\"Game\" data 0102030405060708091011121314151617181920212223242526272829303132 members") !=
        std::string::npos) {
      sawGame = true;
      for (int i = 0; i < n; ++i) EXPECT_NE(l.find(" P" + std::to_string(i)), std::string::npos) << l;
      continue;
    }
    EXPECT_EQ(l.rfind("group ", 0), std::string::npos) << "unexpected " << l;
  }
  EXPECT_TRUE(sawGame) << Show(dump);
  // The joins to "Game" come from every machine at once; the host orders them, and
  // every machine sees the others' in that order.
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      auto seen = [&](int who) {
        std::vector<std::string> out;
        for (const std::string& l : Matching(lines[who], "sys add "))
          if (l != "sys add P" + std::to_string(a) + " to Game" && l != "sys add P" + std::to_string(b) + " to Game")
            out.push_back(l);
        return out;
      };
      EXPECT_EQ(seen(a), seen(b)) << "machines " << a << " and " << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, MeshOfN, ::testing::Values(2, 3, 4));

// Sends raw datagrams to 127.0.0.1:port from a socket of no machine of the session.
void SendStrangeDatagrams(int port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(std::uint16_t(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<std::uint8_t> junk(40);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = std::uint8_t(i * 29 + 7);
  // A datagram shaped like a reply on connection 0, one of junk, one far too large.
  std::vector<std::uint8_t> lookalike = {0x00, 0x00, 0x01, 0x00, 0x00, 0x01};
  std::vector<std::uint8_t> large(6000, 0x5A);
  for (const auto* d : {&lookalike, &junk, &large})
    sendto(s, d->data(), d->size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  close(s);
}

// A host H and two machines A and B: what a machine may not do is refused by the
// host, and the state stays as it was on all three.
TEST(NetSession, RefusesWhatAMachineMayNotDoAndKeepsTheState) {
  const std::string host =
      "host Guarded 3\n"
      "player H " + Identity(0) + "\n"
      "group SV -\n"
      "group Game 00\n"
      "add SV H\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "dump\n"
      "print junk now\n"
      "waitfile GOFILE\n"
      "send A g after junk\n"
      "sendsize A g 3000\n"
      "send A g small after big\n"
      "barrier checked 3\n"
      "dump\n"
      "barrier end 3\n";
  const std::string a =
      "join 127.0.0.1:PORT\n"
      "player A " + Identity(1) + "\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "dump\n"
      "send all g I am H\n"
      "group Mine -\n"
      "setdata H 00\n"
      "setname H Z\n"
      "add SV H\n"
      "remove SV H\n"
      "destroy H\n"
      "desc Mine 8\n"
      "setdata Game 01\n"
      "sendsize all g 5000\n"
      "recvsmall 100\n"
      "recvsmall 100\n"
      "recvsmall 100\n"
      "barrier checked 3\n"
      "dump\n"
      "barrier end 3\n";
  const std::string b =
      "join 127.0.0.1:PORT INSTANCE\n"
      "player B " + Identity(1) + "\n"
      "player B " + Identity(2) + "\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "dump\n"
      "wait text I am H\n"
      "barrier checked 3\n"
      "dump\n"
      "barrier end 3\n";
  testsupport::TempFolder work;
  const std::string go = (work.path() / "go").string();
  ProcessGroup group;
  const std::string port = StartHost(group, Replace(host, "GOFILE", go));
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(a, "PORT", port));
  ASSERT_FALSE(group.WaitForLine(1, "> player A", 30).empty()) << group.Output(1);
  // B names the session it joins by its instance id.
  const std::string instance = group.WaitForLine(0, "instance ", 5).substr(9);
  ASSERT_EQ(instance.size(), 32u);
  group.Start(kPeer, Replace(Replace(b, "PORT", port), "INSTANCE", instance));
  ASSERT_FALSE(group.WaitForLine(0, "junk now", 60).empty()) << group.Output(0);
  // Datagrams from no machine of the session; then a fourth machine, which finds the
  // session full. The host reads them in that order, so once the fourth is refused
  // the host has seen them all, and it goes on.
  SendStrangeDatagrams(std::stoi(port));
  const int lateMember = group.Start(kPeer, "join 127.0.0.1:" + port + "\n");
  EXPECT_EQ(group.Wait(lateMember, kSeconds), 0) << group.Output(lateMember);
  // A machine naming another session is refused.
  const std::string other = " 11111111111111111111111111111111";
  const int wrong = group.Start(kPeer, "join 127.0.0.1:" + port + other + "\n");
  EXPECT_EQ(group.Wait(wrong, kSeconds), 0) << group.Output(wrong);
  EXPECT_TRUE(Has(group.Lines(wrong), "> join 127.0.0.1:" + port + other + " = 0x887700DC")) << group.Output(wrong);
  // Only the host admits machines: A, asked to, refuses.
  const std::string portOfA = group.WaitForLine(1, "port ", 5).substr(5);
  const int sideways = group.Start(kPeer, "join 127.0.0.1:" + portOfA + "\n");
  EXPECT_EQ(group.Wait(sideways, kSeconds), 0) << group.Output(sideways);
  EXPECT_TRUE(Has(group.Lines(sideways), "> join 127.0.0.1:" + portOfA + " = 0x887700AA")) << group.Output(sideways);
  work.Write("go", "");
  for (int i = 0; i < group.size(); ++i) EXPECT_EQ(group.Wait(i, kSeconds), 0) << group.Output(i);

  const auto h = group.Lines(0), la = group.Lines(1), lb = group.Lines(2);
  EXPECT_TRUE(Has(group.Lines(lateMember), "> join 127.0.0.1:" + port + " = 0x8877014A")) << group.Output(lateMember);
  // The sender is the connection, whatever the payload says.
  EXPECT_TRUE(Has(h, "recv from A: I am H")) << Show(h);
  EXPECT_TRUE(Has(lb, "recv from A: I am H")) << Show(lb);
  // A machine makes no group and changes nobody else's player, group or description.
  for (const char* refused : {"> group Mine - = 0x8877000A", "> setdata H 00 = 0x8877000A", "> setname H Z = 0x8877000A",
                              "> add SV H = 0x8877000A", "> remove SV H = 0x8877000A", "> destroy H = 0x8877000A",
                              "> desc Mine 8 = 0x8877000A", "> setdata Game 01 = 0x8877000A",
                              "> sendsize all g 5000 = 0x887700E6"})
    EXPECT_TRUE(Has(la, refused)) << refused << "\n" << Show(la);
  // One identity, one machine: B may not show A's, but may show its own.
  EXPECT_TRUE(Has(lb, "> player B " + Identity(1) + " = 0x8877000A")) << Show(lb);
  EXPECT_TRUE(Has(lb, "> player B " + Identity(2) + " = 0x00000000")) << Show(lb);
  // A too-small buffer gets the size once; the second time the message is dropped with
  // a warning and the next one comes.
  const std::vector<std::string> small = {"> recvsmall 100 = 0x00000000 size 10", "> recvsmall 100 = 0x8877001E size 3000",
                                          "> recvsmall 100 = 0x00000000 size 15"};
  EXPECT_EQ(Matching(la, "> recvsmall"), small) << Show(la);
  EXPECT_TRUE(Matching(la, "recv from H: <3000").empty()) << Show(la);
  EXPECT_FALSE(Matching(la, "Warning: Net: a message of 3000 bytes dropped").empty()) << Show(la);
  // The strange datagrams were dropped, counted and reported, and the host went on.
  EXPECT_FALSE(Matching(h, "Warning: Net: ").empty()) << Show(h);
  EXPECT_TRUE(Has(la, "recv from H: after junk"));
  const auto stats = Matching(h, "stats ");
  ASSERT_EQ(stats.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(stats[0], m, std::regex("stats unknown (\\d+) malformed (\\d+) refused (\\d+) .*")));
  EXPECT_GE(std::stoi(m[1]), 2) << stats[0];  // the look-alike and the junk
  EXPECT_GE(std::stoi(m[2]), 1) << stats[0];  // the oversized one
  EXPECT_EQ(std::stoi(m[3]), 9) << stats[0];  // eight of A's and one of B's
  // Every dump, before and after, is the same on every machine.
  const std::vector<std::string> before = Dump(std::vector<std::string>(h.begin(), std::find(h.begin(), h.end(), "junk now")));
  ASSERT_EQ(before.size(), 6u) << Show(before);
  for (const auto* lines : {&h, &la, &lb}) EXPECT_EQ(Dump(*lines), before) << Show(*lines);
}

// Records the IPv4 datagrams that arrive on loopback for one UDP port, and sends
// them again, unchanged, from the same addresses (a raw socket; root only).
class LoopbackReplay {
 public:
  explicit LoopbackReplay(int port) : port_(port) {
    capture_ = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    if (capture_ < 0) return;
    // Room for what other tests send on loopback meanwhile, so nothing of ours is lost.
    const int room = 16 << 20;
    setsockopt(capture_, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_IP);
    at.sll_ifindex = int(if_nametoindex("lo"));
    if (bind(capture_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      close(capture_);
      capture_ = -1;
    }
  }
  ~LoopbackReplay() {
    if (capture_ >= 0) close(capture_);
  }
  bool ok() const { return capture_ >= 0; }
  // Takes what has arrived and what arrives within `ms` more (loopback is never quiet
  // while other tests run, so the wait is bounded in all).
  void Record(int ms) {
    pollfd p{capture_, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
      std::vector<std::uint8_t> packet(65536);
      sockaddr_ll from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(capture_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 28 || from.sll_pkttype == PACKET_OUTGOING) continue;
      const std::size_t header = std::size_t(packet[0] & 0x0F) * 4;
      if (packet[9] != IPPROTO_UDP || std::size_t(n) < header + 8) continue;
      if ((packet[header + 2] << 8 | packet[header + 3]) != port_) continue;
      packet.resize(std::size_t(n));
      recorded_.push_back(std::move(packet));
    }
  }
  // Sends every recorded datagram again; answers how many went.
  int Replay() {
    const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (raw < 0) return 0;
    int sent = 0;
    for (const auto& packet : recorded_) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (sendto(raw, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
          ssize_t(packet.size()))
        ++sent;
    }
    close(raw);
    return sent;
  }

 private:
  int port_;
  int capture_ = -1;
  std::vector<std::vector<std::uint8_t>> recorded_;
};

// Every datagram a machine sent the host, from the connection request on, comes
// again from the same address: nothing is taken twice and the state is unchanged.
TEST(NetSession, ReplayedDatagramsChangeNothing) {
  testsupport::TempFolder work;
  const std::string go = (work.path() / "go").string();
  const std::string host =
      "host Replay 2\n"
      "player H " + Identity(0) + "\n"
      "group Game -\n"
      "wait players 2\n"
      "wait members Game 1\n"
      "wait text after replay\n"
      "barrier done 2\n"
      "dump\n"
      "barrier end 2\n";
  const std::string a =
      "join 127.0.0.1:PORT\n"
      "player A " + Identity(1) + "\n"
      "wait groups 1\n"
      "add Game A\n"
      "sendn H g 20 message\n"
      "send H u unguaranteed\n"
      "waitfile " + go + "\n"
      "send H g after replay\n"
      "barrier done 2\n"
      "dump\n"
      "barrier end 2\n";
  ProcessGroup group;
  const std::string portText = StartHost(group, host);
  ASSERT_FALSE(portText.empty());
  const int port = std::stoi(portText);
  LoopbackReplay replay(port);
  if (!replay.ok()) GTEST_SKIP() << "cannot record loopback datagrams here (needs root)";
  group.Start(kPeer, Replace(a, "PORT", std::to_string(port)));
  ASSERT_FALSE(group.WaitForLine(1, "> send H u", 60).empty()) << group.Output(1);
  replay.Record(200);
  EXPECT_GE(replay.Replay(), 23);  // the request, the hello, the player, the add, the messages
  work.Write("go", "");
  EXPECT_EQ(group.Wait(0, kSeconds), 0) << group.Output(0);
  EXPECT_EQ(group.Wait(1, kSeconds), 0) << group.Output(1);
  const auto h = group.Lines(0);
  for (int k = 1; k <= 20; ++k)
    EXPECT_EQ(std::count(h.begin(), h.end(), "recv from A: message " + std::to_string(k)), 1) << k << "\n" << Show(h);
  EXPECT_LE(Matching(h, "recv from A: unguaranteed").size(), 1u);
  EXPECT_EQ(Matching(h, "sys add A to Game").size(), 1u) << Show(h);
  EXPECT_EQ(Matching(h, "sys create player").size(), 1u) << Show(h);
  const std::vector<std::string> dump = Dump(h);
  EXPECT_EQ(Dump(group.Lines(1)), dump);
  ASSERT_EQ(dump.size(), 4u) << Show(dump);
  EXPECT_NE(dump[3].find("\"Game\" data - members A"), std::string::npos) << dump[3];
}

// The host of a session with migration ends at once: the oldest remaining machine
// becomes the host, takes the host's player out, orders the changes from then on,
// and both remaining machines agree.
TEST(NetSession, TheOldestMachineTakesOverFromAHostThatIsGone) {
  const std::string host =
      "host Mig 3 migrate\n"
      "player H " + Identity(0) + "\n"
      "group SV -\n"
      "add SV H\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "print ready\n"
      "pump 60000\n";
  const std::string a =
      "join 127.0.0.1:PORT\n"
      "player A " + Identity(1) + "\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "wait players 2\n"
      "group New -\n"
      "add SV A\n"
      "barrier after 2\n"
      "dump\n"
      "barrier end 2\n";
  const std::string b =
      "join 127.0.0.1:PORT\n"
      "player B " + Identity(2) + "\n"
      "wait players 3\n"
      "barrier ready 3\n"
      "wait players 2\n"
      "wait groups 2\n"
      "group Mine -\n"
      "wait members SV 1\n"
      "barrier after 2\n"
      "dump\n"
      "barrier end 2\n";
  ProcessGroup group;
  const std::string port = StartHost(group, host);
  ASSERT_FALSE(port.empty());
  // A joins and makes its player first, so its player is the oldest after the host's.
  group.Start(kPeer, Replace(a, "PORT", port));
  ASSERT_FALSE(group.WaitForLine(1, "> player", 30).empty()) << group.Output(1);
  group.Start(kPeer, Replace(b, "PORT", port));
  ASSERT_FALSE(group.WaitForLine(0, "ready", 60).empty()) << group.Output(0);
  group.Kill(0);
  EXPECT_EQ(group.Wait(1, kSeconds), 0) << group.Output(1);
  EXPECT_EQ(group.Wait(2, kSeconds), 0) << group.Output(2);
  const auto la = group.Lines(1), lb = group.Lines(2);
  EXPECT_TRUE(Has(la, "sys host")) << Show(la);
  // (B becomes the host itself at the end, when A leaves first.)
  const std::vector<std::string> bBefore(lb.begin(), std::find(lb.begin(), lb.end(), "dump begin"));
  EXPECT_FALSE(Has(bBefore, "sys host")) << Show(lb);
  EXPECT_TRUE(Has(lb, "sys destroy player 0x00000001")) << Show(lb);
  EXPECT_TRUE(Has(la, "> group New - = 0x00000000")) << Show(la);
  EXPECT_TRUE(Has(lb, "> group Mine - = 0x8877000A")) << Show(lb);
  const std::vector<std::string> dump = Dump(la);
  EXPECT_EQ(Dump(lb), dump);
  ASSERT_EQ(dump.size(), 5u) << Show(dump);
  EXPECT_EQ(dump[0], "session \"Mig\" limit 3 flags 0x00000004 players 2");
  EXPECT_NE(dump[3].find("\"SV\" data - members A"), std::string::npos) << dump[3];
}

// The link between two members is cut (C hears nothing from B) until C counts B's
// silence; the host still hears both, so both stay: C connects to B again, B takes the
// new link, and the two exchange messages as before.
TEST(NetSession, ALostMemberLinkIsMadeAgain) {
  testsupport::LossyLan lan(3);
  if (!lan.Unavailable().empty()) GTEST_SKIP() << "no lossy LAN: " << lan.Unavailable();
  std::string inC;
  for (const std::string& word : lan.Prefix(2)) inC += word + " ";
  auto run = [&](const std::string& what) { return std::system((inC + what + " >/dev/null 2>&1").c_str()) == 0; };
  if (!run("nft add table inet txcut")) GTEST_SKIP() << "no nft here";
  testsupport::TempFolder work;
  const std::string go = (work.path() / "go").string();
  const std::map<std::string, std::string> env = {{"TARVEX_NET_TIMEOUT", "2000"}};
  const std::string tail = "barrier done 3\ndump\nbarrier end 3\n";
  auto script = [&](const std::string& p, const std::string& other) {
    std::string s = p == "A" ? "host Cut 3\n" : "join " + lan.Address(0) + ":PORT\n";
    s += "player " + p + " " + Identity(p[0]) + "\n";
    if (p == "A") s += "group Game -\n";
    s += "wait groups 1\nadd Game " + p + "\nwait members Game 3\nbarrier ready 3\nprint cut me\nwaitfile " + go + "\n";
    if (!other.empty()) s += "send " + other + " g from-" + p + " after\nwait text from-" + other + " after\n";
    return s + tail + (p == "A" ? "wait players 1\n" : "");
  };
  ProcessGroup group;
  const std::string port = StartHost(group, script("A", ""), lan.Prefix(0), env);
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(script("B", "C"), "PORT", port), env, lan.Prefix(1));
  ASSERT_FALSE(group.WaitForLine(1, "> player", 60).empty()) << group.Output(1);
  group.Start(kPeer, Replace(script("C", "B"), "PORT", port), env, lan.Prefix(2));
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(group.WaitForLine(i, "cut me", 90).empty()) << group.Output(i);
  ASSERT_TRUE(run("nft 'add chain inet txcut in { type filter hook input priority 0 ; }'"));
  ASSERT_TRUE(run("nft add rule inet txcut in ip saddr " + lan.Address(1) + " drop"));
  const std::string lost = group.WaitForLine(2, "Net: the link to machine 2 was lost", 30);
  ASSERT_TRUE(run("nft delete table inet txcut"));
  ASSERT_FALSE(lost.empty()) << group.Output(2);
  // What was sent on the dead link is lost with it: the two send once the new one is up.
  ASSERT_FALSE(group.WaitForLine(2, "Net: the link to machine 2 is made again", 60).empty()) << group.Output(2);
  work.Write("go", "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group.Wait(i, 120), 0) << group.Output(i);
  const auto la = group.Lines(0), lb = group.Lines(1), lc = group.Lines(2);
  EXPECT_TRUE(Has(lb, "recv from C: from-C after")) << Show(lb);
  EXPECT_TRUE(Has(lc, "recv from B: from-B after")) << Show(lc);
  // Until the end the host lost nobody (B and C leave after the last barrier).
  const std::vector<std::string> aBefore(la.begin(), std::find(la.begin(), la.end(), "dump begin"));
  EXPECT_TRUE(Matching(aBefore, "sys destroy").empty()) << Show(la);
  EXPECT_EQ(Dump(lb), Dump(la));
  EXPECT_EQ(Dump(lc), Dump(la));
  ASSERT_FALSE(Dump(la).empty()) << Show(la);
  EXPECT_EQ(Dump(la)[0], "session \"Cut\" limit 3 flags 0x00000000 players 3");
}

// A program services its links once a frame; on a loaded machine a frame now and then
// runs long, and the round trips of its links jump by as much. Unguaranteed messages
// must then still arrive where the network loses none (loopback): the host here stalls
// for 250 ms every tenth frame of 20 ms while the other machine sends a guaranteed and
// an unguaranteed message every 10 ms. Before, ENet's throttle dropped about one
// unguaranteed message in twelve after each long round trip.
TEST(NetSession, UnguaranteedMessagesArriveWhenAMachinesFramesRunLong) {
  const std::string host = "host Swing 2\nplayer H " + Identity(0) +
                           "\nframes 20 10 250\nwait text rtt end\npump 1000\n";
  const std::string joiner = "join 127.0.0.1:PORT\nplayer C " + Identity(1) +
                             "\nwait players 2\nframes 10\nchatter H 6 rtt u\npump 1500\n";
  ProcessGroup group;
  const std::vector<int> codes = RunSession(group, host, {joiner});
  EXPECT_EQ(codes, (std::vector<int>{0, 0})) << group.Output(0) << group.Output(1);
  const std::vector<std::string> guaranteed = Matching(group.Lines(0), "recv from C: rtt ");
  const std::vector<std::string> loose = Matching(group.Lines(0), "recv from C: rtt-u ");
  ASSERT_GT(guaranteed.size(), 100u) << group.Output(0);
  // Every guaranteed one is followed by its unguaranteed one ("rtt end" has none).
  std::vector<std::string> expected;
  for (std::size_t n = 1; n < guaranteed.size(); ++n) expected.push_back("recv from C: rtt-u " + std::to_string(n));
  EXPECT_EQ(loose, expected) << loose.size() << " of " << expected.size() << " arrived";
}

// A member that sends to another and leaves at once: its messages reach the other
// before its going does, though the host (which announces the going) hears of it by
// a link of its own. On a lossy LAN the last messages are often still being sent again
// when the leaving machine's link to the host has closed.
TEST(NetSession, WhatALeavingMemberSentArrivesBeforeItsGoing) {
  testsupport::LossyLan lan(3);
  if (!lan.Unavailable().empty()) GTEST_SKIP() << "no lossy LAN: " << lan.Unavailable();
  constexpr int kCount = 40;
  auto script = [&](const std::string& p) {
    std::string s = p == "A" ? "host Leave 3\n" : "join " + lan.Address(0) + ":PORT\n";
    s += "player " + p + " " + Identity(p[0]) + "\n";
    if (p == "A") s += "group Game -\n";
    s += "wait groups 1\nadd Game " + p + "\nwait members Game 3\nbarrier ready 3\n";
    if (p == "C") return s + "sendn B g " + std::to_string(kCount) + " last\n";
    if (p == "B") s += "wait recv " + std::to_string(kCount) + "\n";
    return s + "wait players 2\nbarrier done 2\n" + (p == "A" ? "wait players 1\n" : "");
  };
  ProcessGroup group;
  const std::string port = StartHost(group, script("A"), lan.Prefix(0));
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(script("B"), "PORT", port), {}, lan.Prefix(1));
  group.Start(kPeer, Replace(script("C"), "PORT", port), {}, lan.Prefix(2));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group.Wait(i, 120), 0) << group.Output(i);
  const auto lb = group.Lines(1);
  std::vector<std::string> got, expected;
  for (const std::string& l : lb)
    if (l.rfind("recv from ", 0) == 0) got.push_back(l.substr(l.find(": ") + 2));
  for (int n = 1; n <= kCount; ++n) expected.push_back("last " + std::to_string(n));
  EXPECT_EQ(got, expected) << Show(lb);
  // Every message came before C's going.
  const auto destroyed = std::find_if(lb.begin(), lb.end(), [](const std::string& l) { return l.rfind("sys destroy", 0) == 0; });
  ASSERT_NE(destroyed, lb.end()) << Show(lb);
  EXPECT_TRUE(Matching(std::vector<std::string>(destroyed, lb.end()), "recv from").empty()) << Show(lb);
}

// A member that sends to the game's group and then destroys its own player: the host
// announces the going to the others by its own links, and a member that hears of it
// drops what still comes after on the leaving machine's link, so the player goes only
// once every other member has what it was sent. C's link to B is cut while C sends
// and goes: before, B heard of C's going by way of the host first and lost C's last
// messages, which the host had.
TEST(NetSession, WhatALeavingMemberSentReachesEveryMemberBeforeItsPlayerGoes) {
  testsupport::LossyLan lan(3);
  if (!lan.Unavailable().empty()) GTEST_SKIP() << "no lossy LAN: " << lan.Unavailable();
  std::string inB;
  for (const std::string& word : lan.Prefix(1)) inB += word + " ";
  auto run = [&](const std::string& what) { return std::system((inB + what + " >/dev/null 2>&1").c_str()) == 0; };
  if (!run("nft add table inet leavecut")) GTEST_SKIP() << "no nft here";
  constexpr int kCount = 40;
  testsupport::TempFolder work;
  const std::string go = (work.path() / "go").string();
  // Silence counts only after 8 s: the cut must not end B's link to C.
  const std::map<std::string, std::string> env = {{"TARVEX_NET_TIMEOUT", "8000"}};
  auto script = [&](const std::string& p) {
    std::string s = p == "A" ? "host Going 3\n" : "join " + lan.Address(0) + ":PORT\n";
    s += "player " + p + " " + Identity(p[0]) + "\n";
    if (p == "A") s += "group Game -\n";
    s += "wait groups 1\nadd Game " + p + "\nwait members Game 3\nbarrier ready 3\nprint cut me\n";
    if (p == "C") return s + "waitfile " + go + "\nsendn Game g " + std::to_string(kCount) + " last\ndestroy C\n";
    s += "wait recv " + std::to_string(kCount) + "\nwait players 2\nbarrier done 2\n";
    return s + (p == "A" ? "wait players 1\n" : "");
  };
  ProcessGroup group;
  const std::string port = StartHost(group, script("A"), lan.Prefix(0), env);
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(script("B"), "PORT", port), env, lan.Prefix(1));
  ASSERT_FALSE(group.WaitForLine(1, "> player", 60).empty()) << group.Output(1);
  group.Start(kPeer, Replace(script("C"), "PORT", port), env, lan.Prefix(2));
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(group.WaitForLine(i, "cut me", 90).empty()) << group.Output(i);
  ASSERT_TRUE(run("nft 'add chain inet leavecut in { type filter hook input priority 0 ; }'"));
  ASSERT_TRUE(run("nft add rule inet leavecut in ip saddr " + lan.Address(2) + " drop"));
  work.Write("go", "");
  const std::string sent = group.WaitForLine(2, "> sendn", 60);
  sleep(2);
  ASSERT_TRUE(run("nft delete table inet leavecut"));
  ASSERT_FALSE(sent.empty()) << group.Output(2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group.Wait(i, 120), 0) << group.Output(i);
  std::vector<std::string> expected;
  for (int n = 1; n <= kCount; ++n) expected.push_back("last " + std::to_string(n));
  for (int m : {0, 1}) {
    const auto lines = group.Lines(m);
    const auto destroyed =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("sys destroy player", 0) == 0; });
    std::vector<std::string> got;
    for (auto l = lines.begin(); l != destroyed; ++l)
      if (l->rfind("recv from ", 0) == 0) got.push_back(l->substr(l->find(": ") + 2));  // only C sends
    EXPECT_EQ(got, expected) << "machine " << m << ", before C's going\n" << Show(lines);
  }
}

// On a LAN of about 100 ± 30 ms and 5 % loss between machines, three machines get
// every guaranteed message once and in order, and end with one state.
TEST(NetSession, LossyLanDeliversEveryGuaranteedMessageOnceInOrder) {
  testsupport::LossyLan lan(3);
  if (!lan.Unavailable().empty()) GTEST_SKIP() << "no lossy LAN: " << lan.Unavailable();
  constexpr int kCount = 60;
  auto script = [&](int i) {
    const std::string p = "P" + std::to_string(i);
    std::string s = i == 0 ? "host Lossy 3\n" : "join " + lan.Address(0) + ":PORT\n";
    s += "player " + p + " " + Identity(i) + "\n";
    if (i == 0) s += "group Game -\n";
    s += "wait groups 1\nadd Game " + p + "\nwait members Game 3\n";
    s += "sendn Game g " + std::to_string(kCount) + " from-" + p + "\n";
    s += "wait recv " + std::to_string(2 * kCount) + "\nbarrier done 3\ndump\nbarrier end 3\n";
    // The host stays until the others have left: its going ends their session, and a
    // member's last message to another may still be on its way then.
    if (i == 0) s += "wait players 1\n";
    return s;
  };
  ProcessGroup group;
  const std::string port = StartHost(group, script(0), lan.Prefix(0));
  ASSERT_FALSE(port.empty());
  group.Start(kPeer, Replace(script(1), "PORT", port), {}, lan.Prefix(1));
  group.Start(kPeer, Replace(script(2), "PORT", port), {}, lan.Prefix(2));
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(group.Wait(i, 120), 0) << group.Output(i);
    lines.push_back(group.Lines(i));
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == j) continue;
      const std::string from = "recv from P" + std::to_string(j) + ": ";
      std::vector<std::string> expected;
      for (int k = 1; k <= kCount; ++k) expected.push_back(from + "from-P" + std::to_string(j) + " " + std::to_string(k));
      EXPECT_EQ(Matching(lines[i], from), expected) << "machine " << i << " from " << j;
    }
    EXPECT_EQ(Dump(lines[i]), Dump(lines[0])) << "machine " << i;
  }
  EXPECT_EQ(Dump(lines[0]).size(), 5u) << Show(Dump(lines[0]));
  // A join takes at least two round trips of at least 70 ms: the LAN is slow indeed.
  std::smatch m;
  const std::vector<std::string> joined = Matching(lines[1], "joined in ");
  ASSERT_EQ(joined.size(), 1u) << Show(lines[1]);
  ASSERT_TRUE(std::regex_match(joined[0], m, std::regex("joined in (\\d+) ms")));
  EXPECT_GE(std::stoi(m[1]), 140) << joined[0];
}

}  // namespace
