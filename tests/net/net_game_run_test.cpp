// The network game in the real program on loopback: a TarvexII hosts a game on Sun,
// others connect to it, each on the real clock with a home, a port, a script and a
// trace of its own. The traces hash every machine's tick messages as each machine
// wrote or accepted them: all machines' lines of one tick agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/net/netpeer_lines.h"
#include "tests/support/lossy_lan.h"
#include "tests/support/program/net_trace.h"
#include "tests/support/program/net_machine.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/script_order.h"
#include "tests/support/program/scripted_program.h"

namespace {

using testsupport::CompareShared;
using testsupport::CompareTicks;
using testsupport::kNetJoinTicks;
using testsupport::ReadNetTrace;
using Trace = testsupport::NetTrace;
using Agreement = testsupport::TickAgreement;
using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

bool HaveSun() {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map");
}

// The first tick from which every trace's lines hold all `n` machines' tick messages
// and every trace's shared lines name all `n` machines as members of a side; none:
// ~0u. Before it a machine may not yet know of another's entry into "Game" (so that
// other sends its ticks past it) or of the side it now plays (so that it refuses the
// side's object records, which the host, who gave the side, takes): each machine
// learns of both by way of the host, at its own moment, which the lost and late
// datagrams of a loaded, lossy LAN can make seconds late.
unsigned EveryMachineKnown(const std::vector<Trace>& traces, std::size_t n) {
  constexpr unsigned kTicksPerSecond = 8;
  std::set<std::string> ids;
  for (const auto& [tick, machines] : traces.front().machinesAt)
    if (machines.size() >= n) {
      ids = machines;
      break;
    }
  if (ids.empty()) return ~0u;
  unsigned known = 0;
  for (const Trace& t : traces) {
    unsigned full = ~0u, named = ~0u;
    for (const auto& [tick, machines] : t.machinesAt)
      if (machines.size() >= n) {
        full = tick;
        break;
      }
    for (const auto& [second, members] : t.membersAt)
      if (std::includes(members.begin(), members.end(), ids.begin(), ids.end())) {
        named = second * kTicksPerSecond;
        break;
      }
    known = std::max({known, full, named});
  }
  return known;
}

class NetGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
    // Ten ports of its own (the machines and the broadcast), apart from any other
    // test's: tests run side by side.
    base_ = testsupport::TenPortsOfThisProcess(20000);
    broadcast_ = testsupport::LoopbackBroadcast(base_ + 9);
  }

  std::map<std::string, std::string> Env(const ScriptedProgram& p, int n) const {
    auto env = testsupport::NetMachineEnv(p, base_ + n, broadcast_, 100 + n);
    env["TARVEX_NET_TRACE_PARTS"] = "1";
    return env;
  }

  // The host: A on Sun, its tank chosen at once and driven on timed steps.
  int StartHost(const std::string& script) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    return group_.Start((p.program() / "TarvexII").string(), testsupport::InTimeOrder(script), Env(p, 0), {},
                        {"+setname", "1", "AAA", "+host", "tcpip", "Duel", "+map", "Sun"});
  }
  // A client found by broadcast (it gives the address prompt no answer).
  int StartClient(const std::string& name, const std::string& script) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    const int n = int(programs_.size()) - 1;
    return group_.Start((p.program() / "TarvexII").string(), testsupport::InTimeOrder("t300 key ESC tap\n" + script),
                        Env(p, n), {}, {"+setname", "1", name, "+connect", "tcpip", "auto"});
  }

  ProcessGroup group_;
  std::vector<std::unique_ptr<ScriptedProgram>> programs_;
  int base_ = 0;
  std::string broadcast_;
};

// The tank chosen every half second from `from` up to `until` ms, as a player presses
// the key until the launch begins: a choice made before the machine's side is in its
// bunker (a client still entering the game, which a loaded machine slows by many
// seconds) is lost, and one made while the tank launches or drives is ignored.
std::string ChooseTank(int from, int until) {
  std::string s;
  for (int t = from; t <= until; t += 500) s += "t" + std::to_string(t) + " con vehicle 1 tank\n";
  return s;
}

