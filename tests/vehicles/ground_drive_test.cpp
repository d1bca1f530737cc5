// The ground drive model on a test tank at 8 ticks a second: the engine ramp and the
// dead band, braking and rolling friction, the spin in the air, the forces along the
// ground and the steered turn rate; the checked drive values; and the drive back into
// the bunker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "game/app/app.h"
#include "game/players/session/session.h"
#include "game/world/bases/bunker.h"
#include "game/world/bases/flag.h"
#include "tests/support/fakes/bunker_site.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

constexpr float kDegree = kPi / 180.0f;

class GroundDriveTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    SetTickTime(125);
    tank = std::make_unique<TestGroundVehicle>(&P(0));
    tank->GroundDriveReset();
  }
  // The tank in the air (no contact point on the ground).
  void Airborne() { tank->contactFraction = 0.0f; }
  float Dt() const { return g_worldSettings.stepSeconds; }

  std::unique_ptr<TestGroundVehicle> tank;
  const GroundDriveParams& k = *TankDriveParams();
};

TEST_F(GroundDriveTest, EngineRampsTowardTheThrottleFromRest) {
  const float expected[] = {0.1f, 0.19f, 0.271f};
  for (float e : expected) {
    tank->GroundDriveStep(1.0f, 0.0f);
    EXPECT_NEAR(tank->engineRpm, e, 1e-5f);
  }
  for (int i = 3; i < 8; ++i) tank->GroundDriveStep(1.0f, 0.0f);
  EXPECT_NEAR(tank->engineRpm, 1.0f - std::pow(0.9f, 8.0f), 1e-5f);
}

TEST_F(GroundDriveTest, EngineRampTableNeverPassesTheThrottle) {
  struct Row {
    float rpm, throttle, expected;
  };
  // k = 0.8 x 0.125 = 0.1
  const Row rows[] = {
      {-0.5f, 0.0f, -0.35f},  // rising toward 0 at (r + 2) k
      {-0.5f, -1.0f, -0.55f}, // falling away from 0 at (-1 - r) k
      {0.5f, 1.0f, 0.55f},    // rising away from 0 at (1 - r) k
      {0.5f, 0.0f, 0.35f},    // falling toward 0 at (r - 2) k
      {0.05f, 0.0f, 0.0f},    // would pass 0: held at the throttle
      {-0.95f, -1.0f, -0.955f},
      {0.3f, 0.3f, 0.3f},     // at the throttle: unchanged
      {-0.3f, -0.3f, -0.3f},
  };
  for (const Row& row : rows) {
    tank->engineRpm = row.rpm;
    tank->GroundDriveStep(row.throttle, 0.0f);
    EXPECT_NEAR(tank->engineRpm, row.expected, 1e-5f) << row.rpm << " toward " << row.throttle;
  }
}

TEST_F(GroundDriveTest, DeadBandIsOpenAtItsEndsAndADeadEngineStops) {
  struct Row {
    float throttle, rpm;
  };
  const Row rows[] = {{0.1f, 0.1f}, {0.0999f, 0.0f}, {-0.1f, -0.1f}, {-0.0999f, 0.0f}, {1.0f, 0.1f}};
  for (const Row& row : rows) {
    tank->GroundDriveReset();
    tank->GroundDriveStep(row.throttle, 0.0f);
    EXPECT_NEAR(tank->engineRpm, row.rpm, 1e-6f) << row.throttle;
  }
  tank->engineRpm = 0.5f;
  tank->deathTime = 0;
  for (int i = 0; i < 3; ++i) {
    tank->GroundDriveStep(1.0f, 0.0f);
    EXPECT_EQ(tank->engineRpm, 0.0f);
  }
}

