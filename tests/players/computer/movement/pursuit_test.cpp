// Pursuit and attack steering: the firing window and where fire is held back, the
// ASV's alternate shots, the reach of each kind's gun pitch, the emptied flag tower,
// the end of a pursuit that strays from its route, the ASV's evade and the end of an
// attack without ammunition.
#include <gtest/gtest.h>

#include <cmath>

#include "common/math/random.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/strategy/targets.h"
#include "game/world/map/complex.h"
#include "tests/players/computer/movement/movement_world.h"

namespace cpmovetest {
namespace {

using cpworld::kEnemyTeam;

constexpr float kDegree = 3.14159265f / 180.0f;

class PursuitTest : public MovementTest {
 protected:
  // An enemy building straight ahead of the vehicle at the bearing (radians to the
  // right) and elevation (radians up) from the gun's origin, as the head attack point.
  Complex* BuildingAhead(Vehicle* v, float bearing, float elevation, float range = 100.0f) {
    const Mat34& m = *v->GetMatrix();
    Vec3 origin = m.Translation();
    // The ASV's gun origin is 1.98 up along the vehicle's own up axis. Without this shift a target
    // meant to be level at range 100 would lie about 1.1 degrees below the gun.
    if (v->type == kObjectAsv) origin += m.Row(1) * 1.98f;
    // The three weights make a unit vector, so the point is exactly the range away: elevation 10
    // degrees at bearing 0 and range 100 gives 98.5 ahead and 17.4 up.
    const Vec3 dir = m.Row(2) * (std::cos(bearing) * std::cos(elevation)) +
                     m.Row(0) * (std::sin(bearing) * std::cos(elevation)) + m.Row(1) * std::sin(elevation);
    const Vec3 p = origin + dir * range;
    Complex* c = Add("hqbldA1", Vec3{p.x, 0.0f, p.z}, kEnemyTeam);
    AttackAt(p, c);
    return c;
  }
};

TEST_F(PursuitTest, ATankFiresInsideTheWindowAndNotNearItsBunker) {
  struct Row {
    const char* what;
    Vec3 at;
    float side;
    bool fires;
  } rows[] = {
      {"straight ahead", Centre(30, 30), 0.0f, true},
      {"side 0.009", Centre(30, 30), 0.009f, true},
      {"side 0.011", Centre(30, 30), 0.011f, false},
      {"9.9 from the bunker", cpworld::kBunker + Vec3{0, 0, 9.9f}, 0.0f, false},
      {"10.1 from the bunker", cpworld::kBunker + Vec3{0, 0, 10.1f}, 0.0f, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    TestGroundVehicle* v = Ground(kObjectTank, r.at + Vec3{0, 1, 0});
    // The side column is the sine of the bearing, hence the arcsine: 0.009 is 0.9 to the side at
    // range 100 and still fires, 0.011 is 1.1 and does not.
    BuildingAhead(v, std::asin(r.side), 0.0f);
    for (int step = 0; step < 2; ++step) {
      Sentinel();
      PursuitSteer(&cp_->brain, 1);
      ASSERT_TRUE(Sent());
      EXPECT_EQ(In().fireBits, r.fires ? 1u : 0u) << "step " << step;
      EXPECT_EQ(In().throttle, 0.0f);  // an attack point is shot from where it stands
      EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
    }
    if (r.fires) EXPECT_EQ(In().x, 0.0f);
  }
}

TEST_F(PursuitTest, AnAsvFiresOnEveryOtherStep) {
  TestGroundVehicle* v = Ground(kObjectAsv, Centre(30, 30));
  BuildingAhead(v, 0.0f, 0.0f);
  std::vector<std::uint32_t> fired;
  for (int step = 0; step < 4; ++step) {
    PursuitSteer(&cp_->brain, 1);
    fired.push_back(In().fireBits);
    Later(125);
  }
  EXPECT_EQ(fired, (std::vector<std::uint32_t>{1, 0, 1, 0}));
}

// Up is negative. The tank's pitch is the angle over 15 degrees, so 10 up gives -0.667, and 20
// either way is out of reach. The ASV's divisor is 8.1, yet 8.8 down still reaches, with a pitch
// of about 1.086. The jeep reaches a level target but not one a degree up or down. An attack point
// out of reach is dropped.
TEST_F(PursuitTest, EachKindsGunPitchReaches) {
  struct Row {
    const char* what;
    std::uint32_t kind;
    float elevationDegrees;
    bool reaches;
    float y;  // when it reaches
  } rows[] = {
      {"tank 10 up", kObjectTank, 10.0f, true, -10.0f / 15.0f},
      {"tank 20 up", kObjectTank, 20.0f, false, 0},
      {"tank 10 down", kObjectTank, -10.0f, true, 10.0f / 15.0f},
      {"tank 20 down", kObjectTank, -20.0f, false, 0},
      {"ASV 1 up", kObjectAsv, 1.0f, false, 0},
      {"ASV 5 down", kObjectAsv, -5.0f, true, 5.0f / 8.1f},
      {"ASV 8.8 down", kObjectAsv, -8.8f, true, 8.8f / 8.1f},
      {"ASV 9 down", kObjectAsv, -9.0f, false, 0},
      {"jeep level", kObjectJeep, 0.0f, true, 0.0f},
      {"jeep 1 up", kObjectJeep, 1.0f, false, 0},
      {"jeep 1 down", kObjectJeep, -1.0f, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    // Raised by 100 so that the lowest target, 20 degrees down at range 100 and thus 34.2 lower,
    // is still above the ground.
    TestGroundVehicle* v = Ground(r.kind, Centre(30, 30) + Vec3{0, 100, 0});
    BuildingAhead(v, 0.0f, r.elevationDegrees * kDegree);
    PursuitSteer(&cp_->brain, 1);
    EXPECT_EQ(s_->attackPoints != nullptr, r.reaches);
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
    if (r.reaches) EXPECT_NEAR(In().y, r.y, 1e-4f);
  }
  // A pursued tank 20 degrees above the tank's gun is dropped at once.
  Fresh();
  TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 30));
  const Vec3 above = PositionOf(v) + Vec3{0, std::sin(20 * kDegree), std::cos(20 * kDegree)} * 100.0f;
  s_->targetVehicle = Other(2, kObjectTank, above);
  PursuitSteer(&cp_->brain, 2);
  EXPECT_EQ(s_->targetVehicle, nullptr);
}

TEST_F(PursuitTest, AnEmptiedFlagTowerEndsTheOrder) {
  for (bool flagInside : {false, true}) {
    SCOPED_TRACE(flagInside ? "a flag still inside" : "emptied");
    Fresh();
    TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 30));
    const Vec3 p = PositionOf(v) + Vec3{0, 0, 100};
    Complex* tower = Tower(p, kEnemyTeam, 5);
    // Both rows have building 4 in state 3; what differs is the enemy flag. At 20 from the tower
    // it counts as inside and the attack goes on; far off, the tower counts as emptied and is
    // struck from the known towers.
    ComplexBuilding(tower, 4)->state = 3;
    AttackAt(p, tower);
    s_->knownTowers = new AttackPoint{p.x, p.y, p.z, tower, 0, 0, nullptr};
    FlagsInPlay({600, 0, 600}, flagInside ? p + Vec3{20, 0, 0} : Vec3{600, 0, 10});
    // Posted beforehand as a marker: a reset of the brain wipes it, so OrderDone stands alone.
    // Without a reset it is still there beside the step's own MoveAgain.
    BrainPostEvent(&cp_->brain, kBrainEventMoveAgain);
    PursuitSteer(&cp_->brain, 1);
    if (flagInside) {
      EXPECT_NE(s_->knownTowers, nullptr);
      EXPECT_EQ(Events(), (std::vector<int>{kBrainEventMoveAgain, kBrainEventMoveAgain}));
    } else {
      EXPECT_EQ(s_->knownTowers, nullptr);
      EXPECT_EQ(Events(), std::vector<int>{kBrainEventOrderDone});  // the brain was reset first
    }
    FreeAttackPoints(&s_->knownTowers);
  }
}

