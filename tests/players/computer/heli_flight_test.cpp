// The computer player's helicopter step on the small strategy world: the flying
// height it aims for by the defences around it, the ground it looks at ahead, the
// dispatch that lets go of a target near a carrier, the attack point it cannot aim
// down at, the firing cone (ahead only), the end of its route and the clocks that
// each game starts afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/ground/ground.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/air/heli_flight.h"
#include "game/players/computer/movement/movement.h"
#include "game/vehicles/heli/heli.h"
#include "tests/players/computer/strategy_world.h"

namespace cpworld {
namespace {

constexpr std::uint8_t kClimb = 0x10, kDescend = 0x40, kFire = 0x05;

class HeliFlightTest : public StrategyWorldTest {
 protected:
  // The helicopter at the point, nose along +z (level), flying one route point far
  // ahead (beyond the 500 within which it slows for its last point).
  StubVehicle* Fly(const Vec3& at) {
    StubVehicle* heli = Own(kObjectHeli, at);
    Brain& b = cp_->brain;
    b.localPath = b.localPathHead = new PathPoint{at.x, at.z + 600.0f, nullptr};
    b.targetCellX = 30;
    b.targetCellZ = 60;
    b.arrivalRadius = 25.0f;
    s_->order = kOrderAttack;
    return heli;
  }
  // One step; the events it queued.
  std::vector<int> Step() {
    CPUMoveToAir(&cp_->brain);
    return Events();
  }
  void Point(const Vec3& p) {
    FreeAttackPoints(&s_->attackPoints);
    s_->attackPoints = new AttackPoint;
    s_->attackPoints->x = p.x, s_->attackPoints->y = p.y, s_->attackPoints->z = p.z;
  }
  void TearDown() override {
    BrainFreePaths(&cp_->brain);
    FreeAttackPoints(&s_->attackPoints);
    StrategyWorldTest::TearDown();
  }
};

// A ridge of height 40 from z = 400 to 420 across the map (100 ahead of a helicopter
// at z = 300), and a peak of 150 beyond the 200 units it looks along.
class RidgeTest : public HeliFlightTest {
  void Shape(MapBuilder& b) override {
    for (int x = 0; x <= 63; ++x) {
      b.SetLevel(x, 40, 40);
      b.SetLevel(x, 41, 40);
      b.SetLevel(x, 42, 40);
      b.SetLevel(x, 53, 150);
    }
  }
};

TEST_F(HeliFlightTest, TheHeightBandsFollowTheDefencesNearTheHelicopter) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, Vec3>> enemies;  // turret or SAM, at
    bool own;                                           // of the own team
    float band;
  };
  // On the ground level with the defences, so that distances are whole.
  const Vec3 at{300, 0, 300};
  const Case cases[] = {
      {"no defences", {}, false, 30.0f},
      {"an own turret near", {{"detwsA1", {300, 0, 180}}}, true, 30.0f},
      {"an enemy turret 149 away", {{"detwsA1", {300 - 149, 0, 300}}}, false, 35.0f},
      // No enemy SAM on the map: a turret standing 20 higher than the ground under the
      // helicopter raises the band by that much.
      {"an enemy turret 101 away and 20 up", {{"detwsA1", {300 - 99, 20, 300}}}, false, 55.0f},
      {"an enemy SAM 299 away", {{"desbsA1", {300 - 299, 0, 300}}}, false, 10.0f},
      {"a SAM near beats a turret near", {{"detwsA1", {300, 0, 180}}, {"desbsA1", {10, 0, 300}}}, false, 10.0f},
      // Defences on the map, none near: the height the orders asked for stays.
      {"an enemy turret 160 away", {{"detwsA1", {300 - 160, 0, 300}}}, false, kStartAltitude},
  };
  for (const Case& c : cases) {
    Fresh();
    for (const auto& [name, p] : c.enemies) Add(name, p, c.own ? kOwnTeam : kEnemyTeam);
    Fly(at);
    const std::vector<int> events = Step();
    EXPECT_EQ(events, std::vector<int>{kBrainEventMoveAgain}) << c.what;
    EXPECT_FLOAT_EQ(s_->desiredAltitude, c.band) << c.what;
    EXPECT_EQ(me_->heliScheme, kHeliAirplane) << c.what;
  }
}