TEST_F(GroundDriveTest, BrakingNeverTurnsTheSpinAndRollingFrictionStopsItAtZero) {
  // Throttle 0, engine off, full grip on flat ground: braking at up to 40 a second
  // (5 a tick), then rolling friction of 0.08 x 9.81 = 0.7848 a second (0.0981 a tick).
  struct Row {
    float spin, expected;
  };
  const Row rows[] = {
      {0.3f, 0.0f},             // braking alone brings it to rest
      {3.0f, 0.0f},
      {5.05f, 0.0f},            // 0.05 left after braking: within the rolling band
      {5.2f, 0.2f - 0.0981f},   // beyond it: slowed by the rolling friction
      {10.0f, 5.0f - 0.0981f},
      {-5.05f, 0.0f},           // the same backwards
      {-0.3f, 0.0f},
  };
  for (const Row& row : rows) {
    tank->GroundDriveReset();
    tank->spin = row.spin;
    tank->GroundDriveStep(0.0f, 0.0f);
    EXPECT_NEAR(tank->spin, row.expected, 1e-4f) << row.spin;
    if (row.expected == 0.0f) EXPECT_EQ(tank->spin, 0.0f) << row.spin << " stops exactly";
    EXPECT_GE(tank->spin * row.spin, 0.0f) << row.spin << " changed its sign";
  }
  // Full braking from every forward spin, the engine still running down.
  for (float spin = 0.01f; spin < 26.0f; spin *= 1.3f) {
    tank->GroundDriveReset();
    tank->spin = spin;
    tank->engineRpm = 0.5f;
    tank->GroundDriveStep(0.0f, 0.0f);
    EXPECT_GE(tank->spin, 0.0f) << spin;
  }
}

TEST_F(GroundDriveTest, RollingFrictionUsesTheJeepsNegativeFrictionGravity) {
  EXPECT_FLOAT_EQ(BuiltInWorldSettings().obj_jeep.friction_gravity, -9.81f);
  // A positive value would push the rolling spin on instead of slowing it.
  tank->spin = 10.0f;
  tank->GroundDriveStep(0.0f, 0.0f);
  EXPECT_LT(tank->spin, 5.0f);
}

TEST_F(GroundDriveTest, SpinInTheAirIsClampedInSpinUnits) {
  Airborne();
  // W = 20.12, W x airwheelspin = 25.15.
  struct Row {
    float rpm, throttle, spin, spinAccel;
  };
  const Row rows[] = {
      {1.0f, 1.0f, 0.0f, 18.75f},          // torque x rpm x airwheelspin, within the limits
      {1.0f, 1.0f, 20.0f, 25.15f - 20.0f}, // held to the air top spin (no division by dt)
      {-1.0f, -1.0f, 0.0f, -9.375f},       // reverse at half torque, not limited at or below W
      {-1.0f, -1.0f, -10.0f, -12.575f + 10.0f},
      {0.0f, 0.0f, 10.0f, -40.0f},         // air braking at full brake_friction
  };
  for (const Row& row : rows) {
    tank->engineRpm = row.rpm;
    tank->spin = row.spin;
    tank->GroundDriveStep(row.throttle, 0.0f);
    EXPECT_NEAR(tank->spinAccel, row.spinAccel, 1e-3f) << row.rpm << " " << row.spin;
    EXPECT_NEAR(tank->spin, row.spin + row.spinAccel * Dt(), 1e-3f);
  }
}

TEST_F(GroundDriveTest, PastTopSpeedTheTurnRateFallsBelowTurnMin) {
  Airborne();
  tank->engineRpm = 1.0f;
  tank->spin = 1.5f * k.speed_max;  // f = 1.5 before the step
  tank->GroundDriveStep(1.0f, 1.0f);
  // Braked by the air clamp (-5.03) and the brake (-40) within the step.
  const float spin = 1.5f * k.speed_max + (25.15f - 1.5f * k.speed_max - 40.0f) * Dt();
  EXPECT_NEAR(tank->spin, spin, 1e-3f);
  const float f = spin / k.speed_max;
  ASSERT_GT(f, 1.0f);
  const float target = (45.0f + f * (35.0f - 45.0f)) * kDegree;
  EXPECT_NEAR(tank->steerAccel, target * 8.0f, 1e-3f);
  EXPECT_LT(tank->steerAccel / 8.0f, k.turn_min);
  // Turning the other way at rest reaches turn_max in one step.
  tank->GroundDriveReset();
  tank->steerRate = 0.1f;
  tank->GroundDriveStep(0.0f, -1.0f);
  EXPECT_NEAR(tank->steerAccel, (-45.0f * kDegree - 0.1f) * 8.0f, 1e-4f);
}