// A building's attack point is kept at 15000 ms and given up at 15001, so the limit itself is
// still in time. A tower gets longer, but has been given up by 20001. A complex given up is
// flagged as recently attacked; one still under attack is not.
TEST_F(PursuitTest, AttackPointsAreGivenUpByTime) {
  struct Row {
    bool tower;
    std::uint32_t after;
    bool kept;
  } rows[] = {{false, 15000, true}, {false, 15001, false}, {true, 15001, true}, {true, 20001, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << (r.tower ? "tower " : "building ") << r.after);
    Fresh();
    TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 30));
    const Vec3 p = PositionOf(v) + Vec3{0, 0, 100};
    FlagsInPlay({600, 0, 600}, p + Vec3{20, 0, 0});
    Complex* c = r.tower ? Tower(p, kEnemyTeam, 5) : Add("hqbldA1", p, kEnemyTeam);
    AttackAt(p, c);
    s_->attackStart = g_worldSettings.gameTimeMs;
    Later(r.after);
    PursuitSteer(&cp_->brain, 1);
    EXPECT_EQ(s_->attackPoints != nullptr, r.kept);
    EXPECT_EQ((c->flags & kComplexRecentlyAttacked) == 0, r.kept);
  }
}

TEST_F(PursuitTest, APursuitFarFromItsRouteEndsButStillSteers) {
  TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 30));
  s_->targetVehicle = Other(2, kObjectTank, PositionOf(v) + Vec3{0, 0, 50});
  s_->targetVehicle->hitPoints = 100;  // strong: the tank drives at it
  s_->pursuitLocked = 1;
  s_->pursuitUntil = g_worldSettings.gameTimeMs + 60000;
  Grid({{30, 4}, {30, 3}});  // 260 away
  PursuitSteer(&cp_->brain, 2);
  EXPECT_EQ(s_->targetVehicle, nullptr);
  EXPECT_EQ(s_->pursuitLocked, 0);
  // The target is gone after the step, yet the record sent still drives at it with full throttle,
  // so the tank is not left without input.
  EXPECT_EQ(In().throttle, 1.0f);
  EXPECT_EQ(Events(), (std::vector<int>{kBrainEventMoveAgain, kBrainEventMoveAgain}));
  // Within 250 the pursuit goes on.
  s_->targetVehicle = Other(2, kObjectTank, PositionOf(v) + Vec3{0, 0, 50});
  Grid({{30, 10}, {30, 11}});
  PursuitSteer(&cp_->brain, 2);
  EXPECT_NE(s_->targetVehicle, nullptr);
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
}

