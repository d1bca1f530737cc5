// The chat in a running network game: three TarvexII on loopback in a game on Sun,
// each with a home, a port, a seed, a script and a trace of its own, on the real
// clock, every machine staying in its bunker (the chat at the bottom of the screen).
// AAA hosts and, every three seconds for a while, whispers a long line to BBB and
// waves at BBB ("'wave BBB"); BBB and CCC join. BBB shows both and keeps them in its
// personal view; CCC shows the wave, an open line, but never the whisper, which goes
// only to BBB's machine. Then BBB forgets AAA, and AAA is told so.
//
// What a machine shows is read from its screenshots (gfx_opengl, which draws the
// chat's colour marks), one every three seconds between the console marks "MARK k"
// and "SHOT k". The whisper is the only line of this game long enough to reach the
// middle of the screen, right of the bunker's name panel.
// At the end each client hides its chat (Return with no text entry open) and takes a
// last shot of its bunker without chat, the reference its other shots are read against.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program/net_machine.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;
using Pixels = std::vector<std::uint32_t>;

bool HaveSun() {
  return std::filesystem::exists(std::filesystem::path(TARVEX_TEST_GAME_DIR) / "Data/Maps/Sun.map");
}

constexpr int kPeriod = 3000;
// Each machine's clock: AAA sends its lines until kLinesEnd; BBB forgets AAA at
// kForgetAt, long after AAA's last line reached it (a machine that takes longer to
// join fails at "Game Started."); the clients hide their chat, take their reference
// shot and quit before the host, which quits last.
constexpr int kLinesEnd = 90000;
constexpr int kForgetAt = 110000;
constexpr int kReferenceAt = 140000;
constexpr int kClientsQuit = 145000;
constexpr int kHostQuits = 175000;

// The whisper and the part of the screen that only the whisper reaches: columns right
// of the bunker's name panel, the rows of the personal and the message view.
const char* const kWhisper = "/BBB psst - this line is meant for nobody else, BBB";
constexpr int kRight = 330, kRightEnd = 560, kChatTop = 355, kChatBottom = 450;

// A run script built out of order: its steps sorted by time (the driver runs them in
// file order).
class Script {
 public:
  void At(int ms, const std::string& action) { steps_.push_back({ms, int(steps_.size()), action}); }
  // A shot every period from `from` to `to`, named machine + k, between its marks.
  void Shots(const std::filesystem::path& folder, const std::string& machine, int from, int to) {
    for (int k = 0, t = from; t < to; ++k, t += kPeriod) {
      const std::string n = std::to_string(k);
      At(t, "con echo MARK " + n);
      At(t, "shot " + (folder / (machine + n + ".bmp")).string());
      At(t, "con echo SHOT " + n);
    }
  }
  std::string Text() const {
    std::vector<Step> sorted = steps_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Step& a, const Step& b) { return a.ms < b.ms; });
    std::string s;
    for (const Step& step : sorted) s += "t" + std::to_string(step.ms) + " " + step.action + "\n";
    return s;
  }

 private:
  struct Step {
    int ms;
    int order;
    std::string action;
  };
  std::vector<Step> steps_;
};

// The numbers of the "SHOT k" lines of an output from line `from` up to (not with)
// line `to`.
std::vector<int> ShotsBetween(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::vector<int> shots;
  for (std::size_t i = from; i < lines.size() && i < to; ++i)
    if (lines[i].rfind("SHOT ", 0) == 0) shots.push_back(std::stoi(lines[i].substr(5)));
  return shots;
}
std::size_t LineOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return i;
  return lines.size();
}

class ChatGameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSun()) GTEST_SKIP() << "no Data/Maps/Sun.map in the program folder";
    // Ten ports of its own (the machines and the broadcast), apart from any other
    // test's: tests run side by side.
    base_ = testsupport::TenPortsOfThisProcess(20000);
    broadcast_ = testsupport::LoopbackBroadcast(base_ + 9);
  }
  std::map<std::string, std::string> Env(const ScriptedProgram& p, int n) const {
    return testsupport::NetMachineEnv(p, base_ + n, broadcast_, 300 + n);
  }
  int Start(const Script& script, const std::vector<std::string>& args) {
    programs_.push_back(std::make_unique<ScriptedProgram>("gfx_opengl"));
    const ScriptedProgram& p = *programs_.back();
    return group_.Start((p.program() / "TarvexII").string(), script.Text(), Env(p, int(programs_.size()) - 1), {},
                        args);
  }
  // The shots' folder: TARVEX_TEST_DUMP when set (to look at them), else a temporary one.
  std::filesystem::path Folder() const {
    const char* dump = std::getenv("TARVEX_TEST_DUMP");
    return dump && *dump ? std::filesystem::path(dump) : shots_.path();
  }
  Pixels Shot(const std::string& name) {
    Pixels p = testsupport::ReadScreenshot(Folder() / (name + ".bmp"), "chat_game_" + name);
    EXPECT_EQ(p.size(), 640u * 480u) << name;
    return p;
  }
  // A client: found by broadcast (it gives the address prompt no answer); shots from
  // the time it may have joined; at the end its chat hidden and the reference shot.
  Script Client(const std::string& machine) const {
    Script s;
    s.At(300, "key ESC tap");
    s.Shots(Folder(), machine, 12000, kReferenceAt - kPeriod);
    s.At(kReferenceAt - 1000, "key RETURN tap");
    s.At(kReferenceAt - 500, "key RETURN tap");
    s.At(kReferenceAt, "shot " + (Folder() / (machine + "ref.bmp")).string());
    s.At(kReferenceAt, "con echo REFERENCE");
    s.At(kClientsQuit, "quit");
    return s;
  }

  ProcessGroup group_;
  std::vector<std::unique_ptr<ScriptedProgram>> programs_;
  testsupport::TempFolder shots_;
  int base_ = 0;
  std::string broadcast_;
};

