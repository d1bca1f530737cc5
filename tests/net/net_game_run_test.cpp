// The network game in the real program on loopback: a TarvexII hosts a game on Sun,
// others connect to it, each on the real clock with a home, a port, a script and a
// trace of its own. The traces hash every machine's tick messages as each machine
// wrote or accepted them: all machines' lines of one tick agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/process_group.h"
#include "tests/support/program/scripted_program.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

bool HaveSun() {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map");
}

// Tick number to hash, and the "shared" lines by second, of a trace.
struct Trace {
  std::map<unsigned, std::string> ticks;
  std::map<unsigned, std::string> shared;
};

Trace ReadTrace(const std::string& text) {
  Trace t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string first, second, third;
    f >> first >> second >> third;
    if (first == "shared")
      t.shared[unsigned(std::stoul(second))] = third;
    else if (!first.empty() && std::isdigit(static_cast<unsigned char>(first[0])) && !third.empty())
      t.ticks[unsigned(std::stoul(first))] = third;
  }
  return t;
}

// Ticks that both traces hold, and how many of them differ. While a machine enters
// the game the others learn of it at their own moments: the first three seconds of
// the later trace are left out.
struct Agreement {
  int common = 0;
  int differ = 0;
  unsigned firstDiffer = 0;
};
constexpr unsigned kJoinTicks = 24;
Agreement Compare(const Trace& a, const Trace& b) {
  Agreement r;
  if (a.ticks.empty() || b.ticks.empty()) return r;
  const unsigned from = std::max(a.ticks.begin()->first, b.ticks.begin()->first) + kJoinTicks;
  for (const auto& [tick, hash] : a.ticks) {
    if (tick < from) continue;
    auto it = b.ticks.find(tick);
    if (it == b.ticks.end()) continue;
    ++r.common;
    if (it->second != hash && r.differ++ == 0) r.firstDiffer = tick;
  }
  return r;
}

class NetGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
    // Ten ports of its own (the machines and the broadcast), apart from any other
    // test's: tests run side by side.
    base_ = 20000 + (getpid() % 1500) * 10;
    broadcast_ = "127.255.255.255:" + std::to_string(base_ + 9);
  }

  std::map<std::string, std::string> Env(const ScriptedProgram& p, int n) const {
    return {{"TARVEX_HOME", p.home().string()},
            {"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"TARVEX_NET_PORT", std::to_string(base_ + n)},
            {"TARVEX_NET_BROADCAST", broadcast_},
            {"TARVEX_SEED", std::to_string(100 + n)}, {"TARVEX_NET_TRACE_PARTS", "1"},
            {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
  }

  // The host: A on Sun, its tank chosen at once and driven on timed steps.
  int StartHost(const std::string& script) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    return group_.Start((p.program() / "TarvexII").string(), script, Env(p, 0), {},
                        {"+setname", "1", "AAA", "+host", "tcpip", "Duel", "+map", "Sun"});
  }
  // A client found by broadcast (it gives the address prompt no answer).
  int StartClient(const std::string& name, const std::string& script) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    const int n = int(programs_.size()) - 1;
    return group_.Start((p.program() / "TarvexII").string(), "t300 key ESC tap\n" + script, Env(p, n), {},
                        {"+setname", "1", name, "+connect", "tcpip", "auto"});
  }

  ProcessGroup group_;
  std::vector<std::unique_ptr<ScriptedProgram>> programs_;
  int base_ = 0;
  std::string broadcast_;
};

// A tank chosen at `at` ms, driven off the lift, turned and stopped on timed steps.
std::string TankSteps(int at, int quitAt) {
  std::string s = "t" + std::to_string(at) + " con vehicle 1 tank\n";
  s += "t" + std::to_string(at + 9000) + " joy 1 axis z -32767\n";
  s += "t" + std::to_string(at + 11000) + " joy 1 axis x 20000\n";
  s += "t" + std::to_string(at + 12000) + " joy 1 axis x 0\n";
  s += "t" + std::to_string(at + 13000) + " joy 1 axis z 0\n";
  s += "t" + std::to_string(quitAt) + " quit\n";
  return s;
}

