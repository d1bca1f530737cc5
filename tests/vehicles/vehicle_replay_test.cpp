// The replay pair: a remote copy fed each tick the local vehicle's state record
// follows it exactly, and a truncated or forged record leaves the copy as it was
// with one error line per message.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/program/console_capture.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

class ReplayTest : public VehicleTest {
 protected:
  // Colour 0 plays here; colour 2, of the same team, has no controller.
  ReplayPair<TestVehicle> MakePair() {
    // EXPECT is used rather than ASSERT because gtest's fatal assertions need a function returning
    // void, and this one returns the pair. A failed check here is reported but does not stop the
    // test that asked for the pair.
    Control(0);
    auto* local = Add(new TestVehicle(&P(0)));
    auto* remote = Add(new TestVehicle(&P(2)));
    EXPECT_EQ(local->Activate(), local);
    EXPECT_EQ(remote->Activate(), remote);
    EXPECT_TRUE(local->IsLocal());
    EXPECT_FALSE(remote->IsLocal());
    return ReplayPair<TestVehicle>(local, remote);
  }
};

TEST_F(ReplayTest, TheRemoteCopyFollowsTheLocalVehicle) {
  ReplayPair<TestVehicle> pair = MakePair();
  // The target handle is set on the local vehicle alone, so the remote copy can hold it below only
  // if the state record carried it across.
  auto* target = Add(new TestVehicle(&P(1)));
  ASSERT_EQ(target->Activate(), target);
  pair.local->targetHandle = target->handle;
  P(0).input.throttle = 0.5f;
  for (int tick = 1; tick <= 12; ++tick) {
    SCOPED_TRACE(tick);
    // Ticks 1 to 5 use the moving record and 6 to 12 the one at rest, so both layouts are read
    // back. The size check below tests the same tick 6, so change the two together.
    if (tick == 6) {
      pair.local->hitPoints = 13;
      P(0).input.throttle = 0.0f;  // stops: the velocity record shrinks
    }
    const ReplayStep step = pair.Step(tick);
    EXPECT_FALSE(step.failed);
    // The reader has to use up exactly what the writer put in, or whatever follows in a message
    // would be read from the wrong byte.
    EXPECT_EQ(step.read, step.written);
    EXPECT_EQ(step.written, tick < 6 ? kTestStateBytesMoving : kTestStateBytesAtRest);
    const Vec3 a = pair.local->Position(), b = pair.remote->Position();
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(pair.local->velocity.z, pair.remote->velocity.z);
    // Position has to match exactly, but speed may differ by one step of a range 2 * kTopSpeed
    // wide, and fuel by one step of a range of 1.
    EXPECT_NEAR(pair.local->speed, pair.remote->speed, 2.0f * kTopSpeed / kNetRange16Steps);
    EXPECT_NEAR(pair.local->fuel, pair.remote->fuel, 1.0f / kNetRange8Steps);
    EXPECT_EQ(pair.remote->hitPoints, pair.local->hitPoints);
    EXPECT_EQ(pair.remote->targetHandle, target->handle);
    EXPECT_EQ(pair.remote->received.tick, tick);
  }
  // Two vehicles standing still would agree as well, so the local one must really have moved. The
  // remote tick count of 0 shows that the copy moved by records alone.
  EXPECT_GT(pair.local->Position().z, 5.0f) << "the local vehicle moved";
  EXPECT_EQ(pair.remote->ticks, 0);
}

TEST_F(ReplayTest, BadRecordsLeaveTheLastStateWithOneErrorPerMessage) {
  ReplayPair<TestVehicle> pair = MakePair();
  P(0).input.throttle = 1.0f;
  pair.Step(1);
  // These are copies taken after the good record of tick 1, so the bad feeds below cannot change
  // what they are compared with.
  const TestVehicle::Received good = pair.remote->received;
  const Vec3 at = pair.remote->Position();
  std::vector<std::uint8_t> bytes = pair.last;
  testsupport::ClearConsoleLines();

  struct Case {
    const char* title;
    std::vector<std::uint8_t> record;
  };
  // The forged record keeps its full length, so only a check of the value itself can reject it.
  std::vector<std::uint8_t> forged = bytes;
  forged[0] = 9;  // no such state
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one byte short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)},
      {"cut inside the position", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5)},
      {"a forged state byte", forged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    testsupport::ClearConsoleLines();
    // Bad records are fed as tick 2 while the good one was tick 1, so an accepted one would show
    // in received.tick.
    pair.Feed(c.record, 2);
    EXPECT_TRUE(pair.failed);
    EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << testsupport::ConsoleText();
    EXPECT_EQ(pair.remote->received.tick, good.tick) << "the record read last stays";
    pair.remote->ApplyState();
    EXPECT_EQ(pair.remote->Position().z, at.z);
  }

  // Two bad records in one message: one line.
  testsupport::ClearConsoleLines();
  std::vector<std::uint8_t> shortRecord(bytes.begin(), bytes.begin() + 3);
  NetMessageBuffer in;
  NetBufferAttach(&in, shortRecord.data(), std::uint32_t(shortRecord.size()));
  // Both reads share one buffer with no clearing of the console between them, so the second
  // failure must stay silent. The cursor must also stay within the three bytes.
  pair.remote->ReadState(&in, 3);
  pair.remote->ReadState(&in, 3);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1);
  EXPECT_LE(in.cursor, in.begin + shortRecord.size());
}

}  // namespace
}  // namespace vehicletest
