// Network play between real programs on loopback: one hosts from its command line,
// the other finds it through the "Choose A Connection" dialog and joins; both list the
// two players, the host's as the server player. The dialogs are driven by the run
// script (drawn in memory without a display). Hosting over a serial cable is refused
// with the reason.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program/process_group.h"
#include "tests/support/program/scripted_program.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

// Listing queries of this test go to a broadcast address and port of its own.
std::string Broadcast() { return "127.255.255.255:" + std::to_string(30000 + getpid() % 20000); }

std::map<std::string, std::string> Env(const ScriptedProgram& program) {
  return {{"TARVEX_HOME", program.home().string()}, {"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},             {"TARVEX_NET_BROADCAST", Broadcast()},
          {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
}

std::string Program(const ScriptedProgram& program) { return (program.program() / "TarvexII").string(); }

// The host: "+host tcpip Duel", then "net_players" every second until it is stopped.
int StartHost(ProcessGroup& group, const ScriptedProgram& a) {
  std::string script;
  for (int t = 1000; t <= 90000; t += 1000) script += "t" + std::to_string(t) + " con net_players\n";
  return group.Start(Program(a), script, Env(a), {}, {"+host", "tcpip", "Duel"});
}

// The player lines of the last "net_players" listing in `lines` that holds `count` players.
std::vector<std::string> LastListing(const std::vector<std::string>& lines, std::size_t count) {
  std::vector<std::string> last, current;
  bool in = false;
  for (const std::string& line : lines) {
    if (line == "*** PLAYERS ***") {
      in = true;
      current.clear();
    } else if (line == "*** Groups ***") {
      if (in && current.size() == count) last = current;
      in = false;
    } else if (in) {
      current.push_back(line);
    }
  }
  return last;
}

// A dialog's screenshot: a 24-bit BMP of any size, as 0xRRGGBB, row 0 at the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture ReadBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  auto u32 = [&](std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return p;
  const int width = int(u32(18)), height = int(std::int32_t(u32(22)));
  const std::size_t offset = u32(10), stride = (std::size_t(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || b.size() < offset + stride * std::size_t(height)) return p;
  p.width = width;
  p.height = height;
  p.pixels.resize(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* q = &b[offset + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3];
      p.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint32_t(q[2] << 16 | q[1] << 8 | q[0]);
    }
  return p;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Both machines list both players: the host's first, local on the host and the server
// player on both; the joiner's second, local only on the joiner.
void ExpectBothListings(ProcessGroup& group, int host, int joiner) {
  const std::vector<std::string> onJoiner = LastListing(group.Lines(joiner), 2);
  ASSERT_EQ(onJoiner.size(), 2u) << group.Output(joiner);
  EXPECT_EQ(onJoiner[0].rfind("0x00000001: (p) ", 0), 0u) << onJoiner[0];
  EXPECT_TRUE(EndsWith(onJoiner[0], " remote  server-player")) << onJoiner[0];
  EXPECT_EQ(onJoiner[1].rfind("0x00000002: (p) ", 0), 0u) << onJoiner[1];
  EXPECT_TRUE(EndsWith(onJoiner[1], " local  ")) << onJoiner[1];

  ASSERT_FALSE(group.WaitForLine(host, "0x00000002: (p)", 30).empty()) << group.Output(host);
  // The listing being printed may not have reached its end yet.
  std::vector<std::string> onHost;
  for (int i = 0; i < 30 && onHost.empty(); ++i) {
    onHost = LastListing(group.Lines(host), 2);
    if (onHost.empty()) usleep(100000);
  }
  ASSERT_EQ(onHost.size(), 2u) << group.Output(host);
  EXPECT_TRUE(EndsWith(onHost[0], " local  server-player")) << onHost[0];
  EXPECT_TRUE(EndsWith(onHost[1], " remote  ")) << onHost[1];
}

// The joiner stays in the game until its own listing and the host's (once a second)
// have shown its player, then is asked to stop (SIGTERM) and ends cleanly: a joiner that
// left at once could come and go between two of the host's listings on a loaded machine.
void StayUntilTheHostListsTheJoiner(ProcessGroup& group, int host, int joiner) {
  const bool listed = !group.WaitForLine(joiner, "0x00000002: (p)", 90).empty() &&
                      !group.WaitForLine(host, "0x00000002: (p)", 90).empty();
  kill(group.Pid(joiner), SIGTERM);
  EXPECT_EQ(group.Wait(joiner, 60), 0) << group.Output(joiner);
  EXPECT_TRUE(listed) << group.Output(host) << group.Output(joiner);
}

}  // namespace

TEST(NetConnectionRun, ConnectAutoFromTheCommandLineJoinsTheHostsGame) {
  ScriptedProgram a("gfx_soft"), b("gfx_soft");
  ProcessGroup group;
  const int host = StartHost(group, a);
  ASSERT_EQ(group.WaitForLine(host, "*** HOSTING ***", 60), "*** HOSTING ***") << group.Output(host);
  ASSERT_FALSE(group.WaitForLine(host, "*** HOST STARTED ***", 10).empty()) << group.Output(host);
  // The joiner is asked the TCP/IP host address and gives none (Escape): the game is
  // found by broadcast; the console steps wait for the dialog to end.
  const int joiner = group.Start(Program(b), "t300 key ESC tap\nt1000 con net_players\n", Env(b), {},
                                 {"+connect", "tcpip", "auto"});
  StayUntilTheHostListsTheJoiner(group, host, joiner);
  const std::vector<std::string> lines = group.Lines(joiner);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "*** CONNECTED ***"), lines.end()) << group.Output(joiner);
  ExpectBothListings(group, host, joiner);
  group.StopAll();
}

TEST(NetConnectionRun, TheConnectDialogListsTheGameAndJoinsItWhenThePlayerPressesJoin) {
  ScriptedProgram a("gfx_soft"), b("gfx_soft");
  ProcessGroup group;
  const int host = StartHost(group, a);
  ASSERT_EQ(group.WaitForLine(host, "*** HOSTING ***", 60), "*** HOSTING ***") << group.Output(host);
  // Mode 2: the list refreshes until the player moves to Join (Tab, Tab: Host is
  // disabled and skipped) and presses it (Space).
  const std::string shot = (b.work() / "dialog.bmp").string();
  const std::string script = "t300 key ESC tap\nt5000 shot " + shot +
                             "\nt5100 key TAB tap\nt5200 key TAB tap\nt5300 key SPACE tap\n"
                             "t6000 con net_players\n";
  const int joiner = group.Start(Program(b), script, Env(b), {}, {"+connect", "tcpip"});
  StayUntilTheHostListsTheJoiner(group, host, joiner);
  ExpectBothListings(group, host, joiner);
  group.StopAll();

  // The dialog as shown: the provider chosen in the drop-down field and the host's game
  // listed and selected (the list's highlight), before Join was pressed.
  const Picture pixels = ReadBmp(shot);
  ASSERT_GT(pixels.width, 0) << shot;
  int highlightInList = 0;
  // The session list: dialog units 7, 27, 167 x 63, 3 pixels across and 2.5 down each.
  for (int y = 27 * 5 / 2 + 3; y < (27 + 63) * 5 / 2 - 3; ++y)
    for (int x = 7 * 3 + 3; x < (7 + 167) * 3 - 3; ++x)
      if (pixels.At(x, y) == 0x000080) ++highlightInList;
  EXPECT_GT(highlightInList, 500) << "no game listed and selected in " << shot;
}

TEST(NetConnectionRun, HostingOverASerialCableIsRefusedWithTheReason) {
  ScriptedProgram a("gfx_soft");
  ProcessGroup group;
  // The error box is answered (Return), then the dialog is cancelled (Escape).
  const int host =
      group.Start(Program(a), "t500 key RETURN tap\nt800 key ESC tap\nt1500 quit\n", Env(a), {}, {"+host", "serial"});
  EXPECT_EQ(group.Wait(host, 90), 0) << group.Output(host);
  const std::vector<std::string> lines = group.Lines(host);
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("ERROR: Serial cable connections are not available on this system: use the local network or "
                  "TCP/IP."))
      << group.Output(host);
  EXPECT_TRUE(has("Error: Could not select service provider because of error 0x887700FA")) << group.Output(host);
  EXPECT_TRUE(has("ERROR: Can't start server.")) << group.Output(host);
  EXPECT_FALSE(has("*** HOSTING ***"));
}
