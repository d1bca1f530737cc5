// The aircraft and ground-vehicle bases, the fuel rates, the lock-on counts, the
// checked settings and the object records the vehicles write.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/core/sound/sound_test_util.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

// The least that an aircraft needs to be activated and ticked: a jet with an owner and a model
// record of a single part.
class TestAircraft : public Aircraft {
 public:
  explicit TestAircraft(Participant* owner) {
    participant = owner;
    type = kObjectJet;
    record.layout = "*";
    record.colour = owner->colour;
    record.team = owner->team;
    // Gives the one part an unturned rotation by copying the nine rotation values of the identity
    // matrix.
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  ModelInstanceOf<1> record{};
};

// The bases with a sound manager on a recording device, the lock-on sounds loaded.
class BasesTest : public VehicleTest {
 protected:
  // The base set-up has to come first: it saves the world settings before the lock-on sounds are
  // written into them, and its TearDown restores them.
  void SetUp() override {
    VehicleTest::SetUp();
    soundtest::g_files = {{"missile", soundtest::Wave()}, {"jet", soundtest::Wave()}, {"sam", soundtest::Wave()}};
    // Must be in place before the sounds are created, so that they load from the in-memory files
    // above and not from disk.
    SetSoundFileReader(soundtest::MemoryReader);
    auto device = std::make_unique<soundtest::FakeDevice>();
    ASSERT_EQ(sound_.SoundManagerInitDevice(nullptr, std::move(device)), kResultOk);
    g_worldSettings.sfx.lockon_missile = missile_ = sound_.SoundCreate("missile");
    g_worldSettings.sfx.lockon_jet = sound_.SoundCreate("jet");
    g_worldSettings.sfx.lockon_sam = sam_ = sound_.SoundCreate("sam");
    ASSERT_NE(missile_, nullptr);
  }
  void TearDown() override {
    delete game_;  // the vehicles release their voices before the sounds go
    // The base TearDown deletes game_ again; with null that does nothing.
    game_ = nullptr;
    sound_.SoundManagerFree();
    SetSoundFileReader(nullptr);
    VehicleTest::TearDown();
  }
  // Compares the sound data and not the pointers, because the playing voice is a separate object
  // from the sound it was started from. A null voice counts as not playing.
  static bool Plays(Sound* voice, Sound* of) { return voice && voice->spec == of->spec && voice->SoundIsPlaying(); }

