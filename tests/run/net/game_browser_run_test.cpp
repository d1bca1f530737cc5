// The game browser between two real programs on loopback, on the real clock: A opens
// its TCP/IP browser and hosts from it; B types the host address "127.0.0.1" as a
// player would (both programs share one listing port, as two programs of one machine
// do), lists A's game and follows each of its changes in the row, looks at its
// information page, goes back to the list and joins it from there (choosing a team),
// and both play Sun with agreeing traces. B's local-network browser lists A too, and B
// keeps "127.0.0.1" as its most recent host. Each machine has a home, a port, a seed, a
// run script and a trace of its own; the screenshots are kept with TARVEX_TEST_SHOTS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <bitset>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program/menu_shots.h"
#include "tests/support/program/net_machine.h"
#include "tests/support/program/net_trace.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/script_steps.h"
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

using testsupport::clock_steps::T;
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

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | std::uint8_t(b[at + std::size_t(i)]);
  return v;
}

// The menus' font as the program folder holds it ("UIfont1.BMP", 8 bits, 9 x 11 cells
// of the characters 32..126 from y 32, keyed on cyan): each character's ink.
using Glyph = std::bitset<9 * 11>;
std::map<char, Glyph> ReadMenuFont(const fs::path& file) {
  const std::string b = ReadAll(file);
  std::map<char, Glyph> font;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 28, 2) != 8) return font;
  const std::uint32_t data = Le(b, 10, 4), header = Le(b, 14, 4);
  const int width = int(Le(b, 18, 4)), height = int(std::int32_t(Le(b, 22, 4)));
  const std::size_t stride = (std::size_t(width) + 3) / 4 * 4, palette = 14 + header;
  if (height <= 0 || b.size() < data + stride * std::size_t(height)) return font;
  auto ink = [&](int x, int y) {
    const std::size_t index = std::uint8_t(b[data + stride * std::size_t(height - 1 - y) + std::size_t(x)]);
    const std::size_t at = palette + 4 * index;
    if (at + 3 > data) return false;
    return !(b[at] == char(255) && b[at + 1] == char(255) && b[at + 2] == 0);  // blue, green, red: cyan
  };
  for (int c = 33; c <= 126; ++c) {
    const int cx = (c - 32) % 16 * 9, cy = 32 + (c - 32) / 16 * 11;
    if (cx + 9 > width || cy + 11 > height) continue;
    Glyph g;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 9; ++x) g[std::size_t(y * 9 + x)] = ink(cx + x, cy + y);
    if (g.any()) font[char(c)] = g;
  }
  return font;
}

