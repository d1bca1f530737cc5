// The helicopter over a small flat map, with a stand-in carrier whose lift is the
// carrier's frame moved to obj_carrier.lift_loc: the take-off from the lift, the
// control schemes' dead bands, the flare and the bank clamp, contacts and fuel, the
// rocket pod, the landing box and the approach, the dying step, and the state record
// with its reader's rules and a replay pair.
#include "game/vehicles/heli/heli.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/app/app.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_ammo.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/hulk.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/carrier_field_fixture.h"

namespace vehicletest {
namespace {

constexpr float kFlat = kFieldHeight;
constexpr ModelHandle kBody = 1, kBlade = 2, kBackblade = 3, kMarker = 4;
constexpr float kBottom = 1.8f;  // the body box's bottom below the origin

class HeliTest : public CarrierFieldTest<Heli> {
 protected:
  void SetUp() override {
    VehicleFieldTest::SetUp();
    BuildField();
    ASSERT_EQ(BuildRocketPool(nullptr), kResultOk);
    models_.Set(kBody, {{-3.0f, -kBottom, -7.7f}, {3.0f, 2.3f, 4.3f}});
    models_.Set(kBody | (3 << 16), {{-1.2f, -kBottom, -6.0f}, {1.2f, 0.9f, 4.0f}});
    models_.Set(kBlade, {{-5.5f, -0.04f, -5.5f}, {5.5f, 0.04f, 5.5f}});
    models_.Set(kBackblade, {{-0.04f, -1.1f, -1.1f}, {0.04f, 1.1f, 1.1f}});
    models_.Set(kMarker, {{-0.25f, -0.15f, -0.25f}, {0.25f, 0.15f, 0.25f}});
    WorldSection_obj_heli& k = g_worldSettings.obj_heli;
    k.model_body = kBody, k.model_blade = kBlade, k.model_backblade = kBackblade, k.model_marker = kMarker;
    player_ = Control(0);

    AddStandInCarrier();
  }

