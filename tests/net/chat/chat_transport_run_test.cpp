// Chat lines between machines on loopback, at the transport's level: a TarvexII named
// BEE hosts from its command line and a netpeer AYE joins it. AYE whispers to BEE,
// whispers to CEE and sends five open lines: BEE shows its whisper (kept in the
// personal view once the five pushed it out of the message view) and not CEE's; AYE
// then forgets BEE ("AYE has forgotten you.", and BEE's lines to everybody report
// "Message blocked by: AYE", seen in the screenshot). What BEE types with the keys
// goes out: an action word's text to everybody and, for "forget", its forget notice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/net/netpeer_lines.h"
#include "tests/support/program/process_group.h"
#include "tests/support/program/scripted_program.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ProcessGroup;
using testsupport::ScriptedProgram;
using Pixels = std::vector<std::uint32_t>;

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char t[3];
    std::snprintf(t, sizeof t, "%02x", c);
    out += t;
  }
  return out;
}

// Message 6 from AYE: the addressees, the line, the kind byte.
std::string ChatLine(const std::string& to, const std::string& text, int kind) {
  return Hex(std::string("\x06" "AYE", 4) + '\0' + to + '\0' + text + "\n" + '\0' + char(kind));
}

// The share of pixels of rows [top, bottom) that differ from the rows 64 above them:
// the empty screen's background repeats every 64 rows, text does not.
double Written(const Pixels& a, int top, int bottom) {
  int changed = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < 640; ++x) changed += a[std::size_t(y) * 640 + std::size_t(x)] != a[std::size_t(y - 64) * 640 + std::size_t(x)];
  return double(changed) / double((bottom - top) * 640);
}

// The number after the first line of `lines` from `from` on that begins with `prefix`,
// or -1.
int NumberAfter(const std::vector<std::string>& lines, std::size_t from, const std::string& prefix) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return std::stoi(lines[i].substr(prefix.size()));
  return -1;
}

TEST(ChatTransportRun, AWhisperIsShownOnlyToItsAddresseeAndTypedLinesGoOut) {
  ScriptedProgram b("gfx_opengl");
  testsupport::TempFolder shots;
  ProcessGroup group;
  const std::string port = std::to_string(42000 + getpid() % 20000);
  const std::map<std::string, std::string> env = {
      {"TARVEX_HOME", b.home().string()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
      {"TARVEX_NET_PORT", port},          {"TARVEX_NET_BROADCAST", "127.255.255.255:" + port},
      {"ASAN_OPTIONS", "detect_leaks=0:intercept_tls_get_addr=0"}};
  // BEE opens the chat and, every two seconds until it is stopped, types an action
  // word and "forget", then marks and takes a screenshot: whatever the machine's load,
  // a shot after a mark printed once the peer is done shows what it sent.
  std::string script = "t500 con setname 1 BEE\nt600 con chat on\nt700 con echo NAMED\n";
  for (int k = 0, t = 2000; t < 170000; ++k, t += 2000) {
    const std::string at = "t" + std::to_string(t), later = "t" + std::to_string(t + 100);
    const std::string shot = "t" + std::to_string(t + 1000), n = std::to_string(k);
    script += at + " type 'wave\n" + later + " key RETURN tap\n";
    script += "t" + std::to_string(t + 200) + " type forget\nt" + std::to_string(t + 300) + " key RETURN tap\n";
    script += shot + " con echo MARK " + n + "\n" + shot + " shot " + (shots.path() / ("b" + n + ".bmp")).string() +
              "\n" + shot + " con echo SHOT " + n + "\n";
  }
  script += "t171000 quit\n";
  const int host = group.Start((b.program() / "TarvexII").string(), script, env, {}, {"+host", "tcpip", "Duel"});
  ASSERT_FALSE(group.WaitForLine(host, "*** HOST STARTED ***", 60).empty()) << group.Output(host);
  // AYE's whisper and forget notice name BEE: they count only once BEE has its name.
  ASSERT_FALSE(group.WaitForLine(host, "NAMED", 60).empty()) << group.Output(host);

  // AYE's lines, then a ping: its reply comes once BEE has read them all.
  std::string peerScript = "provider 2 127.0.0.1:" + port + "\njoin 127.0.0.1:" + port + "\nplayer AYE\n" +
                           "sendhex all g " + ChatLine("BEE", "psst, over here", 1) + "\n" +
                           "sendhex all g " + ChatLine("CEE", "not for you", 1) + "\n";
  for (int i = 1; i <= 5; ++i)
    peerScript += "sendhex all g " + ChatLine("", "line " + std::to_string(i), 0) + "\n";
  // AYE forgets BEE: BEE learns it and its lines to everybody report it blocked.
  peerScript += "sendhex all g " + Hex(std::string("\x07" "AYE", 4) + '\0' + "BEE " + '\0') + "\n";
  // What BEE types: "BEE waves to everybody." to everybody; an empty forget list.
  peerScript += "sendhex all g 040004030201\n"
                "wait prefix <6 bytes> 0500\n"
                "wait prefix <" + std::to_string(1 + 4 + 1 + 24 + 1 + 1) + " bytes> " +
                Hex(std::string("\x06" "BEE", 4) + '\0' + '\0' + "BEE waves to everybody.\n" + '\0' + '\0') + "\n" +
                "wait prefix <6 bytes> " + Hex(std::string("\x07" "BEE", 4) + '\0' + '\0') + "\n";
  const int peer = group.Start(netpeer_lines::kPeer, peerScript, {{"TARVEX_NET_BROADCAST", "127.255.255.255:" + port}});
  ASSERT_EQ(group.Wait(peer, netpeer_lines::kSeconds), 0) << group.Output(peer) << group.Output(host);

  // The first shot after a mark that BEE printed once the peer was done.
  const std::size_t done = group.Lines(host).size();
  const int mark = [&] {
    for (int i = 0; i < 60 * 10; ++i) {
      if (int m = NumberAfter(group.Lines(host), done, "MARK "); m >= 0) return m;
      usleep(100000);
    }
    return -1;
  }();
  ASSERT_GE(mark, 0) << group.Output(host);
  ASSERT_FALSE(group.WaitForLine(host, "SHOT " + std::to_string(mark), 60).empty()) << group.Output(host);
  group.StopAll();
  const Pixels after =
      testsupport::ReadScreenshot(shots.path() / ("b" + std::to_string(mark) + ".bmp"), "chat_transport_personal");
  ASSERT_EQ(after.size(), 640u * 480u);
  // Between games the chat sits at 450: the personal view's three lines at 377..401
  // hold the whisper; the screen above the chat is empty.
  EXPECT_GT(Written(after, 377, 401), 0.02);
  EXPECT_EQ(Written(after, 64, 377), 0.0);
}

}  // namespace
