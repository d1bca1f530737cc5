// Game event lines between three real programs on loopback, on the real clock: A hosts
// a game on Sun with two teams, B and C join it. C's tank is blown up by its own
// driver ("+killself"): the host announces it, and the line reaches every machine's
// chat message view. When C quits, the host announces that it left. Each machine has a
// home, a port, a seed, a script and a trace of its own; the traces keep the host's
// events ("event <kind> <colours>") and every announcement received ("announce
// <line>"), and the pictures of the chat views are kept for a look.
//
// The second run plays a flag on the sample map Wharf, whose towers stand straight
// ahead of the other team's lifts: B's jeep drives off its lift at its tower, shoots
// it down, drives on over the flag it brings out, reverses onto its lift with the
// flag and goes down: B's team captures it, which every machine announces, and wins
// with it (each machine's roster, "roster <colour> <name> team <t> captures <n>
// flags <f>" in its trace, says so), and the two clients' shared lines agree.
//
// The programs run on the real clock, but the drives are timed by the game's clock
// from each machine's own join (j<ms> steps), so that a loaded machine that joins
// late or runs slowly drives the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <utility>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/net_machine.h"
#include "tests/support/program/net_trace.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/script_order.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

bool HaveMap(const char* name) {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps" / (std::string(name) + ".map"));
}

std::vector<std::string> TraceLines(const std::string& trace, const std::string& first) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(first + " ", 0) == 0) out.push_back(line.substr(first.size() + 1));
  return out;
}

bool AnyHolds(const std::vector<std::string>& lines, const std::string& name, std::initializer_list<const char*> words) {
  for (const std::string& l : lines)
    if (l.find(name) != std::string::npos)
      for (const char* w : words)
        if (l.find(w) != std::string::npos) return true;
  return false;
}

// Lines a machine wrote while joining or before it had applied the others' ticks up to
// the second before ("joining", "behind", "upto <second>") are left out: they need not
// agree yet.
std::map<unsigned, std::string> SharedLines(const std::string& trace) {
  testsupport::NetTrace t = testsupport::ReadNetTrace(trace);
  for (unsigned second : t.sharedAside) t.shared.erase(second);
  for (const auto& [second, upTo] : t.sharedUpTo) t.shared.erase(second);
  return t.shared;
}

// Both variants of the events' texts.
constexpr std::initializer_list<const char*> kDestroyed = {"has been destroyed.", "has come to a sorry end."};
constexpr std::initializer_list<const char*> kExited = {"has exited the game.", "has left the battle."};
constexpr std::initializer_list<const char*> kCaptured = {"has captured", "flag is in"};

// What a machine's roster says of one colour at the game's end.
struct RosterLine {
  std::string name;
  int team = -1, captures = -1;
  unsigned flags = 0;
};
std::map<int, RosterLine> Rosters(const std::string& trace) {
  std::map<int, RosterLine> out;
  for (const std::string& l : TraceLines(trace, "roster")) {
    std::istringstream f(l);
    int colour = -1;
    RosterLine r;
    std::string team, captures, flags;
    if (f >> colour >> r.name >> team >> r.team >> captures >> r.captures >> flags >> std::hex >> r.flags)
      out[colour] = r;
  }
  return out;
}

// The seconds of the last `n` shared lines that every trace has, the last `skip` of
// those left out (the seconds in which the first machine leaves, which the others
// see a moment later), with how many of them are not alike on all.
std::pair<int, int> LastCommonSharedLines(const std::vector<std::string>& traces, int n, int skip) {
  std::vector<std::map<unsigned, std::string>> lines;
  for (const std::string& t : traces) lines.push_back(SharedLines(t));
  int common = 0, differ = 0;
  for (auto it = lines[0].rbegin(); it != lines[0].rend() && common < n; ++it) {
    bool all = true, alike = true;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      auto other = lines[k].find(it->first);
      all = all && other != lines[k].end();
      alike = alike && all && other->second == it->second;
    }
    if (!all || skip-- > 0) continue;
    ++common;
    differ += !alike;
  }
  return {common, differ};
}

class NetRosterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMap("Sun")) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
    Ports(20000, 5);
  }
  // Five ports from `first` up, by the process id, `offset` within its block of ten.
  void Ports(int first, int offset) {
    base_ = testsupport::TenPortsOfThisProcess(first) + offset;
    broadcast_ = testsupport::LoopbackBroadcast(base_ + 4);
  }

  std::map<std::string, std::string> Env(const ScriptedProgram& p, int n) const {
    return testsupport::NetMachineEnv(p, base_ + n, broadcast_, 300 + n);
  }
  int Start(const std::string& script, const std::vector<std::string>& args) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    return group_.Start((p.program() / "TarvexII").string(), testsupport::InTimeOrder(script), Env(p, int(programs_.size()) - 1), {},
                        args);
  }
  int StartClient(const std::string& name, const std::string& script) {
    return Start("t300 key ESC tap\n" + script, {"+setname", "1", name, "+connect", "tcpip", "auto"});
  }
  // Pictures every two seconds from `from` to `to` ms of the clock `clock` (t, g or
  // j), named <who>_<clock><ms>.bmp.
  std::string Shots(const std::string& who, int from, int to, char clock = 't') const {
    std::string s;
    for (int t = from; t <= to; t += 2000) {
      const std::string when = clock + std::to_string(t);
      s += when + " shot " + (shots_.path() / (who + "_" + when + ".bmp")).string() + "\n";
    }
    return s;
  }

  // The end of a run of the three programs: waits for each in the order given, keeps
  // the pictures (for a look with TARVEX_KEEP_SCREENSHOT_DIR, named `shotPrefix`_...),
  // writes each trace and output for TARVEX_TEST_DUMP, and answers the traces in the
  // order of the members.
  std::vector<std::string> Finish(std::initializer_list<int> waitOrder, const std::string& shotPrefix) {
    for (int m : waitOrder) EXPECT_EQ(group_.Wait(m, 300), 0) << group_.Output(m);
    for (const auto& entry : std::filesystem::directory_iterator(shots_.path()))
      testsupport::ReadScreenshot(entry.path(), shotPrefix + entry.path().stem().string());
    std::vector<std::string> traces;
    for (int m = 0; m < group_.size(); ++m) {
      traces.push_back(group_.Trace(m));
      if (const std::string dump = testsupport::TestDumpFile(std::string(1, char('a' + m))); !dump.empty())
        std::ofstream(dump) << traces.back() << group_.Output(m);
    }
    return traces;
  }

  ProcessGroup group_;
  std::vector<std::unique_ptr<ScriptedProgram>> programs_;
  testsupport::TempFolder shots_;
  int base_ = 0;
  std::string broadcast_;
};

TEST_F(NetRosterRun, AnOwnLossAndALeavingPlayerAreAnnouncedOnEveryMachine) {
  // A and B stay in their bunkers; C drives its tank off the lift and blows it up.
  // A and B quit by the game's clock, B first, however late each program started.
  const int a = Start("t500 con map Sun -t2\n" + Shots("a", 20000, 80000) + "g85000 quit\n",
                      {"+setname", "1", "AAA", "+host", "tcpip", "Duel"});
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  const int b = StartClient("BBB", Shots("b", 16000, 76000) + "g80000 quit\n");
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  // C's drive counts the game's time from its own join, whenever a loaded machine got
  // there: the tank is chosen (again, should its side not be bound yet at the first
  // choice), the throttle opens before it is up and stays open, and once it is off
  // the lift it is blown up; it is chosen and blown up again every four seconds, which
  // blows it up once more at j30000 (the tries between find the wreck still burning or
  // the new tank not yet out of the bunker, and do nothing). The host hears of each
  // loss by one unguaranteed message from C.
  std::string cScript = "j2000 con vehicle 1 tank\nj4000 con vehicle 1 tank\nj8000 joy 1 axis z -32767\n";
  for (int t = 16000; t <= 28000; t += 4000)
    cScript += "j" + std::to_string(t) + " con +killself 1\nj" + std::to_string(t + 2000) +
               " con -killself 1\nj" + std::to_string(t + 3000) + " con vehicle 1 tank\n";
  const int c = StartClient("CCC", cScript + "j32000 joy 1 axis z 0\n" + Shots("c", 14000, 34000, 'j') + "j36000 quit\n");
  ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  const std::vector<std::string> traces = Finish({c, b, a}, "roster_run_");
  const std::string &ta = traces[a], &tb = traces[b], &tc = traces[c];

  // The host announced C's loss and its leaving (C's colour is the one of both).
  std::string lossColour;
  for (const std::string& e : TraceLines(ta, "event"))
    if (e.rfind("6 ", 0) == 0) lossColour = e.substr(2);
  ASSERT_FALSE(lossColour.empty()) << ta;
  bool leftAnnounced = false;
  for (const std::string& e : TraceLines(ta, "event")) leftAnnounced = leftAnnounced || e == "3 " + lossColour;
  EXPECT_TRUE(leftAnnounced) << ta;
  // The other machines received the lines.
  const auto ab = TraceLines(tb, "announce"), ac = TraceLines(tc, "announce");
  EXPECT_TRUE(AnyHolds(ab, "CCC", kDestroyed)) << tb;
  EXPECT_TRUE(AnyHolds(ac, "CCC", kDestroyed)) << tc;
  EXPECT_TRUE(AnyHolds(ab, "CCC", kExited)) << tb;

  // A and B agree on the shared state once C has gone. The seconds in which B quits
  // are left out: B's last line can be written while its session goes down (the
  // others' sides already gone there), and A's line of that second once it has heard
  // of B's going; neither is a difference of the game.
  const auto [common, differ] = LastCommonSharedLines({ta, tb}, 10, 2);
  EXPECT_EQ(common, 10);
  EXPECT_EQ(differ, 0);
  const std::string out = group_.Output(a) + group_.Output(b) + group_.Output(c);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: "), std::string::npos) << out;

  group_.StopAll();
}

