/*
 * Runs Joystick against a virtual device that the test moves by hand. A test creates the
 * VirtualJoystick, opens it through OpenVirtual, acquires it, sets raw inputs and then polls and
 * reads the state back. Reading needs an earlier Acquire, and a lost device ends the acquisition.
 * The last case swaps in a recording haptic device to follow a force effect from the stick to the
 * device.
 */
#include "platform/input/joystick.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using plat::Joystick;
using plat::JoystickState;
using plat::VirtualJoystick;

// Uses EXPECT because the fatal ASSERT macros of GoogleTest only work in functions returning void.
// A failed open therefore comes back as null, and callers must check the pointer before using it.
std::unique_ptr<Joystick> OpenVirtual(VirtualJoystick& v) {
  EXPECT_TRUE(v.Attached());
  Result r = kResultFail;
  auto j = Joystick::Open(v.Device(), &r);
  EXPECT_EQ(r, kResultOk);
  return j;
}

// Polls first so that the state reflects inputs set just before the call; the stick must already
// be acquired.
JoystickState Read(Joystick& j) {
  JoystickState s;
  EXPECT_EQ(j.Poll(), kResultOk);
  EXPECT_EQ(j.ReadState(s), kResultOk);
  return s;
}

TEST(Joystick, VirtualDeviceShowsAxesButtonsAndHat) {
  VirtualJoystick v(6, 32, 1, "Test stick");
  bool listed = false;
  // Other sticks may be plugged into the machine, so the loop looks for a match on both device and
  // name instead of expecting a list of one.
  for (const auto& info : plat::ListJoysticks()) listed |= info.device == v.Device() && info.name == "Test stick";
  EXPECT_TRUE(listed);
  auto j = OpenVirtual(v);
  ASSERT_TRUE(j);
  const plat::JoystickCaps caps = j->Caps();
  EXPECT_EQ(caps.flags, plat::kJoystickAttached);  // no force feedback on a virtual stick
  EXPECT_EQ(caps.axes, 6);
  EXPECT_EQ(caps.buttons, 32);
  EXPECT_EQ(caps.povs, 1);
  EXPECT_EQ(j->Forces(), nullptr);
  std::int32_t min = 0, max = 0;
  ASSERT_EQ(j->GetRange(0, min, max), kResultOk);
  EXPECT_EQ(min, -32768);
  EXPECT_EQ(max, 32767);

  JoystickState s;
  EXPECT_EQ(j->ReadState(s), plat::kResultNotAcquired);
  ASSERT_EQ(j->Acquire(), kResultOk);

  // The default range equals the raw 16-bit range, so these values, both extremes included, must
  // come back unchanged.
  const std::int16_t values[6] = {-32768, 32767, 0, 1000, -1000, 16384};
  for (int a = 0; a < 6; ++a) v.SetAxis(a, values[a]);
  v.SetButton(0, true);
  v.SetButton(31, true);
  v.SetHat(0, VirtualJoystick::kHatUp);
  s = Read(*j);
  for (int a = 0; a < 6; ++a) EXPECT_EQ(s.axes[a], values[a]) << a;
  EXPECT_EQ(s.buttons[0], plat::kButtonPressed);
  EXPECT_EQ(s.buttons[1], 0);
  EXPECT_EQ(s.buttons[31], plat::kButtonPressed);
  EXPECT_EQ(s.pov[0], 0u);
  EXPECT_EQ(s.pov[1], plat::kPovCentred);  // hats the device lacks are centred

  // Hat angles are in hundredths of a degree clockwise from up: up with right is 4500, left with
  // up 31500. No direction at all reads as centred, which differs from 0, the value for up.
  const struct {
    unsigned hat;
    std::uint32_t pov;
  } hats[] = {{VirtualJoystick::kHatUp | VirtualJoystick::kHatRight, 4500},
              {VirtualJoystick::kHatRight, 9000},
              {VirtualJoystick::kHatDown, 18000},
              {VirtualJoystick::kHatLeft, 27000},
              {VirtualJoystick::kHatLeft | VirtualJoystick::kHatUp, 31500},
              {0, plat::kPovCentred}};
  for (const auto& h : hats) {
    v.SetHat(0, h.hat);
    EXPECT_EQ(Read(*j).pov[0], h.pov) << h.hat;
  }
  v.SetButton(0, false);
  EXPECT_EQ(Read(*j).buttons[0], 0);
}