TEST_F(RidgeTest, ItHoldsTheBandAboveTheHighestGroundOfTheNext200Units) {
  // The ridge (40) counts, the peak 250 ahead does not; the height bobs by 5 either
  // way, so 7 above or below the band decides the button.
  struct Case {
    float height;
    std::uint8_t buttons;
  } cases[] = {{40 + 30 + 7, kDescend}, {40 + 30 - 7, kClimb}};
  for (const Case& c : cases) {
    Fresh();
    Fly({300, c.height, 300});
    Step();
    EXPECT_EQ(cp_->brain.input.fireBits & (kClimb | kDescend), c.buttons) << c.height;
    // Climbing or sinking to the band without anything to attack, at 0.6 throttle.
    EXPECT_FLOAT_EQ(cp_->brain.input.throttle, 0.6f) << c.height;
  }
}

TEST_F(HeliFlightTest, ATargetWithinCarrierRangeOfAnyCarrierIsLetGo) {
  struct Case {
    float distance;  // from the second carrier, along x
    bool dropped;
  } cases[] = {{999.0f, true}, {1000.0f, false}, {-999.0f, true}};
  for (const Case& c : cases) {
    Fresh();
    // One carrier far off, then one of the enemy's (any team counts).
    StubVehicle farOff(kObjectCarrier, kOwnTeam), near(kObjectCarrier, kEnemyTeam);
    farOff.At({5000, 0, 5000});
    near.At({0, 0, 600});
    world_->carriers.objects = {&farOff, &near};
    Fly({2000, 60, 2000});
    StubVehicle* target = Other(2, kObjectHeli, {c.distance, 60, 600});
    s_->targetVehicle = target;
    Step();
    EXPECT_EQ(s_->targetVehicle == nullptr, c.dropped) << c.distance;
    world_->carriers.objects.clear();
  }
  // Without carriers the distance is 99999: the target stays.
  Fresh();
  Fly({2000, 60, 2000});
  s_->targetVehicle = Other(2, kObjectHeli, {0, 60, 600});
  EXPECT_EQ(NearestCarrierDistance({0, 60, 600}), 99999);
  Step();
  EXPECT_NE(s_->targetVehicle, nullptr);
}

TEST_F(HeliFlightTest, AnAttackPointTooSteeplyBelowIsGivenUpAtOnce) {
  // The helicopter 60 above the ground: a point whose horizontal distance less 10 is
  // at most that height cannot be aimed at.
  struct Case {
    float distance;
    bool kept;
  } cases[] = {{0.0f, false}, {70.0f, false}, {70.5f, true}, {150.0f, true}};
  for (const Case& c : cases) {
    Fresh();
    Fly({300, 60, 300});
    Point({300, 0, 300 + c.distance});
    Step();
    EXPECT_EQ(s_->attackPoints != nullptr, c.kept) << c.distance;
    EXPECT_EQ(s_->attackStart != 0, c.kept) << c.distance;
  }
}

TEST_F(HeliFlightTest, ItFiresOnlyAtWhatLiesStraightAheadInRangeAndInSight) {
  struct Case {
    const char* what;
    Vec3 point;
    bool fires;
  } cases[] = {
      {"ahead", {300, 60, 400}, true},
      {"ahead, 5 degrees off", {300 + 100 * 0.0875f, 60, 400}, true},
      {"ahead, 6 degrees off", {300 + 100 * 0.1051f, 60, 400}, false},
      {"straight behind", {300, 60, 200}, false},
      {"ahead, out of range", {300, 60, 300 + 201}, false},
  };
  for (const Case& c : cases) {
    Fresh();
    Fly({300, 60, 300});
    Point(c.point);
    Step();
    ASSERT_NE(s_->attackPoints, nullptr) << c.what;
    EXPECT_EQ((cp_->brain.input.fireBits & kFire) == kFire, c.fires) << c.what;
    EXPECT_EQ(s_->stuckCheckTime == CpGameTime(), c.fires) << c.what;
  }
  EXPECT_TRUE(AimAhead({0, 0, 1}, {0, 0, 1}, 0.995f));
  EXPECT_FALSE(AimAhead({0, 0, -1}, {0, 0, 1}, 0.995f));
}

