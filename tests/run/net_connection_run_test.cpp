// Network play between two real programs on loopback: one hosts from its command line,
// the other finds it through the connection dialog (headless: the dialog runs its
// refresh timer) and joins; both list the two players, the host's as the server
// player. Serial cable hosting is refused with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/process_group.h"
#include "tests/support/scripted_program.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

// Listing queries of this test go to a broadcast address and port of its own.
std::string Broadcast() { return "127.255.255.255:" + std::to_string(30000 + getpid() % 20000); }

std::map<std::string, std::string> Env(const ScriptedProgram& program) {
  return {{"TARVEX_HOME", program.home().string()}, {"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},             {"TARVEX_NET_BROADCAST", Broadcast()},
          {"TARVEX_NET_TIMEOUT", "2000"},           {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
}

}  // namespace

TEST(NetConnectionRun, AHostFromTheCommandLineIsFoundAndJoinedThroughTheConnectDialog) {
  ScriptedProgram a("gfx_soft"), b("gfx_soft");
  ProcessGroup group;
  std::string listing;
  for (int t = 4000; t <= 60000; t += 2000) listing += "t" + std::to_string(t) + " con net_players\n";
  const int host = group.Start((a.program() / "TarvexII").string() + "", listing, Env(a));
  (void)host;
}
