// The connection dialogs, shown without a display and driven by synthetic messages:
// the "Input" question, hosting with and without a session name, joining by name
// (case ignored, never a longer name), going back to no provider, and the dialog
// layer's rules without a display (timers until 15 s, then Cancel).
#include "game/net/connection/net_connect_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/clock.h"
#include "platform/input/keys.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "tests/support/program/console_capture.h"

namespace {

constexpr int kProviders = 1003, kSessions = 1004, kHost = 1005, kJoin = 1006;

// The hooks of one run: what each shown dialog gets once shown and after each frame.
struct Driver {
  std::function<void(plat::Dialog*)> shown, drawn;
  void Install() {
    plat::DialogTestHooks hooks;
    hooks.showWithoutDisplay = true;
    hooks.onShown = [this](plat::Dialog* d) {
      if (shown) shown(d);
    };
    hooks.onDrawn = [this](plat::Dialog* d) {
      if (drawn) drawn(d);
    };
    plat::SetDialogTestHooks(hooks);
  }
  ~Driver() { plat::SetDialogTestHooks({}); }
};

void Key(plat::Dialog* d, std::uint8_t key) { plat::PostWindowMessage(plat::DialogWindow(d), plat::kMsgKeyDown, key, 0); }
void Type(plat::Dialog* d, const std::string& text) {
  for (char c : text) plat::PostWindowMessage(plat::DialogWindow(d), plat::kMsgChar, plat::WParam(c), 0);
}
bool IsInput(plat::Dialog* d) { return plat::DialogText(d, 1011) != "" && plat::ListBoxCount(d, kProviders) == 0; }

class ConnectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    plat::SetEnv("TARVEX_NET_PORT", "0");
    plat::SetEnv("TARVEX_NET_BROADCAST", "127.255.255.255:" + std::to_string(20000 + getpid() % 30000));
    connection.NetSetWindowAndApp(nullptr, kApplicationGuid);
    connection.identity.fill(0x11);
  }
  void TearDown() override {
    connection.NetDisconnect();
    for (auto& h : hosts) h->NetDisconnect();
    testsupport::StopCapturingConsole();
    plat::UnsetEnv("TARVEX_NET_BROADCAST");
  }
  NetConnection connection;
  std::vector<std::unique_ptr<NetConnection>> hosts;
  // Hosts a game on the local network kind, served by a thread while the test runs.
  void HostGame(const char* name) {
    auto h = std::make_unique<NetConnection>();
    h->NetSetWindowAndApp(nullptr, kApplicationGuid);
    h->identity.fill(std::uint8_t(0x20 + hosts.size()));
    ASSERT_EQ(h->NetHostSession(kNetKindIpx, name, "HOST", nullptr, 0), 0u);
    hosts.push_back(std::move(h));
  }
  std::atomic<bool> stop{false};
  std::thread serving;
  void Serve() {
    serving = std::thread([this] {
      while (!stop) {
        for (auto& h : hosts) h->directPlay->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  void StopServing() {
    stop = true;
    if (serving.joinable()) serving.join();
  }
  ~ConnectDialogTest() override { StopServing(); }
};

TEST_F(ConnectDialogTest, TheInputQuestionTakesUpTo32CharactersAndOkWaitsForOne) {
  Driver driver;
  std::vector<std::string> seen;
  int frame = 0;
  driver.shown = [&](plat::Dialog* d) {
    seen.push_back(plat::DialogText(d, 1011));
    seen.push_back(plat::DialogControlEnabled(d, plat::kDialogOk) ? "OK enabled" : "OK disabled");
    // Return with the field empty presses nothing.
    Key(d, plat::kKeyReturn);
  };
  driver.drawn = [&](plat::Dialog* d) {
    switch (frame++) {
      case 0: Type(d, std::string(40, 'x')); break;
      case 1:
        seen.push_back(std::to_string(plat::DialogText(d, 1012).size()));
        seen.push_back(plat::DialogControlEnabled(d, plat::kDialogOk) ? "OK enabled" : "OK disabled");
        for (int i = 0; i < 32; ++i) Key(d, plat::kKeyBackspace);
        break;
      case 2:
        seen.push_back(plat::DialogControlEnabled(d, plat::kDialogOk) ? "OK enabled" : "OK disabled");
        Type(d, "Lan Party");
        Key(d, plat::kKeyReturn);
        break;
      default: break;
    }
  };
  driver.Install();
  const std::optional<std::string> answer = NetInputDialog("Session Name:");
  const std::vector<std::string> want = {"Session Name:", "OK disabled", "32", "OK enabled", "OK disabled"};
  EXPECT_EQ(seen, want);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "Lan Party");

  // Escape: no answer.
  frame = 0;
  driver.shown = [](plat::Dialog* d) { Type(d, "ignored"), Key(d, plat::kKeyEscape); };
  driver.drawn = nullptr;
  EXPECT_FALSE(NetInputDialog("Session Name:"));
}

TEST_F(ConnectDialogTest, HostingWithoutANameAsksForOneAndCancellingItHostsSession) {
  Driver driver;
  std::string asked;
  driver.shown = [&](plat::Dialog* d) {
    if (IsInput(d)) {
      asked = plat::DialogText(d, 1011);
      Key(d, plat::kKeyEscape);
    }
  };
  driver.Install();
  ASSERT_EQ(connection.NetConnectDialog(nullptr, "ROOT", kNetConnectHost, kNetKindIpx), 0u);
  EXPECT_EQ(asked, "Session Name:");
  EXPECT_TRUE(connection.isHost && connection.isConnected);
  const plat::NetSessionDesc* desc = connection.NetGetSessionDesc();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->name, "Session");
  EXPECT_EQ(desc->maxPlayers, 50u);
  EXPECT_TRUE(testsupport::ConsoleSaid("*** HOSTING ***"));
  // The dialog read the capabilities and reset the send estimate.
  EXPECT_GT(connection.NetSendBudget(1000, 0, 0), 0);
}

TEST_F(ConnectDialogTest, ANamedJoinTakesTheNameInAnyCaseAndNeverALongerOne) {
  HostGame("Game2");
  Serve();
  Driver driver;
  int frames = 0;
  std::vector<std::string> listed;
  bool hostEnabled = true;
  driver.drawn = [&](plat::Dialog* d) {
    if (plat::ListBoxCount(d, kProviders) == 0) return;
    hostEnabled = plat::DialogControlEnabled(d, kHost);
    listed.clear();
    for (int i = 0; i < plat::ListBoxCount(d, kSessions); ++i) listed.push_back(plat::ListBoxText(d, kSessions, i));
    // Only "Game2" is there: the dialog waits; after two seconds the test gives up.
    if (++frames == 40) Key(d, plat::kKeyEscape);
  };
  driver.Install();
  EXPECT_EQ(connection.NetConnectDialog("game", "ROOT", kNetConnectNamed, kNetKindIpx), kNetUserCancelled);
  EXPECT_EQ(listed, std::vector<std::string>{"Game2"});
  EXPECT_FALSE(hostEnabled);
  EXPECT_FALSE(connection.isConnected);
  EXPECT_EQ(connection.directPlay, nullptr);

  StopServing();
  HostGame("GAME");
  stop = false;
  Serve();
  frames = -400;  // this time the game is there: ten seconds at most
  EXPECT_EQ(connection.NetConnectDialog("game", "ROOT", kNetConnectNamed, kNetKindIpx), 0u);
  EXPECT_TRUE(connection.isConnected && !connection.isHost);
  const plat::NetSessionDesc* desc = connection.NetGetSessionDesc();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->name, "GAME");
  EXPECT_TRUE(testsupport::ConsoleSaid("*** CONNECTED ***"));
  StopServing();
}

