/*
 * Checks how force effects given in the caller's units, microseconds and levels up to 10000,
 * become device effects in milliseconds and 16-bit levels, and which device calls follow. The
 * conversion cases call the static Convert and need no device. The others build a Rig, drive its
 * ForceFeedback, then read the recorded calls by index, so the order of the statements in a test
 * fixes the indices it expects. One case covers a device that takes whole effects, another a
 * device that can only rumble.
 */
#include "platform/input/haptic.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using plat::ForceEffect;
using plat::ForceEffectId;
using plat::ForceFeedback;
using plat::ForceKind;
using plat::HapticWave;
using plat::RecordingHapticDevice;

// Pairs a ForceFeedback with the recording device it drives. The raw pointer is taken before the
// move, because afterwards the local unique_ptr is empty.
struct Rig {
  explicit Rig(unsigned supported = 0x1FF) {
    auto d = std::make_unique<RecordingHapticDevice>(supported);
    device = d.get();
    forces = std::make_unique<ForceFeedback>(std::move(d));
  }
  // Not owned: it points at the device handed to forces, so it must not be used once forces is
  // reset.
  RecordingHapticDevice* device;
  std::unique_ptr<ForceFeedback> forces;
};

// The attack of 1000 us is there so that a conversion to 1 ms can be checked. Fields not set here
// keep the defaults of ForceEffect, which give an infinite length.
ForceEffect Periodic(ForceKind kind, std::uint32_t periodUs, std::uint32_t magnitude = 1000) {
  ForceEffect e;
  e.kind = kind;
  e.periodUs = periodUs;
  e.magnitude = magnitude;
  e.attackTimeUs = 1000;
  return e;
}

TEST(Haptic, UnitsAreConvertedForTheDevice) {
  const struct {
    const char* name;
    ForceEffect in;
    HapticWave wave;
    std::uint16_t periodMs;
    std::int16_t magnitude;
  } periodic[] = {
      {"tank rumble", Periodic(ForceKind::kTriangle, 80000), HapticWave::kTriangle, 80, 3277},
      {"level 1.0 shortens it to a third", Periodic(ForceKind::kTriangle, 26666), HapticWave::kTriangle, 27, 3277},
      {"a boat's slow sine", Periodic(ForceKind::kSine, 1000000), HapticWave::kSine, 1000, 3277},
      {"square plays as sine", Periodic(ForceKind::kSquare, 10000), HapticWave::kSine, 10, 3277},
      {"full magnitude", Periodic(ForceKind::kSawtoothUp, 100000, 10000), HapticWave::kSawtoothUp, 100, 32767},
      {"too long a period is cut", Periodic(ForceKind::kSawtoothDown, 90000000), HapticWave::kSawtoothDown, 65535,
       3277},
  };
  // Levels scale by 32767/10000, so 1000 gives 3276.7, rounded to 3277. Periods round too, 26666
  // us becoming 27 ms, and 90000 ms is held at 65535, the most a 16-bit field can carry.
  for (const auto& c : periodic) {
    SCOPED_TRACE(c.name);
    const plat::HapticEffect h = ForceFeedback::Convert(c.in);
    EXPECT_EQ(h.wave, c.wave);
    EXPECT_EQ(h.periodMs, c.periodMs);
    EXPECT_EQ(h.magnitude, c.magnitude);
    EXPECT_EQ(h.lengthMs, plat::kHapticInfinite);
    EXPECT_EQ(h.attackLength, 1);
  }

  // The per-effect gain is folded into the levels; directions wrap into 0..35999.
  ForceEffect jolt = Periodic(ForceKind::kSine, 20000, 10000);
  // Half gain on magnitude 10000 leaves 5000, which scales to 16383.5 and rounds up to 16384.
  // Direction -9000 plus a full turn of 36000 gives 27000.
  jolt.gain = 5000;
  jolt.direction = -9000;
  jolt.durationUs = 200000;
  jolt.triggerButton = 3;
  plat::HapticEffect h = ForceFeedback::Convert(jolt);
  EXPECT_EQ(h.magnitude, 16384);
  EXPECT_EQ(h.direction, 27000);
  EXPECT_EQ(h.lengthMs, 200u);
  EXPECT_EQ(h.button, 3);
  // A trigger button of 33 is out of range and turns into 0 rather than being passed on.
  jolt.triggerButton = 33;
  EXPECT_EQ(ForceFeedback::Convert(jolt).button, 0);

  // The tilt spring: offsets and coefficients per axis, clamped to full scale.
  ForceEffect spring;
  spring.kind = ForceKind::kSpring;
  spring.axes[0].offset = -10000;
  spring.axes[0].positiveCoefficient = spring.axes[0].negativeCoefficient = 5000;
  // Scaled without a limit this would be about -38993, which does not fit 16 bits; the clamp gives
  // the same -32767 as an offset of -10000.
  spring.axes[1].offset = -11900;  // beyond full scale
  spring.axes[1].positiveCoefficient = spring.axes[1].negativeCoefficient = 8500;
  h = ForceFeedback::Convert(spring);
  EXPECT_EQ(h.wave, HapticWave::kSpring);
  EXPECT_EQ(h.center[0], -32767);
  EXPECT_EQ(h.center[1], -32767);
  EXPECT_EQ(h.rightCoefficient[0], 16384);
  EXPECT_EQ(h.leftCoefficient[0], 16384);
  EXPECT_EQ(h.rightCoefficient[1], 27852);
  EXPECT_EQ(h.rightSaturation[0], 65535);
  EXPECT_EQ(h.deadBand[0], 0);
  // The second axis still holds its 8500 coefficients, but axisCount decides what is converted, so
  // they come out as 0.
  spring.axisCount = 1;
  EXPECT_EQ(ForceFeedback::Convert(spring).rightCoefficient[1], 0);
}

