/*
 * Runs the game's force-feedback code against a recording haptic device and compares the logged
 * device calls with what the game's effects should turn into. The fixture writes effect files to a
 * temporary folder, makes that the current folder and installs a factory that hands the recorder
 * to the joystick code. Start() then parses a settings text, attaches a virtual stick and runs one
 * frame, which acquires the stick and builds the effects. The tests drive rumble, jolts and the
 * tilt spring from there, usually clearing the log first so that just the calls of one step are
 * compared. Game values run to 10000 and times are in microseconds, while the device side uses
 * 32767 and milliseconds. The last test works on the effect makers directly, without a joystick.
 */
#include "game/core/input/force_feedback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "tests/core/input/joystick_test_util.h"
#include "tests/support/temp_folder.h"

namespace {

using plat::HapticEffect;
using plat::HapticWave;
using plat::RecordingHapticDevice;
using Call = RecordingHapticDevice::Call;

// The values are bare file names; the files themselves are found in data\effects under the current
// folder, so the settings text and the folder set in SetUp() belong together.
constexpr const char kEffects[] =
    "joystick_effects {\n"
    "  fire = fire.ffe\n"
    "  explode = explode.ffe\n"
    "  hit = hit.ffe\n"
    "}\n";

// A virtual stick with a recording force-feedback device, in a folder that holds
// "data\effects"; the first poll acquires it and builds the effects.
class ForceTest : public joytest::JoystickTest {
 protected:
  void SetUp() override {
    JoystickTest::SetUp();
    // The wave, period and length differ between these files and the spring, which DeviceId()
    // relies on to tell the effects apart. Durations and periods are in microseconds, so hit.ffe
    // lasts 120 ms with a 40 ms period.
    folder_.Write("data/effects/hit.ffe", "type sine\nduration 120000\nmagnitude 10000\nperiod 40000\n");
    folder_.Write("data/effects/fire.ffe", "type sawtooth_down\nduration 60000\nmagnitude 7000\nperiod 30000\n");
    folder_.Write("data/effects/explode.ffe", "type square\nmagnitude 9000\nperiod 70000\n");
    // This file exists but must be refused: its magnitude of 20000 is twice the full 10000. It is
    // named by the damaged-file case alone.
    folder_.Write("data/effects/broken.ffe", "type sine\nmagnitude 20000\nperiod 1\n");
    previousFolder_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(folder_.str()));
    // Must be installed before Start(), because the device is asked for while the stick is set up.
    // The caller takes ownership of the recorder and device_ keeps a plain pointer for reading the
    // log. Returning null stands for a stick without force feedback.
    plat::SetHapticFactory([this](const plat::JoystickDeviceInfo&) -> std::unique_ptr<plat::HapticDevice> {
      if (!withForces_) return nullptr;
      auto d = std::make_unique<RecordingHapticDevice>();
      device_ = d.get();
      return d;
    });
  }
  // The base class finishes while the virtual stick still exists, and only then is the stick
  // removed. The old current folder is restored here because folder_ is destroyed after
  // TearDown(), and the process should no longer be inside it by then.
  void TearDown() override {
    JoystickTest::TearDown();
    stick_.reset();
    plat::SetCurrentFolder(previousFolder_);
  }
  // The order matters: the settings must be parsed and the stick attached before JoystickInit(),
  // since the effects are built from those settings at the first poll and the stick has to be
  // there to be found. A failed ASSERT leaves just this helper, not the calling test.
  void Start(const std::string& database = kEffects) {
    // The parser takes a writable, zero-terminated buffer, so the text is copied and the
    // terminator added by hand.
    std::vector<char> text(database.begin(), database.end());
    text.push_back('\0');
    ASSERT_EQ(DbParseText(text.data(), nullptr), kResultOk);
    stick_ = std::make_unique<plat::VirtualJoystick>(6, 32, 1, "Force stick");
    ASSERT_EQ(JoystickInit(), kResultOk);
    j_ = g_joysticks[0];
    ASSERT_NE(j_->device, nullptr);
    Frame(16);
    ASSERT_EQ(j_->acquired, 1u);
  }
  // Returns copies in the order they were recorded, so a result stays usable after Clear(). It
  // needs device_, which stays null when withForces_ is false.
  std::vector<Call> Calls(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& c : device_->calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  void Clear() { device_->calls.clear(); }
  // Converts the game's effect to device units and returns the first live device effect with the
  // same wave, period and length, or -1. Magnitude is not compared, so two effects that differ
  // only in that would be confused.
  int DeviceId(plat::ForceEffectId id) const {
    // The recording device numbers effects in creation order; find the live one
    // whose parameters the game's effect converts to.
    plat::ForceEffect e;
    if (j_->device->Forces()->GetEffect(id, e) != kResultOk) return -1;
    const HapticEffect h = plat::ForceFeedback::Convert(e);
    for (const auto& [devId, live] : device_->live)
      if (live.wave == h.wave && live.periodMs == h.periodMs && live.lengthMs == h.lengthMs) return devId;
    return -1;
  }

  testsupport::TempFolder folder_;
  std::string previousFolder_;
  // Read when the factory runs, so a test has to change it before Start().
  bool withForces_ = true;
  // Owned by the joystick's device, not by the fixture; a new Start() after a shutdown replaces
  // it.
  RecordingHapticDevice* device_ = nullptr;
  std::unique_ptr<plat::VirtualJoystick> stick_;
  Joystick* j_ = nullptr;
};

TEST_F(ForceTest, AcquisitionBuildsTheEffectsFromTheDatabase) {
  Start();
  EXPECT_NE(j_->capabilities.flags & plat::kJoystickForceFeedback, 0u);
  const JoystickForces& f = j_->forces;
  EXPECT_NE(f.fireEffect, plat::kNoForceEffect);
  EXPECT_NE(f.explodeEffect, plat::kNoForceEffect);
  EXPECT_NE(f.hitEffect, plat::kNoForceEffect);
  EXPECT_NE(f.springEffect, plat::kNoForceEffect);
  EXPECT_EQ(f.joltInterval, 10);
  EXPECT_EQ(f.rumbleEffect, plat::kNoForceEffect);

  // Made in order fire, explode (then its duration set to one second), spring
  // (started), hit; the device gets its own units.
  ASSERT_GE(device_->calls.size(), 1u);
  // Everything on the device is stopped before the first effect is created.
  EXPECT_EQ(device_->calls[0].op, "stopall");
  const std::vector<Call> made = Calls("new");
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0].effect.wave, HapticWave::kSawtoothDown);
  EXPECT_EQ(made[0].effect.lengthMs, 60u);
  // 7000 of 10000 becomes 7000 * 32767 / 10000 = 22936.9, rounded to 22937.
  EXPECT_EQ(made[0].effect.magnitude, 22937);
  EXPECT_EQ(made[1].effect.wave, HapticWave::kSine);  // a square plays as a sine
  EXPECT_EQ(made[2].effect.wave, HapticWave::kSpring);
  EXPECT_EQ(made[2].effect.lengthMs, plat::kHapticInfinite);
  for (int axis = 0; axis < 2; ++axis) {
    // Half strength on both sides of the centre: 5000 of 10000 is 16383.5, rounded up to 16384.
    EXPECT_EQ(made[2].effect.rightCoefficient[axis], 16384);
    EXPECT_EQ(made[2].effect.leftCoefficient[axis], 16384);
    EXPECT_EQ(made[2].effect.rightSaturation[axis], 65535);
    EXPECT_EQ(made[2].effect.center[axis], 0);
  }
  EXPECT_EQ(made[3].effect.wave, HapticWave::kSine);
  EXPECT_EQ(made[3].effect.periodMs, 40);
  EXPECT_EQ(made[3].effect.lengthMs, 120u);
  const std::vector<Call> updates = Calls("update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].id, made[1].id);
  // explode.ffe gives no duration; the one second arrives as an update of the effect already
  // created.
  EXPECT_EQ(updates[0].effect.lengthMs, 1000u);
  const std::vector<Call> runs = Calls("run");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, made[2].id);
  EXPECT_EQ(runs[0].iterations, 1u);

  // The next poll finds the device acquired and builds nothing.
  Clear();
  Frame(16);
  EXPECT_TRUE(device_->calls.empty());
}

