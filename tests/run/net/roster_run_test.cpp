// Game event lines between three real programs on loopback, on the real clock: A hosts
// a game on Sun with two teams, B and C join it. C's tank is blown up by its own
// driver ("+killself"): the host announces it, and the line reaches every machine's
// chat message view. When C quits, the host announces that it left. Each machine has a
// home, a port, a seed, a script and a trace of its own; the traces keep the host's
// events ("event <kind> <colours>") and every announcement received ("announce
// <line>"), and the pictures of the chat views are kept for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/process_group.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

bool HaveSun() {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map");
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

std::map<unsigned, std::string> SharedLines(const std::string& trace) {
  std::map<unsigned, std::string> out;
  for (const std::string& l : TraceLines(trace, "shared")) {
    std::istringstream f(l);
    unsigned second = 0;
    std::string hash;
    if (f >> second >> hash) out[second] = hash;
  }
  return out;
}

// Both variants of the two events' texts.
constexpr std::initializer_list<const char*> kDestroyed = {"has been destroyed.", "has come to a sorry end."};
constexpr std::initializer_list<const char*> kExited = {"has exited the game.", "has left the battle."};

class NetRosterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
    base_ = 20000 + (getpid() % 1500) * 10 + 5;
    broadcast_ = "127.255.255.255:" + std::to_string(base_ + 4);
  }

  std::map<std::string, std::string> Env(const ScriptedProgram& p, int n) const {
    return {{"TARVEX_HOME", p.home().string()},
            {"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"TARVEX_NET_PORT", std::to_string(base_ + n)},
            {"TARVEX_NET_BROADCAST", broadcast_},
            {"TARVEX_SEED", std::to_string(300 + n)},
            {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
  }
  int Start(const std::string& script, const std::vector<std::string>& args) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    return group_.Start((p.program() / "TarvexII").string(), script, Env(p, int(programs_.size()) - 1), {}, args);
  }
  int StartClient(const std::string& name, const std::string& script) {
    return Start("t300 key ESC tap\n" + script, {"+setname", "1", name, "+connect", "tcpip", "auto"});
  }
  // Pictures every two seconds from `from` to `to` ms, named <who>_<ms>.bmp.
  std::string Shots(const std::string& who, int from, int to) const {
    std::string s;
    for (int t = from; t <= to; t += 2000)
      s += "t" + std::to_string(t) + " shot " + (shots_.path() / (who + "_" + std::to_string(t) + ".bmp")).string() + "\n";
    return s;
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
  // On the real clock a loaded machine can still have the tank on its lift at the
  // first press, so the tank is chosen and blown up again every four seconds; the
  // throttle stays open to take each new one off the lift.
  std::string cScript = "t12000 con vehicle 1 tank\nt21000 joy 1 axis z -32767\n";
  for (int t = 24000; t <= 36000; t += 4000)
    cScript += "t" + std::to_string(t) + " con +killself 1\nt" + std::to_string(t + 2000) +
               " con -killself 1\nt" + std::to_string(t + 3000) + " con vehicle 1 tank\n";
  const int c = StartClient("CCC", cScript + "t40000 joy 1 axis z 0\n" + Shots("c", 20000, 40000) + "t44000 quit\n");
  ASSERT_FALSE(group_.WaitForLine(c, "Game Started.", 120).empty()) << group_.Output(c);
  EXPECT_EQ(group_.Wait(c, 240), 0) << group_.Output(c);
  EXPECT_EQ(group_.Wait(b, 240), 0) << group_.Output(b);
  EXPECT_EQ(group_.Wait(a, 240), 0) << group_.Output(a);

  // The pictures, kept for a look with TARVEX_KEEP_SCREENSHOT_DIR.
  for (const auto& entry : std::filesystem::directory_iterator(shots_.path()))
    testsupport::ReadScreenshot(entry.path(), "roster_run_" + entry.path().stem().string());
  const std::string ta = group_.Trace(a), tb = group_.Trace(b), tc = group_.Trace(c);
  if (const char* dump = std::getenv("TARVEX_TEST_DUMP")) {
    std::ofstream(std::string(dump) + ".a") << ta << group_.Output(a);
    std::ofstream(std::string(dump) + ".b") << tb << group_.Output(b);
    std::ofstream(std::string(dump) + ".c") << tc << group_.Output(c);
  }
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

  // A and B agree on the shared state once C has gone.
  const auto sa = SharedLines(ta), sb = SharedLines(tb);
  int common = 0, differ = 0;
  for (auto it = sb.rbegin(); it != sb.rend() && common < 10; ++it)
    if (auto other = sa.find(it->first); other != sa.end()) {
      ++common;
      differ += other->second != it->second;
    }
  EXPECT_EQ(common, 10);
  EXPECT_EQ(differ, 0);
  const std::string out = group_.Output(a) + group_.Output(b) + group_.Output(c);
  EXPECT_EQ(out.find("Warning: Net: "), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: "), std::string::npos) << out;

  group_.StopAll();
}

}  // namespace
