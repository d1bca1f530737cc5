// The transport: the clock synchronisation's trimmed mean and synced mark, sending
// while unconnected, the ping's printed round trip, whose time replies count, and
// the types it handles.
#include "game/net/net_transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/net_buffer.h"
#include "game/net/net_connection.h"
#include "game/net/net_session.h"
#include "platform/clock.h"
#include "tests/core/console_test_util.h"
#include "tests/support/console_capture.h"

namespace {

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
    const std::uint32_t now = plat::TimeMs();
    NetClockSample(now - 2 * half, 5000, now);
  }
  static int Handle(std::vector<std::uint8_t> bytes, std::uint32_t sender) {
    NetMessageBuffer message;
    NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
    message.sender = sender;
    return NetHandleTransportMessage(&message);
  }
  static std::vector<std::uint8_t> U32(std::uint8_t type, std::vector<std::uint32_t> values, int flag = -1) {
    std::vector<std::uint8_t> m{type};
    if (flag >= 0) m.push_back(std::uint8_t(flag));
    for (std::uint32_t v : values)
      for (int i = 0; i < 4; ++i) m.push_back(std::uint8_t(v >> (8 * i)));
    return m;
  }
};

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
    EXPECT_EQ(g_netClock.lastHalfRoundTrip, c.samples.back());
    EXPECT_EQ(g_netClock.hostGameTime, 5000u);
  }
}

TEST_F(NetTransportTest, SyncedAtTheTenthReplyUntilTheReset) {
  for (int i = 1; i <= 10; ++i) {
    Sample(20);
    EXPECT_EQ(g_netClock.synced, i >= 10) << i;
  }
  NetClockReset();
  EXPECT_FALSE(g_netClock.synced);
  EXPECT_EQ(g_netClock.sampleCount, 0u);
  EXPECT_EQ(g_netClock.meanHalfRoundTrip, 0u);
  Sample(20);
  EXPECT_FALSE(g_netClock.synced);
}

TEST_F(NetTransportTest, NothingIsSentWhileUnconnected) {
  NetBufferBegin(&g_SendBuffer, kNetMsgText);
  PackString(&g_SendBuffer, "hello");
  EXPECT_EQ(NetSend(&g_SendBuffer, 0, 0), Result(0x80004005));
  EXPECT_EQ(NetSendPing(1), Result(0x80004005));
  struct Case {
    std::uint8_t type;
    std::uint32_t flags;
  };
  for (const Case& c : {Case{11, 1}, Case{12, 1}, Case{26, 1}, Case{6, 0}, Case{14, 0}, Case{27, 0}})
    EXPECT_EQ(NetSendFlagsOf(c.type), c.flags) << int(c.type);
}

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
  EXPECT_EQ(Handle(U32(kNetMsgTimeReply, {now - 40, 9000}), host + 1), 1);
  EXPECT_EQ(g_netClock.sampleCount, 0u);
  EXPECT_EQ(Handle(U32(kNetMsgTimeReply, {now - 40, 9000}), host), 1);
  EXPECT_EQ(g_netClock.sampleCount, 1u);
  EXPECT_EQ(g_netClock.meanHalfRoundTrip, 20u);
  EXPECT_EQ(g_netClock.hostGameTime, 9000u);
  // A reply short of its second field is dropped with a warning.
  EXPECT_EQ(Handle(U32(kNetMsgTimeReply, {now - 40}), host), 1);
  EXPECT_EQ(g_netClock.sampleCount, 1u);
  EXPECT_EQ(testsupport::CountConsoleLines("Warning: "), 1);
}

TEST_F(NetTransportTest, HandlesTypesZeroToTenOnly) {
  EXPECT_EQ(Handle({0}, 3), 1);
  EXPECT_EQ(Handle({1, 'h', 'i', 0}, 3), 1);
  EXPECT_TRUE(testsupport::ConsoleSaid("0x00000003: hi"));
  for (std::uint8_t type : {11, 14, 31, 200}) EXPECT_EQ(Handle({type, 0, 0, 0, 0}, 3), 0) << int(type);
  EXPECT_EQ(Handle({}, 3), 0);
}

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

}  // namespace