TEST_F(GroundDriveTest, ImpulseGravityDragAndTheForwardSpeed) {
  for (bool onGround : {true, false}) {
    tank->GroundDriveReset();
    tank->contactFraction = onGround ? 1.0f : 0.0f;
    tank->speed = 3.0f;
    tank->velocity = {0.0f, 0.0f, 4.0f};
    tank->trueVelocity = {0.0f, 0.0f, 5.0f};
    tank->delayedImpulse = {1.0f, 2.0f, 3.0f};
    tank->impulseDelay = 40;
    tank->velocityKick = tank->contactAccel = {9.0f, 9.0f, 9.0f};
    tank->GroundDriveStep(0.0f, 0.0f);
    EXPECT_EQ(tank->impulseDelay, 0);
    EXPECT_FLOAT_EQ(tank->velocity.z, 7.0f);
    EXPECT_FLOAT_EQ(tank->trueVelocity.z, 8.0f);
    EXPECT_FLOAT_EQ(tank->speed, onGround ? 8.0f : 3.0f) << "airborne keeps the last speed";
    const float drag = k.terminal_velocity / k.weight;
    EXPECT_FLOAT_EQ(tank->forceAccel.y, -10.0f - drag * 2.0f);
    EXPECT_FLOAT_EQ(tank->forceAccel.z, -drag * 7.0f);
    EXPECT_EQ(tank->velocityKick.x, 0.0f);
    if (!onGround) EXPECT_EQ(tank->contactAccel.x, 0.0f);
  }
}

TEST_F(GroundDriveTest, DriveForceFollowsTheGroundAndTheRightAxis) {
  // The body rolled by 0.5 rad on flat ground: n x X is not of unit length, and the
  // cornering term takes cos of the right axis' height.
  const float a = 0.5f;
  Mat34 m = kMat34Identity;
  m[0] = std::cos(a), m[1] = std::sin(a);
  m[3] = -std::sin(a), m[4] = std::cos(a);
  tank->SetMatrix(m);
  tank->spin = 4.0f;
  tank->steerRate = 0.6f;
  tank->GroundDriveStep(1.0f, 0.0f);
  const float yaw = std::sin(0.3f) * (0.5f / 2.4f) * 1.0f * tank->spin;
  EXPECT_NEAR(tank->yawRate, yaw, 1e-5f);
  const float c = tank->spin * yaw * 0.5f;
  EXPECT_NEAR(tank->turnSlip, (std::cos(std::sin(a)) + 0.01f) * Dt() * c, 1e-6f);
  EXPECT_NEAR(tank->contactAccel.z, tank->spinAccel * std::cos(a), 1e-4f) << "forward, not normalised";
  EXPECT_NEAR(tank->contactAccel.x, std::cos(a) * c, 1e-5f);
  EXPECT_NEAR(tank->contactAccel.y, std::sin(a) * c, 1e-5f);
  // Turned round, the force still drives along the body's forward axis.
  tank->GroundDriveReset();
  Mat34 back = kMat34Identity;
  back[0] = -1.0f, back[8] = -1.0f;
  tank->SetMatrix(back);
  tank->GroundDriveStep(1.0f, 0.0f);
  ASSERT_GT(tank->spinAccel, 0.0f);
  EXPECT_FLOAT_EQ(tank->contactAccel.z, -tank->spinAccel);
}

TEST_F(GroundDriveTest, DriveValuesADivisionNeedsAreChecked) {
  g_worldSettings.obj_tank.speed_max = 0.0f;
  g_worldSettings.obj_tank.wheelspacing = -1.0f;
  testsupport::ClearConsoleLines();
  TestGroundVehicle checked(&P(1));
  EXPECT_FLOAT_EQ(g_worldSettings.obj_tank.speed_max, 20.12f);
  EXPECT_FLOAT_EQ(g_worldSettings.obj_tank.wheelspacing, 2.4f);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: The setting obj_tank.speed_max is 0")) << testsupport::ConsoleText();
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: The setting obj_tank.wheelspacing is -1"));
  // A wheel model of no height keeps the diameter the vehicle has.
  EXPECT_TRUE(checked.SetWheelDiameter(1.3f, "obj_jeep.model_wheel"));
  EXPECT_FALSE(checked.SetWheelDiameter(0.0f, "obj_jeep.model_wheel"));
  EXPECT_FALSE(checked.SetWheelDiameter(NAN, "obj_jeep.model_wheel"));
  EXPECT_FLOAT_EQ(checked.wheelDiameter, 1.3f);
  EXPECT_FLOAT_EQ(checked.wheelDiameterInv, 1.0f / 1.3f);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: The wheel of obj_jeep.model_wheel is 0 high"));
}

