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
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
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

// Steps that may come twice without harm, so that a loaded machine that plays a
// video slowly or is still sliding a panel in when a step comes does not lose its
// way: the name typed over the default twice, the network button twice (the second
// click skips the video to the main menu or falls on nothing there).
std::string ToMainMenu(const std::string& name) {
  std::string s = T(1000) + "key SPACE tap\n";
  for (int at : {3000, 5000}) {
    for (int i = 0; i < 4; ++i) s += T(at + 100 * i) + "key BACKSPACE tap\n";
    s += T(at + 500) + "type " + name + "\n";
  }
  return s + Click(7000, 228, 338) + Click(10000, 228, 338);
}
// A main-menu tab at y from `ms` on: the cursor rests on it, then three clicks four
// seconds apart: one opens the browser, the others skip a video or fall on nothing in
// the browser.
std::string Tab(int ms, int y) {
  return T(ms) + "mouse 600 " + std::to_string(y) + "\n" + Click(ms + 2000, 600, y) + Click(ms + 6000, 600, y) +
         Click(ms + 10000, 600, y);
}
// The address typed over whatever the field holds, twice, then Enter twice (a second
// search of the same address changes nothing).
std::string TypeAddress(int ms, const std::string& address) {
  std::string s;
  for (int at : {ms, ms + 4000}) {
    for (int i = 0; i < 20; ++i) s += T(at + 50 * i) + "key BACKSPACE tap\n";
    s += T(at + 1500) + "type " + address + "\n";
  }
  return s + T(ms + 7000) + "key RETURN tap\n" + T(ms + 9000) + "key RETURN tap\n";
}

