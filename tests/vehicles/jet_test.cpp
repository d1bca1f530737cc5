// The jet over a small flat map, with a stand-in carrier whose lift is the carrier's
// frame moved to obj_carrier.lift_loc: layouts and the bomb stock, both activations,
// the state record and its reader's rules, the lock-on and the mounts, the bomb, the
// take-off, the three flight regimes, fuel, the landing thresholds and approach, the
// wing tip, and a replay pair.
#include "game/vehicles/jet/jet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/heli/heli.h"
#include "game/vehicles/core/carrier_services.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/hulk.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/carrier_field_fixture.h"

namespace vehicletest {
namespace {

constexpr float kFlat = kFieldHeight;
constexpr ModelHandle kBody = 1, kMarker = 4, kBomb = 5, kHeliBody = 6;
constexpr float kBodyMinY = -1.5f;  // the body box's bottom below the origin

class JetTest : public CarrierFieldTest<Jet> {
 protected:
  void SetUp() override {
    VehicleFieldTest::SetUp();
    BuildField();
    ASSERT_EQ(BuildMissilePool(nullptr), kResultOk);
    ASSERT_EQ(BuildMortarShellPool(nullptr), kResultOk);
    models_.Set(kBody, {{-6.4f, kBodyMinY, -7.0f}, {6.4f, 2.0f, 7.2f}});
    models_.Set(kMarker, {{-0.25f, -0.15f, -0.25f}, {0.25f, 0.15f, 0.25f}});
    models_.Set(kBomb, {{-0.3f, -0.3f, -1.0f}, {0.3f, 0.3f, 1.0f}});
    models_.Set(kHeliBody, {{-3.0f, -1.8f, -7.7f}, {3.0f, 2.3f, 4.3f}});
    WorldSection_obj_jet& k = g_worldSettings.obj_jet;
    k.model = kBody, k.model_marker = kMarker;
    g_worldSettings.obj_mortar.bomb_model = kBomb;
    g_worldSettings.obj_heli.model_body = kHeliBody;
    player_ = Control(0);
    for (Participant* p : {&P(0), &P(1), &P(2)}) p->bombs = 2;

    AddStandInCarrier();
  }

