// Network games launched from the lobby: on each machine a lobby host (with a program
// folder copy, a user folder and a port of its own) opens the offer, prepares the
// launch and starts TarvexII with the lobby settings; the game's run script and trace
// come through the lobby host's environment. The host's game runs the launch script,
// the others join it, and their traces agree tick by tick.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/net_machine.h"
#include "tests/support/program/net_trace.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/run_program.h"
#include "tests/support/program/script_steps.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::NetTrace;
using testsupport::ProcessGroup;
using testsupport::ReadNetTrace;
using testsupport::ScriptedProgram;

namespace {

// A file's bytes (a launch script, the registry file); empty when there is none.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kSun = "53756E00000000000000000000000000";

// The offer window's team row (640 x 480 lobby window): the centre of radio "#n".
constexpr int kTeamRowY = 145 + 22 + 22 + 14 + 22 + 22 + 14 + 14 + 7;
int RadioX(int n) { return 120 + 16 + 44 * (n - 1) + 7; }

class LobbyLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SUN();
    // Ten ports of its own, apart from the other network tests' (tests run side by side).
    base_ = testsupport::TenPortsOfThisProcess(35000);
  }
  void TearDown() override { group_.StopAll(); }

  // A machine: a program folder copy with the plug-in, and a lobby host in it whose
  // steps are `steps` (the folder's path in place of "@"), the game's run script `game`.
  int Machine(const std::string& steps, const std::string& game) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    const int n = int(programs_.size()) - 1;
    fs::copy_file(fs::path(TARVEX_TEST_GAME_DIR) / "lobbylink-101.bmp", p.program() / "lobbylink-101.bmp");
    std::string text = steps;
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, p.program().string());
    const std::string file = (p.work() / "lobby_steps.txt").string();
    std::ofstream(file) << text;
    return group_.Start(TARVEX_LOBBYHOST, game,
                        testsupport::NetMachineEnv(p, base_ + n, testsupport::LoopbackBroadcast(base_ + 9), 100 + n),
                        {}, {(p.program() / "lobbylink.so").string(), file});
  }
  std::string HostAddress() const { return "127.0.0.1:" + std::to_string(base_); }
  const ScriptedProgram& Program(int member) const { return *programs_[std::size_t(member)]; }

  bool Has(int member, const std::string& line) const {
    const std::vector<std::string> lines = group_.Lines(member);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The joiners end by their scripts, then the host is stopped (by its lobby host's
  // process id; the lobby host stops its game): had the host left first, another
  // machine would take over the game. Every machine ended cleanly, its launch taken
  // once, and its trace agrees with the host's tick by tick for at least `seconds`.
  void ExpectEndedAlike(int seconds) {
    for (int m = 1; m < group_.size(); ++m) EXPECT_EQ(group_.Wait(m, 300), 0) << group_.Output(m);
    kill(group_.Pid(0), SIGTERM);
    EXPECT_EQ(group_.Wait(0, 60), 0) << group_.Output(0);
    for (int m = 0; m < group_.size(); ++m) {
      EXPECT_TRUE(Has(m, "*** CONNECTED ***")) << group_.Output(m);
      EXPECT_NE(ReadAll(Program(m).home() / "registry.txt").find("Lobby=dword:00000000"), std::string::npos)
          << "the game takes the launch once";
      EXPECT_EQ(group_.Output(m).find("Warning: Net: "), std::string::npos) << group_.Output(m);
    }
    const NetTrace host = ReadNetTrace(group_.Trace(0));
    for (int m = 1; m < group_.size(); ++m) {
      const auto [common, differ, first] = testsupport::CompareTicks(host, ReadNetTrace(group_.Trace(m)));
      EXPECT_GT(common, 8 * seconds) << "machine " << m;
      EXPECT_EQ(differ, 0) << "machine " << m << "\n" << group_.Output(0) << group_.Output(m);
    }
  }

  ProcessGroup group_;
  std::vector<std::unique_ptr<ScriptedProgram>> programs_;
  int base_ = 0;
};

// A tank chosen at `at` ms and driven off the lift on timed steps; quit at `quitAt`
// (the host does not quit: it is stopped).
std::string Drive(int at, int quitAt = 0) {
  using testsupport::clock_steps::T;
  return T(at) + "con vehicle 1 tank\n" + T(at + 9000) + "joy 1 axis z -32767\n" + T(at + 11000) +
         "joy 1 axis x 20000\n" + T(at + 12000) + "joy 1 axis x 0\n" + T(at + 13000) + "joy 1 axis z 0\n" +
         (quitAt ? T(quitAt) + "quit\n" : "");
}

// The offer's steps up to the launch: opened over the machine's folder, the offer
// given, the team row's radio `team` clicked (0: none), prepared.
std::string OfferSteps(const std::string& offer, int team) {
  std::string s = "t0 open @\nt100 offer " + offer + "\n";
  if (team) s += "t200 click " + std::to_string(RadioX(team)) + " " + std::to_string(kTeamRowY) + "\n";
  return s + "t300 prelaunch @\n";
}

TEST_F(LobbyLaunch, ATeamGameOnSunEditedByTheHostIsJoinedOnTheTeamTheClientPicked) {
  // The host edits the offer (Rogue, 5 minutes) into Team on Sun, 3 flags, 2 teams,
  // the player's choice, and picks "#2" itself: a client left to the most needed team
  // would go to team 1.
  const std::string hostSteps = "t0 open @\nt100 offer 010001004A000000" + kSun +
                                "\nt200 modify\nt300 dlg click 1004\nt350 dlg choose 1005 2\n"
                                "t400 dlg choose 1006 0\nt450 dlg click 1009\nt500 dlg ok\n"
                                "t600 click " + std::to_string(RadioX(2)) + " " + std::to_string(kTeamRowY) +
                                "\nt700 prelaunch @\nt800 launch host Lobby 4 AAA\n";
  const int host = Machine(hostSteps, "t1000 con map !\n" + Drive(2000));
  ASSERT_FALSE(group_.WaitForLine(host, "Game started.", 120).empty()) << group_.Output(host);
  EXPECT_NE(group_.Output(host).find("MPModifyOffer: 0 offer 010103000A000000" + kSun), std::string::npos)
      << group_.Output(host);
  const int client = Machine(OfferSteps("010103000A000000" + kSun, 2) + "t400 launch join BBB " + HostAddress() +
                                 " Lobby\n",
                             Drive(8000, 55000) + "t30000 con jointime\n");
  ASSERT_FALSE(group_.WaitForLine(client, "Game Started.", 120).empty()) << group_.Output(client);
  EXPECT_FALSE(group_.WaitForLine(host, "launch: TarvexII pid ", 1).empty());
  EXPECT_FALSE(group_.WaitForLine(client, "launch: TarvexII pid ", 1).empty());
  ExpectEndedAlike(20);

  EXPECT_EQ(ReadAll(Program(host).program() / "Data/CONFIG/Lobby.cfg"),
            std::string("map Sun -f3 -t2\njointime 5\n\0", 28));
  EXPECT_TRUE(Has(host, "Current map: Sun")) << group_.Output(host);
  // The joiner keeps the game's join deadline (5 minutes from the host's start), not
  // a time of its own.
  const std::string left = group_.WaitForLine(client, "Time to join:", 1);
  EXPECT_TRUE(left.rfind("Time to join:  0:04:", 0) == 0 || left.rfind("Time to join:  0:03:", 0) == 0) << left;

  // The shared lines agree where they must, and name both machines' players on team 2.
  // The client's first seconds (while it enters) and its last (it leaves first) are
  // left out.
  const NetTrace a = ReadNetTrace(group_.Trace(host)), b = ReadNetTrace(group_.Trace(client));
  ASSERT_FALSE(b.shared.empty());
  int agreeing = 0;
  std::string last;
  const unsigned from = b.shared.begin()->first + 3, to = b.shared.rbegin()->first - 2;
  for (const auto& [second, hash] : b.shared)
    if (second > from && second < to && testsupport::SharedComparable(a, b, second)) {
      const std::string text = hash + " " + b.sharedWords.at(second);
      EXPECT_EQ(a.shared.at(second) + " " + a.sharedWords.at(second), text) << second;
      agreeing += a.shared.at(second) == hash && a.sharedWords.at(second) == b.sharedWords.at(second);
      last = text;
    }
  EXPECT_GT(agreeing, 20);
  std::istringstream members(last);
  std::vector<std::string> words{std::istream_iterator<std::string>(members), {}};
  ASSERT_EQ(words.size(), 3u) << last;
  EXPECT_NE(words[1], words[2]) << "two machines' players: " << last;
  for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(words[i].substr(words[i].find(':')), ":2") << last;
}

TEST_F(LobbyLaunch, AJetDuelOfferStartsADuelOnTheJetMap) {
  const int host = Machine(OfferSteps("010201005A000000" + kSun, 0) + "t400 launch host Duel 2 AAA\n",
                           "t3000 con map !\n");
  ASSERT_FALSE(group_.WaitForLine(host, "Game started.", 120).empty()) << group_.Output(host);
  const int client = Machine(OfferSteps("010201005A000000" + kSun, 0) + "t400 launch join BBB " + HostAddress() +
                                 " Duel\n",
                             "t25000 quit\n");
  ASSERT_FALSE(group_.WaitForLine(client, "Game Started.", 120).empty()) << group_.Output(client);
  ExpectEndedAlike(10);
  EXPECT_EQ(ReadAll(Program(host).program() / "Data/CONFIG/Lobby.cfg"),
            std::string("map Sun -duel\njointime 20\n\0", 27));
  // The jet map of Sun: its 16 players (Sun's own map has 4).
  EXPECT_TRUE(Has(host, "Current map: Sun") && Has(host, "Max Players: 16")) << group_.Output(host);
}

TEST_F(LobbyLaunch, ARogueOfferPlayedByThreeMachinesEndsWithAgreeingTraces) {
  const std::string rogue = "010002005A000000" + kSun;  // Rogue, 2 flags, 20 minutes
  const int host = Machine(OfferSteps(rogue, 0) + "t400 launch host Free 3 AAA\n", Drive(2000));
  ASSERT_FALSE(group_.WaitForLine(host, "Game started.", 120).empty()) << group_.Output(host);
  for (const char* name : {"BBB", "CCC"}) {
    const int m = Machine(OfferSteps(rogue, 0) + "t400 launch join " + name + " " + HostAddress() + " Free\n",
                          Drive(10000, 55000));
    ASSERT_FALSE(group_.WaitForLine(m, "Game Started.", 120).empty()) << group_.Output(m);
  }
  ExpectEndedAlike(15);
  EXPECT_EQ(ReadAll(Program(host).program() / "Data/CONFIG/Lobby.cfg"),
            std::string("map Sun -f2\njointime 20\n\0", 25));
}

// Launch steps the lobby host refuses start no game: each gives its "ERROR: " line.
TEST(LobbyLaunchSteps, StepsThatCannotLaunchAreRefusedAndStartNoGame) {
  REQUIRE_SUN();
  ScriptedProgram program("gfx_soft");
  const std::string folder = program.program().string();
  const std::string steps = "t0 launch host Lobby 4 AAA\n"  // before a prelaunch
                            "t10 open " + folder + "\nt20 prelaunch " + folder + "\n"
                            "t30 launch host Lobby 65 AAA\n"      // past 64 players
                            "t40 launch host Lobby 4\n"           // no player
                            "t50 launch join BBB 127.0.0.1:0 X\n"  // no port
                            "t60 launch join BBB 127.0.0.1:5\n"    // no game
                            "t70 launch join A_very_long_player_name 127.0.0.1:5 X\n"
                            "t80 launch visit X\n"
                            "t90 quit\n";
  const std::string file = (program.work() / "steps.txt").string();
  std::ofstream(file) << steps;
  const testsupport::RunResult r =
      testsupport::RunProgram(TARVEX_LOBBYHOST, {(program.program() / "lobbylink.so").string(), file},
                              {{"TARVEX_HOME", program.home().string()}, {"SDL_VIDEODRIVER", "offscreen"}}, 60);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  const std::string usage = ": launch host <game> <limit> <player> | launch join <player> <address:port> <game>.";
  for (const std::string& line :
       {std::string("ERROR: line 1: launch before a prelaunch that succeeded."),
        std::string("ERROR: line 4: launch: bad limit \"65\"."), "ERROR: line 5" + usage,
        std::string("ERROR: line 6: launch: bad address \"127.0.0.1:0\"."), "ERROR: line 7" + usage,
        std::string("ERROR: line 8: launch: bad player \"A_very_long_player_name\"."),
        "ERROR: line 9" + usage})
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("launch: TarvexII"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(program.home() / "LobbyLaunch.txt"));
}

}  // namespace