// Pixels of the menus' font (light) in a rectangle of a shot.
int TextPixels(const MenuShot& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = s.at(x, y);
      n += int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) > 450;
    }
  return n;
}
// The first list row's text (row 0 at y 59).
int FirstRowPixels(const MenuShot& s) { return TextPixels(s, 55, 59, 575, 70); }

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

  // The steps in time order (a run script runs its steps in file order).
  static std::string Sorted(const std::string& script) {
    std::vector<std::pair<long, std::string>> steps;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
      if (line.size() > 1 && line[0] == 't') steps.emplace_back(std::stol(line.substr(1)), line);
    std::stable_sort(steps.begin(), steps.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::string out;
    for (const auto& step : steps) out += step.second + "\n";
    return out;
  }
  // A (member 0) hosts on port base; B's listing queries go to that port, by broadcast
  // and to the typed address "127.0.0.1" alike. (Had both machines of one host their
  // discovery sockets on one port, a query sent to 127.0.0.1 would reach only one of
  // them, which need not be the host's.)
  int Start(const std::string& unsorted) {
    const std::string script = Sorted(unsorted);
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    const int n = int(programs_.size()) - 1;
    return group_.Start((p.program() / "TarvexII").string(), script,
                        {{"TARVEX_HOME", p.home().string()},
                         {"SDL_VIDEODRIVER", "offscreen"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"TARVEX_NET_PORT", std::to_string(base_ + n)},
                         {"TARVEX_NET_BROADCAST", "127.255.255.255:" + std::to_string(n == 0 ? base_ + 5 : base_)},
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
  // A: HOST in its TCP/IP browser leads to the host set-up; there Team, the map table's
  // next map (Sun), "00" minutes to join, and START.
  std::string a = ToMainMenu("ABE") + Tab(13000, 100) + Shot(30000, "a_browser") + Click(31000, 442, 444) +
                  Shot(48000, "a_setup") + Click(50000, 100, 250) + Click(54000, 500, 420) +
                  Click(60000, 370, 398) + Click(64000, 470, 400) + Click(70000, 490, 276) +
                  Click(72000, 490, 357) + Shot(74000, "a_changed") + Click(125000, 290, 420) + T(335000) +
                  "quit\n";  // after B has left
  const int host = Start(a);
  ASSERT_FALSE(group_.WaitForLine(host, "*** HOSTING ***", 180).empty()) << group_.Output(host);

  // B: the local-network browser first (the main menu's IPX tab), BACK (Esc's key-up
  // would reach the main menu too and go back once more), then the TCP/IP browser with
  // the address typed; the game's information, and from it JOIN, team 1.
  std::string b = ToMainMenu("BOB") + Tab(13000, 166) + Shot(34000, "b_lan") + Click(35000, 617, 447) +
                  Tab(38000, 100) + Shot(56000, "b_tcp_empty") + TypeAddress(57000, "127.0.0.1") +
                  Shot(68000, "b_setup") + Shot(100000, "b_listed") + Click(101000, 606, 346) + Shot(108000, "b_info") +
                  Click(110000, 126, 444) + Shot(116000, "b_teams") + Click(117000, 111, 444) + T(195000) + "quit\n";
  const int client = Start(b);
  ASSERT_FALSE(group_.WaitForLine(host, "Game started.", 240).empty()) << group_.Output(host);
  ASSERT_FALSE(group_.WaitForLine(client, "Game Started.", 240).empty()) << group_.Output(client);
  EXPECT_EQ(group_.Wait(client, 300), 0) << group_.Output(client);
  EXPECT_EQ(group_.Wait(host, 300), 0) << group_.Output(host);
  const std::string ta = group_.Trace(host), tb = group_.Trace(client);
  if (const std::string dump = testsupport::TestDumpFile("a"); !dump.empty()) {
    std::ofstream(dump) << ta << group_.Output(host);
    std::ofstream(testsupport::TestDumpFile("b")) << tb << group_.Output(client);
  }

  // The local-network browser listed A's game; the TCP/IP one had nothing before the
  // address, then the game; its information page; the team choice.
  const MenuShot setup = Read("b_setup"), lan = Read("b_lan"), empty = Read("b_tcp_empty"), listed = Read("b_listed"), info = Read("b_info"),
                 teams = Read("b_teams");
  EXPECT_GT(FirstRowPixels(lan), 100) << "the local network lists A's game";
  // At most the blinking caret (2 x 8 pixels), which the real clock may catch lit.
  EXPECT_LT(TextPixels(empty, 55, 7, 200, 18), 20) << "the address field starts empty";
  EXPECT_GT(TextPixels(listed, 55, 7, 200, 18), 40) << "the typed address";
  EXPECT_GT(FirstRowPixels(listed), 100) << "listed by its address";
  EXPECT_GT(FirstRowPixels(setup), 100) << "listed while A sets its game up";
  // The join column: "SETUP" while A sets up, " OK  " once it has started with "00".
  EXPECT_GT(TextPixels(setup, 530, 59, 580, 70), 20);
  EXPECT_NE(TextPixels(setup, 530, 59, 580, 70), TextPixels(listed, 530, 59, 580, 70));
  // The information page: Sun's aerial picture (its green) in the frame, the ping's
  // value, A's player in the list of players.
  int green = 0;
  for (int y = 69; y < 379; ++y)
    for (int x = 18; x < 361; ++x) {
      const std::uint32_t p = info.at(x, y);
      green += int((p >> 8) & 0xFF) > int((p >> 16) & 0xFF) + 40 && int((p >> 8) & 0xFF) > int(p & 0xFF) + 40;
    }
  EXPECT_GT(green, 20000) << "Sun's aerial picture";
  EXPECT_GT(TextPixels(info, 378, 344, 540, 356), 20) << "a ping time";
  EXPECT_GT(TextPixels(info, 572, 77, 630, 300), 20) << "a player";
  // The team choice: the teams' headers.
  EXPECT_GT(TextPixels(teams, 85, 101, 140, 112), 20);
  EXPECT_GT(TextPixels(teams, 215, 101, 270, 112), 20);

  // Both played Sun: the shared lines of the seconds both traced agree.
  const auto sa = SharedLines(ta), sb = SharedLines(tb);
  ASSERT_FALSE(sb.empty()) << tb;
  int agreeing = 0, differing = 0;
  const unsigned from = sb.begin()->first + 3, to = sb.rbegin()->first - 2;
  for (const auto& [second, text] : sb)
    if (auto it = sa.find(second); it != sa.end() && second > from && second < to) {
      agreeing += it->second == text;
      differing += it->second != text;
    }
  EXPECT_GT(agreeing, 20);
  EXPECT_EQ(differing, 0);

  // B keeps the address as its most recent host.
  const std::string registry = ReadAll(programs_[1]->home() / "registry.txt");
  EXPECT_NE(registry.find("RecentTCPIPHost0=sz:127.0.0.1\n"), std::string::npos) << registry;
}

}  // namespace
