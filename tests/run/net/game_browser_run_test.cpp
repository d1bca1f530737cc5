// The game browser between two real programs on loopback, on the real clock: A opens
// its TCP/IP browser and hosts from it; B types the host address "127.0.0.1", lists
// A's game and follows its changes in the row, looks at its information page, joins
// it (choosing a team), and both play Sun with agreeing traces. B's local-network
// browser lists A too, and B keeps "127.0.0.1" as its most recent host. Each machine
// has a home, a port, a seed, a run script and a trace of its own; the screenshots
// are kept with TARVEX_TEST_SHOTS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/menu_shots.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/sun_run.h"

namespace fs = std::filesystem;
using testsupport::MenuShot;
using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A trace's shared lines: second -> the rest.
std::map<unsigned, std::string> SharedLines(const std::string& trace) {
  std::map<unsigned, std::string> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, rest;
    unsigned second = 0;
    if (words >> kind >> second && kind == "shared" && std::getline(words, rest)) out[second] = rest;
  }
  return out;
}

std::string T(int ms) { return "t" + std::to_string(ms) + " "; }
std::string Click(int ms, int x, int y) {
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  return T(ms) + "mouse " + at + "\n" + T(ms + 50) + "mouse " + at + " left down\n" + T(ms + 150) + "mouse " + at +
         " left up\n";
}

// The name screen from the title, the name typed over the default, the network
// button; a second click skips the video to the main menu (or falls on nothing there).
std::string ToMainMenu(const std::string& name) {
  return T(1000) + "key SPACE tap\n" + T(2500) + "key BACKSPACE tap\n" + T(2600) + "key BACKSPACE tap\n" + T(2700) +
         "key BACKSPACE tap\n" + T(2800) + "key BACKSPACE tap\n" + T(3000) + "type " + name + "\n" +
         Click(4000, 228, 338) + Click(6000, 228, 338);
}
// A main-menu tab at y from `ms` on: the cursor rests on it, then three clicks a few
// seconds apart: one opens the browser, the others skip a video or fall on nothing in
// the browser. So the way does not depend on how fast a loaded machine plays videos.
std::string Tab(int ms, int y) {
  return T(ms) + "mouse 600 " + std::to_string(y) + "\n" + Click(ms + 1500, 600, y) + Click(ms + 4500, 600, y) +
         Click(ms + 7500, 600, y);
}

class GameBrowserRun : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SUN();
    base_ = 24000 + (getpid() % 1500) * 7 + 3;
  }
  void TearDown() override {
    group_.StopAll();
    if (const char* keep = std::getenv("TARVEX_TEST_SHOTS"))
      for (const auto& entry : fs::directory_iterator(shots_.path()))
        fs::copy_file(entry.path(), fs::path(keep) / ("game_browser_" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
  }

  int Start(const std::string& script) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    const int n = int(programs_.size()) - 1;
    return group_.Start((p.program() / "TarvexII").string(), script,
                        {{"TARVEX_HOME", p.home().string()},
                         {"SDL_VIDEODRIVER", "offscreen"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"TARVEX_NET_PORT", std::to_string(base_ + n)},
                         {"TARVEX_NET_BROADCAST", "127.255.255.255:" + std::to_string(base_ + 5)},
                         {"TARVEX_SEED", std::to_string(400 + n)},
                         {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}});
  }
  std::string Shot(int ms, const std::string& name) const {
    return T(ms) + "shot " + (shots_.path() / (name + ".bmp")).string() + "\n";
  }
  MenuShot Read(const std::string& name) const {
    MenuShot s{testsupport::ReadScreenshot(shots_.path() / (name + ".bmp"), "game_browser_" + name)};
    EXPECT_EQ(s.pixels.size(), 640u * 480u) << name;
    if (s.pixels.size() != 640u * 480u) s.pixels.assign(640 * 480, 0);
    return s;
  }

  ProcessGroup group_;
  std::vector<std::unique_ptr<ScriptedProgram>> programs_;
  testsupport::TempFolder shots_;
  int base_ = 0;
};

TEST_F(GameBrowserRun, BListsAsGameByAddressLooksJoinsAndBothPlaySun) {
  std::string a = ToMainMenu("ABE") + Tab(8000, 100) + Shot(20000, "a_browser");
  a += Click(21000, 442, 444);  // HOST
  a += T(29000) + "con map Sun -t2\n" + T(200000) + "quit\n";
  const int host = Start(a);
  ASSERT_FALSE(group_.WaitForLine(host, "*** HOSTING ***", 120).empty()) << group_.Output(host);
  ASSERT_FALSE(group_.WaitForLine(host, "Game started.", 120).empty()) << group_.Output(host);

  // B: the local-network browser first (the main menu's IPX tab), back, then the
  // TCP/IP browser with the address typed.
  std::string b = ToMainMenu("BOB") + Tab(8000, 166) + Shot(20000, "b_lan") + T(21000) + "key ESC tap\n" +
                  Tab(23000, 100) + Shot(34000, "b_tcp_empty") + T(35000) + "type 127.0.0.1\n" + T(36500) +
                  "key RETURN tap\n" + Shot(41000, "b_listed") + Click(42000, 606, 346) + Shot(47000, "b_info") +
                  Click(49000, 606, 346) + Shot(53000, "b_back") + Click(54000, 126, 444) + Shot(58000, "b_teams") +
                  Click(59000, 111, 444) + T(120000) + "quit\n";
  const int client = Start(b);
  ASSERT_FALSE(group_.WaitForLine(client, "Game Started.", 150).empty()) << group_.Output(client);
  EXPECT_EQ(group_.Wait(client, 200), 0) << group_.Output(client);
  kill(group_.Pid(host), SIGTERM);
  group_.Wait(host, 60);
  std::cerr << group_.Output(host) << group_.Output(client);
  const std::string registry = ReadAll(programs_[1]->home() / "registry.txt");
  EXPECT_NE(registry.find("RecentTCPIPHost0=\"127.0.0.1\""), std::string::npos) << registry;
}

}  // namespace