TEST_F(ForceTest, RumbleFollowsTheVehicleAndItsLevel) {
  Start();
  const struct {
    std::uint32_t type;
    HapticWave wave;
    std::uint32_t periodUs;
  } kinds[] = {
      {13, HapticWave::kSine, 50000},     {14, HapticWave::kSine, 10000},     {15, HapticWave::kSine, 1000000},
      {16, HapticWave::kTriangle, 80000}, {17, HapticWave::kSawtoothUp, 100000}, {18, HapticWave::kTriangle, 80000},
  };
  // Device id of the rumble from the previous row; -1 marks the first row, where there is nothing
  // to stop or destroy.
  int previous = -1;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.type);
    Clear();
    ASSERT_EQ(JoystickStartRumble(j_, k.type), kResultOk);
    EXPECT_EQ(j_->forces.rumbleKind, k.type);
    EXPECT_EQ(j_->forces.rumbleBasePeriod, k.periodUs);
    std::vector<std::string> ops;
    for (const Call& c : device_->calls) ops.push_back(c.op);
    // The old rumble is stopped and released before the new one starts.
    if (previous >= 0) {
      EXPECT_EQ(ops, (std::vector<std::string>{"stop", "destroy", "new", "run"}));
      EXPECT_EQ(device_->calls[0].id, previous);
      EXPECT_EQ(device_->calls[1].id, previous);
    } else {
      EXPECT_EQ(ops, (std::vector<std::string>{"new", "run"}));
    }
    const Call made = Calls("new").at(0);
    EXPECT_EQ(made.effect.wave, k.wave);
    EXPECT_EQ(made.effect.periodMs, k.periodUs / 1000);
    EXPECT_EQ(made.effect.magnitude, 3277);  // 1000 of 10000
    EXPECT_EQ(made.effect.attackLength, 1);
    EXPECT_EQ(made.effect.attackLevel, 0);
    EXPECT_EQ(made.effect.lengthMs, plat::kHapticInfinite);
    EXPECT_EQ(Calls("run").at(0).iterations, 1u);
    previous = made.id;
  }

  // A tank's period: 80000 shortened by the level.
  ASSERT_EQ(JoystickStartRumble(j_, 16), kResultOk);
  const struct {
    float level;
    std::uint32_t periodUs;
    std::uint16_t periodMs;
  } levels[] = {{1.0f, 26666, 27}, {-1.0f, 53333, 53}, {0.5f, 40000, 40}, {0.0f, 80000, 80}};
  // The expected periods are 80000 divided by 3, 1.5, 2 and 1 for levels 1, -1, 0.5 and 0, so
  // either sign shortens the period but a negative level does so less. The game keeps the fraction
  // cut off (26666) while the device gets rounded milliseconds (27).
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    Clear();
    ASSERT_EQ(JoystickSetRumbleLevel(j_, l.level), kResultOk);
    EXPECT_EQ(j_->forces.rumbleParameters.periodUs, l.periodUs);
    ASSERT_EQ(Calls("update").size(), 1u);
    EXPECT_EQ(Calls("update")[0].effect.periodMs, l.periodMs);
  }

  // Another type stops it and forgets it: a new acquisition does not bring it back.
  ASSERT_EQ(JoystickSetRumbleLevel(j_, 1.0f), kResultOk);
  ASSERT_EQ(JoystickStartRumble(j_, 0), kResultOk);
  EXPECT_EQ(j_->forces.rumbleEffect, plat::kNoForceEffect);
  EXPECT_EQ(j_->forces.rumbleKind, 0u);
  Clear();
  ASSERT_EQ(JoystickSetActive(j_, 1), kResultOk);
  // No effect file here uses a triangle, so a triangle among the new effects could only be the
  // tank's rumble.
  for (const Call& c : Calls("new")) EXPECT_NE(c.effect.wave, HapticWave::kTriangle);

  // A rumble released with the effects is not restarted either.
  ASSERT_EQ(JoystickStartRumble(j_, 16), kResultOk);
  // Activating again releases and rebuilds the effects, and the rumble goes with them: its kind is
  // cleared, so the rebuild has nothing to restart.
  ASSERT_EQ(JoystickSetActive(j_, 1), kResultOk);
  EXPECT_EQ(j_->forces.rumbleKind, 0u);
  EXPECT_EQ(j_->forces.rumbleEffect, plat::kNoForceEffect);
  EXPECT_FLOAT_EQ(j_->forces.rumbleLevel, 1.0f);  // the level outlives the effects

  // A kind left set by a rumble that failed to start is restarted at the stored level.
  device_->failNext = true;  // the creation fails
  EXPECT_EQ(JoystickStartRumble(j_, 17), kResultFail);
  // Set by hand after the failed start, so that a kind is present while no rumble effect exists.
  // The rebuild must then create kind 16, and the period of 26666 shows that the stored level 1.0
  // was applied to its 80000.
  j_->forces.rumbleKind = 16;  // as left by an earlier start
  Clear();
  ASSERT_EQ(JoystickSetActive(j_, 1), kResultOk);
  bool triangle = false;
  for (const Call& c : Calls("new")) triangle |= c.effect.wave == HapticWave::kTriangle;
  EXPECT_TRUE(triangle);
  EXPECT_EQ(j_->forces.rumbleParameters.periodUs, 26666u);
}

