// The transport in the real program on loopback: a TarvexII hosts from its command
// line, a netpeer joins it and sends transport messages. The host prints the text
// message with its sender and answers the ping with the ping reply.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/net/netpeer_lines.h"
#include "tests/support/process_group.h"
#include "tests/support/scripted_program.h"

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

}  // namespace