// The text a shot shows in `cells` font cells from x, y: each cell's light pixels read
// as the nearest character ('?' when none is near), a cell without any as a blank;
// trailing blanks dropped.
std::string ShotText(const MenuShot& s, const std::map<char, Glyph>& font, int x0, int y0, int cells) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    Glyph lit;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 9; ++x) {
        const std::uint32_t p = s.at(x0 + 9 * i + x, y0 + y);
        lit[std::size_t(y * 9 + x)] = ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) > 180 && (p & 0xFF) > 180;
      }
    char best = '?';
    std::size_t nearest = 6;
    for (const auto& [c, g] : font)
      if (const std::size_t d = (g ^ lit).count(); d < nearest) {
        nearest = d;
        best = c;
      }
    text += lit.none() ? ' ' : best;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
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
  // Each program has a game port of its own; both listen for listing queries on one
  // port, as two programs of one machine do: B's queries reach it by the loopback
  // broadcast (the local network) and as sent to the typed address "127.0.0.1".
  int Start(const std::string& unsorted) {
    const std::string script = Sorted(unsorted);
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_soft"));
    const ScriptedProgram& p = *programs_.back();
    const int n = int(programs_.size()) - 1;
    return group_.Start((p.program() / "TarvexII").string(), script,
                        testsupport::NetMachineEnv(p, base_ + n, testsupport::LoopbackBroadcast(base_ + 5), 400 + n));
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
  // A: HOST in its TCP/IP browser leads to the host set-up (Rogue on Arena); there,
  // far apart so that B lists each of them: Team; the map table's next map (Sun); "00"
  // minutes to join (the list's fifth entry: its four rows show it once the wheel has
  // moved them one down); START.
  std::string a = ToMainMenu("ABE") + Tab(13000, 100) + Shot(30000, "a_browser") + Click(31000, 442, 444) +
                  Shot(48000, "a_setup") + Click(110000, 100, 250) + Click(125000, 500, 420) +
                  Click(131000, 370, 398) + Click(135000, 470, 400) + Click(165000, 490, 276) + T(166000) +
                  "mouse 490 300 wheel -1\n" + Click(167000, 490, 343) + Shot(170000, "a_changed") +
                  Click(180000, 290, 420) + T(390000) + "quit\n";  // after B has left
  // B, started with A: the local-network browser once A hosts (the main menu's IPX
  // tab), BACK (Esc's key-up would reach the main menu too and go back once more), then
  // the TCP/IP browser with the address typed; its first row every 3 s while A sets up
  // and starts; the game's information, back to the list, and from there JOIN, team 1.
  std::string b = ToMainMenu("BOB") + Tab(40000, 166) + Shot(62000, "b_lan") + Click(63000, 617, 447) +
                  Tab(66000, 100) + Shot(84000, "b_tcp_empty") + TypeAddress(85000, "127.0.0.1");
  std::vector<std::string> rowShots;
  for (int ms = 96000; ms <= 200000; ms += 3000) {
    rowShots.push_back("b_row_" + std::to_string(ms / 1000));
    b += Shot(ms, rowShots.back());
  }
  b += Click(202000, 606, 346) + Shot(210000, "b_info") + Click(212000, 606, 346) + Shot(219000, "b_back") +
       Click(222000, 126, 444) + Shot(228000, "b_teams") + Click(230000, 111, 444) + T(300000) + "quit\n";
  const int host = Start(a);
  const int client = Start(b);
  ASSERT_FALSE(group_.WaitForLine(host, "*** HOSTING ***", 180).empty()) << group_.Output(host);
  ASSERT_FALSE(group_.WaitForLine(host, "Game started.", 300).empty()) << group_.Output(host);
  ASSERT_FALSE(group_.WaitForLine(client, "Game Started.", 300).empty()) << group_.Output(client);
  EXPECT_EQ(group_.Wait(client, 300), 0) << group_.Output(client);
  EXPECT_EQ(group_.Wait(host, 300), 0) << group_.Output(host);
  const std::string ta = group_.Trace(host), tb = group_.Trace(client);
  if (const std::string dump = testsupport::TestDumpFile("a"); !dump.empty()) {
    std::ofstream(dump) << ta << group_.Output(host);
    std::ofstream(testsupport::TestDumpFile("b")) << tb << group_.Output(client);
  }

  // The local-network browser listed A's game; the TCP/IP one had nothing before the
  // address, then the game.
  const MenuShot lan = Read("b_lan"), empty = Read("b_tcp_empty"), info = Read("b_info"), back = Read("b_back"),
                 teams = Read("b_teams");
  const auto font = ReadMenuFont(programs_[1]->program() / "Data" / "UIArt" / "UIfont1.BMP");
  ASSERT_GT(font.size(), 90u);
  // A row as the test compares it: the players in the game (a count the game keeps)
  // left out.
  auto Row = [&](const MenuShot& shot) {
    std::string row = ShotText(shot, font, 55, 59, 58);
    if (row.size() > 16) row.replace(14, 2, "**");
    return row;
  };
  const std::vector<std::string> want = {
      "ABE's Game    **/16  Arena          0  Rogue   0:00  SETUP",
      "ABE's Game    **/16  Arena          0  Team    0:00  SETUP",
      "ABE's Game    **/16  Sun            0  Team    0:00  SETUP",
      "ABE's Game    **/4   Sun            0  Team    0:00   OK",
  };
  EXPECT_EQ(Row(lan), want[0]) << "the local network lists A's game";
  // At most the blinking caret (2 x 8 pixels), which the real clock may catch lit.
  EXPECT_LT(TextPixels(empty, 55, 7, 200, 18), 20) << "the address field starts empty";
  EXPECT_EQ(ShotText(back, font, 55, 7, 9), "127.0.0.1") << "the typed address";
  // The row follows each of A's changes, in their order: the kind, the map, and once
  // the game runs " OK  " in the join column for "00" minutes.
  std::vector<std::string> seen;
  std::string all;
  for (const std::string& name : rowShots) {
    const std::string row = Row(Read(name));
    all += name + ": \"" + row + "\"\n";
    if (!row.empty() && (seen.empty() || seen.back() != row)) seen.push_back(row);
  }
  if (!seen.empty() && seen.front() == want[0]) seen.erase(seen.begin());  // before A's first change
  EXPECT_EQ(seen, std::vector<std::string>(want.begin() + 1, want.end())) << all;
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
  std::vector<std::string> players;
  for (int i = 0; i < 16; ++i)
    if (const std::string name = ShotText(info, font, 572, 77 + 14 * i, 4); !name.empty()) players.push_back(name);
  EXPECT_EQ(players, std::vector<std::string>{"ABE"}) << "A's player";
  // Back on the list, the game is listed again; JOIN from there leads to the team
  // choice: the teams' headers.
  EXPECT_EQ(Row(back), want.back());
  EXPECT_EQ(ShotText(teams, font, 85, 101, 6), "Team 1");
  EXPECT_EQ(ShotText(teams, font, 215, 101, 6), "Team 2");

  // Both played Sun: the shared lines agree where both machines vouch for them; the
  // client's first seconds (while it enters) and its last (it leaves first) left out.
  const testsupport::NetTrace sa = testsupport::ReadNetTrace(ta), sb = testsupport::ReadNetTrace(tb);
  ASSERT_FALSE(sb.shared.empty()) << tb;
  int agreeing = 0, differing = 0;
  const unsigned from = sb.shared.begin()->first + 3, to = sb.shared.rbegin()->first - 2;
  for (const auto& [second, hash] : sb.shared)
    if (second > from && second < to && testsupport::SharedComparable(sa, sb, second)) {
      agreeing += sa.shared.at(second) == hash;
      differing += sa.shared.at(second) != hash;
    }
  EXPECT_GT(agreeing, 20);
  EXPECT_EQ(differing, 0);

  // B keeps the address as its most recent host.
  const std::string registry = ReadAll(programs_[1]->home() / "registry.txt");
  EXPECT_NE(registry.find("RecentTCPIPHost0=sz:127.0.0.1\n"), std::string::npos) << registry;
}

}  // namespace
