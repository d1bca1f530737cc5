// The transport: the clock synchronisation's trimmed mean and synced mark, sending
// while unconnected, the ping's printed round trip, whose time replies count, and
// the types it handles.
#include "game/net/transport/net_transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/panels.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"
#include "tests/core/console/console_test_util.h"
#include "tests/support/program/console_capture.h"

namespace {

// Fixture for the transport's global state: a fixed clock makes round trips exact to the
// millisecond, console output is captured for checking, and the message buffers exist from SetUp
// to TearDown. Tests set the flags of g_netConnection directly, without opening a session, so
// TearDown must clear them or the next test would start connected.
class NetTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetFixedClock(10, 700000);
    testsupport::CaptureConsole();
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    NetClockReset();
  }
  void TearDown() override {
    NetClockReset();
    g_netConnection.isConnected = g_netConnection.isHost = 0;
    NetMessageBuffersFree();
    testsupport::StopCapturingConsole();
    plat::SetFixedClock(0);
  }
  // A sample of `half` ms: a reply arriving 2 * half after its request.
  static void Sample(std::uint32_t half) {
    // The clock is read once, so the request stamp and the arrival are exactly 2 * half apart.
    // Sample(20) gives a request sent 40 ms ago, which must be measured as a half round trip of
    // 20. The host time is always 5000.
    const std::uint32_t now = plat::TimeMs();
    NetClockSample(now - 2 * half, 5000, now);
  }
  // Runs raw bytes through the transport's handler as if `sender` had sent them. The vector is
  // taken by value because the message points into it and needs writable storage that lives
  // through the call. The result is the handler's own: 1 for a type it takes, 0 for one it leaves.
  static int Handle(std::vector<std::uint8_t> bytes, std::uint32_t sender) {
    NetMessageBuffer message;
    NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
    message.sender = sender;
    return NetHandleTransportMessage(&message);
  }
  // Builds a message: the type byte, a flag byte unless `flag` is negative, then each value with
  // its lowest byte first. For instance a flag of 1 and the value 77 give type, 1, 77, 0, 0, 0. A
  // flag of 0 is still written, which ping messages need since their clock follows the flag.
  static std::vector<std::uint8_t> U32(std::uint8_t type, std::vector<std::uint32_t> values, int flag = -1) {
    std::vector<std::uint8_t> m{type};
    if (flag >= 0) m.push_back(std::uint8_t(flag));
    for (std::uint32_t v : values)
      for (int i = 0; i < 4; ++i) m.push_back(std::uint8_t(v >> (8 * i)));
    return m;
  }
};