TEST_F(ForceTest, JoltsHaveAGateAGainRangeAndADirection) {
  Start();
  const int hit = DeviceId(j_->forces.hitEffect);
  ASSERT_GE(hit, 0);
  const struct {
    const char* name;
    std::uint32_t advanceMs;
    std::int32_t gain;
    float angle;
    bool plays;
    std::int16_t magnitude;
    std::int32_t direction;
  } jolts[] = {
      {"too weak", 100, 50, 0.0f, false, 0, 0},
      {"cut to full gain", 100, 20000, 1.0f, true, 32767, 5729},
      {"5 ms later: ignored", 5, 10000, 0.0f, false, 0, 0},
      {"10 ms after the last", 5, 5000, -1.5707964f, true, 16384, 27000},
      {"half gain, behind", 100, 5000, 3.1415927f, true, 16384, 18000},
  };
  // Time is moved by hand instead of by running frames, so the log holds nothing but the jolt's
  // own calls. A jolt that is too weak or too early still returns kResultOk. An ignored jolt does
  // not restart the 10 ms gate: the third row comes 5 ms after the second, and the fourth, 5 ms
  // later again, plays. Directions are hundredths of a degree from 0 up, so 1 radian gives 5729
  // and -90 degrees wraps to 27000.
  for (const auto& c : jolts) {
    SCOPED_TRACE(c.name);
    g_worldSettings.gameTimeMs += c.advanceMs;
    Clear();
    EXPECT_EQ(JoystickJolt(j_, c.angle, c.gain), kResultOk);
    const std::vector<Call> runs = Calls("run");
    if (!c.plays) {
      EXPECT_TRUE(device_->calls.empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, hit);
    EXPECT_EQ(runs[0].iterations, 1u);
    EXPECT_EQ(runs[0].effect.magnitude, c.magnitude);
    EXPECT_EQ(runs[0].effect.direction, c.direction);
    // A jolt marks the spring as needing to be sent again, even if its values do not change.
    EXPECT_EQ(j_->forces.springDirty, 1u);
  }
  g_worldSettings.gameTimeMs += 100;
  Clear();
  EXPECT_EQ(JoystickJoltFull(j_, 0.0f, 123.0f), kResultOk);
  ASSERT_EQ(Calls("run").size(), 1u);
  // The jolt plays at full magnitude although 123.0f is passed.
  EXPECT_EQ(Calls("run")[0].effect.magnitude, 32767);
}

TEST_F(ForceTest, TiltSpringFollowsTheGroundAndSkipsRepeats) {
  Start();
  const int spring = DeviceId(j_->forces.springEffect);
  ASSERT_GE(spring, 0);
  const struct {
    const char* name;
    float xc, xa, yc, ya;
    bool sent;
    std::int32_t xOffset, yOffset, xCoefficient, yCoefficient;  // game units
    std::int16_t xCentre, yCentre, xDevice;                      // device units
  } updates[] = {
      {"on the ground", 0.85f, 0.1f, 0.85f, -0.2f, true, -1411, 2809, 8500, 8500, -4623, 9204, 27852},
      {"the same within 0.00005", 0.85f, 0.10004f, 0.85f, -0.19996f, false, 0, 0, 0, 0, 0, 0, 0},
      {"one radian: clamped", 0.85f, 1.0f, 0.85f, -1.0f, true, -10000, 10000, 8500, 8500, -32767, 32767, 27852},
      {"in the air", 0.01f, 0.0f, 0.01f, 0.0f, true, 0, 0, 100, 100, 0, 0, 328},
      {"coefficients beyond full", 2.0f, 0.0f, -3.0f, 0.0f, true, 0, 0, 10000, -10000, 0, 0, 32767},
  };
  // The expected offsets fit -sin(angle) * 14142 with the fraction cut off: 0.1 gives -1411 and
  // -0.2 gives 2809. One radian would give about 11900 and is limited to 10000. The device centre
  // follows by scaling, -1411 * 32767 / 10000 = -4623. Coefficients are the argument times 10000,
  // limited to 10000 either way, so 0.85 becomes 8500.
  for (const auto& u : updates) {
    SCOPED_TRACE(u.name);
    Clear();
    JoystickSetTiltSpring(j_, u.xc, u.xa, u.yc, u.ya);
    const std::vector<Call> sent = Calls("update");
    if (!u.sent) {
      EXPECT_TRUE(device_->calls.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, spring);
    const plat::ForceCondition* c = j_->forces.springParameters.axes;
    EXPECT_EQ(c[0].offset, u.xOffset);
    EXPECT_EQ(c[1].offset, u.yOffset);
    EXPECT_EQ(c[0].positiveCoefficient, u.xCoefficient);
    EXPECT_EQ(c[0].negativeCoefficient, u.xCoefficient);
    EXPECT_EQ(c[1].positiveCoefficient, u.yCoefficient);
    EXPECT_EQ(sent[0].effect.center[0], u.xCentre);
    EXPECT_EQ(sent[0].effect.center[1], u.yCentre);
    EXPECT_EQ(sent[0].effect.rightCoefficient[0], u.xDevice);
    EXPECT_EQ(sent[0].effect.leftCoefficient[0], u.xDevice);
  }

  // A jolt holds spring updates back for its interval, and the next one is sent even
  // when nothing changed.
  g_worldSettings.gameTimeMs += 100;
  ASSERT_EQ(JoystickJolt(j_, 0.0f, 10000), kResultOk);
  Clear();
  // This update falls inside the jolt's interval and is dropped, not queued: the later call sends
  // its own values.
  JoystickSetTiltSpring(j_, 0.5f, 0.3f, 0.5f, 0.3f);
  EXPECT_TRUE(device_->calls.empty());
  g_worldSettings.gameTimeMs += 10;
  // These equal the last values sent, so without the dirty mark from the jolt the call would be
  // skipped as a repeat. Sending clears the mark.
  JoystickSetTiltSpring(j_, 2.0f, 0.0f, -3.0f, 0.0f);  // as the last update
  EXPECT_EQ(Calls("update").size(), 1u);
  EXPECT_EQ(j_->forces.springDirty, 0u);
}

TEST_F(ForceTest, MissingOrBadEffectsAreAbsentAndTheRestWorks) {
  const struct {
    const char* name;
    const char* database;
    bool fire, hit, spring;
  } cases[] = {
      {"hit but no fire", "joystick_effects {\n hit = hit.ffe\n}\n", false, true, true},
      {"a damaged file", "joystick_effects {\n fire = broken.ffe\n hit = hit.ffe\n}\n", false, true, true},
      {"a missing file", "joystick_effects {\n fire = gone.ffe\n hit = hit.ffe\n}\n", false, true, true},
      {"a path instead of a name", "joystick_effects {\n fire = fire.ffe\n hit = \"..\\\\effects\\\\hit.ffe\"\n}\n",
       true, false, true},
      {"no section: no effects", "prefs {\n x = 1\n}\n", false, false, false},
  };
  // The path case names a file that does exist when followed from data\effects, so its absence
  // shows that the path form itself is refused. The spring needs no file but does need the
  // section, which is why the last case has none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with an empty database and new joystick objects, so an effect from the case
    // before cannot satisfy this one. The joysticks are shut down before their virtual stick goes
    // away.
    DbFreeAll();
    JoystickShutdown();
    stick_.reset();
    Start(c.database);
    EXPECT_EQ(j_->forces.fireEffect != plat::kNoForceEffect, c.fire);
    EXPECT_EQ(j_->forces.hitEffect != plat::kNoForceEffect, c.hit);
    EXPECT_EQ(j_->forces.springEffect != plat::kNoForceEffect, c.spring);
    // A jolt plays the hit effect, so without one it reports failure.
    EXPECT_EQ(JoystickJolt(j_, 0.0f, 10000), c.hit ? kResultOk : kResultFail);
    EXPECT_EQ(JoystickStartRumble(j_, 13), kResultOk);  // the rumble needs no file
    EXPECT_NE(j_->forces.rumbleEffect, plat::kNoForceEffect);
  }
}

TEST_F(ForceTest, TheSampleDataHasEveryEffect) {
  // The program folder's settings database and effect files, as the game finds them.
  ASSERT_TRUE(plat::SetCurrentFolder(TARVEX_TEST_GAME_DIR));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile("Data\\TarvexII.dat", bytes));
  std::string text(bytes.begin(), bytes.end());
  // Start() can only abort itself, so its failure is passed on here before j_ is used.
  ASSERT_NO_FATAL_FAILURE(Start(text));
  EXPECT_NE(j_->forces.fireEffect, plat::kNoForceEffect);
  EXPECT_NE(j_->forces.explodeEffect, plat::kNoForceEffect);
  EXPECT_NE(j_->forces.hitEffect, plat::kNoForceEffect);
  EXPECT_NE(j_->forces.springEffect, plat::kNoForceEffect);
}