TEST_F(NetRosterRun, AJeepBringsTheOtherTeamsFlagHomeAndItsTeamWinsOnEveryMachine) {
  if (!HaveMap("Wharf")) GTEST_SKIP() << "no Data/Maps/Wharf.map in the program folder";
  Ports(36000, 7);
  // Every machine counts its steps by the game's clock from its own game's start
  // (after the game's end, by the program's clock): the drive does not depend on how
  // late a loaded machine joined or how slowly it runs. A hosts with two teams, C
  // stays in its bunker; the last of the three to leave is A.
  const int a = Start("t500 con map Wharf -t2\n" + Shots("a", 20000, 80000, 'j') + "j175000 quit\n",
                      {"+setname", "1", "AAA", "+host", "tcpip", "Duel"});
  ASSERT_FALSE(group_.WaitForLine(a, "*** HOST STARTED ***", 90).empty()) << group_.Output(a);
  // B: the jeep is chosen (again, should its side not be bound yet at the first
  // choice), and throttle and gun open from before it is up: it leaves the lift
  // shooting at the tower ahead, which falls long before the jeep reaches it, and
  // drives over the flag and on. Then the gun is let go (the lift takes a jeep down
  // only on a press made after it was seen up), and the jeep reverses straight back
  // with the gun held all the way: it goes down on its lift as soon as it is wholly
  // on it.
  const std::string bScript = "j2000 con vehicle 1 jeep\nj5000 con vehicle 1 jeep\n"
                              "j8000 joy 1 axis z -32767\nj8000 con +fire 1 1\n"
                              "j26000 joy 1 axis z 0\nj26000 con -fire 1 1\n"
                              "j28000 joy 1 axis z 32767\nj30000 con +fire 1 1\n"
                              "j80000 joy 1 axis z 0\nj80000 con -fire 1 1\n";
  // B leaves well before C, and C well before A: machines that leave at once can
  // still be sent messages for a player that has gone.
  const int b = StartClient("BBB", bScript + Shots("b", 10000, 70000, 'j') + "j90000 quit\n");
  ASSERT_FALSE(group_.WaitForLine(b, "Game Started.", 120).empty()) << group_.Output(b);
  const int c = StartClient("CCC", Shots("c", 10000, 60000, 'j') + "j110000 quit\n");
  ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  const std::vector<std::string> traces = Finish({b, c, a}, "roster_flag_run_");
  const std::string &ta = traces[a], &tb = traces[b], &tc = traces[c];

  // The host announced B's and C's entering, B's first: their colours.
  std::vector<std::string> entered;
  for (const std::string& e : TraceLines(ta, "event"))
    if (e.rfind("2 ", 0) == 0) entered.push_back(e.substr(2));
  ASSERT_EQ(entered.size(), 2u) << ta;
  const int bColour = std::stoi(entered[0]);
  // The host announced B's capture; B and C received the line.
  int captures = 0;
  for (const std::string& e : TraceLines(ta, "event")) captures += e.rfind("8 " + entered[0] + " ", 0) == 0;
  EXPECT_EQ(captures, 1) << ta;
  EXPECT_TRUE(AnyHolds(TraceLines(tb, "announce"), "BBB", kCaptured)) << tb;
  EXPECT_TRUE(AnyHolds(TraceLines(tc, "announce"), "BBB", kCaptured)) << tc;

  // Every machine's roster as filled at its game's end: the three players on their
  // teams alike; on every machine B's capture (C, told of the win by the host before
  // B's capture message reached it, waits for that message); on B its record says
  // its team won, on A that A's did not.
  const auto ra = Rosters(ta), rb = Rosters(tb), rc = Rosters(tc);
  ASSERT_EQ(ra.size(), 3u) << ta;
  for (const auto* r : {&rb, &rc}) {
    ASSERT_EQ(r->size(), 3u) << tb << tc;
    for (const auto& [colour, line] : ra) {
      ASSERT_TRUE(r->count(colour)) << colour;
      EXPECT_EQ(r->at(colour).name, line.name) << colour;
      EXPECT_EQ(r->at(colour).team, line.team) << colour;
    }
  }
  ASSERT_TRUE(ra.count(bColour));
  EXPECT_EQ(ra.at(bColour).name, "BBB");
  EXPECT_EQ(ra.at(bColour).captures, 1);
  EXPECT_EQ(rb.at(bColour).captures, 1);
  EXPECT_EQ(rc.at(bColour).captures, 1);
  EXPECT_NE(rb.at(bColour).flags & 0x4u, 0u) << "B's team won";
  for (const auto& [colour, line] : ra)
    if (line.name == "AAA") {
      EXPECT_NE(line.team, ra.at(bColour).team);
      EXPECT_EQ(line.flags & 0x4u, 0u) << "A's team lost";
    }

  // The three machines agree on the shared state, rosters included, over their last
  // common seconds (a record filled at the end keeps what it has against an entry its
  // machine sent before its own game ended).
  const auto [common, differ] = LastCommonSharedLines({ta, tb, tc}, 10, 3);
  EXPECT_EQ(common, 10);
  EXPECT_EQ(differ, 0);
  const std::string out = group_.Output(a) + group_.Output(b) + group_.Output(c);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: "), std::string::npos) << out;

  group_.StopAll();
}

}  // namespace