TEST_F(NetGame, TwoMachinesTraceTheSameTickMessagesTickByTick) {
  const std::string dump = std::getenv("TARVEX_TEST_DUMP") ? std::getenv("TARVEX_TEST_DUMP") : "";
  const std::string shots = dump.empty() ? "" : "t30000 shot " + dump + ".host.bmp\n";
  const int a = StartHost(shots + TankSteps(2000, 60000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const std::string clientShot = dump.empty() ? "" : "t23000 shot " + dump + ".client.bmp\n";
  const int b = StartClient("BBB", clientShot + TankSteps(8000, 50000));
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  EXPECT_FALSE(group_.WaitForLine(b, "   Latency to server at ", 5).empty()) << group_.Output(b);
  EXPECT_EQ(group_.Wait(b, 240), 0) << group_.Output(b);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  if (const char* dump = std::getenv("TARVEX_TEST_DUMP")) {
    std::ofstream(std::string(dump) + ".a") << group_.Trace(a);
    std::ofstream(std::string(dump) + ".b") << group_.Trace(b);
  }
  const Trace ta = ReadTrace(group_.Trace(a)), tb = ReadTrace(group_.Trace(b));
  const Agreement r = Compare(ta, tb);
  EXPECT_GT(r.common, 8 * 20) << "twenty seconds of common ticks";
  EXPECT_EQ(r.differ, 0) << "first differing tick " << r.firstDiffer << "\n" << group_.Output(a) << group_.Output(b);
  // The shared state agrees second by second (nothing is destroyed while the tanks drive).
  int sharedCommon = 0, sharedDiffer = 0;
  for (const auto& [second, hash] : tb.shared)
    if (auto it = ta.shared.find(second); it != ta.shared.end() && second > tb.shared.begin()->first + 3) {
      ++sharedCommon;
      sharedDiffer += it->second != hash;
    }
  EXPECT_GT(sharedCommon, 20);
  EXPECT_EQ(sharedDiffer, 0);
  const std::string out = group_.Output(a) + group_.Output(b);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  group_.StopAll();
}

TEST_F(NetGame, ALateJoinerIsBroughtUpToDateAndThenTracesAlike) {
  const int a = StartHost(TankSteps(2000, 75000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const int b = StartClient("BBB", TankSteps(12000, 65000));
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  sleep(15);
  const int c = StartClient("CCC", TankSteps(12000, 40000));
  ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  EXPECT_EQ(group_.Wait(c, 240), 0) << group_.Output(c);
  EXPECT_EQ(group_.Wait(b, 240), 0) << group_.Output(b);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  const Trace ta = ReadTrace(group_.Trace(a)), tb = ReadTrace(group_.Trace(b)), tc = ReadTrace(group_.Trace(c));
  for (const Trace* other : {&tb, &tc}) {
    const Agreement r = Compare(ta, *other);
    EXPECT_GT(r.common, 8 * 15) << "fifteen seconds of common ticks";
    EXPECT_EQ(r.differ, 0) << "first differing tick " << r.firstDiffer;
  }
  // The late joiner was sent its catch-up and entered the game with a side of its own.
  EXPECT_EQ(group_.Output(c).find("ERROR: "), std::string::npos) << group_.Output(c);
  const std::string out = group_.Output(a) + group_.Output(b) + group_.Output(c);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  group_.StopAll();
}

// The host killed: the machine that does not take over hears of the host's going
// (its player destroyed) before it hears of the new host, and its colours pass to the
// new host's machine, never back to the one that left.
TEST_F(NetGame, TheHostKilledAnotherMachineTakesOverAndTheOthersPlayOnAlike) {
  const int a = StartHost(TankSteps(2000, 90000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const int b = StartClient("BBB", TankSteps(12000, 60000));
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  const int c = StartClient("CCC", TankSteps(12000, 55000));
  ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  sleep(15);
  group_.Kill(a);
  // The others notice within the layer's time-out (5 s) and a host takes over (the
  // margin is for a loaded machine).
  const std::string tookOver = group_.WaitForLine(b, "You are now the host computer.", 60) +
                               group_.WaitForLine(c, "You are now the host computer.", 1);
  EXPECT_FALSE(tookOver.empty()) << group_.Output(b) << group_.Output(c);
  const bool bHosts = group_.Output(b).find("You are now the host computer.") != std::string::npos;
  const int other = bHosts ? c : b;
  EXPECT_FALSE(group_.WaitForLine(other, "The host has exited the game.", 60).empty()) << group_.Output(other);
  EXPECT_EQ(group_.Wait(c, 240), 0) << group_.Output(c);
  EXPECT_EQ(group_.Wait(b, 240), 0) << group_.Output(b);
  if (const char* dump = std::getenv("TARVEX_TEST_DUMP")) {
    std::ofstream(std::string(dump) + ".mb") << group_.Trace(b);
    std::ofstream(std::string(dump) + ".mc") << group_.Trace(c);
  }
  const Trace tb = ReadTrace(group_.Trace(b)), tc = ReadTrace(group_.Trace(c));
  const Agreement r = Compare(tb, tc);
  EXPECT_GT(r.common, 8 * 15) << "fifteen seconds of common ticks";
  // The host's last second may reach one machine and not the other.
  EXPECT_LE(r.differ, 8) << "first differing tick " << r.firstDiffer;
  group_.StopAll();
}

}  // namespace