// A hill between the helicopter and its point hides it.
class HillTest : public HeliFlightTest {
  void Shape(MapBuilder& b) override {
    for (int x = 0; x <= 63; ++x) b.SetLevel(x, 35, 120);
  }
};

TEST_F(HillTest, APointBehindAHillIsNotFiredAt) {
  Fly({300, 60, 300});
  Point({300, 60, 400});
  Step();
  EXPECT_EQ(cp_->brain.input.fireBits & kFire, 0);
}

TEST_F(HeliFlightTest, TheLastRoutePointReachedEndsTheOrderWithTheInputCleared) {
  Fly({300, 60, 300});
  cp_->brain.localPath->z = 310.0f;  // within the arrival radius of 25
  EXPECT_EQ(Step(), std::vector<int>{kBrainEventOrderDone});
  EXPECT_EQ(cp_->brain.localPath, nullptr);
  EXPECT_EQ(cp_->brain.localPathHead, nullptr);
  EXPECT_EQ(cp_->brain.input.fireBits, 0);
  EXPECT_EQ(cp_->brain.input.throttle, 0.0f);
}

// Going home near its carrier the helicopter holds the docking band (45 above the sea,
// bobbing by 5) until it is over the part of the landing box that its rotor can sink
// through without touching the island, port of the lift; there it sinks into the box.
TEST_F(HeliFlightTest, ItSinksIntoTheLandingBoxOnlyWhereItsRotorClearsTheIsland) {
  struct Case {
    const char* what;
    float x, z;  // in the carrier's frame
    bool sinks;
  } cases[] = {
      {"over the lift", -7.3f, -47.55f, true},
      {"ahead of the island, over the box's port edge", -16.0f, -15.0f, true},
      {"over the island, 30 from the home point", -30.0f, -49.0f, false},
      {"over the box's port strip beside the island", -15.0f, -50.0f, false},
      {"starboard of the box", 10.0f, -47.0f, false},
      {"astern of the box", -7.3f, -95.0f, false},
  };
  // Sailing north, and turned to sail east (right axis (0, 0, -1)).
  const Mat34 headings[] = {kMat34Identity, {{0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 0}}};
  const Vec3 carrierAt{300, 0, 300};
  for (const Mat34& heading : headings)
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (heading[6] == 1.0f ? ", sailing east" : "");
      Fresh();
      StubVehicle carrier(kObjectCarrier, kOwnTeam);
      for (int i = 0; i < 9; ++i) carrier.record.parts[0].rot[i] = heading[i];
      carrier.At(carrierAt);
      me_->carrier = &carrier;
      const Vec3 at = carrierAt + heading.Row(0) * c.x + heading.Row(2) * c.z + Vec3{0, 30, 0};
      Fly(at);
      s_->order = kOrderGoHome;
      Step();
      // The docking band, also on a map without defences.
      EXPECT_EQ(s_->dockingStarted, 1) << what;
      EXPECT_FLOAT_EQ(s_->desiredAltitude, 45.0f) << what;
      EXPECT_EQ(HeliOverClearLandingBox(at, &carrier), c.sinks) << what;
      EXPECT_EQ(cp_->brain.input.fireBits & (kClimb | kDescend), c.sinks ? kDescend : kClimb) << what;
      me_->carrier = nullptr;
    }
}