// An "auto" connection that finds no game (none hosted, or the host cannot hear the
// queries because another program holds its query port) gives up after a minute with
// an error line, instead of waiting for ever.
TEST_F(ConnectDialogTest, AnAutoConnectionThatFindsNoGameGivesUpAfterAMinute) {
  plat::SetFixedClock(10, 1000);
  Driver driver;
  int frames = 0;
  driver.drawn = [&](plat::Dialog* d) {
    if (++frames == 20000) Key(d, plat::kKeyEscape);  // the test's own limit: 200 s
  };
  driver.Install();
  const std::uint32_t start = plat::TimeMs();
  EXPECT_NE(connection.NetConnectDialog(nullptr, "ROOT", kNetConnectAuto, kNetKindIpx), 0u);
  const std::uint32_t took = plat::TimeMs() - start;
  plat::SetFixedClock(0);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: Net: no game to join was found in 60 s."));
  EXPECT_GE(took, 60000u);
  EXPECT_LT(took, 62000u);
  EXPECT_FALSE(connection.isConnected);
  EXPECT_EQ(connection.directPlay, nullptr);
}

TEST_F(ConnectDialogTest, ChoosingNoProviderAgainReleasesTheLayerAndDisablesBothButtons) {
  HostGame("Duel");
  Serve();
  Driver driver;
  int frames = 0, step = 0;
  std::vector<std::string> seen;
  driver.drawn = [&](plat::Dialog* d) {
    if (plat::ListBoxCount(d, kProviders) == 0) return;
    ++frames;
    if (step == 0) {
      seen.push_back(plat::ListBoxText(d, kProviders, plat::ListBoxSelection(d, kProviders)));
      seen.push_back(connection.directPlay ? "layer" : "no layer");
      step = 1;
    } else if (step == 1 && (plat::ListBoxCount(d, kSessions) > 0 || frames > 200)) {
      seen.push_back(plat::DialogControlEnabled(d, kJoin) ? "Join enabled" : "Join disabled");
      Key(d, plat::kKeyHome);  // the drop-down field has the focus: "<Select a service provider>"
      step = 2;
    } else if (step == 2) {
      seen.push_back(plat::ListBoxText(d, kProviders, plat::ListBoxSelection(d, kProviders)));
      seen.push_back(connection.directPlay ? "layer" : "no layer");
      seen.push_back(plat::DialogControlEnabled(d, kHost) || plat::DialogControlEnabled(d, kJoin) ? "a button enabled"
                                                                                   : "both disabled");
      seen.push_back(std::to_string(plat::ListBoxCount(d, kSessions)));
      Key(d, plat::kKeyEscape);
      step = 3;
    }
  };
  driver.Install();
  EXPECT_EQ(connection.NetConnectDialog(nullptr, "ROOT", kNetConnectDefault, kNetKindIpx), kNetUserCancelled);
  const std::vector<std::string> want = {"Local network", "layer", "Join enabled", "<Select a service provider>",
                                         "no layer", "both disabled", "0"};
  EXPECT_EQ(seen, want);
  StopServing();
}