TEST(Joystick, RangeAndDeadZoneShapeTheAxes) {
  VirtualJoystick v(6, 4, 0);
  auto j = OpenVirtual(v);
  ASSERT_TRUE(j);
  ASSERT_EQ(j->SetRange(0, 0, 65535), kResultOk);
  ASSERT_EQ(j->SetDeadZone(0, 1000), kResultOk);
  // Refused settings: a range whose ends are equal, a dead zone above 10000, and an axis number
  // out of bounds.
  EXPECT_EQ(j->SetRange(1, 10, 10), kResultBadArgument);
  EXPECT_EQ(j->SetDeadZone(1, 10001), kResultBadArgument);
  EXPECT_EQ(j->SetDeadZone(8, 0), kResultBadArgument);
  ASSERT_EQ(j->Acquire(), kResultOk);
  const struct {
    std::int16_t raw;
    std::int32_t want;
  } cases[] = {
      {0, 32767},       // centre of 0..65535
      {3000, 32767},    // inside the dead zone (a tenth of the travel)
      {-3000, 32767},
      {32767, 65535},   // full travel still reaches the ends
      {-32768, 0},
      {16384, 47331},   // (0.5 - 0.1) / 0.9 of the upper half
  };
  // For raw 16384, half the travel, the dead zone leaves 0.4/0.9 = 0.444 of the upper 32767.5,
  // giving about 47331. The tolerance of 1 absorbs rounding, as the centre of 0..65535 is not a
  // whole number.
  for (const auto& c : cases) {
    v.SetAxis(0, c.raw);
    EXPECT_NEAR(Read(*j).axes[0], c.want, 1) << c.raw;
  }
}

TEST(Joystick, UnpluggedDeviceIsLostAndCannotBeAcquired) {
  VirtualJoystick v(6, 32, 1);
  auto j = OpenVirtual(v);
  ASSERT_TRUE(j);
  ASSERT_EQ(j->Acquire(), kResultOk);
  v.SetButton(2, true);
  EXPECT_EQ(Read(*j).buttons[2], plat::kButtonPressed);
  v.Detach();
  EXPECT_FALSE(v.Attached());
  JoystickState s;
  // The poll result is ignored here; the read that follows is what must report the loss.
  j->Poll();
  EXPECT_EQ(j->ReadState(s), plat::kResultInputLost);
  EXPECT_EQ(s.buttons[2], 0);  // the state handed back is neutral
  EXPECT_FALSE(j->Acquired());
  EXPECT_EQ(j->Acquire(), plat::kResultUnplugged);
  EXPECT_EQ(j->Caps().flags & plat::kJoystickAttached, 0u);
  EXPECT_EQ(Joystick::Open(99), nullptr);
}

TEST(Joystick, HapticFactoryPutsARecordingDeviceBehindTheStick) {
  plat::RecordingHapticDevice* device = nullptr;
  // The lambda writes to a local of this test, so the factory must not outlive it.
  plat::SetHapticFactory([&device](const plat::JoystickDeviceInfo&) {
    auto d = std::make_unique<plat::RecordingHapticDevice>();
    device = d.get();
    return d;
  });
  VirtualJoystick v;
  auto j = OpenVirtual(v);
  // Cleared before the ASSERT lines, since one of them returning early would leave the factory set
  // for later tests. The open stick keeps the device it was given.
  plat::SetHapticFactory(nullptr);
  ASSERT_TRUE(j);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(j->Caps().flags, plat::kJoystickAttached | plat::kJoystickForceFeedback);
  ASSERT_NE(j->Forces(), nullptr);
  plat::ForceEffect rumble;
  rumble.kind = plat::ForceKind::kTriangle;
  rumble.magnitude = 1000;
  rumble.periodUs = 80000;
  plat::ForceEffectId id;
  ASSERT_EQ(j->Forces()->CreateEffect(rumble, id), kResultOk);
  ASSERT_EQ(j->Forces()->StartEffect(id), kResultOk);
  // One call for creating the effect and one for starting it, so index 1 is the run, carrying the
  // period converted from 80000 us to 80 ms.
  ASSERT_EQ(device->calls.size(), 2u);
  EXPECT_EQ(device->calls[1].op, "run");
  EXPECT_EQ(device->calls[1].effect.periodMs, 80);

}

}  // namespace