// A tank chosen from `at` ms, driven off the lift from `driveAt` (at + 9 s unless
// given), turned and stopped on timed steps.
std::string TankSteps(int at, int quitAt, int driveAt = 0) {
  if (driveAt == 0) driveAt = at + 9000;
  std::string s = ChooseTank(at, driveAt);
  s += "t" + std::to_string(driveAt) + " joy 1 axis z -32767\n";
  s += "t" + std::to_string(driveAt + 2000) + " joy 1 axis x 20000\n";
  s += "t" + std::to_string(driveAt + 3000) + " joy 1 axis x 0\n";
  s += "t" + std::to_string(driveAt + 4000) + " joy 1 axis z 0\n";
  s += "t" + std::to_string(quitAt) + " quit\n";
  return s;
}

// The "vehicles" lines of a trace: by second, by colour, the ground position of the
// side's vehicle in play as that machine shows it.
using Positions = std::map<unsigned, std::map<int, std::pair<double, double>>>;
Positions ReadPositions(const std::string& trace) {
  Positions out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string word, second;
    f >> word >> second;
    if (word != "vehicles") continue;
    while (f >> word) {
      const std::size_t at = word.find('@');
      if (at == std::string::npos) continue;
      const int colour = std::stoi(word.substr(word[0] == '*' ? 1 : 0));
      double x = 0, z = 0;
      if (std::sscanf(word.c_str() + word.find(',', at) + 1, "%lf,%lf", &x, &z) == 2)
        out[unsigned(std::stoul(second))][colour] = {x, z};
    }
  }
  return out;
}
// The colour played at the machine of a trace ("*" in its lines), -1 when none.
int OwnColour(const std::string& trace) {
  const std::size_t at = trace.find(" *");
  return at == std::string::npos ? -1 : std::stoi(trace.substr(at + 2));
}

