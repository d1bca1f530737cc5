// The PT boat's step: nowhere to steer for ends the order, the boat holds its place to
// shoot, and an attack on a complex ends once its first building is hit.
#include <gtest/gtest.h>

#include "game/players/computer/movement/movement.h"
#include "game/world/map/complex.h"
#include "tests/players/computer/movement/movement_world.h"

namespace cpmovetest {
namespace {

using cpworld::kEnemyTeam;

class BoatTest : public MovementTest {};

TEST_F(BoatTest, NowhereToSteerForEndsTheOrder) {
  Ground(kObjectPtBoat, Centre(30, 30));
  cp_->brain.input.throttle = 1.0f;
  CPUMoveTo(&cp_->brain);
  EXPECT_EQ(Events(), (std::vector<int>{kBrainEventMoveFailed, kBrainEventOrderDone}));
  EXPECT_EQ(cp_->brain.input.throttle, 0.0f);
  EXPECT_EQ(cp_->brain.input.fireBits, 0u);
  EXPECT_FALSE(Sent());
}

TEST_F(BoatTest, ItHoldsItsPlaceToShootAnAttackPoint) {
  struct Row {
    float speed, throttle;
  } rows[] = {{5.0f, -1.0f}, {0.0f, 0.8f}, {-1.0f, 0.8f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.speed);
    Fresh();
    TestGroundVehicle* v = Ground(kObjectPtBoat, Centre(30, 30));
    v->speed = r.speed;
    const Vec3 p = PositionOf(v) + Vec3{0, 0, 100};
    AttackAt(p, Turret(p, kEnemyTeam));
    Grid({{30, 40}, {30, 41}});
    CPUMoveTo(&cp_->brain);
    ASSERT_TRUE(Sent());
    EXPECT_EQ(In().throttle, r.throttle);
    EXPECT_EQ(In().fireBits, 1u);  // the deck gun, straight ahead
  }
}

TEST_F(BoatTest, AnAttackOnAComplexEndsOnceItsFirstBuildingIsHit) {
  TestGroundVehicle* v = Ground(kObjectPtBoat, Centre(30, 30));
  const Vec3 p = PositionOf(v) + Vec3{0, 0, 100};
  Complex* turret = Turret(p, kEnemyTeam);
  AttackAt(p, turret);
  Grid({{30, 40}, {30, 41}});
  CPUMoveTo(&cp_->brain);
  EXPECT_NE(s_->attackPoints, nullptr);
  ComplexBuilding(turret, 0)->state = 1;
  CPUMoveTo(&cp_->brain);
  EXPECT_EQ(s_->attackPoints, nullptr);
}

}  // namespace
}  // namespace cpmovetest