TEST(Haptic, EffectsLiveOnTheDevice) {
  Rig rig;
  ForceEffectId rumble, spring;
  ASSERT_EQ(rig.forces->CreateEffect(Periodic(ForceKind::kTriangle, 80000), rumble), kResultOk);
  ASSERT_EQ(rig.forces->StartEffect(rumble, 1), kResultOk);
  // A new level changes the period of the running effect.
  ForceEffect faster = Periodic(ForceKind::kTriangle, 40000);
  ASSERT_EQ(rig.forces->UpdateEffect(rumble, faster), kResultOk);
  ForceEffect back;
  ASSERT_EQ(rig.forces->GetEffect(rumble, back), kResultOk);
  EXPECT_EQ(back.periodUs, 40000u);  // read back in the game's units
  ForceEffect s;
  s.kind = ForceKind::kSpring;
  ASSERT_EQ(rig.forces->CreateEffect(s, spring), kResultOk);
  ASSERT_EQ(rig.forces->StartEffect(spring, plat::kForceInfinite), kResultOk);
  EXPECT_EQ(rig.forces->StopAll(), kResultOk);
  rig.forces->ReleaseEffect(rumble);
  rig.forces->ReleaseEffect(rumble);  // twice: nothing more

  // Compared before the failure cases below, so their calls cannot disturb the list. The single
  // "destroy" shows that the second release never reached the device.
  std::vector<std::string> ops;
  for (const auto& c : rig.device->calls) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"new", "run", "update", "new", "run", "stopall", "destroy"}));
  EXPECT_EQ(rig.device->calls[1].iterations, 1u);
  EXPECT_EQ(rig.device->calls[2].effect.periodMs, 40);
  EXPECT_EQ(rig.device->calls[4].iterations, plat::kHapticInfinite);
  // The spring is what remains: StopAll halts effects but does not destroy them.
  EXPECT_EQ(rig.device->live.size(), 1u);

  // Effects the device cannot make, unknown ids, a wave change and driver files.
  ForceEffectId id;
  EXPECT_EQ(rig.forces->CreateFileEffect("data\\effects\\hit.ffe", id), kResultFail);  // no such file
  EXPECT_EQ(id, plat::kNoForceEffect);
  // The id of a released effect is refused, as is an update that would turn a spring into a sine.
  EXPECT_EQ(rig.forces->StartEffect(rumble, 1), kResultBadArgument);
  EXPECT_EQ(rig.forces->UpdateEffect(spring, Periodic(ForceKind::kSine, 1000)), kResultBadArgument);
  rig.device->failNext = true;
  EXPECT_EQ(rig.forces->CreateEffect(Periodic(ForceKind::kSine, 1000), id), kResultFail);
  EXPECT_EQ(id, plat::kNoForceEffect);


}

// With rumble only, the effect is kept on the ForceFeedback side: creating it makes no device
// call, and a spring is turned down because it has no rumble equivalent.
TEST(Haptic, RumbleOnlyDevicesPlayPeriodicEffectsAsRumble) {
  Rig rig(plat::kHapticRumble);
  ForceEffectId id;
  ASSERT_EQ(rig.forces->CreateEffect(Periodic(ForceKind::kSine, 50000), id), kResultOk);
  ForceEffect spring;
  spring.kind = ForceKind::kSpring;
  ForceEffectId springId;
  EXPECT_EQ(rig.forces->CreateEffect(spring, springId), kResultNotImplemented);
  EXPECT_TRUE(rig.device->calls.empty());

  ASSERT_EQ(rig.forces->StartEffect(id), kResultOk);
  // The effect is running, so the update sends a second rumble at the new strength, 5000/10000 =
  // 0.5.
  ASSERT_EQ(rig.forces->UpdateEffect(id, Periodic(ForceKind::kSine, 25000, 5000)), kResultOk);
  ASSERT_EQ(rig.forces->StopEffect(id), kResultOk);
  ASSERT_EQ(rig.forces->UpdateEffect(id, Periodic(ForceKind::kSine, 25000, 2000)), kResultOk);  // stopped: silent
  // Start, the first update and the stop make three calls; a fourth would mean that updating a
  // stopped effect had set it going again.
  ASSERT_EQ(rig.device->calls.size(), 3u);
  EXPECT_EQ(rig.device->calls[0].op, "rumble");
  EXPECT_FLOAT_EQ(rig.device->calls[0].strength, 0.1f);
  EXPECT_EQ(rig.device->calls[0].lengthMs, plat::kHapticInfinite);
  EXPECT_EQ(rig.device->calls[1].op, "rumble");
  EXPECT_FLOAT_EQ(rig.device->calls[1].strength, 0.5f);
  EXPECT_EQ(rig.device->calls[2].op, "stoprumble");
}

}  // namespace