// Each machine drives its tank, and each shows the other's tank where its owner has
// it.
TEST_F(NetGame, TwoMachinesTraceTheSameTickMessagesTickByTick) {
  const std::string dump = std::getenv("TARVEX_TEST_DUMP") ? std::getenv("TARVEX_TEST_DUMP") : "";
  // The two tanks leave their bunkers facing the same way, the client's behind the
  // host's: the host drives ahead a little, the client drives up behind it and stops,
  // its view showing the host's tank ahead; then the host turns round on the spot
  // toward it. Each machine chooses its tank until it launches, and nothing moves
  // before both tanks are surely in play: on a loaded machine the client enters the
  // game ten seconds or more after it starts, and the host's drive ahead, made before
  // the client's tank was in play, was seen by neither machine's comparison.
  auto drive = [](int choose, int chooseUntil, int from, int to, int quit) {
    return ChooseTank(choose, chooseUntil) + "t" + std::to_string(from) + " joy 1 axis z -32767\nt" +
           std::to_string(to) + " joy 1 axis z 0\nt" + std::to_string(quit) + " quit\n";
  };
  std::string shots = "t58000 joy 1 axis x 32767\nt68000 joy 1 axis x 0\n";
  if (!dump.empty()) shots += "t64000 shot " + dump + ".host.bmp\n";
  const int a = StartHost(shots + drive(2000, 20000, 34000, 38000, 80000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const std::string clientShot = dump.empty() ? "" : "t54000 shot " + dump + ".client.bmp\n";
  const int b = StartClient("BBB", clientShot + drive(4000, 30000, 36000, 50000, 66000));
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  EXPECT_FALSE(group_.WaitForLine(b, "   Latency to server at ", 5).empty()) << group_.Output(b);
  EXPECT_EQ(group_.Wait(b, 240), 0) << group_.Output(b);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  if (const char* dump = std::getenv("TARVEX_TEST_DUMP")) {
    std::ofstream(std::string(dump) + ".a") << group_.Trace(a);
    std::ofstream(std::string(dump) + ".b") << group_.Trace(b);
    std::ofstream(std::string(dump) + ".out.a") << group_.Output(a);
    std::ofstream(std::string(dump) + ".out.b") << group_.Output(b);
  }
  const Trace ta = ReadNetTrace(group_.Trace(a)), tb = ReadNetTrace(group_.Trace(b));
  const Agreement r = CompareTicks(ta, tb);
  EXPECT_GT(r.common, 8 * 20) << "twenty seconds of common ticks";
  EXPECT_EQ(r.differ, 0) << "first differing tick " << r.firstDiffer << "\n" << group_.Output(a) << group_.Output(b);
  // The shared state agrees in its quiet spells (nothing is destroyed while the tanks
  // drive).
  const auto [sharedCommon, sharedDiffer] = CompareShared(ta, tb);
  EXPECT_GT(sharedCommon, 20);
  EXPECT_EQ(sharedDiffer, 0);
  // Second by second, each machine shows the other's tank where its owner has it: to
  // three seconds' travel while it drives or has just stopped (a remote tank runs on
  // from its last state until the next one comes, and on a loaded machine the owner's
  // tick messages may come seconds behind its own clock); on the spot at the end of
  // each spell in which the owner's tank stood, once it has stood for five seconds.
  const Positions pa = ReadPositions(group_.Trace(a)), pb = ReadPositions(group_.Trace(b));
  const int ca = OwnColour(group_.Trace(a)), cb = OwnColour(group_.Trace(b));
  ASSERT_GE(ca, 0);
  ASSERT_GE(cb, 0);
  constexpr double kTankTravel = 20.0;  // a tank's ground per second at full throttle, about
  int compared = 0, spells = 0;
  std::pair<double, double> firstA{}, lastA{}, firstB{}, lastB{};
  auto both = [&](unsigned second) {
    auto x = pa.find(second), y = pb.find(second);
    return x != pa.end() && y != pb.end() && x->second.count(ca) && x->second.count(cb) && y->second.count(ca) &&
           y->second.count(cb);
  };
  for (const auto& [second, sides] : pa) {
    if (!both(second)) continue;
    for (int colour : {ca, cb}) {
      const auto [x1, z1] = sides.at(colour);
      const auto [x2, z2] = pb.at(second).at(colour);
      EXPECT_LT(std::hypot(x1 - x2, z1 - z2), 3 * kTankTravel) << "colour " << colour << " at second " << second;
    }
    if (compared++ == 0) {
      firstA = sides.at(ca);
      firstB = sides.at(cb);
    }
    lastA = sides.at(ca);
    lastB = sides.at(cb);
  }
  EXPECT_GT(compared, 10) << "seconds with both tanks in play on both machines";
  for (int colour : {ca, cb}) {
    const Positions& owner = colour == ca ? pa : pb;
    const Positions& viewer = colour == ca ? pb : pa;
    // The owner's seconds with the tank in play, split where it moved.
    unsigned start = 0, last = 0;
    std::pair<double, double> at{};
    // The spell's last second that both machines show both tanks in, five seconds or
    // more into it.
    auto endSpell = [&] {
      for (unsigned s = last; s >= start + 5; --s) {
        if (!both(s)) continue;
        ++spells;
        const auto [x, z] = viewer.at(s).at(colour);
        EXPECT_LT(std::hypot(x - at.first, z - at.second), 0.5)
            << "colour " << colour << " at second " << s << ", standing since second " << start;
        return;
      }
    };
    bool open = false;
    for (const auto& [second, sides] : owner) {
      if (!sides.count(colour)) continue;
      const auto here = sides.at(colour);
      if (open && second == last + 1 && std::hypot(here.first - at.first, here.second - at.second) < 0.1) {
        last = second;
        continue;
      }
      if (open) endSpell();
      open = true;
      start = last = second;
      at = here;
    }
    if (open) endSpell();
  }
  EXPECT_GE(spells, 2) << "spells in which a tank stood, compared on the spot";
  // Both drove, and stand where both machines show them at the end.
  EXPECT_GT(std::hypot(lastA.first - firstA.first, lastA.second - firstA.second), 10.0);
  EXPECT_GT(std::hypot(lastB.first - firstB.first, lastB.second - firstB.second), 10.0);
  if (!pa.empty() && !pb.empty()) {
    const unsigned last = std::min(pa.rbegin()->first, pb.rbegin()->first) - 1;
    if (pa.count(last) && pb.count(last) && pa.at(last).count(cb) && pb.at(last).count(cb)) {
      const auto [x1, z1] = pa.at(last).at(cb);
      const auto [x2, z2] = pb.at(last).at(cb);
      EXPECT_LT(std::hypot(x1 - x2, z1 - z2), 0.5) << "the client's tank, standing, at second " << last;
    }
  }
  const std::string out = group_.Output(a) + group_.Output(b);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  group_.StopAll();
}

// Three and four machines, each driving its tank, trace alike tick by tick over a
// minute of the host's game, and their shared lines agree in quiet spells. The
// clients quit one by one, six seconds apart, while the others play on: a machine that
// goes loses its tank on every machine, so its side's counts agree (they differed
// before where the leaving machine's last records never came: the host counted the
// loss, the others not), and its last tick messages reach every machine alike (the
// others heard of its going by way of the host before its last messages came).
class NetGameOfN : public NetGame, public ::testing::WithParamInterface<int> {};

TEST_P(NetGameOfN, EveryMachineTracesTheSameTickMessagesTickByTick) {
  const int n = GetParam();
  const int a = StartHost(TankSteps(2000, 90000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  // The others join at once, side by side.
  std::vector<int> clients;
  for (int i = 1; i < n; ++i)
    clients.push_back(StartClient(std::string(3, char('A' + i)), TankSteps(8000, 48000 + 6000 * i)));
  for (int c : clients) ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  for (int c : clients) EXPECT_EQ(group_.Wait(c, 240), 0) << group_.Output(c);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  if (const char* dump = std::getenv("TARVEX_TEST_DUMP"))
    for (int m : clients) {
      std::ofstream(std::string(dump) + ".n" + std::to_string(n) + "." + std::to_string(m)) << group_.Trace(m);
      std::ofstream(std::string(dump) + ".n" + std::to_string(n) + "." + std::to_string(a)) << group_.Trace(a);
    }
  const Trace ta = ReadNetTrace(group_.Trace(a));
  std::string out = group_.Output(a);
  // Compared from the last machine's entry on: the machines learn of each entry at
  // their own moments.
  unsigned lastEntry = 0;
  for (int c : clients)
    if (const Trace tc = ReadNetTrace(group_.Trace(c)); !tc.ticks.empty())
      lastEntry = std::max(lastEntry, tc.ticks.begin()->first);
  // And from the tick on which every machine knows every other's entry and side.
  std::vector<Trace> all{ta};
  for (int c : clients) all.push_back(ReadNetTrace(group_.Trace(c)));
  lastEntry = std::max(lastEntry, EveryMachineKnown(all, std::size_t(n)));
  for (int c : clients) {
    const Trace tc = ReadNetTrace(group_.Trace(c));
    const Agreement r = CompareTicks(ta, tc, lastEntry);
    EXPECT_GT(r.common, 8 * 20) << "twenty seconds of common ticks with machine " << c;
    EXPECT_EQ(r.differ, 0) << "machine " << c << ", first differing tick " << r.firstDiffer;
    std::string shown;
    const auto [sharedCommon, sharedDiffer] = CompareShared(ta, tc, &shown);
    EXPECT_GT(sharedCommon, 20) << "machine " << c;
    EXPECT_EQ(sharedDiffer, 0) << "machine " << c << ", first differing shared line, host then machine: " << shown;
    out += group_.Output(c);
  }
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  group_.StopAll();
}

INSTANTIATE_TEST_SUITE_P(Machines, NetGameOfN, ::testing::Values(3, 4));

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
  const Trace ta = ReadNetTrace(group_.Trace(a)), tb = ReadNetTrace(group_.Trace(b));
  const Trace tc = ReadNetTrace(group_.Trace(c));
  for (const Trace* other : {&tb, &tc}) {
    const Agreement r = CompareTicks(ta, *other);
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
  const Trace tb = ReadNetTrace(group_.Trace(b)), tc = ReadNetTrace(group_.Trace(c));
  const Agreement r = CompareTicks(tb, tc);
  EXPECT_GT(r.common, 8 * 15) << "fifteen seconds of common ticks";
  // The host's last second may reach one machine and not the other.
  EXPECT_LE(r.differ, 8) << "first differing tick " << r.firstDiffer;
  // What the new host sent as the host (joining closed, its ticks) was taken as the
  // host's on the other machine, though it may have heard of the change later.
  const std::string out = group_.Output(b) + group_.Output(c);
  EXPECT_EQ(out.find("Warning: Net: host-only message"), std::string::npos) << out;
  group_.StopAll();
}

// Three machines on a LAN of about 100 +- 30 ms and 5 % loss between any two trace
// alike tick by tick: every tick message arrives, late or not, before its line.
TEST_F(NetGame, ThreeMachinesOnALossyLanTraceAlike) {
  testsupport::LossyLan lan(3);
  if (!lan.Unavailable().empty()) GTEST_SKIP() << "no lossy LAN: " << lan.Unavailable();
  const std::string port = std::to_string(base_);
  auto start = [&](int i, const std::string& script, const std::vector<std::string>& args) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    std::map<std::string, std::string> env = Env(*programs_.back(), i);
    env["TARVEX_NET_PORT"] = port;
    env["TARVEX_NET_BROADCAST"] = "10.88.0.255:" + port;
    return group_.Start((programs_.back()->program() / "TarvexII").string(), script, env, lan.Prefix(i), args);
  };
  const int a = start(0, TankSteps(2000, 90000), {"+setname", "1", "AAA", "+host", "tcpip", "Duel", "+map", "Sun"});
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  std::vector<int> clients;
  for (int i = 1; i < 3; ++i)
    clients.push_back(start(i, "t300 key ESC tap\n" + TankSteps(8000, 60000),
                            {"+setname", "1", std::string(3, char('A' + i)), "+connect", "tcpip", "auto"}));
  for (int c : clients) ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  for (int c : clients) EXPECT_EQ(group_.Wait(c, 240), 0) << group_.Output(c);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  const Trace ta = ReadNetTrace(group_.Trace(a));
  // Compared from the last machine's entry on: the machines learn of each entry at
  // their own moments, a tenth of a second or more apart here.
  unsigned lastEntry = 0;
  for (int c : clients) {
    const Trace tc = ReadNetTrace(group_.Trace(c));
    if (!tc.ticks.empty()) lastEntry = std::max(lastEntry, tc.ticks.begin()->first);
    if (const char* dump = std::getenv("TARVEX_TEST_DUMP")) {
      std::ofstream(std::string(dump) + ".lossy" + std::to_string(c)) << group_.Trace(c);
      std::ofstream(std::string(dump) + ".lossy0") << group_.Trace(a);
      std::ofstream(std::string(dump) + ".lossyout" + std::to_string(c)) << group_.Output(c);
    }
  }
  // And from the tick on which every machine knows every other's entry and side (on
  // this LAN a member sent its ticks past another for five seconds before it heard of
  // the other's entry, and refused a record of the other's side before it heard the
  // other played it).
  std::vector<Trace> all{ta};
  for (int c : clients) all.push_back(ReadNetTrace(group_.Trace(c)));
  lastEntry = std::max(lastEntry, EveryMachineKnown(all, 3));
  for (int c : clients) {
    const Agreement r = CompareTicks(ta, ReadNetTrace(group_.Trace(c)), lastEntry);
    EXPECT_GT(r.common, 8 * 20) << "twenty seconds of common ticks with machine " << c;
    EXPECT_EQ(r.differ, 0) << "machine " << c << ", first differing tick " << r.firstDiffer;
  }
  group_.StopAll();
}

// A machine leaves the game (its program ends) and comes back with the same user
// folder, so with the same identity: it gets its side back, with the side's counts.
// Its old colour's group is empty while it comes back: until the host binds the
// colour to it again, it is the host's colour there too, so the machine reports none
// of that colour's objects (the host refused its carrier's record before).
TEST_F(NetGame, AMachineThatLeavesAndReturnsGetsItsSideBack) {
  const int a = StartHost(TankSteps(2000, 80000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const int b = StartClient("BBB", TankSteps(8000, 25000));
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  EXPECT_EQ(group_.Wait(b, 120), 0) << group_.Output(b);
  // The same program folder and home again.
  const ScriptedProgram& p = *programs_[1];
  const int back = group_.Start((p.program() / "TarvexII").string(), "t300 key ESC tap\n" + TankSteps(8000, 30000),
                                Env(p, 1), {}, {"+setname", "1", "BBB", "+connect", "tcpip", "auto"});
  ASSERT_FALSE(group_.WaitForLine(back, "Game Started.", 120).empty()) << group_.Output(back);
  EXPECT_EQ(group_.Wait(back, 120), 0) << group_.Output(back);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  // The side played at a machine, "colour:counts", by second: "*" in its "vehicles"
  // lines; and the sides that the host shows, by second and colour.
  auto own = [](const std::string& trace) {
    std::map<unsigned, std::string> sides;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
      std::istringstream f(line);
      std::string word, second;
      f >> word >> second;
      if (word != "vehicles") continue;
      while (f >> word)
        if (word[0] == '*') sides[unsigned(std::stoul(second))] = word.substr(1, word.find('@') - 1);
    }
    return sides;
  };
  auto host = [](const std::string& trace, unsigned at, const std::string& colour) {
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("vehicles " + std::to_string(at) + " ", 0) != 0) continue;
      for (std::istringstream f(line); f >> line;) {
        if (line[0] == '*') line = line.substr(1);
        if (line.rfind(colour + ":", 0) == 0) return line.substr(0, line.find('@'));
      }
    }
    return std::string();
  };
  const std::map<unsigned, std::string> first = own(group_.Trace(b)), again = own(group_.Trace(back));
  ASSERT_FALSE(first.empty()) << group_.Trace(b);
  ASSERT_FALSE(again.empty()) << group_.Trace(back);
  const std::string colour = first.rbegin()->second.substr(0, first.rbegin()->second.find(':'));
  const auto& [second, side] = *again.begin();
  EXPECT_EQ(side.substr(0, side.find(':')), colour) << first.rbegin()->second << " then " << side;
  // Its counts are the ones the host kept for the side.
  EXPECT_EQ(side, host(group_.Trace(a), second, colour)) << "second " << second;
  const std::string out = group_.Output(a) + group_.Output(back);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  group_.StopAll();
}

// A machine of the session that is no player of the game (netpeer) sends the game
// forged, malformed, oversized and replayed messages for half a minute: each kind is
// refused with its warning and counted, and the two machines of the game still trace
// alike.
TEST_F(NetGame, ForgedAndReplayedMessagesAreRefusedAndTheGameTracesAlike) {
  const int a = StartHost(TankSteps(2000, 75000));
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const int b = StartClient("BBB", TankSteps(8000, 65000));
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  // Each kind every 1.2 s (the warnings are held to one a second), six rounds.
  std::string script = "join 127.0.0.1:" + std::to_string(base_) + "\nplayer NPR " + netpeer_lines::Identity(9) +
                       "\npump 1000\n";
  for (int round = 0; round < 6; ++round) {
    const std::string t = "0" + std::to_string(round + 1) + "000000";  // game time 1..6, little-endian
    for (const std::string& send : std::vector<std::string>{
             "sendhex Game g 1300",                 // a winner, from no host
             "sendhex Game g 0d0003",               // a join refusal, from no host
             "sendhex Game g 0e01",                 // a tick without its time
             "sendhex Game g 0e" + t + "1900111111",  // counts of a colour it does not play
             "sendhex Game g 0e" + t,               // the same tick time again: replayed
             "sendhex Game g 1633",                 // a kill between colours it does not play
             "sendsize Game g 3000",                // world records of no known type
         })
      script += send + "\npump 1200\n";
  }
  script += "print done\n";
  const int peer = group_.Start(netpeer_lines::kPeer, script, {{"TARVEX_NET_PORT", std::to_string(base_ + 5)}});
  EXPECT_FALSE(group_.WaitForLine(peer, "done", 120).empty()) << group_.Output(peer);
  EXPECT_EQ(group_.Wait(b, 240), 0) << group_.Output(b);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);
  const Trace ta = ReadNetTrace(group_.Trace(a)), tb = ReadNetTrace(group_.Trace(b));
  const Agreement r = CompareTicks(ta, tb);
  EXPECT_GT(r.common, 8 * 20) << "twenty seconds of common ticks";
  EXPECT_EQ(r.differ, 0) << "first differing tick " << r.firstDiffer;
  for (int m : {a, b}) {
    const std::string out = group_.Output(m);
    for (const char* warning : {"host-only message from another machine", "tick message without its time",
                                "vehicle counts of a colour the sender does not play",
                                "tick message not newer than its last", "score of colours the sender does not play",
                                "unknown world record"})
      EXPECT_NE(out.find(std::string("Warning: Net: ") + warning), std::string::npos) << warning << "\n" << out;
    // Every refusal counted: six rounds of seven, the replayed tick's records included.
    const std::string counted = group_.WaitForLine(m, "Net: refused ", 1);
    EXPECT_FALSE(counted.empty()) << out;
    if (!counted.empty()) EXPECT_GE(std::stoi(counted.substr(13)), 6 * 7) << counted;
    EXPECT_EQ(out.find("ERROR: "), std::string::npos) << out;
  }
  group_.StopAll();
}

}  // namespace