TEST_F(ForceTest, UnpluggingReleasesTheEffects) {
  Start();
  ASSERT_EQ(JoystickStartRumble(j_, 16), kResultOk);
  Clear();
  stick_->Detach();
  Frames(3, 16);
  EXPECT_EQ(Calls("stopall").size(), 1u);
  // The five are fire, explode, spring, hit and the running rumble. Three frames pass, yet the
  // release happens once.
  EXPECT_EQ(Calls("destroy").size(), 5u);
  EXPECT_TRUE(Calls("new").empty());  // not rebuilt while it is gone
  EXPECT_TRUE(device_->live.empty());
  EXPECT_EQ(j_->forces.rumbleKind, 0u);
}

// Rumble calls succeed quietly without force feedback, while jolts report failure. device_ stays
// null here, so the call log must not be read.
TEST_F(ForceTest, WithoutForceFeedbackNothingHappens) {
  withForces_ = false;
  Start();
  EXPECT_EQ(j_->capabilities.flags & plat::kJoystickForceFeedback, 0u);
  EXPECT_EQ(JoystickStartRumble(j_, 16), kResultOk);
  EXPECT_EQ(JoystickSetRumbleLevel(j_, 1.0f), kResultOk);
  EXPECT_EQ(JoystickJolt(j_, 0.0f, 10000), kResultFail);
  EXPECT_EQ(JoystickJoltFull(j_, 0.0f), kResultFail);
  JoystickSetTiltSpring(j_, 0.85f, 0.1f, 0.85f, 0.1f);
  EXPECT_EQ(j_->forces.springEffect, plat::kNoForceEffect);
  // Objects without a device behave the same.
  EXPECT_EQ(JoystickStartRumble(g_joysticks[3], 16), kResultOk);
  EXPECT_EQ(JoystickJolt(g_joysticks[3], 0.0f, 10000), kResultFail);
  EXPECT_EQ(JoystickSetupEffects(g_joysticks[3]), kResultOk);
}