TEST_F(GroundDriveTest, OnlyGroundVehiclesAreTakenForOne) {
  TestVehicle plain(&P(1), kObjectTank);
  EXPECT_EQ(AsGroundVehicle(&plain), nullptr) << "a tank-typed vehicle of another class";
  EXPECT_EQ(AsGroundVehicle(tank.get()), tank.get());
  GameObject* gone = tank.get();
  tank.reset();
  EXPECT_EQ(AsGroundVehicle(gone), nullptr);
  EXPECT_EQ(AsGroundVehicle(nullptr), nullptr);
}

// The bunker rectangle -10..10 in x and z; the tank's box 4 wide and 6 long; side 0's
// bunker a real one, its lift idle before every try.
class ReturnToBunkerTest : public GroundDriveTest {
 protected:
  void SetUp() override {
    GroundDriveTest::SetUp();
    const float box[6] = {-10.0f, 0.0f, -10.0f, 10.0f, 5.0f, 10.0f};
    std::copy(box, box + 6, P(0).bunkerBox);
    P(0).bunker = site_.bunker;
    tank->bodyBox = {{-2.0f, -1.0f, -3.0f}, {2.0f, 1.0f, 3.0f}};
    tank->handle = 0x1803;
  }
  Bunker& B() { return *site_.bunker; }
  // The lift back at rest, asleep, between tries.
  void Idle() {
    B().liftState = kLiftIdle;
    B().liftVehicle = 0;
    B().wakeFlag = 0;
    B().SetLift(0.0f);
  }
  int Tick(bool fire, float throttle) {
    P(0).input.fireBits = fire ? 1u : 0u;
    P(0).input.throttle = throttle;
    return tank->ReturnToBunker();
  }
  // A tick that must be taken: the lift then stands at the top waiting to go down with
  // the tank.
  void ExpectLowered(const char* why) {
    EXPECT_EQ(B().liftState, kLiftLowerRequested) << why;
    EXPECT_EQ(B().liftVehicle, tank->handle) << why;
    EXPECT_EQ(B().lift, 1.0f) << why;
    EXPECT_EQ(tank->sitsOn, B().handle) << why;
  }

  testsupport::BunkerSite site_{0};
};

TEST_F(ReturnToBunkerTest, FireMustBeSeenUpOnceAfterTheLaunch) {
  struct Row {
    bool fire;
    int answer;
    std::uint8_t bits;
  };
  const Row rows[] = {{true, 0, 0},                    // still held from the launch
                      {false, 0, kBunkerFireSeenUp},   // let go
                      {true, 1, kBunkerFireSeenUp}};   // pressed again: down it goes
  for (const Row& row : rows) {
    B().wakeFlag = 0;
    EXPECT_EQ(Tick(row.fire, 0.0f), row.answer) << row.fire;
    EXPECT_EQ(tank->bunkerBits, row.bits);
    EXPECT_EQ(B().wakeFlag, 1) << "woken on every tick on the bunker";
    EXPECT_EQ(B().awake, 1);
  }
  ExpectLowered("fire pressed again");
}

TEST_F(ReturnToBunkerTest, ThrottleBandAndTheLiftsAnswer) {
  Tick(false, 0.0f);
  struct Row {
    float throttle;
    int answer;
  };
  const Row rows[] = {{0.11f, 0}, {0.1f, 1}, {-0.1f, 1}, {-0.5f, 0}, {-1.0f, 0}};
  for (const Row& row : rows) {
    Idle();
    tank->sitsOn = 0;
    EXPECT_EQ(Tick(true, row.throttle), row.answer) << row.throttle;
    EXPECT_EQ(tank->sitsOn, row.answer ? B().handle : 0u);
    EXPECT_EQ(B().liftState, row.answer ? kLiftLowerRequested : kLiftIdle) << row.throttle;
  }
  // Reversing in is taken once the tank has been outside.
  Idle();
  tank->SetPosition({20.0f, 0.0f, 0.0f});
  EXPECT_EQ(Tick(true, -0.5f), 0);
  EXPECT_EQ(tank->bunkerBits, kBunkerFireSeenUp | kBunkerBeenOutside);
  tank->SetPosition({0.0f, 0.0f, 0.0f});
  EXPECT_EQ(Tick(true, -0.5f), 1);
  ExpectLowered("reversing in after being out");
  // A busy lift (bringing another vehicle up) refuses, and the tank keeps what it sits on.
  Idle();
  ASSERT_EQ(BunkerLiftRaise(&B(), nullptr), 1);
  tank->sitsOn = 0;
  EXPECT_EQ(Tick(true, 0.0f), 0);
  EXPECT_EQ(tank->sitsOn, 0u);
  EXPECT_EQ(B().liftState, kLiftRaiseRequested);
  // A dead tank is not taken.
  Idle();
  tank->deathTime = 100;
  EXPECT_EQ(Tick(true, 0.0f), 0);
  EXPECT_EQ(B().liftState, kLiftIdle);
}