// Four samples show the trimming: 10, 20, 30, 100 lose 10 and 100, leaving 50 / 2 = 25, where a
// plain average would be 40. Three show its absence: 10, 20, 60 average 30, where trimming would
// leave 20.
TEST_F(NetTransportTest, TheLatencyIsTheMeanWithoutTheLargestAndSmallestPastThreeSamples) {
  struct Case {
    std::vector<std::uint32_t> samples;
    std::uint32_t mean;
  };
  const Case cases[] = {
      {{10, 20, 30, 40, 50}, 30},
      {{10, 20, 60}, 30},  // three: their plain average
      {{7}, 7},
      {{10, 20, 30, 100}, 25},
      // Only the ring's last 16 count: the first large sample has left it.
      {{1000, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 5},
  };
  for (const Case& c : cases) {
    NetClockReset();
    for (std::uint32_t s : c.samples) Sample(s);
    EXPECT_EQ(g_netClock.meanHalfRoundTrip, c.mean) << c.samples.size();
    // The last sample is kept as measured, beside the mean, and the host's time is stored as it
    // was sent, with no latency added.
    EXPECT_EQ(g_netClock.lastHalfRoundTrip, c.samples.back());
    EXPECT_EQ(g_netClock.hostGameTime, 5000u);
  }
}

// The number of replies needed is g_netPrefs.pingtries, so this test relies on its default of 10.
// A test that changes the preferences must put them back.
TEST_F(NetTransportTest, SyncedAtTheTenthReplyUntilTheReset) {
  for (int i = 1; i <= 10; ++i) {
    Sample(20);
    EXPECT_EQ(g_netClock.synced, i >= 10) << i;
  }
  NetClockReset();
  EXPECT_FALSE(g_netClock.synced);
  EXPECT_EQ(g_netClock.sampleCount, 0u);
  EXPECT_EQ(g_netClock.meanHalfRoundTrip, 0u);
  // One sample after the reset must not bring the mark back: the count starts again from nothing.
  Sample(20);
  EXPECT_FALSE(g_netClock.synced);
}

TEST_F(NetTransportTest, NothingIsSentWhileUnconnected) {
  // The log is global and outlives a test, so it is emptied before it can prove that nothing was
  // sent.
  g_netSendLog.clear();
  NetBufferBegin(&g_SendBuffer, kNetMsgText);
  PackString(&g_SendBuffer, "hello");
  EXPECT_EQ(NetSend(&g_SendBuffer, 0, 0), Result(0x80004005));
  EXPECT_EQ(NetSendPing(1), Result(0x80004005));
  EXPECT_TRUE(g_netSendLog.empty());  // nothing reached the connection
  struct Case {
    std::uint8_t type;
    std::uint32_t flags;
  };
  // The flags follow from the type byte alone. The type is printed as an int because a
  // std::uint8_t would be streamed as a character.
  for (const Case& c : {Case{11, 1}, Case{12, 1}, Case{26, 1}, Case{6, 0}, Case{14, 0}, Case{27, 0}})
    EXPECT_EQ(NetSendFlagsOf(c.type), c.flags) << int(c.type);
}

// The reply carries back the clock of the request, so the round trip is now minus that value: 1234
// ms prints as 1.234. The flag byte decides the printing alone; g_lastPingRoundTrip is updated
// either way.
TEST_F(NetTransportTest, APingReplyPrintsItsRoundTripInSeconds) {
  const std::uint32_t now = plat::TimeMs();
  EXPECT_EQ(Handle(U32(kNetMsgPingReply, {now - 1234}, 1), 1), 1);
  EXPECT_TRUE(testsupport::ConsoleSaid("Ping - Round Trip Time 1.234"));
  EXPECT_EQ(g_lastPingRoundTrip, 1234u);
  testsupport::ClearConsoleLines();
  EXPECT_EQ(Handle(U32(kNetMsgPingReply, {now - 56}, 0), 1), 1);  // the browser's: not printed
  EXPECT_TRUE(testsupport::ConsoleLines().empty());
  EXPECT_EQ(g_lastPingRoundTrip, 56u);
}

TEST_F(NetTransportTest, OnlyTheHostsTimeRepliesSetTheClock) {
  g_netConnection.isConnected = 1;
  const std::uint32_t now = plat::TimeMs();
  const std::uint32_t host = FindServerPlayer();
  // A result of 1 says that the type was recognised, not that the reply counted: the one from
  // another player also gives 1, yet adds no sample.
  EXPECT_EQ(Handle(U32(kNetMsgTimeReply, {now - 40, 9000}), host + 1), 1);
  EXPECT_EQ(g_netClock.sampleCount, 0u);
  EXPECT_EQ(Handle(U32(kNetMsgTimeReply, {now - 40, 9000}), host), 1);
  EXPECT_EQ(g_netClock.sampleCount, 1u);
  // A request stamped 40 ms ago gives a half round trip of 20.
  EXPECT_EQ(g_netClock.meanHalfRoundTrip, 20u);
  EXPECT_EQ(g_netClock.hostGameTime, 9000u);
  // A reply short of its second field is dropped with a warning.
  EXPECT_EQ(Handle(U32(kNetMsgTimeReply, {now - 40}), host), 1);
  EXPECT_EQ(g_netClock.sampleCount, 1u);
  EXPECT_EQ(testsupport::CountConsoleLines("Warning: "), 1);
}

// The text message shows that the sender is printed as eight hex digits before the text. An empty
// message has no type byte to read and is answered with 0, like a type outside the range.
TEST_F(NetTransportTest, HandlesTypesZeroToTenOnly) {
  EXPECT_EQ(Handle({0}, 3), 1);
  EXPECT_EQ(Handle({1, 'h', 'i', 0}, 3), 1);
  EXPECT_TRUE(testsupport::ConsoleSaid("0x00000003: hi"));
  for (std::uint8_t type : {11, 14, 17, 24, 30, 31, 200}) EXPECT_EQ(Handle({type, 0, 0, 0, 0}, 3), 0) << int(type);
  EXPECT_EQ(Handle({}, 3), 0);
}

// Requests are answered to their sender: a time request by the host alone, with the
// echoed clock and its game time; a ping by any machine, with its flag and clock.
TEST_F(NetTransportTest, TimeRequestsAreAnsweredByTheHostAndPingsByEveryMachine) {
  // Four different bytes, so that a wrong byte order would show in the reply: after the type and
  // the echoed clock come 04 03 02 01.
  g_worldSettings.gameTimeMs = 0x01020304;
  struct Case {
    const char* what;
    bool host;
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
  };
  const Case cases[] = {
      {"time request at the host", true, U32(kNetMsgTimeRequest, {0xA1B2C3D4}),
       U32(kNetMsgTimeReply, {0xA1B2C3D4, 0x01020304})},
      {"time request at a client", false, U32(kNetMsgTimeRequest, {0xA1B2C3D4}), {}},
      {"ping with the print flag", false, U32(kNetMsgPing, {77}, 1), U32(kNetMsgPingReply, {77}, 1)},
      {"ping without it", true, U32(kNetMsgPing, {78}, 0), U32(kNetMsgPingReply, {78}, 0)},
  };
  // Both logs are emptied for each case, so entry 0 is this case's reply. An empty expected reply
  // means that the request is still handled with 1 but nothing is sent.
  for (const Case& c : cases) {
    g_netConnection.isConnected = 1;
    g_netConnection.isHost = c.host;
    g_netSendLog.clear();
    testsupport::ClearConsoleLines();
    EXPECT_EQ(Handle(c.request, 9), 1) << c.what;
    if (c.reply.empty()) {
      EXPECT_TRUE(g_netSendLog.empty()) << c.what;
      continue;
    }
    // An assertion that stops the test, since the next lines index the log.
    ASSERT_EQ(g_netSendLog.size(), 1u) << c.what;
    EXPECT_EQ(g_netSendLog[0].target, 9u) << c.what;
    EXPECT_EQ(g_netSendLog[0].bytes, c.reply) << c.what;
    EXPECT_TRUE(testsupport::ConsoleLines().empty()) << c.what;  // answering prints nothing
  }
  g_worldSettings.gameTimeMs = 0;
}

// Leaving clears what was measured of the connection left (the send estimate, the
// clock synchronisation and the last ping): none of it holds back or misreports the
// next connection. Safe when not connected.
TEST_F(NetTransportTest, LeavingTheGameClearsTheConnectionsStatistics) {
  for (bool connected : {true, false}) {
    g_netConnection.isConnected = connected;
    g_netConnection.sendBacklog = 2.5f;
    g_netConnection.lastSendTime = 4321;
    // Ten samples set the synced mark, and the assertion confirms it; without that, the checks
    // after leaving could pass on a clock that was never synced.
    for (int i = 0; i < 10; ++i) Sample(30);
    ASSERT_TRUE(g_netClock.synced);
    g_lastPingRoundTrip = 80;
    NetLeaveGame();
    EXPECT_FALSE(g_netConnection.isConnected) << connected;
    EXPECT_EQ(g_netConnection.sendBacklog, 0.0f) << connected;
    EXPECT_EQ(g_netConnection.lastSendTime, 0u) << connected;
    EXPECT_FALSE(g_netClock.synced) << connected;
    EXPECT_EQ(g_netClock.sampleCount, 0u) << connected;
    EXPECT_EQ(g_netClock.meanHalfRoundTrip, 0u) << connected;
    EXPECT_EQ(g_netClock.hostGameTime, 0u) << connected;
    EXPECT_EQ(g_lastPingRoundTrip, 0u) << connected;
  }
}

// The time is measured on the platform clock, and the hiding happens in NetPoll: at 1990 ms the
// line is still up, at 2000 ms the poll switches it off. Without a poll it would stay on the
// screen.
TEST_F(NetTransportTest, TheStatusLineShowsForTwoSeconds) {
  using consoletest::FakeScreen;
  FakeScreen::Install();
  NetShowStatus("Waiting for the host");
  NetShowStatus("Synchronising");  // the view is made once
  int creates = 0;
  for (const auto& c : FakeScreen::calls)
    if (c.what == "ViewCreate") {
      ++creates;
      EXPECT_EQ(c.numbers, (std::vector<int>{0, 0, 640, 20, 4000}));
    }
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(FakeScreen::calls.back().what, "ViewOn");
  EXPECT_EQ(FakeScreen::calls.back().numbers, std::vector<int>{1});
  // Judges by the last recorded screen call alone: the line counts as hidden when that call was
  // ViewOn with 0.
  auto hidden = [] {
    return !FakeScreen::calls.empty() && FakeScreen::calls.back().what == "ViewOn" &&
           FakeScreen::calls.back().numbers == std::vector<int>{0};
  };
  plat::SleepMs(1990);
  NetPoll();
  EXPECT_FALSE(hidden());
  plat::SleepMs(10);
  NetPoll();
  EXPECT_TRUE(hidden());
  FakeScreen::Uninstall();
}

// The poll's work by application state: what the program's hooks tell it, the frame
// time the test sets, and what it sends, seen in the send traces (debug class 2).
class NetPollTest : public NetTransportTest {
 protected:
  // The fields are static so that the hooks, lambdas without captures, can reach them. They
  // therefore keep their values between tests, and SetUp has to reset each one.
  static inline int state = 23;
  static inline bool menusOpen = false;
  static inline int launches = 0;
  void SetUp() override {
    NetTransportTest::SetUp();
    state = 23;
    menusOpen = false;
    launches = 0;
    // The second hook writes `state`, so a change of state requested by the code under test is
    // seen by its next query.
    SetNetAppHooks({[] { return state; }, [](int s) { state = s; }, [] { return menusOpen; }});
    // Counts launches in place of starting a game; TearDown puts NetLaunchClientGame back.
    g_netLaunch = [] {
      ++launches;
      return kResultOk;
    };
    g_debugClassMask = 2;
    g_worldSettings.frameRealTimeMs = 100000;
    // With 16 as the winner the host's end status depends on g_gameDrawn; the other winner values
    // tested, 0 and 2, are reported as a winning team.
    g_winnerTeam = 16;
    g_gameDrawn = 0;
  }
  void TearDown() override {
    // Ends the session that some tests host and leave open.
    g_netConnection.NetDisconnect();
    PanelHide(&g_panel);
    g_fade.current = 0.0f;
    g_debugClassMask = 0;
    g_netLaunch = NetLaunchClientGame;
    SetNetAppHooks({});
    NetTransportTest::TearDown();
  }
  // Stands in for a joined client by setting the two flags. It opens no session, and closes none
  // that the test has hosted.
  static void Client() {
    g_netConnection.isConnected = 1;
    g_netConnection.isHost = 0;
  }
  // Sets the frame time, which paces the time requests and the end status. The platform clock does
  // not move, so samples and round trips are unaffected.
  static void PollAt(std::uint32_t frameTime) {
    g_worldSettings.frameRealTimeMs = frameTime;
    NetPoll();
  }
  // Counts send traces that begin with the given type and length, and the target if included. The
  // trace is printed for a send that fails too, so this counts attempts, not deliveries, and it
  // needs debug class 2.
  static int Sent(const char* typeAndLength) {
    return testsupport::CountConsoleLines(std::string("Send: ") + typeAndLength);
  }
};

TEST_F(NetPollTest, AClientAsksTheHostForItsTimeEveryPingTryTimeOfFrameTime) {
  Client();
  // The first request leaves in the first frame after a reset.
  struct Frame {
    std::uint32_t time;
    std::uint32_t requests;
  };
  // With the interval at 200, the request at 100000 makes the next due at 100200, so 100150 and
  // 100199 send nothing. The long gap before 101000 brings one request, not one for each interval
  // missed.
  for (const Frame f : {Frame{100000, 1}, Frame{100150, 1}, Frame{100199, 1}, Frame{100200, 2}, Frame{100390, 2},
                        Frame{100400, 3}, Frame{101000, 4}})
  {
    PollAt(f.time);
    EXPECT_EQ(g_netClock.requestCount, f.requests) << f.time;
  }
  // The next time is counted from the frame that sent, 101000 + 200, not from the time the request
  // was due.
  EXPECT_EQ(g_netClock.nextRequestTime, 101200u);
  // To the host player: the type and this machine's clock.
  EXPECT_EQ(Sent("0x02,  5. 0x00000001"), 4);
  // The request due at 101200 was scheduled with the old interval; once it is sent, the new one
  // makes the next due at 101250, giving six in all.
  g_netPrefs.pingtrytime = 50;
  PollAt(101200);
  PollAt(101250);
  EXPECT_EQ(g_netClock.requestCount, 6u);
  // The preferences are global and the fixture does not restore them.
  g_netPrefs.pingtrytime = 200;
}

TEST_F(NetPollTest, OnlyAConnectedClientOutsideAGamesEndKeepsItsClockSync) {
  struct Case {
    int state;
    bool connected, host, keeps;
  };
  const Case cases[] = {
      {23, true, false, true},   {2, true, false, true},   {25, true, false, true}, {5, true, false, true},
      {21, true, false, true},   {6, true, false, false},  {13, true, false, false}, {20, true, false, false},
      {23, true, true, false},   {23, false, false, false},
  };
  // Each case starts synced with ten samples. Where the sync is kept, the poll leaves the samples
  // and sends one request, as the first is due at once after a reset; elsewhere the poll clears
  // everything and asks nothing.
  for (const Case& c : cases) {
    NetClockReset();
    for (int i = 0; i < 10; ++i) Sample(20);
    ASSERT_TRUE(g_netClock.synced);
    state = c.state;
    g_netConnection.isConnected = c.connected;
    g_netConnection.isHost = c.host;
    PollAt(200000);
    EXPECT_EQ(g_netClock.synced, c.keeps) << c.state << c.connected << c.host;
    EXPECT_EQ(g_netClock.sampleCount, c.keeps ? 10u : 0u) << c.state << c.connected << c.host;
    EXPECT_EQ(g_netClock.requestCount, c.keeps ? 1u : 0u) << c.state << c.connected << c.host;
  }
}

TEST_F(NetPollTest, TheHostTellsHowTheGameEndedEveryHalfSecondWhileTheMenusShowTheEnd) {
  g_netConnection.isConnected = g_netConnection.isHost = 1;
  state = 9;
  g_winnerTeam = 2;
  // Sends at 300000, 300500 and 301000; the frames between fall short of the half second.
  for (std::uint32_t t : {300000u, 300100u, 300499u, 300500u, 300999u, 301000u}) PollAt(t);
  EXPECT_EQ(Sent("0x13,  2. 0x00000000"), 3);
  struct Case {
    std::uint8_t winner, drawn;
    const char* sent;
  };
  std::uint32_t t = 302000;
  // The winner is looked at before the draw: team 0 with the drawn flag set still sends 0x13. Each
  // poll comes 500 ms after the previous one, so a status is due every time.
  for (const Case& c : {Case{16, 1, "0x14,  1."}, Case{16, 0, "0x15,  1."}, Case{0, 1, "0x13,  2."}}) {
    testsupport::ClearConsoleLines();
    g_winnerTeam = c.winner;
    g_gameDrawn = c.drawn;
    PollAt(t += 500);
    EXPECT_EQ(Sent(c.sent), 1) << c.sent;
  }
  // A client sends no end status; neither does the host outside the end states.
  testsupport::ClearConsoleLines();
  g_netConnection.isHost = 0;
  PollAt(t += 500);
  g_netConnection.isHost = 1;
  state = 23;
  PollAt(t += 500);
  // The prefix matches 0x13, 0x14 and 0x15 together, but not a client's time request, 0x02.
  EXPECT_EQ(Sent("0x1"), 0);
}

// The launch needs the host's published game: a session hosted in the test, whose
// "Game" group carries the description; the test's machine then stands as a client.
TEST_F(NetPollTest, ASyncedClientLaunchesOnceTheMenusAreClosedTheGameIsPublishedAndTheScreenFadedIn) {
  using consoletest::FakeScreen;
  FakeScreen::Install();
  g_screenApi.ViewSetMessage = [](View*, const char*, int, int, int) { return kResultOk; };
  plat::SetEnv("TARVEX_NET_PORT", "0");
  g_netConnection.NetSetWindowAndApp(nullptr, kApplicationGuid);
  // Hosting makes this machine the host; Client() later flips the flags alone, so the groups
  // created here can still be found by the poll.
  ASSERT_EQ(g_netConnection.NetHostSession(kNetKindIpx, "Duel", "HOST", nullptr, 0), 0u);
  const std::vector<std::uint8_t> description(32, 7);
  struct Case {
    const char* what;
    bool synced, menusOpen;
    float fade;
    int groupBytes;  // -1: no "Game" group
    bool launches, panel;
  };
  // Each case after the first breaks one condition. The joining panel shows whether or not the
  // launch happens, except while the menus are open. A description of 32 bytes is enough, and 31
  // is not.
  const Case cases[] = {
      {"all met", true, false, 0.0f, 32, true, true},
      {"not synced", false, false, 0.0f, 32, false, true},
      {"the menus open", true, true, 0.0f, 32, false, false},
      {"still fading in", true, false, 0.25f, 32, false, true},
      {"no game group", true, false, 0.0f, -1, false, true},
      {"a short description", true, false, 0.0f, 31, false, true},
  };
  for (const Case& c : cases) {
    // The group of the previous case would otherwise survive into the case that needs none.
    if (const plat::NetId g = g_netConnection.NetFindGroup("Game")) g_netConnection.NetDestroyGroup(g);
    if (c.groupBytes >= 0) ASSERT_NE(g_netConnection.NetCreateGroup("Game", description.data(), c.groupBytes), 0u);
    Client();
    NetClockReset();
    // Nine samples are one short of the synced mark.
    for (int i = 0; i < (c.synced ? 10 : 9); ++i) Sample(20);
    menusOpen = c.menusOpen;
    g_fade.current = c.fade;
    launches = 0;
    // Hidden first, so that a joining panel seen afterwards was put up by this poll.
    PanelHide(&g_panel);
    PollAt(400000);
    EXPECT_EQ(launches, c.launches ? 1 : 0) << c.what;
    EXPECT_EQ(g_panel.kind == kPanelJoining, c.panel) << c.what;
  }
  // No longer a client: the sync starts over and the joining panel goes.
  g_netConnection.isConnected = 0;
  PollAt(400100);
  EXPECT_EQ(g_panel.kind, kPanelNone);
  EXPECT_FALSE(g_netClock.synced);
  FakeScreen::Uninstall();
}

// A failed send is printed with its result's name (debug class 2) and answered.
TEST_F(NetPollTest, AFailedSendIsPrintedByItsNameAndAnswered) {
  struct Name {
    std::uint32_t code;
    const char* name;
  };
  // A code without an entry gives "Unknown" rather than a null pointer, so the name can be printed
  // as it is.
  for (const Name n : {Name{0x887700E6, "DPERR_SENDTOOBIG"}, Name{0x88770816, "DPERR_NOTLOGGEDIN"},
                       Name{0x88770096, "DPERR_INVALIDPLAYER"}, Name{0x80004005, "DPERR_GENERIC"},
                       Name{0x80070057, "DPERR_INVALIDPARAMS"}, Name{0x887700AA, "Unknown"}})
    EXPECT_STREQ(NetSendErrorName(n.code), n.name) << std::hex << n.code;

  plat::SetEnv("TARVEX_NET_PORT", "0");
  g_netConnection.NetSetWindowAndApp(nullptr, kApplicationGuid);
  ASSERT_EQ(g_netConnection.NetHostSession(kNetKindIpx, "Duel", "HOST", nullptr, 0), 0u);
  // To a player that is not there.
  NetBufferBegin(&g_SendBuffer, kNetMsgText);
  // Seven bytes with the type, the five letters and the closing zero, which is the length in the
  // trace below.
  PackString(&g_SendBuffer, "hello");
  EXPECT_EQ(NetSend(&g_SendBuffer, 0x7777, 0), Result(0x88770096));
  EXPECT_TRUE(testsupport::ConsoleSaid("Send: 0x01,  7. 0x00007777"));
  EXPECT_TRUE(testsupport::ConsoleSaid("Send Error: DPERR_INVALIDPLAYER"));
  // Longer than a message may be.
  std::vector<std::uint8_t> big(5000, 1);
  NetMessageBuffer large;
  NetBufferAttach(&large, big.data(), std::uint32_t(big.size()));
  // Attaching sets the bytes but not how much has been written, so the cursor is moved to the end
  // by hand to make this a message of 5000 bytes.
  large.cursor = large.begin + big.size();
  EXPECT_EQ(NetSend(&large, 0, 0), Result(0x887700E6));
  EXPECT_TRUE(testsupport::ConsoleSaid("Send Error: DPERR_SENDTOOBIG"));
  // Without debug class 2 nothing is printed, and the result is the same.
  g_debugClassMask = 0;
  testsupport::ClearConsoleLines();
  EXPECT_EQ(NetSend(&g_SendBuffer, 0x7777, 0), Result(0x88770096));
  EXPECT_TRUE(testsupport::ConsoleLines().empty());
}

TEST_F(NetPollTest, SystemMessagesArePrintedOnlyUnderDebugClassFour) {
  // Builds a system message: 32-bit values with the lowest byte first, then the tail with a
  // closing zero. An empty tail adds nothing, not even the zero.
  auto u32s = [](std::vector<std::uint32_t> values, std::string tail = "") {
    std::vector<std::uint8_t> m;
    for (std::uint32_t v : values)
      for (int i = 0; i < 4; ++i) m.push_back(std::uint8_t(v >> (8 * i)));
    m.insert(m.end(), tail.begin(), tail.end());
    if (!tail.empty()) m.push_back(0);
    return m;
  };
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* line;
  };
  // In the create, destroy and rename cases the second value tells a player (1) from a group (2).
  // The first case has two data bytes before the name, which must be skipped to reach "BOB".
  // Adding and deleting carry the group's id first and the player's second, while the printed line
  // names the player first.
  const Case cases[] = {
      {u32s({0x0003, 1, 0x22, 2}, std::string("\x01\x02", 2) + "BOB"), "DP: Create Plr(0x00000022),size   2,\"BOB\""},
      {u32s({0x0003, 2, 0x40, 0}, "Game"), "DP: Create Grp(0x00000040),size   0,\"Game\""},
      {u32s({0x0005, 2, 0x40}), "DP: Destroy Grp(0x00000040)"},
      {u32s({0x0007, 0x40, 0x22}), "DP:Add Plr(0x00000022) to Grp(0x00000040)"},
      {u32s({0x0021, 0x40, 0x22}), "DP: Delete Plr(0x00000022) From Grp(0x00000040)"},
      {u32s({0x0031}), "DP: SESSIONLOST"},
      {u32s({0x0101}), "DP: HOST"},
      {u32s({0x0102, 2, 0x40, 32}), "DP: Set Grp(0x00000040) Data, size 32"},
      {u32s({0x0103, 1, 0x22}, "ANN"), "DP: Set Player(0x00000022) Name to \"ANN\""},
      {u32s({0x0104}), "DP: SETSESSIONDESC"},
      {u32s({0x0108}), "DP: STARTSESSION"},
      {u32s({0x0109, 0x22}, "hi"), "DP: Chat From 0x00000022 \"hi\""},
      {u32s({0x7777}), "DPSYS_???? 0x00007777"},
      // A create whose data size runs past the message: only its kind is printed.
      {u32s({0x0003, 1, 0x22, 5000}), "DPSYS_???? 0x00000003"},
  };
  for (const Case& c : cases) {
    // A copy, because the cases are const and the message needs writable bytes.
    std::vector<std::uint8_t> bytes = c.bytes;
    NetMessageBuffer message;
    NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
    g_debugClassMask = 0;
    testsupport::ClearConsoleLines();
    EXPECT_EQ(NetHandleSystemMessage(&message), 1);
    EXPECT_TRUE(testsupport::ConsoleLines().empty()) << c.line;
    g_debugClassMask = 4;
    // The same message is handled a second time without being attached again, so the silent first
    // pass must leave it readable from its start.
    EXPECT_EQ(NetHandleSystemMessage(&message), 1);
    // Compares the whole console, so an extra line would fail as well as a wrong one.
    EXPECT_EQ(testsupport::ConsoleLines(), std::vector<std::string>{std::string(c.line) + "\n"});
  }
}

TEST_F(NetPollTest, TheNetPrefsComeFromTheDatabase) {
  std::string text = "net_prefs {\n  pingtrytime = 350\n  pingtries = 4\n}\n";
  // The text has to be parsed into the database before NetLoadPrefs can read it from there.
  ASSERT_EQ(DbParseText(text.data(), nullptr), kResultOk);
  NetLoadPrefs();
  EXPECT_EQ(g_netPrefs.pingtrytime, 350);
  EXPECT_EQ(g_netPrefs.pingtries, 4);
  Client();
  // Four samples are enough now, which shows that the loaded pingtries is the count the clock
  // uses.
  for (int i = 1; i <= 4; ++i) Sample(20);
  EXPECT_TRUE(g_netClock.synced);
  DbFreeAll();
  // Back to the defaults: other tests count on ten replies and a 200 ms interval.
  g_netPrefs = NetPrefs{};
}

}  // namespace