// Wave numbers run from 1 to 8, so 0 and 9 test both ends. Condition kind 15 is refused while 13
// is accepted further down as a damper.
TEST(ForceEffects, MakersCheckTheirArguments) {
  plat::ForceFeedback ff(std::make_unique<RecordingHapticDevice>());
  plat::ForceEffectId id = plat::kNoForceEffect;
  EXPECT_EQ(CreatePeriodicEffect(&ff, &id, 0, 1000, 1000, 0, 1000, 0, 0, 0, 0, 0, -1), kResultBadArgument);
  EXPECT_EQ(CreatePeriodicEffect(&ff, &id, 9, 1000, 1000, 0, 1000, 0, 0, 0, 0, 0, -1), kResultBadArgument);
  EXPECT_EQ(CreatePeriodicEffect(nullptr, &id, 1, 1000, 1000, 0, 1000, 0, 0, 0, 0, 0, -1), kResultBadArgument);
  EXPECT_EQ(CreateConditionEffect(&ff, &id, 15, 1000, 1, 0, 1, 0, -1), kResultBadArgument);
  EXPECT_EQ(CreateFileEffect(&ff, &id, ""), kResultBadArgument);
  EXPECT_EQ(SetEffectGain(&ff, plat::kNoForceEffect, 100), kResultBadArgument);

  // Phases by wave kind, and the trigger is the button itself.
  const struct {
    int wave;
    plat::ForceKind kind;
    std::uint32_t phase;
  } waves[] = {{1, plat::ForceKind::kSine, 0},         {2, plat::ForceKind::kSine, 9000},
               {3, plat::ForceKind::kSquare, 0},       {4, plat::ForceKind::kSquare, 18000},
               {5, plat::ForceKind::kTriangle, 0},     {6, plat::ForceKind::kTriangle, 18000},
               {7, plat::ForceKind::kSawtoothUp, 0},   {8, plat::ForceKind::kSawtoothDown, 0}};
  // The phases are hundredths of a degree: 9000 starts the second sine a quarter turn on, and
  // 18000 starts the second square and triangle half a turn on. The last argument, 1, must come
  // back unchanged as the trigger button.
  for (const auto& w : waves) {
    SCOPED_TRACE(w.wave);
    ASSERT_EQ(CreatePeriodicEffect(&ff, &id, w.wave, 1000, 20000, 0, 1000, 0, 0, 0, 0, 0, 1), kResultOk);
    plat::ForceEffect e;
    ASSERT_EQ(ff.GetEffect(id, e), kResultOk);
    EXPECT_EQ(e.kind, w.kind);
    EXPECT_EQ(e.phase, w.phase);
    EXPECT_EQ(e.triggerButton, 1);
  }

  // Conditions use the axes whose coefficient is set, both when neither is.
  const struct {
    std::int32_t xc, yc;
    int axes;
    std::int32_t first, second;
  } conditions[] = {{3000, 0, 1, 3000, 0}, {0, 4000, 2, 0, 4000}, {3000, 4000, 2, 3000, 4000}, {0, 0, 2, 0, 0}};
  // x always sits in axes[0] and y in axes[1]. That is why x alone gives one axis, but y alone
  // still gives two, with a zero coefficient on the first.
  for (const auto& c : conditions) {
    ASSERT_EQ(CreateConditionEffect(&ff, &id, 13, 1000, c.xc, 10, c.yc, 20, -1), kResultOk);
    plat::ForceEffect e;
    ASSERT_EQ(ff.GetEffect(id, e), kResultOk);
    EXPECT_EQ(e.kind, plat::ForceKind::kDamper);
    EXPECT_EQ(e.axisCount, c.axes);
    EXPECT_EQ(e.axes[0].positiveCoefficient, c.first);
    EXPECT_EQ(e.axes[1].negativeCoefficient, c.second);
  }
}

}  // namespace