// Without a display: a dialog that runs a timer waits for it to end, up to 15 s of
// program time, and is then cancelled; one without timers takes its default button,
// or is cancelled when that is disabled.
std::intptr_t TimerProc(plat::Dialog* d, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  auto* ticks = reinterpret_cast<int*>(lParam ? lParam : reinterpret_cast<plat::LParam>(plat::DialogUserData(d)));
  if (message == plat::kMsgInitDialog) {
    plat::DialogSetUserData(d, ticks);
    plat::DialogSetTimer(d, 7, 500);
  } else if (message == plat::kMsgTimer && wParam == 7) {
    ++*ticks;
  } else if (message == plat::kMsgCommand && (wParam & 0xFFFF) == plat::kDialogCancel) {
    plat::DialogEnd(d, 42);
  }
  return 0;
}

TEST(DialogWithoutDisplay, RunsItsTimersForFifteenSecondsThenCancels) {
  plat::SetFixedClock(10, 1000);
  plat::DialogTemplate t;
  t.title = "Timers";
  t.width = t.height = 50;
  int ticks = 0;
  const std::uint32_t start = plat::TimeMs();
  EXPECT_EQ(plat::DialogRun(t, TimerProc, reinterpret_cast<plat::LParam>(&ticks)), 42);
  const std::uint32_t took = plat::TimeMs() - start;
  plat::SetFixedClock(0);
  EXPECT_GE(took, 15000u);
  EXPECT_LT(took, 16000u);
  EXPECT_EQ(ticks, 30);
  // The Input dialog without a display: OK is disabled, so the question is cancelled.
  EXPECT_FALSE(NetInputDialog("Host address:"));
}

}  // namespace