  Vec3 LiftPoint() const {
    const float* l = g_worldSettings.obj_carrier.lift_loc;
    return {300.0f + l[0], l[1] + 3.0f - kBodyMinY, 300.0f + l[2]};
  }
  Jet* OnLift(int colour = 0) {
    Jet* j = Add(new Jet(&P(colour), g_roster.count));
    EXPECT_EQ(j->Activate(), j);
    return j;
  }
  // A jet in free flight at (x, y, z), level, heading +z, at the speed.
  Jet* Flying(float x = 200.0f, float y = 80.0f, float z = 150.0f, int colour = 0, float speed = 60.0f) {
    Jet* j = OnLift(colour);
    j->Detach();
    *j->body = kMat34Identity;
    j->body->SetTranslation({x, y, z});
    j->flightState = kJetFlying;
    j->speed = speed;
    j->velocity = speed * j->body->Row(2);
    return j;
  }
  // The participant's input for the next ticks: throttle input t keeps speed s when
  // s = 60 x (t + 1) / 2.
  void Input(int colour, float x, float y, float throttle, std::uint32_t fire = 0, float rudder = 0.0f) {
    ParticipantInput in{};
    in.x = x, in.y = y, in.throttle = throttle, in.rudder = rudder, in.fireBits = fire;
    P(colour).input = in;
  }
  std::vector<std::uint8_t> Record(Jet* j) {
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
    j->WriteState(&g_GameBuffer);
    return {g_GameBuffer.begin + 4, g_GameBuffer.cursor};
  }
  bool Read(Jet* j, std::vector<std::uint8_t> bytes, int time) {
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    j->ReadState(&in, time);
    return !NetBufferFailed(&in);
  }
  // A copy of the participant's jet without controller, flying as the other.
  Jet* Copy(int colour = 2) {
    Jet* r = Flying(200.0f, 80.0f, 150.0f, colour);
    P(colour).player = nullptr;
    return r;
  }
  static std::vector<Missile*> MissilesInPlay() {
    std::vector<Missile*> out;
    for (ListNode* l = g_missileManager->active.first(); l->next; l = l->next) out.push_back(l->Owner<Missile>());
    return out;
  }
  static float Pitch(const Jet* j) { return std::asin((*j->body)[7]); }
  static float Roll(const Jet* j) { return std::atan2((*j->body)[1], (*j->body)[4]); }

};

TEST_F(JetTest, LayoutsFollowTheBombAndTheModeBit) {
  struct Case {
    bool noMarker;
    int bombs;
    const char* layout;
    int bombsLeft;
  };
  const Case cases[] = {{false, 0, "*_^>t", 0}, {false, 2, "*t^>t", 1}, {true, 0, "*", 0}, {true, 1, "*t", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    if (c.noMarker) game_->info.mode |= kGameNoTeams;
    else game_->info.mode &= std::uint8_t(~kGameNoTeams);
    P(0).bombs = std::uint8_t(c.bombs);
    Jet* j = OnLift();
    EXPECT_STREQ(j->GetInstance()->layout, c.layout);
    EXPECT_EQ(P(0).bombs, c.bombsLeft);
    EXPECT_EQ(j->GaugeValue(16), c.bombs ? 1.0f : kNoGauge);
    // Taken out of play with its bomb aboard, the bomb goes back to the stock.
    j->RemoveAndForget();
    EXPECT_EQ(P(0).bombs, c.bombs);
  }
  // A jet that dropped its bomb gives nothing back.
  game_->info.mode = 0;
  P(0).bombs = 1;
  Jet* j = Flying();
  j->DropBomb();
  EXPECT_EQ(j->bomb, 0);
  j->RemoveAndForget();
  EXPECT_EQ(P(0).bombs, 0);
}

TEST_F(JetTest, ConstructionAndTheSmallOperations) {
  Jet* j = Add(new Jet(&P(0), 0));
  EXPECT_EQ(j->type, kObjectJet);
  EXPECT_EQ(j->VehicleMass(), 10000.0f);
  // Three units higher than the box alone would stand it.
  EXPECT_FLOAT_EQ(j->BottomOffset(), 3.0f - kBodyMinY);
  EXPECT_EQ(j->flightState, 1500);
  EXPECT_EQ(j->GaugeValue(3), 0.0f);
  EXPECT_FLOAT_EQ(j->lock.halfAngle, g_worldSettings.obj_jet.lockon_angle);
  EXPECT_EQ(static_cast<void*>(j->LockOnRecord()), static_cast<void*>(&j->lock));
  j->PlaceAt(100.0f, 500.0f, 120.0f);
  EXPECT_FLOAT_EQ(j->body->Translation().y, kFlat);
  // The hover fuel: a tick's share of fuel_hover seconds.
  EXPECT_FLOAT_EQ(g_jetClass.fuelRate.idle, 0.125f / 30.0f);
}

TEST_F(JetTest, ActivationRefusesBeforeAskingTheCarrierOrTakingABomb) {
  FakeObject other("*", {MakePart(0)}, 1.0f);
  for (const CarrierActivationCase& c : kCarrierActivationCases) {
    SCOPED_TRACE(c.name);
    Jet* j = Add(new Jet(&P(0), g_roster.count));
    P(0).bombs = 2;
    P(0).carrier = c.hasCarrier ? carrier_ : nullptr;
    P(0).currentVehicle = c.flyingAlready ? reinterpret_cast<Vehicle*>(&other) : nullptr;
    standIn_ = CarrierStandIn{};
    standIn_.launchAnswer = c.busy ? 0 : 1;
    EXPECT_EQ(j->Activate() != nullptr, c.enters);
    EXPECT_EQ(standIn_.launchAsks, c.asks);
    EXPECT_EQ(P(0).bombs, c.enters ? 1 : 2);
    if (c.enters) {
      EXPECT_EQ(j->sitsOn, carrier_->handle);
      const Vec3 at = j->body->Translation(), lift = LiftPoint();
      EXPECT_FLOAT_EQ(at.x, lift.x);
      EXPECT_FLOAT_EQ(at.y, lift.y);
      EXPECT_FLOAT_EQ(at.z, lift.z);
      EXPECT_EQ(j->missiles, 20);
      EXPECT_EQ(j->bullets, 1000);
      EXPECT_EQ(j->hitPoints, 20);
      // The burst is part of the jet: started with the jet's gun values.
      EXPECT_EQ(j->gun.owner, j);
      j->RemoveFromPlay();
    }
    P(0).currentVehicle = nullptr;
  }
}

// The air start: 32 candidates on the 400 ring round the map centre (320, 320), 5
// above the last altitude entry; with a vehicle in play the farthest from it, with
// none the first (heading -pi); level and facing the centre.
TEST_F(JetTest, TheAirStartTakesTheFarthestCandidateFacingTheCentre) {
  const float top = TerrainBoundMap()->altitudes[255] + 5.0f;
  const Vec3 centre{320.0f, top, 320.0f};
  Jet* first = Add(new Jet(&P(0), g_roster.count));
  ASSERT_EQ(first->ActivateAirborne(), first);
  Vec3 expected;
  VectorFromAngles(&expected, 0.0f, -kPi, 400.0f);
  const Vec3 at = first->body->Translation();
  EXPECT_NEAR(at.x, centre.x + expected.x, 1e-3f);
  EXPECT_NEAR(at.z, centre.z + expected.z, 1e-3f);
  EXPECT_FLOAT_EQ(at.y, top);
  EXPECT_EQ(first->flightState, kJetFlying);
  EXPECT_EQ(first->bomb, 0);
  EXPECT_EQ(P(0).bombs, 2);

  // The second jet goes where the first is farthest: the candidate opposite.
  Jet* second = Add(new Jet(&P(1), g_roster.count));
  ASSERT_EQ(second->ActivateAirborne(), second);
  const Vec3 b = second->body->Translation();
  float bestD = 0.0f;
  Vec3 best{};
  for (int i = 0; i < 32; ++i) {
    Vec3 o;
    VectorFromAngles(&o, 0.0f, -kPi + float(i) * (kPi / 16.0f), 400.0f);
    const float d = Vec3Length(centre + o - at);
    if (d > bestD) bestD = d, best = centre + o;
  }
  EXPECT_NEAR(b.x, best.x, 1e-3f);
  EXPECT_NEAR(b.z, best.z, 1e-3f);
  const Vec3 f = second->body->Row(2), toCentre = Vec3Normalize(centre - b);
  EXPECT_NEAR(f.y, 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3Dot(f, toCentre), 1.0f, 1e-5f);
  EXPECT_NEAR(second->body->Row(0).y, 0.0f, 1e-5f);
}

TEST_F(JetTest, TheRecordIs22To26BytesAndReadsBack) {
  Jet* j = Flying();
  j->velocity = Vec3{};
  j->lock.ref.lockTime = Now() - 1;
  EXPECT_EQ(Record(j).size(), kJetStateBytesAtRest);
  EXPECT_EQ(kJetStateBytesAtRest, 22u);
  j->velocity = {3.0f, 1.0f, 60.0f};
  j->speed = 80.0f;  // a dive past speed_max: the byte holds at 255
  j->pitchRate = 0.3f, j->yawRate = -0.5f, j->rollRate = 0.2f;
  j->pendingBits = kJetMissile1 | kJetGunFiring;
  j->lock.ref.lockTime = Now() + 500;
  std::vector<std::uint8_t> bytes = Record(j);
  ASSERT_EQ(bytes.size(), 25u);
  EXPECT_EQ(bytes[0], kJetMissile1 | kJetGunFiring | kJetBankLimit | kJetBombAboard);
  EXPECT_EQ(bytes[1], 255) << "no target";
  EXPECT_EQ(bytes.back(), 255);
  j->flightState = kJetShotDown;
  j->pendingBits = 0;
  const std::vector<std::uint8_t> dying = Record(j);
  ASSERT_EQ(dying.size(), kJetStateBytesDying);
  EXPECT_EQ(dying[0] & kJetDying, kJetDying);
  EXPECT_EQ(std::int8_t(dying.back()), kJetShotDown);

  Jet* remote = Copy();
  remote->pendingBits = 0;
  const int t = Now() - 50;
  ASSERT_TRUE(Read(remote, bytes, t));
  // Bit 5: the lock completes half the lock time after the record.
  EXPECT_EQ(remote->lock.ref.lockTime, t + 1000);
  // The shot bits are acted on at once and cleared; the bomb bit stays.
  EXPECT_EQ(remote->pendingBits, kJetBankLimit | kJetBombAboard);
  EXPECT_EQ(MissilesInPlay().size(), 1u);
  EXPECT_NEAR(remote->pitchRate, 0.3f, 2 * g_worldSettings.obj_jet.pitch_max / 255.0f);
  EXPECT_NEAR(remote->yawRate, -0.5f, 2 * g_worldSettings.obj_jet.turn_max / 255.0f);
  EXPECT_NEAR(remote->rollRate, 0.2f, 2 * g_worldSettings.obj_jet.roll_max / 65535.0f);
  EXPECT_FLOAT_EQ(remote->speed, 60.0f);
  EXPECT_NEAR(remote->recvVelocity.z, 60.0f, 0.1f);

  // Every shorter record, of the moving and the dying kind, fails and changes nothing.
  for (const std::vector<std::uint8_t>* full : {static_cast<const std::vector<std::uint8_t>*>(&bytes), &dying}) {
    remote->pendingBits = 0;
    const Vec3 held = remote->recvPosition;
    for (std::size_t n = 0; n < full->size(); ++n) {
      std::vector<std::uint8_t> cut(full->begin(), full->begin() + std::ptrdiff_t(n));
      EXPECT_FALSE(Read(remote, cut, Now())) << n;
    }
    EXPECT_EQ(remote->pendingBits, 0);
    EXPECT_EQ(remote->recvPosition.x, held.x);
  }
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: Net: a bad state record of vehicle"), std::string::npos);
}

TEST_F(JetTest, TheReaderJumpsOnlyBeyond40Units) {
  struct Case {
    float off;
    bool jumps;
  };
  for (const Case& c : {Case{40.0f, false}, Case{40.5f, true}}) {
    Jet* sender = Flying(200.0f + c.off, 80.0f, 150.0f);
    sender->velocity = Vec3{};
    const std::vector<std::uint8_t> bytes = Record(sender);
    sender->RemoveFromPlay();
    Jet* remote = Copy();
    ASSERT_TRUE(Read(remote, bytes, Now()));
    EXPECT_EQ(remote->body->Translation().x, c.jumps ? 200.0f + c.off : 200.0f) << c.off;
    remote->RemoveFromPlay();
    P(0).currentVehicle = P(2).currentVehicle = nullptr;
  }
}

TEST_F(JetTest, TheDyingBitShowsTheDamageOnceAndItsEndLeavesAWreckAndANewLife) {
  Jet* sender = Flying();
  const std::vector<std::uint8_t> alive = Record(sender);
  sender->flightState = kJetRightWingLost;
  const std::vector<std::uint8_t> dying = Record(sender);
  sender->pendingBits = 0;
  sender->RemoveFromPlay();

  Jet* remote = Copy();
  ASSERT_TRUE(Read(remote, alive, Now()));
  EXPECT_EQ(remote->Look(), kJetIntact);
  ASSERT_TRUE(Read(remote, dying, Now()));
  EXPECT_EQ(remote->Look(), kJetRightWingOff);
  EXPECT_EQ(remote->flightState, kJetRightWingLost);
  remote->SelectLook(kJetIntact);
  const ObjectHandle before = remote->handle;
  ASSERT_TRUE(Read(remote, dying, Now()));
  EXPECT_EQ(remote->Look(), kJetIntact) << "the same state shows nothing more";
  ASSERT_TRUE(Read(remote, alive, Now()));
  EXPECT_TRUE(remote->activeLink.linked());
  EXPECT_GT(remote->handle, before);
  EXPECT_EQ(remote->flightState, kJetFlying);
  EXPECT_EQ(g_hulks.active.first()->next != nullptr, true) << "the old jet's wreck";
}

// A heli of the other team 200 ahead, high enough: the lock completes after
// lockon_time, its tone plays once, in the 16th tick after the acquisition; a missile
// fired before flies unguided, one after homes on the target.
TEST_F(JetTest, TheLockCompletesInThe16thTickAndOnlyItGuidesAMissile) {
  Heli* target = Add(new Heli(&P(1), g_roster.count));
  ASSERT_EQ(target->Launch(nullptr), target);
  target->body->SetTranslation({200.0f, 80.0f, 350.0f});
  Jet* j = Flying(200.0f, 80.0f, 150.0f, 0, 0.0f);
  j->velocity = Vec3{};
  Input(0, 0.0f, 0.0f, -1.0f);
  int toneTick = -1;
  for (int tick = 1; tick <= 20; ++tick) {
    // Fire in tick 8 (before the lock) and tick 18 (after it).
    P(0).input.fireBits = (tick == 8 || tick == 18) ? 3u : 0u;
    const std::uint32_t tones = j->lockTones;
    g_worldSettings.gameTimeMs += 125;
    j->TickUpdate();
    // Keep it where it is, level: only the lock is under test.
    *j->body = kMat34Identity;
    j->body->SetTranslation({200.0f, 80.0f, 150.0f});
    if (tick == 1) EXPECT_EQ(j->lock.ref.target, target->handle);
    if (j->lockTones != tones) {
      EXPECT_EQ(toneTick, -1) << "the tone plays once";
      toneTick = tick - 1;  // ticks after the acquiring one
    }
    if (tick == 8 || tick == 18) {
      const std::vector<Missile*> m = MissilesInPlay();
      ASSERT_FALSE(m.empty());
      EXPECT_EQ(m.back()->target, tick == 8 ? 0u : target->handle) << tick;
    }
  }
  EXPECT_EQ(toneTick, 16);
  EXPECT_EQ(target->jetLocks, 1);
  // A computer-free human only: the tone of a jet without a controller here is silent.
}

TEST_F(JetTest, AHelicopterBelowTheLockAltitudeCannotBeLocked) {
  Heli* target = Add(new Heli(&P(1), g_roster.count));
  ASSERT_EQ(target->Launch(nullptr), target);
  for (float above : {49.0f, 50.0f}) {
    target->body->SetTranslation({200.0f, kFlat + above, 350.0f});
    Jet* j = Flying(200.0f, kFlat + above, 150.0f, 0, 0.0f);
    Input(0, 0.0f, 0.0f, -1.0f);
    j->LockOnStep();
    EXPECT_EQ(j->lock.ref.target, above < 50.0f ? 0u : target->handle) << above;
    j->RemoveFromPlay();
    P(0).currentVehicle = nullptr;
  }
}

// Count 20 fires from mount 1 and blocks it for 2000 ms and mount 2 for 500; 19 fires
// from mount 2 once those 500 have passed. In a jet-only game the count alternates.
TEST_F(JetTest, TheMountsAlternateByTheCountsParity) {
  Jet* j = Flying();
  const std::int32_t t0 = Now();
  j->pendingBits = kJetMissile1;
  j->ActOnBits(j->pendingBits);
  EXPECT_EQ(j->nextMissileTime[0], t0 + 2000);
  EXPECT_EQ(j->nextMissileTime[1], t0 + 500);
  EXPECT_EQ(j->missiles, 19);
  j->pendingBits = 0;
  Input(0, 0.0f, 0.0f, 1.0f, 1u);
  for (int tick = 1; tick <= 4; ++tick) {
    g_worldSettings.gameTimeMs += 125;
    j->pendingBits = 0;
    j->WeaponTriggers();
    EXPECT_EQ(j->pendingBits & 3, tick < 4 ? 0 : kJetMissile2) << tick;
  }
  game_->info.mode = std::uint8_t((game_->info.mode & ~kGameKindMask) | kGameKindJetDuel);
  j->ActOnBits(kJetMissile2);
  EXPECT_EQ(j->missiles, 20) << "18 has the full load's parity: refilled";
  j->ActOnBits(kJetMissile1);
  EXPECT_EQ(j->missiles, 19);
}

// Dropped while inverted the bomb waits (the gauge still shows it) and falls in the
// first upright tick; from a jet standing still it leaves along the nose at speed 1;
// with the bomb camera on the missile button drops it and fires nothing.
TEST_F(JetTest, TheBombWaitsForAnUprightJetAndTheCameraTurnsTheFireButtonsToIt) {
  Jet* j = Flying();
  RotateRowsXY(j->body, kPi);  // inverted
  Input(0, 0.0f, 0.0f, 1.0f, 0x40u);
  j->WeaponTriggers();
  EXPECT_EQ(j->bomb, kJetBombWaiting);
  EXPECT_EQ(j->GaugeValue(16), 1.0f);
  Input(0, 0.0f, 0.0f, 1.0f, 0u);
  j->WeaponTriggers();
  EXPECT_EQ(j->bomb, kJetBombWaiting);
  RotateRowsXY(j->body, kPi);  // upright again
  j->WeaponTriggers();
  EXPECT_EQ(j->bomb, 0);
  ASSERT_NE(j->droppedBomb, 0u);

  P(0).bombs = 1;
  j->RemoveFromPlay();
  P(0).currentVehicle = nullptr;
  Jet* still = Flying(250.0f, 80.0f, 150.0f, 0, 0.0f);
  still->velocity = Vec3{};
  Input(0, 0.0f, 0.0f, 1.0f, 0x30u);  // the bomb camera on
  still->WeaponTriggers();
  ASSERT_EQ(still->bombCamera, 1);
  Input(0, 0.0f, 0.0f, 1.0f, 0x01u);  // the missile button
  still->pendingBits = 0;
  still->WeaponTriggers();
  EXPECT_EQ(still->bomb, 0);
  EXPECT_EQ(still->pendingBits & 3, 0);
  auto* shell = static_cast<MortarShell*>(ObjectByHandle(still->droppedBomb));
  ASSERT_NE(shell, nullptr);
  EXPECT_NEAR(Vec3Length(shell->launchVelocity), 1.0f, 1e-4f);
  EXPECT_NEAR(shell->launchVelocity.z, 1.0f, 1e-4f);
}

// The take-off at 8 and at 10 ticks a second with the built-in intervals: the
// countdown, the pitch rates (taken with the countdown before the tick) and the speed.
TEST_F(JetTest, TheTakeOffCountsDownPitchesUpAndAccelerates) {
  struct Case {
    int tickMs;
    std::vector<int> countdown;
    std::vector<float> pitchRates;
    std::vector<float> speeds;
  };
  const Case cases[] = {
      {125,
       {1375, 1250, 1125, 1000, 875, 750, 625, 500, 375, 250, 125, 0},
       {0, 0, 0, 0, 0, 0, 0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f},
       {15.625f, 31.25f, 46.875f, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
      {100,
       {1400, 1300, 1200, 1100, 1000, 900, 800, 750, 650, 550, 450, 350, 250, 150, 50, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f},
       {12.5f, 25, 37.5f, 50, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tickMs);
    SetTickTime(c.tickMs);
    Jet* j = OnLift();
    j->FrameUpdate();
    j->TickUpdate();
    EXPECT_EQ(j->flightState, 1500) << "held on the lift";
    EXPECT_EQ(j->pendingBits & kJetOnCarrier, kJetOnCarrier);
    j->Detach();
    for (std::size_t i = 0; i < c.countdown.size(); ++i) {
      g_worldSettings.gameTimeMs += std::uint32_t(c.tickMs);
      j->TickUpdate();
      EXPECT_EQ(j->flightState, c.countdown[i]) << i;
      EXPECT_NEAR(j->pitchRate, c.pitchRates[i], 1e-5f) << i;
      EXPECT_NEAR(j->speed, c.speeds[i], 1e-3f) << i;
    }
    // Flying in the tick after, never dying.
    Input(0, 0.0f, 0.0f, 1.0f);
    g_worldSettings.gameTimeMs += std::uint32_t(c.tickMs);
    j->TickUpdate();
    EXPECT_EQ(j->flightState, kJetFlying);
    j->RemoveFromPlay();
    P(0).currentVehicle = nullptr;
  }
}

// A hover at speed 20 holds its height: level it creeps along its nose, banked it
// slides the way it leans; full stick never aims past the hover angle.
TEST_F(JetTest, AHoverHoldsItsHeightAndSlidesWhenBanked) {
  const float throttleFor20 = 20.0f / 60.0f * 2.0f - 1.0f;
  Jet* j = Flying(200.0f, 80.0f, 150.0f, 0, 20.0f);
  Input(0, 0.0f, 0.0f, throttleFor20);
  Tick(j);
  EXPECT_NEAR(j->velocity.x, 0.0f, 1e-4f);
  EXPECT_EQ(j->velocity.y, 0.0f);
  EXPECT_NEAR(j->velocity.z, 20.0f, 1e-3f);
  *j->body = kMat34Identity;
  RotateRowsXY(j->body, 0.2f);
  j->body->SetTranslation({200.0f, 80.0f, 150.0f});
  Input(0, 1.0f, 1.0f, throttleFor20);
  const float hma = g_worldSettings.obj_jet.hover_max_angle;
  for (int i = 0; i < 40; ++i) {
    const float y = j->body->Translation().y;
    Tick(j);
    EXPECT_NEAR(j->body->Translation().y, y, 1e-3f) << i;
    const float dt = 0.125f;
    EXPECT_LE(std::fabs(Pitch(j) + 0.0f), hma + 1e-3f) << i;
    EXPECT_LE(Pitch(j) + 0.0f * dt, hma);
    if (i == 0) EXPECT_GT(std::fabs(j->velocity.x), 1.0f) << "the slide";
  }
  // Full stick: the attitude settles inside the hover angle.
  EXPECT_LT(std::fabs(Pitch(j)), hma);
  EXPECT_LT(std::fabs(Roll(j)), hma);
}

TEST_F(JetTest, TheFullControlsSetTheRatesAtOnce) {
  Jet* j = Flying(200.0f, 200.0f, 150.0f, 0, 50.0f);
  Input(0, 1.0f, 0.0f, 50.0f / 60.0f * 2.0f - 1.0f);
  Tick(j);
  EXPECT_FLOAT_EQ(j->rollRate, -g_worldSettings.obj_jet.roll_max);
  EXPECT_EQ(j->pitchRate, 0.0f);
  EXPECT_EQ(j->yawRate, 0.0f);
  // Banked it sinks by the sideways share of gravity.
  Tick(j);
  EXPECT_LT(j->velocity.y, 0.0f);
  Input(0, 0.0f, 0.0f, 50.0f / 60.0f * 2.0f - 1.0f);
  Tick(j);
  EXPECT_EQ(j->rollRate, 0.0f);
}

// Under the easy controls a bank turns the jet (yaw toward the low wing, the turn's
// pitch up); a bank past the vertical is rolled back to exactly 90 degrees with a roll
// rate of 0, locally, in the same frame.
TEST_F(JetTest, TheEasyControlsTurnWithTheBankAndHoldItAtNinetyDegrees) {
  P(0).jetEasy = 1;
  Jet* j = Flying(200.0f, 400.0f, 150.0f);
  RotateRowsXY(j->body, 0.5f);  // right wing up
  Input(0, 0.0f, 0.0f, 1.0f);
  Tick(j);
  EXPECT_GT(j->turnPitch, 0.0f);
  EXPECT_LT(j->yawRate, 0.0f) << "toward the low (left) wing";
  EXPECT_EQ(j->pendingBits & kJetBankLimit, kJetBankLimit);

  *j->body = kMat34Identity;
  RotateRowsXY(j->body, 1.5f);
  j->body->SetTranslation({200.0f, 400.0f, 150.0f});
  j->rollRate = 1.0f, j->pitchRate = j->yawRate = j->turnPitch = 0.0f;
  j->velocity = Vec3{};
  j->FrameUpdate();  // 1.5 + 0.125 rad: past the vertical
  EXPECT_EQ(j->rollRate, 0.0f);
  EXPECT_NEAR((*j->body)[4], 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs((*j->body)[1]), 1.0f, 1e-5f);
}

TEST_F(JetTest, FuelGoesByHoverTimeOrThrottleAndNotInJetOnlyGames) {
  struct Case {
    const char* name;
    float speed, throttleInput;
    bool jetOnly;
    float used;
  };
  const Case cases[] = {
      {"hovering", 20.0f, 20.0f / 30.0f - 1.0f, false, 0.125f / 30.0f},
      {"throttle input 0 at speed", 60.0f, 0.0f, false, 0.0f},
      {"full throttle", 60.0f, 1.0f, false, 0.125f * 60.0f / 34756.0f},
      {"jet-only game", 20.0f, 20.0f / 30.0f - 1.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_->info.mode = c.jetOnly ? kGameKindJetDuel : 0;
    Jet* j = Flying(200.0f, 400.0f, 150.0f, 0, c.speed);
    Input(0, 0.0f, 0.0f, c.throttleInput);
    j->fuel = 0.5f;
    Tick(j);
    EXPECT_NEAR(0.5f - j->fuel, c.used, 1e-7f);
    j->RemoveFromPlay();
    P(0).currentVehicle = nullptr;
  }
}

// The window 125 behind the carrier: the nose crossing it with its midpoint 50 up
// starts the final approach, 121 up does not; the landing box takes the jet to the
// deck only below landing_box_maxthrottle.
TEST_F(JetTest, TheLandingWindowAndBoxHaveTheirThresholds) {
  const float nose = g_worldSettings.obj_jet.nose_location;
  struct Window {
    float y;
    bool approach;
  };
  for (const Window& w : {Window{50.0f, true}, Window{121.0f, false}}) {
    // The nose at local z -125.5, one unit further this tick (8 per second).
    Jet* j = Flying(300.0f, w.y, 300.0f - 125.5f - nose, 0, 8.0f);
    j->velocity = {0.0f, 0.0f, 8.0f};
    Input(0, 0.0f, 0.0f, 8.0f / 30.0f - 1.0f);
    j->FlyingStep();
    EXPECT_EQ(j->flightState, w.approach ? kJetFinalApproach : kJetFlying) << w.y;
    j->RemoveFromPlay();
    P(0).currentVehicle = nullptr;
  }
  struct Box {
    float throttleInput;
    bool deck;
  };
  for (const Box& b : {Box{0.15f * 2.0f - 1.0f, false}, Box{0.149f * 2.0f - 1.0f, true}}) {
    Jet* j = Flying(300.0f, 20.0f, 250.0f, 0, 20.0f);
    Input(0, 0.0f, 0.0f, b.throttleInput);
    j->FlyingStep();
    EXPECT_EQ(j->throttle < g_worldSettings.obj_jet.landing_box_maxthrottle, b.deck);
    EXPECT_EQ(j->flightState, b.deck ? kJetOnDeck : kJetFlying) << b.throttleInput;
    j->RemoveFromPlay();
    P(0).currentVehicle = nullptr;
  }
}

// The approach flies to the lift point and hands over to the deck step, which levels,
// turns to the carrier's heading and asks the carrier to take the jet down. A lift
// point reached exactly keeps the jet there; a lost carrier ends the landing.
TEST_F(JetTest, TheApproachAndTheDeckLandTheJetOnTheLift) {
  Jet* j = Flying(293.0f, 40.0f, 180.0f, 0, 30.0f);
  j->flightState = kJetFinalApproach;
  int deck = -1;
  for (int tick = 0; tick < 400 && !j->sitsOn; ++tick) {
    Tick(j);
    if (deck < 0 && j->flightState == kJetOnDeck) deck = tick;
  }
  ASSERT_GE(deck, 0);
  ASSERT_EQ(j->sitsOn, carrier_->handle) << "never landed";
  EXPECT_EQ(standIn_.landingAsks, 1);
  EXPECT_LT(Vec3Length(j->body->Translation() - LiftPoint()), 0.3f);
  EXPECT_EQ(j->lock.ref.target, 0u);

  Jet* at = Flying(0.0f, 0.0f, 0.0f, 2);
  at->body->SetTranslation(LiftPoint());
  at->flightState = kJetFinalApproach;
  at->FinalApproachStep();
  EXPECT_EQ(at->velocity.x, 0.0f);
  EXPECT_EQ(at->velocity.y, 0.0f);
  EXPECT_EQ(at->velocity.z, 0.0f);
  for (std::int32_t state : {kJetFinalApproach, kJetOnDeck}) {
    P(2).carrier = nullptr;
    at->flightState = state;
    Tick(at);
    EXPECT_EQ(at->flightState, kJetFlying) << state;
  }
}

// The deck step begun over a sailing carrier: level, turned across its heading or
// facing the stern, or while the carrier turns at its full 3 degrees a second (its
// lift, 48 units astern, swings sideways at 2.5 units a second). Each time the jet
// turns to the carrier's heading, closes in on the moving lift point and is taken down
// within a few seconds.
TEST_F(JetTest, TheDeckStepSettlesOnTheLiftOfASailingAndTurningCarrier) {
  struct Case {
    const char* name;
    float heading, pitch, roll;  // the jet's attitude, the carrier heading +z
    Vec3 offset;                  // from the lift point
    float speed, turn;            // the carrier's, units and radians a second
    int ticks;                    // landed within
  };
  const Case cases[] = {
      {"aligned over a still carrier", 0.0f, 0.0f, 0.0f, {0.0f, 20.0f, 0.0f}, 0.0f, 0.0f, 24},
      {"aligned, sailing", 0.0f, 0.0f, 0.0f, {0.0f, 20.0f, 0.0f}, 5.0f, 0.0f, 24},
      {"turned right across, sailing", 1.5707963f, 0.0f, 0.0f, {0.0f, 20.0f, 0.0f}, 5.0f, 0.0f, 48},
      {"turned left across, banked and pitched", -1.5707963f, 0.1f, 0.2f, {5.0f, 20.0f, 5.0f}, 5.0f, 0.0f, 56},
      {"facing the stern", 3.1415926f, 0.0f, 0.0f, {0.0f, 20.0f, 0.0f}, 5.0f, 0.0f, 64},
      {"the carrier turning left", 1.0f, -0.1f, 0.1f, {-10.0f, 40.0f, 20.0f}, 5.0f, -0.05235988f, 80},
      {"the carrier turning right", -1.0f, 0.0f, 0.0f, {0.0f, 20.0f, 0.0f}, 5.0f, 0.05235988f, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat34& cm = *carrier_->GetMatrix();
    float carrierHeading = 0.0f;
    MatrixFromAngles(&cm, 0.0f, carrierHeading, 0.0f);
    cm.SetTranslation({300.0f, 0.0f, 300.0f});
    standIn_.speed = c.speed;
    standIn_.landingAsks = 0;
    Jet* j = Flying(0.0f, 0.0f, 0.0f, 0, 0.0f);
    MatrixFromAngles(j->body, c.pitch, c.heading, c.roll);
    j->body->SetTranslation(LiftPoint() + c.offset);
    j->flightState = kJetOnDeck;
    int tick = 0;
    float alignedAtLanding = 0.0f;
    for (; tick < 400 && !j->sitsOn; ++tick) {
      alignedAtLanding = Vec3Dot(cm.Row(2), j->body->Row(2));
      Tick(j);
      // The carrier sails on during the tick (the stand-in's velocity is this one).
      const Vec3 at = cm.Translation() + cm.Row(2) * (c.speed * 0.125f);
      carrierHeading += c.turn * 0.125f;
      MatrixFromAngles(&cm, 0.0f, carrierHeading, 0.0f);
      cm.SetTranslation(at);
    }
    EXPECT_EQ(j->sitsOn, carrier_->handle) << "still over the deck after " << tick << " ticks";
    EXPECT_LE(tick, c.ticks);
    EXPECT_EQ(standIn_.landingAsks, 1);
    EXPECT_GT(alignedAtLanding, 0.99f);
    j->RemoveFromPlay();
    P(0).currentVehicle = nullptr;
  }
}

// A left wing tip on the ground: state -3 in that tick with the death time left at
// -1, a wreck in the next one, spinning at 200 degrees a second.
TEST_F(JetTest, ALeftWingTipOnTheGroundTearsTheWingOffAndLeavesAWreck) {
  Jet* j = Flying(200.0f, kFlat + 1.8f, 150.0f, 0, 60.0f);
  Input(0, 0.0f, 0.0f, 1.0f);
  Tick(j);
  EXPECT_EQ(j->flightState, kJetLeftWingLost);
  EXPECT_EQ(j->Look(), kJetLeftWingOff);
  EXPECT_EQ(j->deathTime, -1);
  EXPECT_TRUE(j->activeLink.linked());
  Tick(j);
  EXPECT_FALSE(j->activeLink.linked());
  ListNode* first = g_hulks.active.first();
  ASSERT_NE(first->next, nullptr);
  EXPECT_FLOAT_EQ(first->Owner<Hulk>()->rates.y, 3.4906585f);
}

// Four seconds of a network game with a flying local jet that turns and fires every
// half second: the copy follows it closely and fires the same missiles. The sender
// fires a tick's shots at the start of its next tick, after its record went out; the
// copy fires them as it reads that record, one tick earlier.
TEST_F(JetTest, TheReplayPairFollowsAndFiresTheSameMissiles) {
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  Jet* local = Flying();
  Jet* remote = Copy();
  ReplayPair<Jet> pair(local, remote);
  float worst = 0.0f;
  std::vector<bool> localFired, remoteFired;
  for (int tick = 0; tick < 33; ++tick) {
    Input(0, tick < 16 ? 0.5f : -0.5f, 0.1f, 1.0f, tick % 4 == 0 && tick < 32 ? 3u : 0u);
    g_worldSettings.gameTimeMs += 125;
    const int lb = local->missiles, rb = remote->missiles;
    const ReplayStep step = pair.Step(Now());
    EXPECT_FALSE(step.failed);
    EXPECT_EQ(step.read, step.written);
    localFired.push_back(local->missiles != lb);
    remoteFired.push_back(remote->missiles != rb);
    local->FrameUpdate();
    remote->FrameUpdate();
    worst = std::max(worst, Vec3Length(local->body->Translation() - remote->body->Translation()));
  }
  for (std::size_t t = 0; t + 1 < localFired.size(); ++t) EXPECT_EQ(remoteFired[t], localFired[t + 1]) << t;
  EXPECT_EQ(local->missiles, remote->missiles);
  // Pressed every 500 ms the mounts let a missile go every 1000 ms: four each.
  EXPECT_EQ(local->missiles, 16);
  EXPECT_EQ(MissilesInPlay().size(), 8u);
  EXPECT_LT(worst, 2.0f);
  g_netGame = nullptr;
}

}  // namespace
}  // namespace vehicletest