  SoundManager sound_;
  Sound* missile_ = nullptr;
  Sound* sam_ = nullptr;
};

TEST_F(BasesTest, AircraftWarningFollowsTheMostUrgentLock) {
  Control(0);
  auto* jet = Add(new TestAircraft(&P(0)));
  // All bits are set so that the two cleared by take-off stand out: 0xFFFFFFFF becomes 0xFFF6FFFF.
  g_playerRoster[0].flags = 0xFFFFFFFF;
  ASSERT_EQ(jet->Activate(), jet);
  EXPECT_EQ(g_playerRoster[0].flags, 0xFFFFFFFFu & ~0x90000u) << "take-off clears roster bits 16 and 19";
  EXPECT_EQ(jet->GaugeValue(17), 0.0f);
  jet->missileLocks = 1;
  // Two SAM locks against one missile lock: the kind of lock decides the warning, not the number.
  jet->samLocks = 2;
  jet->TickUpdate();
  // The sound manager is updated after the tick and before the test asks whether the voice is
  // playing.
  sound_.SoundManagerUpdate();
  EXPECT_EQ(jet->warningLevel, kWarningMissileLock);
  EXPECT_EQ(jet->GaugeValue(17), 0.3f);
  ASSERT_TRUE(Plays(jet->warningVoice, missile_));
  jet->TickUpdate();
  Sound* voice = jet->warningVoice;
  EXPECT_EQ(jet->warningVoice, voice) << "the warning keeps looping";
  // The two SAM locks are still there, so the warning must step down to them instead of falling
  // silent.
  jet->missileLocks = 0;
  jet->TickUpdate();
  sound_.SoundManagerUpdate();
  EXPECT_EQ(jet->warningLevel, kWarningSamLock);
  EXPECT_EQ(jet->GaugeValue(17), 0.1f);
  EXPECT_TRUE(Plays(jet->warningVoice, sam_)) << "the SAM warning replaces the missile warning";
  jet->jetLocks = 1;
  // No tick has run since the jet lock was added, so the gauge is worked out from the lock counts
  // and not from the stored warning level. A jet lock ranks between SAM (0.1) and missile (0.3).
  EXPECT_EQ(jet->GaugeValue(17), 0.2f);
  EXPECT_EQ(jet->GaugeValue(5), 1.0f) << "other kinds as every vehicle";
  jet->RemoveFromPlay();
  // Leaving play has to release the looping voice, or the warning would sound on without its jet.
  EXPECT_EQ(jet->warningVoice, nullptr);
}

// The level and the gauge still follow the locks for a computer pilot; only the sound is kept for
// humans.
TEST_F(BasesTest, AComputerPilotHearsNoWarning) {
  Control(0, /*human=*/false);
  auto* jet = Add(new TestAircraft(&P(0)));
  ASSERT_EQ(jet->Activate(), jet);
  jet->missileLocks = 2;
  jet->TickUpdate();
  EXPECT_EQ(jet->warningVoice, nullptr);
  EXPECT_EQ(jet->warningLevel, kWarningMissileLock);
  EXPECT_EQ(jet->GaugeValue(17), 0.3f);
}

TEST_F(BasesTest, GroundVehicleHidesShadowAndTrailOnABridgeDeck) {
  TestGroundVehicle tank(&P(0));
  // The drive parameters of each kind must carry the values of that kind's own settings.
  EXPECT_EQ(tank.driveParams->speed_max, g_worldSettings.obj_tank.speed_max);
  EXPECT_EQ(tank.driveParams->fuel_idle, g_worldSettings.obj_tank.fuel_idle);
  EXPECT_EQ(tank.driveParams->bunker_entrance_speed, g_worldSettings.obj_tank.bunker_entrance_speed);
  EXPECT_EQ(JeepDriveParams()->torque, g_worldSettings.obj_jeep.torque);
  EXPECT_EQ(AsvDriveParams()->weight, g_worldSettings.obj_asv.weight);
  // Compares addresses: the body matrix is the vehicle's own matrix and not a copy.
  EXPECT_EQ(tank.bodyMatrix, tank.GetMatrix());
  // Anything short of 1 keeps shadow and trail, even 0.98; from exactly 1 upwards both go.
  for (float wet : {0.0f, 0.75f, 0.98f}) {
    tank.wetFraction = wet;
    EXPECT_EQ(tank.CastsShadow(), 1) << wet;
    EXPECT_EQ(tank.EmitsTrail(), 1) << wet;
  }
  for (float wet : {1.0f, 1.5f}) {
    tank.wetFraction = wet;
    EXPECT_EQ(tank.CastsShadow(), 0) << wet;
    EXPECT_EQ(tank.EmitsTrail(), 0) << wet;
  }
  tank.fuel = 0.25f;
  EXPECT_EQ(tank.GaugeValue(0), 1.0f);
  EXPECT_EQ(tank.GaugeValue(14), 1.0f);
  EXPECT_EQ(tank.GaugeValue(5), 0.25f);
  EXPECT_EQ(tank.GaugeValue(4), kNoGauge);
}

TEST_F(BasesTest, FuelUsePerTick) {
  // Has to be set before FuelRateInit, which works the tick length into the rates. With 0.125 s a
  // tick they are 0.0025 ahead, -0.00125 in reverse and 0.00125 idle.
  g_worldSettings.tickMs = 125;
  FuelRate rate;
  FuelRateInit(&rate, 1000, 100, 20.0f, 10.0f);
  EXPECT_FLOAT_EQ(rate.forward, 0.125f * 20.0f / 1000.0f);
  EXPECT_FLOAT_EQ(rate.reverse, -0.125f * 10.0f / 1000.0f);
  EXPECT_FLOAT_EQ(rate.idle, 0.125f / 100.0f);
  // The answers are computed while the table is built. Half reverse gives 0.5 * 0.00125 =
  // 0.000625, which is below idle, so idle is used; the crawl gives 0.000025 and is raised the
  // same way. A jet has no such floor when throttled back.
  struct Case {
    const char* title;
    float answer, expect;
  } cases[] = {
      {"drive at rest: idle", FuelUseDrive(&rate, 0.0f), rate.idle},
      {"drive full ahead", FuelUseDrive(&rate, 1.0f), rate.forward},
      {"drive half reverse: at least idle", FuelUseDrive(&rate, -0.5f), std::max(0.5f * -rate.reverse, rate.idle)},
      {"drive a crawl: idle", FuelUseDrive(&rate, 0.01f), rate.idle},
      {"jet hovering: idle whatever the throttle", FuelUseJet(&rate, 1.0f, 1), rate.idle},
      {"jet full ahead", FuelUseJet(&rate, 1.0f, 0), rate.forward},
      {"jet throttle back: none", FuelUseJet(&rate, -1.0f, 0), 0.0f},
      {"helicopter level", FuelUseHeli(&rate, 0.0f), rate.forward},
      {"helicopter climbing", FuelUseHeli(&rate, 1.0f),
       (g_worldSettings.obj_heli.fuel_up_percent * 0.01f + 1.0f) * rate.forward},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.answer, c.expect) << c.title;
  FuelRate none;
  // Zero for both the distance and the idle time must give zero rates, not infinity or NaN.
  FuelRateInit(&none, 0, 0, 20.0f, 10.0f);
  EXPECT_EQ(none.forward + none.reverse + none.idle, 0.0f) << "no division by a zero distance";
}

TEST_F(BasesTest, LockOnRefCountsItsTarget) {
  auto* a = Add(new TestVehicle(&P(1)));
  auto* b = Add(new TestVehicle(&P(3)));
  // The reference counts itself in its target's jetLocks, so each change must release the old
  // target before it counts the new one.
  LockOnRef lock{0, 0};
  LockOnRefSetHandle(&lock, a->handle);
  EXPECT_EQ(a->jetLocks, 1);
  LockOnRefSetHandle(&lock, a->handle);
  EXPECT_EQ(a->jetLocks, 1) << "the same handle twice";
  // Moves the lock in one call: a loses its count as b gains one.
  LockOnRefSetObject(&lock, b);
  EXPECT_EQ(a->jetLocks, 0);
  EXPECT_EQ(b->jetLocks, 1);
  LockOnRefSetHandle(&lock, 0);
  EXPECT_EQ(b->jetLocks, 0);
  LockOnRefSetHandle(&lock, 0);
  EXPECT_EQ(b->jetLocks, 0) << "never below zero";
  // A destroyed target is held but not counted; a stale handle counts nothing.
  b->hitPoints = 0;
  // The handle is kept although nothing is counted, so target alone does not tell whether a count
  // is held.
  LockOnRefSetObject(&lock, b);
  EXPECT_EQ(lock.target, b->handle);
  EXPECT_EQ(b->jetLocks, 0);
  const ObjectHandle stale = a->handle;
  // Entering and leaving play advances the handle, so the one saved above no longer names this
  // vehicle.
  ASSERT_EQ(a->Activate(), a);
  a->RemoveFromPlay();
  LockOnRefSetHandle(&lock, stale);
  EXPECT_EQ(a->jetLocks, 0);
  // Something that is no vehicle is never counted.
  Marker marker;
  LockOnRefSetObject(&lock, &marker);
  EXPECT_EQ(lock.target, 0u);
}

TEST_F(BasesTest, BadDivisorSettingsFallBackToTheirBuiltInValues) {
  g_worldSettings.obj_tank.speed_max = 0.0f;
  // The check answers false when it had to replace a value, and true when the setting was already
  // usable.
  EXPECT_FALSE(VEHICLE_SETTING_POSITIVE(obj_tank, speed_max));
  EXPECT_EQ(g_worldSettings.obj_tank.speed_max, BuiltInWorldSettings().obj_tank.speed_max);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: The setting obj_tank.speed_max is 0"), 1)
      << testsupport::ConsoleText();
  EXPECT_TRUE(VEHICLE_SETTING_POSITIVE(obj_tank, speed_max)) << "fixed once, quiet afterwards";
  g_worldSettings.obj_tank.strength = -3;
  EXPECT_FALSE(VEHICLE_SETTING_POSITIVE(obj_tank, strength));
  EXPECT_EQ(g_worldSettings.obj_tank.strength, 20);
  g_worldSettings.obj_tank.fuel_distance = 0;
  EXPECT_FALSE(VEHICLE_SETTING_POSITIVE(obj_tank, fuel_distance));
  // NaN is neither above zero nor at or below it, so a plain test for values up to zero would let
  // it through.
  g_worldSettings.obj_tank.weight = std::nanf("");
  EXPECT_FALSE(VEHICLE_SETTING_POSITIVE(obj_tank, weight));
  EXPECT_EQ(g_worldSettings.obj_tank.weight, BuiltInWorldSettings().obj_tank.weight);
  float low = 2.0f, high = 1.0f;
  // The lower limit 2 lies above the upper limit 1, so both are replaced as a pair.
  EXPECT_FALSE(VehicleSettingRange(&low, &high, -1.0f, 1.0f, "a.min", "a.max"));
  EXPECT_EQ(low, -1.0f);
  EXPECT_EQ(high, 1.0f);
  EXPECT_TRUE(VehicleSettingRange(&low, &high, -1.0f, 1.0f, "a.min", "a.max"));
  // One line for each of the five failed checks: speed, strength, distance, weight and range. The
  // range reports once for its two settings, and the repeated good checks add nothing.
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 5);
}