TEST_F(PursuitTest, TheLockDeadlineDropsTheTarget) {
  TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 30));
  s_->targetVehicle = Other(2, kObjectTank, PositionOf(v) + Vec3{0, 0, 50});
  s_->pursuitLocked = 1;
  // The deadline is the current time, so reaching it already counts as expired.
  s_->pursuitUntil = g_worldSettings.gameTimeMs;
  PursuitSteer(&cp_->brain, 2);
  EXPECT_EQ(s_->targetVehicle, nullptr);
  EXPECT_EQ(s_->pursuitLocked, 0);
}

TEST_F(PursuitTest, AnAsvEvadesOneWayThenBacksOff) {
  RandomSeed(11);
  // The evading side comes from the low bit of one random draw. The test draws it first to know
  // the answer, then seeds again so that the step gets the same number. Another draw between the
  // second seeding and the step would break the prediction.
  const float direction = Random() & 1 ? -1.0f : 1.0f;
  RandomSeed(11);
  TestGroundVehicle* v = Ground(kObjectAsv, Centre(30, 30));
  BuildingAhead(v, 0.3f, 0.0f);
  s_->evade = 1;
  PursuitSteer(&cp_->brain, 1);
  EXPECT_EQ(In().x, direction);
  EXPECT_EQ(In().throttle, -1.0f);  // flat ground behind
  Later(899);
  PursuitSteer(&cp_->brain, 1);
  EXPECT_EQ(In().x, direction);
  // 899 and 1 make 900 ms, at which the sideways turn stops.
  Later(1);
  PursuitSteer(&cp_->brain, 1);
  EXPECT_EQ(In().x, 0.0f);
  // 900 and 5101 make 6001 ms since the evade began, and by then it is over.
  Later(5101);
  PursuitSteer(&cp_->brain, 1);
  EXPECT_EQ(s_->evade, 0);
  // Not evading: the clock goes back to 0.
  PursuitSteer(&cp_->brain, 1);
  EXPECT_EQ(g_moveRun.evadeStart, 0u);
}

TEST_F(PursuitTest, WithoutAmmunitionTheAttackEnds) {
  TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 30));
  BuildingAhead(v, 0.0f, 0.0f);
  s_->targetVehicle = Other(2, kObjectTank, PositionOf(v) + Vec3{0, 0, 50});
  g_cpAmmoHook = [](Vehicle*) { return 0; };
  PursuitSteer(&cp_->brain, 1);
  EXPECT_EQ(s_->attackPoints, nullptr);
  EXPECT_EQ(s_->targetVehicle, nullptr);
  // The sentinel from SetUp is still in place: without ammunition both the attack point and the
  // target vehicle are dropped and no record goes out.
  EXPECT_FALSE(Sent());
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
}

}  // namespace
}  // namespace cpmovetest
