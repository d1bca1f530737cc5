// The computer player's jet step on the small strategy world: the gun (ahead only),
// the missiles (after the lock, a few per approach point at surface targets, 2 s
// apart), the bomb released over the tower, the break-away from a place it circles,
// the pull-up when the ground ahead blocks its path and the height it holds over the
// ground ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/air/jet_flight.h"
#include "game/players/computer/movement/movement.h"
#include "tests/players/computer/strategy_world.h"

namespace cpworld {
namespace {

constexpr std::uint8_t kMissile = 0x01, kGun = 0x04, kBomb = 0x40;

// A jet whose lock-on record the test sets.
class LockingJet : public StubVehicle {
 public:
  LockingJet() : StubVehicle(kObjectJet, kOwnTeam) {}
  LockOnRef* LockOnRecord() override { return &lock; }
  LockOnRef lock{0, 0};
};

class JetFlightTest : public StrategyWorldTest {
 protected:
  // The jet at the point, level with its nose along +z, flying a route point far
  // ahead; its lock held since the start unless the test says otherwise.
  LockingJet* Fly(const Vec3& at) {
    jet_ = std::make_unique<LockingJet>();
    jet_->At(at);
    SetVehicle(jet_.get());
    Brain& b = cp_->brain;
    b.localPath = b.localPathHead = new PathPoint{at.x, at.z + 2000.0f, nullptr};
    b.arrivalRadius = 75.0f;
    s_->order = kOrderRaid;
    return jet_.get();
  }
  std::vector<int> Step() {
    CPUMoveToAir(&cp_->brain);
    return Events();
  }
  void Tower(const Vec3& p) {
    s_->order = kOrderAttack;
    s_->knownTowers = new AttackPoint;
    s_->knownTowers->x = p.x, s_->knownTowers->y = p.y, s_->knownTowers->z = p.z;
  }
  // Marks the record the session holds, so that a step that sends none shows.
  void MarkInput() { me_->input.throttle = 0.77f; }
  bool InputSent() const { return me_->input.throttle != 0.77f; }
  void TearDown() override {
    BrainFreePaths(&cp_->brain);
    SetVehicle(nullptr);
    StrategyWorldTest::TearDown();
    jet_.reset();
  }
  std::unique_ptr<LockingJet> jet_;
};

TEST_F(JetFlightTest, TheGunFiresAtWhatLiesAheadAndMissilesOnlyOnceTheLockHolds) {
  struct Case {
    const char* what;
    Vec3 target;  // a helicopter, from the jet at (300, 100, 300)
    bool locked;
    bool gun, missile;
  } cases[] = {
      {"ahead", {300, 100, 600}, true, true, true},
      {"ahead, 8 degrees off", {300 + 300 * std::tan(8.0f * 3.14159265f / 180), 100, 600}, true, true, true},
      {"ahead, 8.2 degrees off", {300 + 300 * std::tan(8.2f * 3.14159265f / 180), 100, 600}, true, false, true},
      {"straight behind", {300, 100, 0}, true, false, true},
      {"ahead, the lock not yet complete", {300, 100, 600}, false, true, false},
      // Half the missiles' range away.
      {"ahead, 500 away", {300, 100, 800}, true, true, false},
  };
  for (const Case& c : cases) {
    Fresh();
    LockingJet* jet = Fly({300, 100, 300});
    jet->lock.lockTime = std::int32_t(CpGameTime()) + (c.locked ? 0 : 1);
    s_->targetVehicle = Other(2, kObjectHeli, c.target);
    Step();
    ASSERT_NE(s_->targetVehicle, nullptr) << c.what;
    EXPECT_EQ((me_->input.fireBits & kGun) != 0, c.gun) << c.what;
    EXPECT_EQ((me_->input.fireBits & kMissile) != 0, c.missile) << c.what;
    EXPECT_EQ(me_->jetEasy, 0) << c.what;
  }
}

TEST_F(JetFlightTest, AtASurfaceTargetItFiresAFewMissiles2sApartPerApproachPoint) {
  // A tank 400 ahead on the ground, the jet 150 above it with its lock held; a step
  // every 500 ms for 10 s. The clock starts at the first locked step.
  struct Case {
    int mode;
    std::vector<std::uint32_t> shots;  // game ms of the missiles
  } cases[] = {
      {3, {12000, 14000}},
      {4, {12000, 14000, 16000}},
      {2, {12000}},
      {1, {12000}},
  };
  for (const Case& c : cases) {
    Fresh();
    g_worldSettings.cp_ctrl.def_mode = c.mode;
    Fly({300, 150, 300});
    Vehicle* tank = Other(2, kObjectTank, {300, 0, 700});
    std::vector<std::uint32_t> shots;
    for (std::uint32_t t = 10000; t <= 20000; t += 500) {
      g_worldSettings.gameTimeMs = t;
      s_->targetVehicle = tank;
      s_->targetIsSurface = 1;
      Step();
      if (me_->input.fireBits & kMissile) shots.push_back(t);
    }
    EXPECT_EQ(shots, c.shots) << c.mode;
  }
  // Passing an approach point gives the next approach its missiles again.
  EXPECT_EQ(g_jetFlight.surfaceMissiles, 1u);
  cp_->brain.approachPath = cp_->brain.approachPathHead = new PathPoint{300, 350, nullptr};
  g_worldSettings.gameTimeMs = 20500;
  Step();
  EXPECT_EQ(s_->targetVehicle, nullptr);
  EXPECT_EQ(cp_->brain.approachPath, nullptr);
  EXPECT_EQ(cp_->brain.approachPathHead, nullptr);
  EXPECT_EQ(g_jetFlight.surfaceMissiles, 0u);
  s_->targetVehicle = Other(2, kObjectTank, {300, 0, 700});
  g_worldSettings.gameTimeMs = 22000;
  Step();
  EXPECT_NE(me_->input.fireBits & kMissile, 0);
  // Each game starts the clock and the count afresh.
  ComputerPlayerRunReset();
  EXPECT_EQ(g_jetFlight.surfaceMissiles, 0u);
  EXPECT_EQ(g_jetFlight.missile.started, 0);
}

TEST_F(JetFlightTest, TheBombIsReleasedWhenItWouldLandWithin30OfTheTower) {
  // 40 above the tower's foot at 50 a second under a gravity of 20: the bomb lands
  // 100 ahead, at (300, 0, 400).
  struct Case {
    float towerZ;
    bool carrier;
    bool released;
  } cases[] = {{429.9f, false, true}, {430.0f, false, false}, {370.1f, false, true}, {370.0f, false, false},
               {400.0f, true, true}};
  for (const Case& c : cases) {
    Fresh();
    g_worldSettings.prefs.gravity = -20.0f;
    LockingJet* jet = Fly({300, 40, 300});
    jet->speed = 50.0f;
    Tower({300, 0, c.towerZ});
    StubVehicle carrier(kObjectCarrier, kOwnTeam);
    carrier.At({2005, 0, 3005});
    if (c.carrier) me_->carrier = &carrier;
    const std::vector<int> events = Step();
    EXPECT_EQ((me_->input.fireBits & kBomb) != 0, c.released) << c.towerZ;
    if (c.released) {
      // The order is over: home, to the carrier, or the jet is given up without one.
      EXPECT_EQ(s_->order, kOrderGoHome) << c.towerZ;
      EXPECT_EQ(s_->busy, 1) << c.towerZ;
      EXPECT_EQ(cp_->brain.localPath, nullptr) << c.towerZ;
      if (c.carrier) {
        EXPECT_EQ(Target(), std::make_pair(200, 300));
        EXPECT_EQ(events, std::vector<int>{kBrainEventPlan});
        EXPECT_TRUE(game_->requests.empty());
      } else {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(game_->requests, std::vector<int>{kGiveUpVehicleKind});
      }
    } else {
      EXPECT_EQ(s_->order, kOrderAttack) << c.towerZ;
      EXPECT_EQ(events, std::vector<int>{kBrainEventMoveAgain}) << c.towerZ;
    }
    me_->carrier = nullptr;
  }
}

TEST_F(JetFlightTest, AfterCirclingFor15sWithin200ItBreaksAwayTo700OffInXAndZ) {
  struct Case {
    const char* what;
    std::uint32_t after;  // ms after the check began
    float moved;          // from where it began, along x
    bool target;
    bool breaks;
  } cases[] = {
      {"15 s, still there", 15000, 0.0f, false, false},
      {"15.001 s, 199 off", 15001, 199.0f, false, true},
      {"15.001 s, 200 off", 15001, 200.0f, false, false},
      {"20 s, still there, chasing a target", 20000, 0.0f, true, false},
  };
  for (const Case& c : cases) {
    Fresh();
    LockingJet* jet = Fly({300, 100, 300});
    Vehicle* target = c.target ? Other(2, kObjectHeli, {300, 100, 900}) : nullptr;
    s_->targetVehicle = target;
    Step();
    const std::uint32_t start = CpGameTime();
    EXPECT_EQ(s_->flightClock, c.target ? 0u : start) << c.what;
    jet->At({300 + c.moved, 100, 300});
    g_worldSettings.gameTimeMs = start + c.after;
    MarkInput();
    const std::vector<int> events = Step();
    EXPECT_EQ(events, std::vector<int>{kBrainEventMoveAgain}) << c.what;
    const PathPoint* escape = cp_->brain.approachPath;
    EXPECT_EQ(escape != nullptr, c.breaks) << c.what;
    EXPECT_EQ(InputSent(), !c.breaks) << c.what;
    if (escape) {
      // The nose's direction (+z) is added too.
      EXPECT_FLOAT_EQ(escape->x, 300 + c.moved + 700);
      EXPECT_FLOAT_EQ(escape->z, 300 + 1 + 700);
      EXPECT_EQ(escape->next, nullptr);
    } else if (!c.target && c.after > 15000) {
      // Moved on: the check starts again from here.
      EXPECT_EQ(s_->flightClock, start + c.after) << c.what;
      EXPECT_FLOAT_EQ(s_->flightPos.x, 300 + c.moved) << c.what;
    }
  }
}

// Every throttle setting of the step keeps the jet above its hover threshold: in the
// hover its rudder does nothing, so a jet sent at the cruise setting (0.4 of the axis,
// a speed of 42 against the threshold of 49.17) could never turn onto its route, and
// it burnt its fuel within half a minute. The settings keep their order.
TEST_F(JetFlightTest, EveryThrottleSettingKeepsTheJetFlyingAboveTheHover) {
  const auto& k = g_worldSettings.obj_jet;
  const auto speedOf = [&](float axis) { return (axis + 1.0f) / 2.0f * k.speed_max; };
  struct Case {
    const char* what;
    Vec3 target;  // none when x is 0
    bool tower, docking;
  } cases[] = {
      {"cruising", {0, 0, 0}, false, false},
      {"a target far off (full throttle)", {300, 100, 1300}, false, false},
      {"a target close ahead", {300, 100, 600}, false, false},
      {"a target right ahead at its height", {300, 100, 360}, false, false},
      {"near the tower", {0, 0, 0}, true, false},
      {"on the approach home", {0, 0, 0}, false, true},
  };
  float full = 0.0f, near = 0.0f;
  for (const Case& c : cases) {
    Fresh();
    Fly({300, 100, 300});
    if (c.target.x != 0.0f) s_->targetVehicle = Other(2, kObjectHeli, c.target);
    if (c.tower) Tower({300, 0, 700});
    s_->dockingStarted = c.docking ? 1 : 0;
    Step();
    const float speed = speedOf(cp_->brain.input.throttle);
    EXPECT_GT(speed, k.hover_threshhold) << c.what;
    EXPECT_LE(speed, k.speed_max) << c.what;
    if (c.target.z == 1300) full = speed;
    if (c.tower) near = speed;
  }
  EXPECT_FLOAT_EQ(full, k.speed_max);
  EXPECT_LT(near, full);
}

// A ridge of height 40 across the map from z = 400 to 420, and a peak of 150 at
// z = 610, beyond the 290 units a jet at z = 300 looks along.
class JetRidgeTest : public JetFlightTest {
  void Shape(MapBuilder& b) override {
    for (int x = 0; x <= 63; ++x) {
      b.SetLevel(x, 40, 40);
      b.SetLevel(x, 41, 40);
      b.SetLevel(x, 42, 40);
      b.SetLevel(x, 61, 150);
    }
  }
};

TEST_F(JetRidgeTest, ItPullsUpWhenTheGroundBlocksTheProbeAhead) {
  struct Case {
    const char* what;
    float z, height;
    bool surfaceTarget, overTower, docking;
    bool pullsUp, escapes;
  } cases[] = {
      {"the probe 50 ahead short of the ridge", 340, 30, false, false, false, false, false},
      {"the probe 50 ahead in the ridge", 360, 30, false, false, false, true, false},
      {"the probe 175 ahead in the ridge, a surface target", 250, 30, true, false, false, true, true},
      {"the probe 50 ahead clear of the ridge", 250, 30, false, false, false, false, false},
      {"over the tower", 360, 30, false, true, false, false, false},
      {"docking 30 above the ground", 250, 30, false, false, true, true, false},
      {"docking 50 above the ground", 250, 50, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    Fresh();
    Fly({300, c.height, c.z});
    if (c.surfaceTarget) {
      s_->targetVehicle = Other(2, kObjectTank, {300, 0, 560});
      s_->targetIsSurface = 1;
    }
    if (c.overTower) Tower({300, 0, 800});
    if (c.docking) {
      s_->dockingStarted = 1;
      s_->desiredAltitude = 45.0f;
    }
    MarkInput();
    EXPECT_EQ(Step(), std::vector<int>{kBrainEventMoveAgain}) << c.what;
    EXPECT_EQ(InputSent(), !c.escapes) << c.what;
    EXPECT_EQ(cp_->brain.input.y == -1.0f, c.pullsUp) << c.what;
    const PathPoint* escape = cp_->brain.approachPath;
    ASSERT_EQ(escape != nullptr, c.escapes) << c.what;
    if (escape) {
      EXPECT_FLOAT_EQ(escape->x, 300 + 700);
      EXPECT_FLOAT_EQ(escape->z, c.z + 1 + 700);
    }
  }
}

TEST_F(JetRidgeTest, ItHoldsTheHeightOverTheHighestGroundOfTheNext290Units) {
  // The ridge (40) counts and the peak does not: 40 + 25 = 65, unless the orders ask
  // for more. The nose is level.
  struct Case {
    float height, asked;
    float y;
  } cases[] = {
      {65 + 30, 0, 0.7f},     // too high by 30: nose down at 0.2 wanted
      {65 - 30, 0, -0.7f},    // too low: nose up
      {65 + 8, 0, 0.105f},    // a little high: 0.05 wanted, the small step
      {65 + 1.5f, 0, 0.0f},   // close enough
      {65 + 30, 200, -0.7f},  // the orders ask for 200
  };
  for (const Case& c : cases) {
    Fresh();
    Fly({300, c.height, 300});
    s_->desiredAltitude = c.asked;
    Step();
    EXPECT_FLOAT_EQ(cp_->brain.input.y, c.y) << c.height << " " << c.asked;
  }
}

}  // namespace
}  // namespace cpworld