// The order home ends on the lift (the landing resets the brain), not at the route's one
// point, the carrier's cell when the order was given: within 500 of the home point the
// point is kept and the step goes on steering and sinking; farther off it is used up.
TEST_F(HeliFlightTest, DockingTheRoutesLastPointIsKeptUntilTheLanding) {
  struct Case {
    const char* what;
    float carrierZ;  // the carrier's distance ahead of the helicopter
    bool docking;
  } cases[] = {{"over the lift", 47.55f, true}, {"900 from its carrier", 900.0f, false}};
  for (const Case& c : cases) {
    Fresh();
    StubVehicle carrier(kObjectCarrier, kOwnTeam);
    carrier.At({300, 0, 300 + c.carrierZ});
    me_->carrier = &carrier;
    Fly({300, 30, 300});
    cp_->brain.localPath->z = 310.0f;  // within the arrival radius of 25
    s_->order = kOrderGoHome;
    const std::vector<int> events = Step();
    EXPECT_EQ(events, std::vector<int>{c.docking ? kBrainEventMoveAgain : kBrainEventOrderDone}) << c.what;
    EXPECT_EQ(cp_->brain.localPath != nullptr, c.docking) << c.what;
    if (c.docking) EXPECT_EQ(cp_->brain.input.fireBits & (kClimb | kDescend), kDescend) << c.what;
    me_->carrier = nullptr;
  }
}

// Wherever the rule lets it sink, no contact point of the helicopter, level and at any
// heading, touches the carrier's hull on the way from above the box's top to 13 above
// the carrier (its skids are then still above the deck).
TEST_F(HeliFlightTest, WhereItMaySinkItsContactPointsMissTheCarriersHull) {
  StubVehicle carrier(kObjectCarrier, kOwnTeam);
  carrier.At({300, 0, 300});
  int clear = 0;
  for (float x = -17.0f; x <= 2.0f; x += 1.0f)
    for (float z = -90.0f; z <= -10.0f; z += 4.0f) {
      const Vec3 over{300 + x, 0, 300 + z};
      if (!HeliOverClearLandingBox(over, &carrier)) continue;
      ++clear;
      for (int degrees = 0; degrees < 360; degrees += 30) {
        const float a = float(degrees) * 3.14159265f / 180.0f;
        const Vec3 right{std::cos(a), 0, -std::sin(a)}, forward{std::sin(a), 0, std::cos(a)};
        for (float y : {22.0f, 19.0f, 16.0f, 13.0f})
          for (const Vec3& c : HeliContactPoints) {
            const Vec3 w = over + right * c.x + Vec3{0, y + c.y, 0} + forward * c.z;
            ASSERT_FALSE(PointInShipHull(w, &carrier)) << x << " " << z << " heading " << degrees << " at " << y;
          }
      }
    }
  // The lane starboard of the island and the stretch ahead of it.
  EXPECT_GT(clear, 200);
}

TEST_F(HeliFlightTest, EachGameStartsTheHoverClockAfresh) {
  // A point 50 away that the helicopter hovers near: skipped after 15 s of hovering.
  auto hoverNear = [&](std::uint32_t start) {
    Fly({300, 60, 300});
    cp_->brain.localPath->z = 350.0f;
    g_worldSettings.gameTimeMs = start;
    Step();
    EXPECT_NE(cp_->brain.localPath, nullptr) << start;
  };
  hoverNear(50000);
  g_worldSettings.gameTimeMs = 65001;
  EXPECT_EQ(Step(), std::vector<int>{kBrainEventOrderDone});
  // The next game's clock starts at 0 again: 1 s of hovering skips nothing.
  ComputerPlayerRunReset();
  hoverNear(1000);
  g_worldSettings.gameTimeMs = 2000;
  EXPECT_EQ(Step(), std::vector<int>{kBrainEventMoveAgain});
  EXPECT_NE(cp_->brain.localPath, nullptr);
}

}  // namespace
}  // namespace cpworld