TEST_F(ChatGameRun, AWhisperReachesOnlyItsAddresseeAndAForgetIsToldToTheForgotten) {
  Script a;
  a.At(1000, "con chat on");
  for (int t = 3000; t < kLinesEnd; t += kPeriod) {
    a.At(t, std::string("type ") + kWhisper);
    a.At(t + 100, "key RETURN tap");
    a.At(t + 300, "type 'wave BBB");
    a.At(t + 400, "key RETURN tap");
  }
  a.Shots(Folder(), "a", 1500, kHostQuits - kPeriod);
  a.At(kHostQuits, "quit");
  const int host = Start(a, {"+setname", "1", "AAA", "+host", "tcpip", "Duel", "+map", "Sun"});
  ASSERT_FALSE(group_.WaitForLine(host, "*** HOST STARTED ***", 90).empty()) << group_.Output(host);

  Script b = Client("b");
  b.At(kForgetAt, "con chat on");
  b.At(kForgetAt + 200, "type forget AAA");
  b.At(kForgetAt + 300, "key RETURN tap");
  b.At(kForgetAt + 400, "con echo FORGOTTEN");
  const int bbb = Start(b, {"+setname", "1", "BBB", "+connect", "tcpip", "auto"});
  const int ccc = Start(Client("c"), {"+setname", "1", "CCC", "+connect", "tcpip", "auto"});
  ASSERT_FALSE(group_.WaitForLine(bbb, "Game Started.", 120).empty()) << group_.Output(bbb);
  ASSERT_FALSE(group_.WaitForLine(ccc, "Game Started.", 120).empty()) << group_.Output(ccc);

  // AAA's shots around BBB's forget: the last but one before BBB says it is done, and
  // the second after (a period for the notice to arrive).
  ASSERT_FALSE(group_.WaitForLine(bbb, "FORGOTTEN", 240).empty()) << group_.Output(bbb);
  const std::size_t forgotten = group_.Lines(host).size();
  const std::vector<int> beforeForget = ShotsBetween(group_.Lines(host), 0, forgotten);
  int afterForget = -1;
  for (int i = 0; i < 200 && afterForget < 0; ++i) {
    const std::vector<int> after = ShotsBetween(group_.Lines(host), forgotten, std::size_t(-1));
    if (after.size() >= 2) afterForget = after[1];
    else usleep(100000);
  }
  ASSERT_GE(beforeForget.size(), 2u) << group_.Output(host);
  ASSERT_GE(afterForget, 0) << group_.Output(host);

  EXPECT_EQ(group_.Wait(bbb, 240), 0) << group_.Output(bbb);
  EXPECT_EQ(group_.Wait(ccc, 240), 0) << group_.Output(ccc);
  EXPECT_EQ(group_.Wait(host, 240), 0) << group_.Output(host);
  group_.StopAll();

  // BBB, between its entry (a shot later: the screen fades in) and its forget: the
  // whisper in the right part of its chat rows, and, once lines came after it, in
  // the personal view above the message view.
  const auto lb = group_.Lines(bbb), lc = group_.Lines(ccc);
  const Pixels bRef = Shot("bref"), cRef = Shot("cref");
  const std::vector<int> bShots = ShotsBetween(lb, LineOf(lb, "Game Started."), LineOf(lb, "FORGOTTEN"));
  ASSERT_GE(bShots.size(), 4u) << group_.Output(bbb);
  const Pixels bLast = Shot("b" + std::to_string(bShots.back()));
  EXPECT_GT(testsupport::ChangedShareIn(bRef, bLast, kRight, kRightEnd, kChatTop, kChatBottom, 24), 0.02);
  EXPECT_GT(testsupport::ChangedShareIn(bRef, bLast, kRight, kRightEnd, 375, 392, 24), 0.05) << "personal view";

  // CCC: the wave lines on the left, never anything on the right.
  const std::vector<int> cShots = ShotsBetween(lc, LineOf(lc, "Game Started."), LineOf(lc, "REFERENCE"));
  ASSERT_GE(cShots.size(), 4u) << group_.Output(ccc);
  for (std::size_t i = 1; i < cShots.size(); ++i) {
    const Pixels shot = Shot("c" + std::to_string(cShots[i]));
    EXPECT_LT(testsupport::ChangedShareIn(cRef, shot, kRight, kRightEnd, kChatTop, kChatBottom, 24), 0.002)
        << "shot c" << cShots[i];
  }
  const Pixels cLast = Shot("c" + std::to_string(cShots.back()));
  EXPECT_GT(testsupport::ChangedShareIn(cRef, cLast, 0, kRight, kChatTop, kChatBottom, 24), 0.02);

  // AAA, told of BBB's forget while it sends nothing: a new line in its message view.
  const Pixels aBefore = Shot("a" + std::to_string(beforeForget[beforeForget.size() - 2]));
  const Pixels aAfter = Shot("a" + std::to_string(afterForget));
  EXPECT_GT(testsupport::ChangedShareIn(aBefore, aAfter, 0, kRight, kChatTop, kChatBottom, 24), 0.01);
}

}  // namespace