  // The carrier's lift point with the body raised onto it.
  Vec3 LiftPoint() const {
    const float* l = g_worldSettings.obj_carrier.lift_loc;
    return {300.0f + l[0], l[1] + kBottom, 300.0f + l[2]};
  }
  // A helicopter of the participant activated on the lift.
  Heli* OnLift(int colour = 0) {
    Heli* h = Add(new Heli(&P(colour), g_roster.count));
    EXPECT_EQ(h->Activate(), h);
    return h;
  }
  // A helicopter in free flight at (x, y, z), level, heading +z.
  Heli* Flying(float x = 200.0f, float y = 60.0f, float z = 150.0f, int colour = 0) {
    Heli* h = OnLift(colour);
    h->Detach();
    *h->body = kMat34Identity;
    h->body->SetTranslation({x, y, z});
    h->takeoffCountdown = 0;
    h->rotorSpin = h->rotorSpinTarget;
    return h;
  }
  static float BankOf(const Heli* h) { return std::atan2((*h->body)[1], (*h->body)[4]); }
  std::vector<std::uint8_t> Record(Heli* h) {
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
    h->WriteState(&g_GameBuffer);
    return {g_GameBuffer.begin + 4, g_GameBuffer.cursor};
  }
  bool Read(Heli* h, std::vector<std::uint8_t> bytes, int time) {
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    h->ReadState(&in, time);
    return !NetBufferFailed(&in);
  }
  static int RocketsInPlay() {
    int n = 0;
    for (ListNode* l = g_rocketManager->active.first(); l->next; l = l->next) ++n;
    return n;
  }

};

// The ammunition the computer player attacks with is the helicopter's rockets: a full
// load counts (a helicopter that reads as empty turns home at once and gives up every
// attack point), an empty one does not.
TEST_F(HeliTest, ItsAttackAmmunitionIsItsRockets) {
  Heli* h = Add(new Heli(&P(0), 0));
  const auto full = std::int16_t(g_worldSettings.obj_heli.rockets);
  ASSERT_GT(full, 0);
  const struct {
    std::int16_t rockets;
    int ammo;
  } cases[] = {{full, full}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    h->rockets = c.rockets;
    EXPECT_EQ(VehicleMainAmmo(h), c.ammo) << c.rockets;
  }
}

TEST_F(HeliTest, ConstructionLaysOutTheModelAndTheFuelRateHasNoIdleTerm) {
  Heli* h = Add(new Heli(&P(0), 0));
  EXPECT_STREQ(h->GetInstance()->layout, "*tt^>t");
  EXPECT_EQ(h->instance.marker, &g_heliClass.markerPart);
  EXPECT_EQ(h->GetInstance()->flags & ~kInstanceMarked, 0x10);
  EXPECT_EQ(h->instance.head.parts[kHeliRotor].pos[1], 2.1f);
  EXPECT_EQ(h->instance.head.parts[kHeliTailRotor].pos[2], -7.55f);
  EXPECT_EQ(h->VehicleMass(), 8000.0f);
  EXPECT_FLOAT_EQ(h->BottomOffset(), kBottom);
  // Idle time 0 gives no idle use (not a division by zero); the forward rate is a
  // tick's share of the fuel distance at full speed.
  EXPECT_EQ(g_heliClass.fuelRate.idle, 0.0f);
  EXPECT_FLOAT_EQ(g_heliClass.fuelRate.forward, 0.125f * 20.0f / 17378.0f);
  EXPECT_FLOAT_EQ(g_heliClass.missileMidpoint.y, -1.7f);
  EXPECT_EQ(g_heliClass.missileMidpoint.x, 0.0f);
  // PlaceAt ignores the height it is given: on the terrain.
  h->PlaceAt(100.0f, 500.0f, 120.0f);
  EXPECT_FLOAT_EQ(h->body->Translation().y, kFlat);
  EXPECT_FLOAT_EQ(HeightAboveGround(h), 0.0f);
  game_->info.mode |= kGameNoTeams;
  Heli* plain = Add(new Heli(&P(1), 1));
  EXPECT_STREQ(plain->GetInstance()->layout, "*tt");
}

TEST_F(HeliTest, ActivationRefusesBeforeAskingTheCarrier) {
  FakeObject other("*", {MakePart(0)}, 1.0f);
  for (const CarrierActivationCase& c : kCarrierActivationCases) {
    SCOPED_TRACE(c.name);
    Heli* h = Add(new Heli(&P(0), g_roster.count));
    P(0).carrier = c.hasCarrier ? carrier_ : nullptr;
    P(0).currentVehicle = c.flyingAlready ? reinterpret_cast<Vehicle*>(&other) : nullptr;
    standIn_ = CarrierStandIn{};
    standIn_.launchAnswer = c.busy ? 0 : 1;
    EXPECT_EQ(h->Activate() != nullptr, c.enters);
    EXPECT_EQ(standIn_.launchAsks, c.asks);
    EXPECT_EQ(h->activeLink.linked(), c.enters);
    if (c.enters) {
      EXPECT_EQ(h->sitsOn, carrier_->handle);
      const Vec3 at = h->body->Translation(), lift = LiftPoint();
      EXPECT_FLOAT_EQ(at.x, lift.x);
      EXPECT_FLOAT_EQ(at.y, lift.y);
      EXPECT_FLOAT_EQ(at.z, lift.z);
      EXPECT_EQ(h->rockets, 100);
      EXPECT_EQ(h->bullets, 1000);
      EXPECT_EQ(h->hitPoints, 20);
      EXPECT_FLOAT_EQ(h->rotorSpinTarget, 31.415926f);
      h->RemoveFromPlay();
    }
    P(0).currentVehicle = nullptr;
  }
}

// On the lift the frame update holds the countdown; once the carrier lets go the
// take-off rises straight up for a third of the interval, accelerates forward from
// the integer two thirds (666) on and stops climbing at half time (500).
TEST_F(HeliTest, TheTakeOffRisesThenAcceleratesThenLevels) {
  Heli* h = OnLift();
  for (int i = 0; i < 3; ++i) Tick(h);
  EXPECT_EQ(h->takeoffCountdown, 1000);
  EXPECT_GT(h->rotorSpin, 0.0f);
  h->Detach();
  struct Row {
    int countdown;
    float speed;
    float climb;  // the climb speed after the tick
  };
  // Climb: towards 10 at 35/s (4.375 a tick) while above 500, then towards 0.
  // Speed: towards 20 at 23/s (2.875 a tick) from 625 on.
  const Row rows[] = {
      {875, 0.0f, 4.375f},   {750, 0.0f, 8.75f},  {625, 2.875f, 10.0f}, {500, 5.75f, 5.625f},
      {375, 8.625f, 1.25f}, {250, 11.5f, 0.0f},  {125, 14.375f, 0.0f}, {0, 17.25f, 0.0f},
  };
  const float y0 = h->body->Translation().y;
  for (const Row& r : rows) {
    Tick(h);
    SCOPED_TRACE(r.countdown);
    EXPECT_EQ(h->takeoffCountdown, r.countdown);
    EXPECT_FLOAT_EQ(h->speed, r.speed);
    EXPECT_FLOAT_EQ(h->climbSpeed, r.climb);
    // Accelerating pitches the nose down by the flare.
    EXPECT_EQ(h->flare > 0.0f, r.speed > 0.0f);
  }
  EXPECT_GT(h->body->Translation().y, y0 + 2.5f);
  EXPECT_GT(h->body->Translation().z, LiftPoint().z + 5.0f);
  // The lift lies inside the carrier's landing box: a take-off this short ends in
  // the box, and the first tick of free flight starts the approach.
  Tick(h);
  EXPECT_EQ(h->takeoffCountdown, kHeliLandingApproach);
  h->RemoveFromPlay();

  // The sample data's take-off of 4 s climbs out of the box: free flight.
  g_worldSettings.obj_heli.takeoff_interval = 4000;
  Heli* longer = OnLift();
  Tick(longer);
  longer->Detach();
  for (int i = 0; i < 33; ++i) Tick(longer);
  EXPECT_EQ(longer->takeoffCountdown, 0);
  Vec3 local;
  InverseRotateVector(*carrier_->GetMatrix(), &local, longer->body->Translation() - carrier_->GetMatrix()->Translation());
  EXPECT_GT(local.y, g_worldSettings.obj_heli.landing_box_max[1]);
}

// From a hover at full throttle: the classic scheme climbs on the throttle and flies
// on the stick; the airplane scheme flies on the throttle. The dead bands: throttle
// strictly above 0.1 in the classic scheme, speed stick and pitch input zero within
// 0.1.
TEST_F(HeliTest, TheControlSchemesKeepTheirDeadBands) {
  struct Case {
    const char* name;
    std::uint8_t scheme;
    float x, y, throttle;
    float climb, speed;  // after one tick
    bool pitches;
  };
  const Case cases[] = {
      {"classic, full throttle climbs", kHeliClassic, 0, 0, 1.0f, 4.375f, 0.0f, false},
      {"classic, throttle 0.1 holds", kHeliClassic, 0, 0, 0.1f, 0.0f, 0.0f, false},
      {"classic, throttle 0.1001 climbs", kHeliClassic, 0, 0, 0.1001f, 1.001f, 0.0f, false},
      {"classic, stick 0.0999 holds", kHeliClassic, 0, 0.0999f, 0.0f, 0.0f, 0.0f, false},
      {"classic, stick -0.1 backs", kHeliClassic, 0, -0.1f, 0.0f, 0.0f, -0.5f, false},
      {"airplane, full throttle flies", kHeliAirplane, 0, 0, 1.0f, 0.0f, 2.875f, false},
      {"airplane, throttle 0.1 holds", kHeliAirplane, 0, 0, 0.1f, 0.0f, 0.0f, false},
      {"airplane, pitch 0.1 is none", kHeliAirplane, 0, 0.1f, 0.0f, 0.0f, 0.0f, false},
      {"airplane, pitch 0.11 pitches", kHeliAirplane, 0, 0.11f, 0.0f, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heli* h = Flying();
    P(0).heliScheme = c.scheme;
    // A steady hover: the throttle did not jump into a flare.
    h->prevThrottle = c.throttle;
    P(0).input = ParticipantInput{};
    P(0).input.x = c.x, P(0).input.y = c.y, P(0).input.throttle = c.throttle;
    Tick(h);
    EXPECT_FLOAT_EQ(h->climbSpeed, c.climb);
    EXPECT_FLOAT_EQ(h->speed, c.speed);
    EXPECT_EQ(h->pitchRate != 0.0f, c.pitches) << h->pitchRate;
    h->RemoveFromPlay();
  }
  // The airplane scheme on: 20 units/s along the nose after a second.
  Heli* h = Flying(200.0f, 60.0f, 150.0f);
  P(0).heliScheme = kHeliAirplane;
  P(0).input = ParticipantInput{};
  P(0).input.throttle = 1.0f;
  h->prevThrottle = 1.0f;
  for (int i = 0; i < 8; ++i) Tick(h);
  EXPECT_FLOAT_EQ(h->speed, 20.0f);
  EXPECT_GT(h->body->Translation().z, 160.0f);
  EXPECT_NEAR(h->body->Translation().y, 60.0f, 1.0f);
}

TEST_F(HeliTest, TheFlareRuleSlowsNearItsEnds) {
  struct Case {
    float f, t, k, next;
  };
  const Case cases[] = {
      {0.5f, 1.0f, 0.3f * 0.125f, 0.51875f},   // up from 0.5: (1 - 0.5) x k
      {0.5f, 0.0f, 0.3f * 0.125f, 0.44375f},   // down: (0.5 - 2) x k
      {-0.5f, -1.0f, 0.3f * 0.125f, -0.51875f},  // down from -0.5: (-1 + 0.5) x k
      {-0.5f, 0.0f, 0.3f * 0.125f, -0.44375f},   // up: (-0.5 + 2) x k
      {0.5f, 0.51f, 0.3f * 0.125f, 0.51f},     // the step would pass the target
      {0.2f, 0.2f, 0.3f * 0.125f, 0.2f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(HeliFlareStep(c.f, c.t, c.k), c.next) << c.f << " -> " << c.t;

  // The flare mode: a jump of the throttle from below 0.1 to above 0.95 starts it,
  // the steady speed ends it.
  Heli* h = Flying();
  P(0).heliScheme = kHeliAirplane;
  P(0).input.throttle = 1.0f;
  Tick(h);
  EXPECT_EQ(h->flareMode, 1);
  EXPECT_GT(h->flare, 0.0f);
  for (int i = 0; i < 16; ++i) Tick(h);
  EXPECT_EQ(h->flareMode, 0);
}

TEST_F(HeliTest, TheAirplaneSchemeHoldsTheBankWithinPointEight) {
  SetTickTime(100);
  struct Case {
    std::uint8_t scheme;
    float bank;
  };
  for (const Case& c : {Case{kHeliAirplane, 0.8f}, Case{kHeliClassic, 0.89f}}) {
    Heli* h = Flying();
    P(0).heliScheme = c.scheme;
    MatrixFromAngles(h->body, 0.0f, 0.0f, 0.79f);
    h->rollRate = 1.0f;
    h->turnRate = h->twistRate = h->pitchRate = 0.0f;
    h->FrameUpdate();
    EXPECT_NEAR(BankOf(h), c.bank, 1e-5f) << int(c.scheme);
    h->RemoveFromPlay();
  }
}

TEST_F(HeliTest, AContactCostsTwiceTheStrengthAndFuelLastsAbout869Seconds) {
  // Flying into the ground: destroyed at the end of the tick, which explodes it.
  Heli* h = Flying(200.0f, kFlat + 1.5f, 150.0f);
  Tick(h);
  EXPECT_EQ(h->hitPoints, 20 - 40);
  EXPECT_EQ(h->deathTime, Now());
  EXPECT_EQ(h->BodyPart(), kHeliWreckPart);
  EXPECT_STREQ(h->GetInstance()->layout, "*");
  // God mode cancels the damage.
  Control(2);
  P(2).godMode = 1;
  Heli* god = Flying(200.0f, kFlat + 1.5f, 250.0f, 2);
  Tick(god);
  EXPECT_EQ(god->hitPoints, 20);
  EXPECT_LT(god->deathTime, 0);

  // The fuel step at 125 ms: a full tank for 869 s of flight.
  h->RemoveFromPlay();
  Heli* f = Flying(100.0f, 60.0f, 400.0f);
  int ticks = 0;
  while (f->fuel >= 0.0f && ticks < 10000) {
    f->FuelStep();
    ++ticks;
  }
  EXPECT_NEAR(ticks * 0.125f, 869.0f, 1.0f);
  EXPECT_EQ(f->outOfFuel, 1);
  EXPECT_EQ(f->selfDestroyed, 1);
  EXPECT_LE(f->hitPoints, 0);
  // Unlimited fuel uses none.
  game_->unlimitedFuel = 1;
  f->fuel = 1.0f;
  f->FuelStep();
  EXPECT_EQ(f->fuel, 1.0f);
  // So does god mode.
  game_->unlimitedFuel = 0;
  god->FuelStep();
  EXPECT_EQ(god->fuel, 1.0f);
}

TEST_F(HeliTest, GaugesAnswerTheirShares) {
  Heli* h = Flying(200.0f, 60.0f, 150.0f);
  h->rockets = 37;
  h->bullets = 250;
  h->hitPoints = 5;
  EXPECT_FLOAT_EQ(h->GaugeValue(8), 0.37f);
  EXPECT_FLOAT_EQ(h->GaugeValue(7), 0.25f);
  EXPECT_FLOAT_EQ(h->GaugeValue(4), 0.25f);
  EXPECT_FLOAT_EQ(h->GaugeValue(2), 60.0f / 3000.0f);
  EXPECT_EQ(h->GaugeValue(3), 0.0f);
  EXPECT_EQ(h->GaugeValue(0), 1.0f);
  EXPECT_EQ(h->GaugeValue(9), kNoGauge);
  h->body->SetTranslation({200.0f, 3500.0f, 150.0f});
  EXPECT_EQ(h->GaugeValue(2), 1.0f);
  EXPECT_FLOAT_EQ(HeightAboveGround(h), 3500.0f - kFlat);
}

TEST_F(HeliTest, TheRocketPodFiresPairsAndCountsThem) {
  struct Case {
    const char* name;
    std::int16_t before;
    bool unlimited;
    std::int16_t after;
    int rockets;  // in play after the trigger
  };
  const Case cases[] = {
      {"full pod", 100, false, 98, 2},     {"two left", 2, false, 0, 2},
      {"one left fires a pair", 1, false, 0, 2}, {"unlimited keeps the count", 50, true, 50, 2},
      {"unlimited, one left", 1, true, 0, 2},    {"empty clicks", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_->unlimitedAmmo = c.unlimited ? 1 : 0;
    Heli* h = Flying();
    h->rockets = c.before;
    P(0).input = ParticipantInput{};
    P(0).input.fireBits = 3;
    const int before = RocketsInPlay();
    Tick(h);
    EXPECT_EQ(h->rockets, c.after);
    EXPECT_EQ(RocketsInPlay() - before, c.rockets);
    // The next pair waits rocket_fire_rate (200 ms); the click a second.
    EXPECT_EQ(h->nextRocketTime, Now() + (c.rockets ? 200 : 1000));
    EXPECT_EQ(h->pendingBits & kHeliRocketPending, 0);
    // The launch sound follows the pod's midpoint while the handle lasts.
    void* context = reinterpret_cast<void*>(std::uintptr_t(h->handle));
    float at[3] = {};
    EXPECT_EQ(HeliRocketSoundPosition(at, context), 1);
    EXPECT_FLOAT_EQ(at[1], 60.0f - 1.7f);
    h->RemoveFromPlay();
    EXPECT_EQ(HeliRocketSoundPosition(at, context), 0);
  }
}

TEST_F(HeliTest, TheLandingBoxIsTheOwnCarriersAndInclusive) {
  const float* lo = g_worldSettings.obj_heli.landing_box_min;
  const float* hi = g_worldSettings.obj_heli.landing_box_max;
  struct Case {
    const char* name;
    Vec3 local;
    int colour;
    bool approach;
  };
  const Case cases[] = {
      {"inside", {-7.0f, 15.0f, -50.0f}, 0, true},
      {"on the low corner", {lo[0], lo[1] + 12.0f, lo[2]}, 0, true},
      {"on the high corner", {hi[0], hi[1], hi[2]}, 0, true},
      {"just beyond x", {hi[0] + 0.01f, 15.0f, -50.0f}, 0, false},
      {"above the box", {-7.0f, hi[1] + 0.01f, -50.0f}, 0, false},
      {"another side's carrier", {-7.0f, 15.0f, -50.0f}, 1, false},
  };
  // Colour 1's carrier, far away.
  auto* far = new FakeObject("*", std::vector<ModelPart>{MakePart(0, {600.0f, 0.0f, 600.0f})}, 100.0f);
  far->type = kObjectCarrier;
  world_->carriers.AddObject(far);
  world_->carriers.objects.push_back(far);
  P(1).carrier = far;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heli* h = Flying(300.0f + c.local.x, c.local.y, 300.0f + c.local.z, c.colour);
    Tick(h);
    EXPECT_EQ(h->takeoffCountdown, c.approach ? kHeliLandingApproach : 0);
    h->RemoveFromPlay();
    P(c.colour).currentVehicle = nullptr;
  }
}

// In the approach the helicopter levels its roll, then its pitch, then turns to the
// carrier's heading, and only then closes in on the lift, drifting with the carrier;
// the carrier takes it down within landing_target_dist.
TEST_F(HeliTest, TheApproachLevelsThenTurnsThenLandsOnTheLift) {
  standIn_.speed = 2.0f;
  Heli* h = Flying(300.0f - 7.0f, 16.0f, 300.0f - 40.0f);
  MatrixFromAngles(h->body, -0.1f, 0.6f, 0.2f);  // nose up, turned away, banked
  h->body->SetTranslation({293.0f, 16.0f, 260.0f});
  h->takeoffCountdown = kHeliLandingApproach;
  Tick(h);
  EXPECT_NE(h->rollRate, 0.0f);
  EXPECT_EQ(h->pitchRate, 0.0f);
  EXPECT_EQ(h->turnRate, 0.0f);
  // Facing away: only the carrier's drift.
  EXPECT_EQ(h->travelVelocity.x, 0.0f);
  EXPECT_FLOAT_EQ(h->travelVelocity.z, 2.0f);
  int order[3] = {-1, -1, -1};  // the first tick of roll, pitch and turn
  int closing = -1, landed = -1;
  for (int tick = 1; tick < 400 && landed < 0; ++tick) {
    const float faced = Vec3Dot(carrier_->GetMatrix()->Row(2), h->body->Row(2));
    // The carrier sails on at 2 units a second.
    Mat34* c = carrier_->GetMatrix();
    c->SetTranslation(c->Translation() + Vec3{0.0f, 0.0f, 0.25f});
    Tick(h);
    if (h->rollRate != 0.0f && order[0] < 0) order[0] = tick;
    if (h->pitchRate != 0.0f && order[1] < 0) order[1] = tick;
    if (h->turnRate != 0.0f && order[2] < 0) order[2] = tick;
    if (closing < 0 && Vec3Length(h->travelVelocity - Vec3{0, 0, 2.0f}) > 1e-3f) {
      closing = tick;
      EXPECT_GT(faced, 0.99f);
    }
    if (h->sitsOn) landed = tick;
  }
  ASSERT_GT(landed, 0) << "never landed";
  EXPECT_LT(order[1], order[2]);
  EXPECT_LT(closing, landed);
  EXPECT_GE(closing, order[2]);
  EXPECT_EQ(standIn_.landingAsks, 1);
  EXPECT_EQ(h->rotorSpinTarget, 0.0f);
  const Vec3 at = h->body->Translation(), lift = LiftPoint() + (carrier_->GetMatrix()->Translation() - Vec3{300, 0, 300});
  EXPECT_LT(Vec3Length(at - lift), 0.3f);
  // Back on the lift the countdown waits for the next take-off.
  h->FrameUpdate();
  EXPECT_EQ(h->takeoffCountdown, 1000);
}

TEST_F(HeliTest, AnApproachWhoseCarrierIsLostFliesOnFreely) {
  Heli* h = Flying(293.0f, 16.0f, 260.0f);
  h->takeoffCountdown = kHeliLandingApproach;
  P(0).carrier = nullptr;
  Tick(h);
  EXPECT_EQ(h->takeoffCountdown, 0);
  EXPECT_EQ(standIn_.landingAsks, 0);
  // It flies on under its controls (and away from the box it can no longer use).
  Tick(h);
  EXPECT_EQ(h->takeoffCountdown, 0);
}

TEST_F(HeliTest, ADyingHelicopterCrashesWhereItHitsOrLeavesAGlowingWreck) {
  // High up it falls for watch_dead_time, then becomes a wreck.
  Heli* h = Flying(200.0f, 2000.0f, 150.0f);
  h->TakeDamage(100, 0, nullptr);
  Tick(h);
  const std::int32_t died = h->deathTime;
  ASSERT_GE(died, 0);
  int ticks = 0;
  while (h->activeLink.linked() && ticks < 100) Tick(h), ++ticks;
  EXPECT_EQ(ticks, 32);  // 4000 ms
  int wrecks = 0;
  for (ListNode* n = g_wreckManager->active.first(); n->next; n = n->next) ++wrecks;
  EXPECT_EQ(wrecks, 1);
  EXPECT_LT(h->body->Translation().y, 2000.0f - 50.0f);

  // Low down it hits the ground first and explodes there.
  Control(2);
  Heli* low = Flying(200.0f, kFlat + 12.0f, 300.0f, 2);
  low->TakeDamage(100, 0, nullptr);
  ticks = 0;
  while (low->activeLink.linked() && ticks < 100) Tick(low), ++ticks;
  EXPECT_LT(ticks, 32);
  EXPECT_LT(low->body->Translation().y, kFlat + 6.0f);
}

TEST_F(HeliTest, TheRecordIs20Or23BytesAndReadsBack) {
  Heli* h = Flying(200.0f, 60.0f, 150.0f);
  EXPECT_EQ(Record(h).size(), kHeliStateBytesAtRest);
  EXPECT_EQ(kHeliStateBytesAtRest, 20u);
  h->velocity = {3.0f, 1.0f, 12.0f};
  h->pitchRate = 0.3f, h->turnRate = -0.5f, h->rollRate = 0.2f;
  h->pendingBits = kHeliRocketPending | kHeliGunFiring;
  const std::vector<std::uint8_t> bytes = Record(h);
  EXPECT_EQ(bytes.size(), 23u);
  EXPECT_EQ(bytes[0], kHeliRocketPending | kHeliGunFiring);

  Heli* remote = Flying(200.0f, 60.0f, 150.0f, 2);
  P(2).player = nullptr;
  remote->pendingBits = 0;
  ASSERT_TRUE(Read(remote, bytes, Now()));
  EXPECT_EQ(remote->pendingBits, kHeliRocketPending | kHeliGunFiring);
  const float pmax = g_worldSettings.obj_heli.pitch_max, tmax = g_worldSettings.obj_heli.turn_max,
              rmax = g_worldSettings.obj_heli.roll_max;
  EXPECT_NEAR(remote->pitchRate, 0.3f, 2 * pmax / 255.0f);
  EXPECT_NEAR(remote->turnRate, -0.5f, 2 * tmax / 255.0f);
  EXPECT_NEAR(remote->rollRate, 0.2f, 2 * rmax / 65535.0f);
  EXPECT_NEAR(remote->recvVelocity.z, 12.0f, 0.1f);
  EXPECT_NEAR(remote->recvPosition.x, 200.0f, 1.0f / 256);

  // Every shorter record fails, changes nothing and says so once.
  const Vec3 held = remote->recvPosition;
  remote->pendingBits = 0;
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    EXPECT_FALSE(Read(remote, cut, Now())) << n;
  }
  EXPECT_EQ(remote->pendingBits, 0);
  EXPECT_EQ(remote->recvPosition.x, held.x);
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: Net: a bad state record of vehicle"), std::string::npos);
}

TEST_F(HeliTest, TheReaderJumpsOnlyBeyond48Units) {
  struct Case {
    float off;
    bool jumps;
  };
  for (const Case& c : {Case{48.0f, false}, Case{48.5f, true}}) {
    Heli* sender = Flying(200.0f + c.off, 60.0f, 150.0f);
    const std::vector<std::uint8_t> bytes = Record(sender);
    sender->RemoveFromPlay();
    Heli* remote = Flying(200.0f, 60.0f, 150.0f, 2);
    P(2).player = nullptr;
    ASSERT_TRUE(Read(remote, bytes, Now()));
    EXPECT_EQ(remote->body->Translation().x, c.jumps ? 200.0f + c.off : 200.0f) << c.off;
    remote->RemoveFromPlay();
  }
}

TEST_F(HeliTest, TheDyingBitExplodesACopyOnceAndItsEndBringsANewLife) {
  Heli* sender = Flying(200.0f, 60.0f, 150.0f);
  std::vector<std::uint8_t> alive = Record(sender);
  sender->deathTime = Now();
  std::vector<std::uint8_t> dying = Record(sender);
  ASSERT_EQ(dying[0] & kHeliDying, kHeliDying);
  sender->RemoveFromPlay();

  Heli* remote = Flying(200.0f, 60.0f, 150.0f, 2);
  P(2).player = nullptr;
  ASSERT_TRUE(Read(remote, alive, Now()));
  EXPECT_EQ(remote->BodyPart(), kHeliIntactPart);
  ASSERT_TRUE(Read(remote, dying, Now()));
  EXPECT_EQ(remote->BodyPart(), kHeliWreckPart);
  // A second dying record explodes nothing more: the look was not restored, and the
  // handle stays.
  remote->SelectBodyPart(kHeliIntactPart);
  const ObjectHandle before = remote->handle;
  ASSERT_TRUE(Read(remote, dying, Now()));
  EXPECT_EQ(remote->BodyPart(), kHeliIntactPart);
  EXPECT_EQ(remote->handle, before);
  // The next life: re-activated with the handle's generation advanced.
  ASSERT_TRUE(Read(remote, alive, Now()));
  EXPECT_TRUE(remote->activeLink.linked());
  EXPECT_EQ(remote->handle & kObjectHandleSlotMask, before & kObjectHandleSlotMask);
  EXPECT_GT(remote->handle, before);
  EXPECT_EQ(remote->hitPoints, 20);
  EXPECT_EQ(P(2).currentVehicle, remote);
}

// Four seconds of flight in a network game with the rocket button pressed every
// half second: the copy fires each pair once, in the same tick as the sender.
TEST_F(HeliTest, TheReplayPairFiresEachRocketPairOnce) {
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  Heli* local = Flying(200.0f, 60.0f, 150.0f);
  Heli* remote = Flying(200.0f, 60.0f, 150.0f, 2);
  P(2).player = nullptr;
  P(0).heliScheme = kHeliAirplane;
  ReplayPair<Heli> pair(local, remote);
  int localPairs = 0, remotePairs = 0;
  float worst = 0.0f;
  for (int tick = 0; tick < 32; ++tick) {
    P(0).input = ParticipantInput{};
    P(0).input.throttle = 1.0f;
    P(0).input.x = tick < 16 ? 0.5f : -0.5f;
    P(0).input.fireBits = tick % 4 == 0 ? 3u : 0u;
    g_worldSettings.gameTimeMs += 125;
    const int lb = local->rockets, rb = remote->rockets;
    const ReplayStep step = pair.Step(Now());
    EXPECT_FALSE(step.failed);
    EXPECT_EQ(step.read, step.written);
    EXPECT_EQ(local->rockets != lb, remote->rockets != rb) << tick;
    localPairs += local->rockets != lb;
    remotePairs += remote->rockets != rb;
    local->FrameUpdate();
    remote->FrameUpdate();
    worst = std::max(worst, Vec3Length(local->body->Translation() - remote->body->Translation()));
  }
  EXPECT_EQ(localPairs, 8);
  EXPECT_EQ(remotePairs, 8);
  EXPECT_EQ(local->rockets, 100 - 16);
  EXPECT_EQ(remote->rockets, 100 - 16);
  EXPECT_LT(worst, 1.0f);
  g_netGame = nullptr;
}

}  // namespace
}  // namespace vehicletest
