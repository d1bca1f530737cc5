// The transport in the real program on loopback: a TarvexII hosts from its command
// line, a netpeer joins it and sends transport messages. The host prints the text
// message with its sender and answers the ping with the ping reply.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/net/netpeer_lines.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/program/scripted_program.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

std::string Hex(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char t[3];
    std::snprintf(t, sizeof t, "%02x", c);
    out += t;
  }
  return out;
}

TEST(TransportRun, TheHostPrintsAPeersTextAndAnswersItsPing) {
  ScriptedProgram a("gfx_soft");
  ProcessGroup group;
  const std::string port = std::to_string(41000 + getpid() % 20000);
  const std::map<std::string, std::string> env = {
      {"TARVEX_HOME", a.home().string()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
      {"TARVEX_NET_PORT", port},          {"TARVEX_NET_BROADCAST", "127.255.255.255:" + port},
      {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
  const int host = group.Start((a.program() / "TarvexII").string(), "t90000 quit\n", env, {}, {"+host", "tcpip", "Duel"});
  ASSERT_FALSE(group.WaitForLine(host, "*** HOST STARTED ***", 60).empty()) << group.Output(host);

  // Text "hello from the peer"; a ping with the print flag and clock 0x01020304; a
  // message type past the transport's, which is left alone.
  const std::string script = "provider 2 127.0.0.1:" + port + "\n" +
                             "join 127.0.0.1:" + port + "\n" +
                             "player PEER\n"
                             "sendhex all g 01" + Hex("hello from the peer") + "00\n" +
                             "sendhex all g 040104030201\n"
                             "wait recv 1\n";
  const int peer = group.Start(netpeer_lines::kPeer, script, {{"TARVEX_NET_BROADCAST", "127.255.255.255:" + port}});
  EXPECT_EQ(group.Wait(peer, netpeer_lines::kSeconds), 0) << group.Output(peer) << group.Output(host);
  // The reply: type 5, the flag, the echoed clock: six bytes.
  bool replied = false;
  for (const std::string& line : group.Lines(peer))
    replied = replied || (line.rfind("recv from ", 0) == 0 && line.find(": <6 bytes>") != std::string::npos);
  EXPECT_TRUE(replied) << group.Output(peer);
  EXPECT_FALSE(group.WaitForLine(host, "0x00000002: hello from the peer", 30).empty()) << group.Output(host);
  group.StopAll();
}

// Ten ports of a test's own (its machines and the broadcast), apart from those of any
// test running beside it: tests started one after the other have neighbouring pids.
int PortBlock() { return 20000 + (getpid() % 1500) * 10; }

// A machine's environment: its own user folder and port, the block's broadcast address.
std::map<std::string, std::string> MachineEnv(const ScriptedProgram& p, int own, const std::string& broadcast) {
  return {{"TARVEX_HOME", p.home().string()},      {"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},            {"TARVEX_NET_PORT", std::to_string(own)},
          {"TARVEX_NET_BROADCAST", broadcast},     {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
}

// A chat message 6 or 10: its type, its texts with their 0 bytes, its kind byte.
std::string ChatHex(int type, const std::vector<std::string>& texts, int kind) {
  std::string hex;
  char t[3];
  std::snprintf(t, sizeof t, "%02x", type);
  hex += t;
  for (const std::string& text : texts) hex += Hex(text) + "00";
  std::snprintf(t, sizeof t, "%02x", kind);
  return hex + t;
}

// How many text lines rows [top, bottom) of `a` hold where `b` has none: runs of rows
// that differ, parted by rows that do not.
int ChangedTextLines(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int top, int bottom) {
  int lines = 0;
  bool inLine = false;
  for (int y = top; y < bottom; ++y) {
    int changed = 0;
    for (int x = 0; x < 640; ++x) changed += a[std::size_t(y) * 640 + std::size_t(x)] != b[std::size_t(y) * 640 + std::size_t(x)];
    const bool text = changed > 4;
    lines += text && !inLine;
    inLine = text;
  }
  return lines;
}

TEST(TransportRun, AClientSyncsPingsAndShowsTheChatLinesMeantForIt) {
  ScriptedProgram a("gfx_soft"), b("gfx_soft");
  ProcessGroup group;
  const int base = PortBlock();
  const std::string port = std::to_string(base), broadcast = "127.255.255.255:" + std::to_string(base + 2);
  auto env = [&](const ScriptedProgram& p, int own) { return MachineEnv(p, own, broadcast); };
  const std::string shotA = (a.home() / "host.bmp").string(), shotB = (b.home() / "client.bmp").string();
  const int host = group.Start((a.program() / "TarvexII").string(), "t24000 shot " + shotA + "\nt90000 quit\n",
                               env(a, base), {}, {"+host", "tcpip", "Duel"});
  ASSERT_FALSE(group.WaitForLine(host, "*** HOST STARTED ***", 60).empty()) << group.Output(host);

  // The client BO: asked the host address, it gives none (Escape) and finds the game
  // by broadcast.
  const int client = group.Start((b.program() / "TarvexII").string(),
                                 "t300 key ESC tap\nt20000 con ping\nt24000 shot " + shotB + "\nt25000 quit\n",
                                 env(b, base + 1), {}, {"+setname", "1", "BO", "+connect", "tcpip", "auto"});
  ASSERT_FALSE(group.WaitForLine(client, "*** CONNECTED ***", 60).empty()) << group.Output(client);

  // ANN's machine sends BO an open line, a whisper to BOB, a whisper to BO, an
  // announcement, a line under BOB's name, and time replies that must not set BO's
  // clock.
  std::string script = "provider 2 127.0.0.1:" + port + "\njoin 127.0.0.1:" + port + "\nplayer ANN\nwait players 3\n";
  for (const std::string& hex :
       {ChatHex(6, {"ANN", "", "Meet at the bridge\n"}, 0), ChatHex(6, {"ANN", "BOB", "for bob alone\n"}, 1),
        ChatHex(6, {"ANN", "BO", "hello bo\n"}, 1), ChatHex(10, {"", "ANN took the flag\n"}, 0),
        ChatHex(6, {"BOB", "", "not from bob\n"}, 0)})
    script += "sendhex BO g " + hex + "\n";
  for (int i = 0; i < 12; ++i) script += "sendhex BO g 03000000000000ff00\n";
  script += "pump 30000\n";
  group.Start(netpeer_lines::kPeer, script, {{"TARVEX_NET_BROADCAST", broadcast}});

  EXPECT_EQ(group.Wait(client, 90), 0) << group.Output(client);
  const std::string out = group.Output(client);
  EXPECT_NE(out.find("Ping - Round Trip Time "), std::string::npos) << out;
  EXPECT_NE(out.find("Warning: Net: chat line under a name not its machine's"), std::string::npos) << out;
  for (int i = 0; i < 100 && !std::filesystem::exists(shotA); ++i) usleep(100000);
  const auto hostPixels = testsupport::ReadScreenshot(shotA, "transport_host");
  const auto clientPixels = testsupport::ReadScreenshot(shotB, "transport_client");
  ASSERT_EQ(hostPixels.size(), 640u * 480u);
  ASSERT_EQ(clientPixels.size(), 640u * 480u);
  // The joining panel (256 x 256 at 192, 112) on the client alone.
  auto rows = [](const std::vector<std::uint32_t>& px, int top, int bottom) {
    return std::vector<std::uint32_t>(px.begin() + top * 640, px.begin() + bottom * 640);
  };
  EXPECT_GT(testsupport::ChangedPixels(rows(hostPixels, 112, 368), rows(clientPixels, 112, 368), 192, 448),
            256 * 256 / 4)
      << "the joining panel";
  // The message view's six lines above the input line at 450: the open line, the
  // whisper to BO and the announcement.
  EXPECT_EQ(ChangedTextLines(hostPixels, clientPixels, 402, 450), 3);
  group.StopAll();
}

// Only the host's time replies count. A netpeer already in the host's game on Sun
// floods the joining client with time replies of its own, every one of which would
// make a half round trip of over a day and a host game time far ahead; the client
// syncs on the host's replies alone and starts its game with a loopback latency.
TEST(TransportRun, AnotherMachinesTimeRepliesLeaveTheClientsClockAlone) {
  if (!std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map"))
    GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
  ScriptedProgram a("gfx_soft"), b("gfx_soft");
  ProcessGroup group;
  const int base = PortBlock();
  const std::string port = std::to_string(base), broadcast = "127.255.255.255:" + std::to_string(base + 2);
  auto env = [&](const ScriptedProgram& p, int own) { return MachineEnv(p, own, broadcast); };
  const int host = group.Start((a.program() / "TarvexII").string(), "t150000 quit\n", env(a, base), {},
                               {"+host", "tcpip", "Duel", "+map", "Sun"});
  ASSERT_FALSE(group.WaitForLine(host, "*** HOST STARTED ***", 90).empty()) << group.Output(host);

  // The peer is in the session before the client comes, and sends it replies from the
  // moment it is there until well past the ten replies the client syncs with: echoed
  // clock 0xf0000000, host game time 0x7f000000.
  std::string script = "provider 2 127.0.0.1:" + port + "\njoin 127.0.0.1:" + port +
                       "\nplayer ANN\nwait players 3\nwait players 3\n";
  for (int i = 0; i < 150; ++i) script += "sendhex BO g 03000000f00000007f\npump 40\n";
  const int peer = group.Start(netpeer_lines::kPeer, script, {{"TARVEX_NET_BROADCAST", broadcast}});
  ASSERT_FALSE(group.WaitForLine(peer, "> player ANN", 60).empty()) << group.Output(peer);

  const int client = group.Start((b.program() / "TarvexII").string(), "t300 key ESC tap\nt120000 quit\n",
                                 env(b, base + 1), {}, {"+setname", "1", "BO", "+connect", "tcpip", "auto"});
  ASSERT_FALSE(group.WaitForLine(client, "Game Started.", 120).empty()) << group.Output(client);
  const std::string latency = group.WaitForLine(client, "   Latency to server at ", 30);
  ASSERT_FALSE(latency.empty()) << group.Output(client);
  // Counted, the peer's replies (most of the ring) would make the mean pass 60 million ms.
  EXPECT_LT(std::stol(latency.substr(latency.rfind(' ') + 1)), 30000) << latency;
  // The peer's replies did reach the client while it synced.
  EXPECT_FALSE(group.WaitForLine(peer, "> sendhex BO g 03000000f00000007f = 0x00000000", 5).empty())
      << group.Output(peer);
  group.StopAll();
}

}  // namespace