TEST_F(ReturnToBunkerTest, CornersOnTheEdgePassTheCentreOnTheEdgeFails) {
  Tick(false, 0.0f);
  struct Row {
    Vec3 position;
    ModelBox box;
    int answer;
  };
  const ModelBox centred{{-2.0f, -1.0f, -3.0f}, {2.0f, 1.0f, 3.0f}};
  const ModelBox leftOfOrigin{{-4.0f, -1.0f, -3.0f}, {0.0f, 1.0f, 3.0f}};
  const Row rows[] = {
      {{8.0f, 0.0f, 7.0f}, centred, 1},        // corners exactly on x = 10 and z = 10
      {{-8.0f, 0.0f, -7.0f}, centred, 1},
      {{8.01f, 0.0f, 0.0f}, centred, 0},       // a corner just beyond
      {{10.0f, 0.0f, 0.0f}, leftOfOrigin, 0},  // the centre on the edge, the corners on it
      {{9.99f, 0.0f, 0.0f}, leftOfOrigin, 1},
  };
  for (const Row& row : rows) {
    Idle();
    tank->bunkerBits = kBunkerFireSeenUp;
    tank->bodyBox = row.box;
    tank->SetPosition(row.position);
    EXPECT_EQ(Tick(true, 0.0f), row.answer) << row.position.x << " " << row.position.z;
    EXPECT_EQ((tank->bunkerBits & kBunkerBeenOutside) != 0, row.answer == 0);
  }
  // The corners are the box's turned with the body: a quarter turn makes it 6 wide.
  Mat34 turned = kMat34Identity;
  turned[0] = 0.0f, turned[2] = -1.0f, turned[6] = 1.0f, turned[8] = 0.0f;
  turned.SetTranslation({8.0f, 0.0f, 0.0f});
  tank->bodyBox = centred;
  tank->SetMatrix(turned);
  Idle();
  EXPECT_EQ(Tick(true, 0.0f), 0);
  tank->SetPosition({7.0f, 0.0f, 0.0f});
  EXPECT_EQ(Tick(true, 0.0f), 1);
}

TEST_F(ReturnToBunkerTest, TheComputerPlayersJeepReportsItsFlag) {
  ComputerPlayer* cp = ComputerPlayerCreate(3);
  cp->participant = &P(0);
  P(0).player = cp;
  TestGroundVehicle jeep(&P(0), kObjectJeep, JeepDriveParams());
  jeep.bodyBox = tank->bodyBox;
  Flag enemyFlag(5, 5);  // of team 5, not the computer player's
  jeep.carriedFlag = &enemyFlag;
  // The brain, the order and the field as a drive home leaves them.
  auto driving = [cp] {
    BrainPostEvent(&cp->brain, kBrainEventMoveAgain);
    cp->brain.targetCellX = 7;
    cp->strategy.busy = 1;
    cp->strategy.enemyFlag = reinterpret_cast<Flag*>(&cp->strategy);  // only compared
  };
  auto reset = [cp] {
    return cp->brain.events.count == 0 && cp->brain.targetCellX == 0 && cp->strategy.busy == 0 &&
           cp->strategy.enemyFlag == nullptr;
  };
  driving();
  P(0).input.fireBits = 0;
  jeep.ReturnToBunker();
  P(0).input.fireBits = 1;
  EXPECT_EQ(jeep.ReturnToBunker(), 1);
  EXPECT_EQ(cp->strategy.capturedTeams[0], 5) << "the flag's team is noted as captured";
  EXPECT_TRUE(reset()) << "brain reset, orders cleared, the enemy flag forgotten";
  jeep.carriedFlag = nullptr;
  cp->strategy.capturedTeams[0] = kNoCapturedTeam;
  driving();
  Idle();
  Tick(false, 0.0f);
  EXPECT_EQ(Tick(true, 0.0f), 1);
  EXPECT_EQ(cp->strategy.capturedTeams[0], kNoCapturedTeam) << "a tank brings no flag";
  EXPECT_TRUE(reset());
}

}  // namespace
}  // namespace vehicletest
