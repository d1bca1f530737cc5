// Frame pacing: the schedule of the frame cap on a clock of the test's own, and the
// cap read from the settings.
#include "game/app/frame_pacing.h"

#include <gtest/gtest.h>

#include "common/registry.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"
#include "platform/display/window.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = FrameSchedule::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Frames that take `work` each, at `cap` frames a second: the times they start.
std::vector<Clock::duration> Starts(FrameSchedule& schedule, std::uint32_t cap, Clock::duration work, int frames,
                                    bool synced = false) {
  const Clock::time_point origin{std::chrono::seconds(1000)};
  Clock::time_point now = origin;
  std::vector<Clock::duration> starts;
  for (int i = 0; i < frames; ++i) {
    starts.push_back(now - origin);
    now = schedule.NextStart(now + work, cap, synced);
  }
  return starts;
}

TEST(FrameSchedule, ShortFramesStartOnePeriodApartWithoutDrift) {
  FrameSchedule schedule;
  const auto starts = Starts(schedule, 60, milliseconds(3), 62);
  // The first frame sets the schedule from its end; from then on every frame starts
  // a whole period after the one before, whatever its own work took.
  const auto first = starts[1];
  EXPECT_EQ(first, milliseconds(3));
  for (int i = 2; i < 62; ++i) {
    const auto expected = first + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                      double(i - 1) / 60.0));
    EXPECT_LE(std::chrono::abs(starts[std::size_t(i)] - expected), microseconds(2)) << "frame " << i;
  }
  // Sixty frames a second: one second for sixty frames.
  EXPECT_NEAR(std::chrono::duration<double>(starts[61] - starts[1]).count(), 1.0, 1e-5);
}

TEST(FrameSchedule, ALateFrameRestartsTheScheduleInsteadOfRushing) {
  FrameSchedule schedule;
  const Clock::time_point t0{std::chrono::seconds(5)};
  EXPECT_EQ(schedule.NextStart(t0, 50, false), t0);  // the first frame goes at once
  const auto period = milliseconds(20);
  EXPECT_EQ(schedule.NextStart(t0 + milliseconds(5), 50, false), t0 + period);
  // A frame of 100 ms: the next starts at once, and the one after a period later, not
  // several frames at once to catch up.
  const Clock::time_point late = t0 + period + milliseconds(100);
  EXPECT_EQ(schedule.NextStart(late, 50, false), late);
  EXPECT_EQ(schedule.NextStart(late + milliseconds(1), 50, false), late + period);
}

TEST(FrameSchedule, UncappedAndVsyncedFramesAreNotHeld) {
  FrameSchedule schedule;
  const auto uncapped = Starts(schedule, 0, milliseconds(1), 10);
  EXPECT_EQ(uncapped.back(), milliseconds(9));
  // A present that waited for the vertical blank paced the frame already.
  const auto synced = Starts(schedule, 60, milliseconds(1), 10, true);
  EXPECT_EQ(synced.back(), milliseconds(9));
  // After synced frames the cap starts a fresh schedule (no burst of due frames).
  const Clock::time_point t{std::chrono::seconds(7)};
  EXPECT_EQ(schedule.NextStart(t, 100, false), t);
  EXPECT_EQ(schedule.NextStart(t, 100, false), t + milliseconds(10));
}

// An idle loop's frames fall on the console cursor's steps of the program clock, so
// that each step of the cursor is shown as soon as it comes and none is skipped.
TEST(IdleFrames, AreDueAtTheNextStepOfTheCursor) {
  struct Case {
    std::uint32_t now, wait;
  };
  for (const Case& c : {Case{0, 125}, Case{1, 124}, Case{124, 1}, Case{125, 125}, Case{1000, 125}, Case{1001, 124},
                        Case{4294967010u, 115}}) {
    EXPECT_EQ(IdleWaitMs(c.now), c.wait) << c.now;
    EXPECT_EQ((c.now + IdleWaitMs(c.now)) / kIdleStepMs % 8, (c.now / kIdleStepMs + 1) % 8) << c.now;
  }
}

class FrameCapTest : public testsupport::TempHomeTest {
 protected:
  void TearDown() override {
    ResetFramePacing();
    testsupport::TempHomeTest::TearDown();
  }
};

TEST_F(FrameCapTest, TheCapComesFromTheSettingsAndScriptedRunsAreNotPaced) {
  const auto frameMs = plat::GetEnv("TARVEX_FRAME_MS");
  plat::UnsetEnv("TARVEX_FRAME_MS");
  struct Case {
    std::int64_t stored;  // -1: not stored
    std::uint32_t cap;
  };
  for (const Case& c : {Case{-1, 60}, Case{30, 30}, Case{0, 0}, Case{144, 144}, Case{5000, 1000}}) {
    ResetFramePacing();
    if (c.stored >= 0) RegSetDword("FrameCap", std::uint32_t(c.stored));
    EXPECT_EQ(FrameCap(), c.cap) << c.stored;
  }
  ResetFramePacing();
  plat::SetEnv("TARVEX_FRAME_MS", "20");
  EXPECT_EQ(FrameCap(), 0u);
  if (frameMs) plat::SetEnv("TARVEX_FRAME_MS", *frameMs);
  else plat::UnsetEnv("TARVEX_FRAME_MS");
}

// An idle frame sleeps into the cursor's next step, unless a message is waiting: then it
// returns at once and leaves the message for the loop (a key typed at the idle console
// is neither late nor lost).
TEST_F(FrameCapTest, AnIdleFrameWaitsForTheCursorsStepOrAMessage) {
  const auto frameMs = plat::GetEnv("TARVEX_FRAME_MS");
  plat::UnsetEnv("TARVEX_FRAME_MS");
  ResetFramePacing();
  ASSERT_EQ(FrameCap(), kDefaultFrameCap);

  std::uint32_t before = plat::TimeMs();
  PaceFrame(true);
  EXPECT_GT(plat::TimeMs() / kIdleStepMs, before / kIdleStepMs) << "the idle frame did not wait for the step";

  // Early in a step, so that the test machine's delays cannot reach the next one.
  while (plat::TimeMs() % kIdleStepMs > 10) plat::SleepMs(1);
  before = plat::TimeMs();
  ASSERT_TRUE(plat::PostWindowMessage(nullptr, plat::kMsgUser + 7, 3, 4));
  PaceFrame(true);
  EXPECT_EQ(plat::TimeMs() / kIdleStepMs, before / kIdleStepMs) << "a waiting message did not end the wait";
  plat::Message m;
  ASSERT_TRUE(plat::PeekWindowMessage(m));
  EXPECT_EQ(m.message, plat::kMsgUser + 7);
  while (plat::PeekWindowMessage(m)) {
  }

  if (frameMs) plat::SetEnv("TARVEX_FRAME_MS", *frameMs);
}

}  // namespace