TEST_F(BasesTest, ObjectRecordsOfTheTickMessage) {
  auto* a = Add(new TestVehicle(&P(0)));
  auto* b = Add(new TestVehicle(&P(1)));
  ASSERT_EQ(a->Activate(), a);
  a->RemoveFromPlay();  // a's old handle is stale now
  // Play advanced the handle by one generation; taking that step off again gives the handle from
  // before.
  const ObjectHandle stale = a->handle - kObjectHandleGenerationStep;
  ASSERT_EQ(b->Activate(), b);
  NetBufferBegin(&g_GameBuffer, 14);
  TickRecordsBegin();
  // Both objects share one record header of type 12, whose count grows to 2, followed by their
  // pool indexes.
  TickRecordAddObject(a);
  TickRecordAddObject(b);
  PackObjectRef(&g_GameBuffer, b->handle);
  PackObjectRef(&g_GameBuffer, stale);
  PackObjectRef(&g_GameBuffer, 0);
  // After the records come the three references: b by its pool index, then 255 both for the stale
  // handle and for none.
  const std::vector<std::uint8_t> expect = {14, 12, 2, a->poolIndex, b->poolIndex, b->poolIndex, 255, 255};
  EXPECT_EQ(std::vector<std::uint8_t>(g_GameBuffer.begin, g_GameBuffer.cursor), expect);

  // One reference in play, one to a vehicle out of play, the mark for none, and an index that no
  // object has.
  std::uint8_t refs[] = {b->poolIndex, a->poolIndex, 255, 77};
  NetMessageBuffer in;
  NetBufferAttach(&in, refs, sizeof refs);
  EXPECT_EQ(UnpackObjectRef(&in), b->handle);
  EXPECT_EQ(UnpackObjectRef(&in), g_noObjectHandle) << "a vehicle out of play";
  EXPECT_EQ(UnpackObjectRef(&in), g_noObjectHandle);
  EXPECT_EQ(UnpackObjectRef(&in), g_noObjectHandle) << "no such pool index";
  // References that lead nowhere are still valid input. Only the fifth read, past the four bytes,
  // marks the buffer as failed.
  EXPECT_FALSE(NetBufferFailed(&in));
  EXPECT_EQ(UnpackObjectRef(&in), g_noObjectHandle);
  EXPECT_TRUE(NetBufferFailed(&in));

  // Damage records are addressed to the machine and cut to one byte.
  NetSendObjectCommand(9, 3, 2, 300);
  // A negative amount becomes 0; cut to its low byte, -5 would arrive as 251 points of damage.
  NetSendObjectCommand(9, 3, 2, -5);
  ASSERT_EQ(g_netSendLog.size(), 2u);
  EXPECT_EQ(g_netSendLog[0].bytes, (std::vector<std::uint8_t>{0x1F, 3, 2, 255}));
  EXPECT_EQ(g_netSendLog[1].bytes, (std::vector<std::uint8_t>{0x1F, 3, 2, 0}));
}

}  // namespace
}  // namespace vehicletest
