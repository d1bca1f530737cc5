// The PT boat's step: nowhere to steer for ends the order, the boat holds its place to
// shoot, an attack on a complex ends once its first building is hit, and a grid node on
// the far side of a carrier close by is skipped.
#include <gtest/gtest.h>

#include "game/players/computer/movement/movement.h"
#include "game/world/map/complex.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/players/computer/movement/movement_world.h"

namespace cpmovetest {
namespace {

using cpworld::kEnemyTeam;
using cpworld::kOwnTeam;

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

// The boat at (205, 355) heading east; a carrier lying north-south (its hull about 24
// wide, 150 long, centred 6 west of its position) `d` east of it. The straight run to a
// grid node beyond the hull is sampled every half unit: with the carrier closer than
// 200 the node gives way to the next one, MoveAgain is posted and nothing is sent.
TEST_F(BoatTest, TheBoatSkipsAGridNodeBehindACarrierCloseBy) {
  struct Row {
    const char* what;
    int d;                 // the carrier's distance east of the boat
    int team;              // the carrier's team
    std::pair<int, int> node;  // the first grid node's cell
    int order;
    bool skipped;
  } rows[] = {
      {"behind an enemy carrier", 106, kEnemyTeam, {40, 35}, kOrderAttack, true},
      {"behind the carrier at 199", 199, kEnemyTeam, {60, 35}, kOrderAttack, true},
      {"behind the carrier at 200", 200, kEnemyTeam, {60, 35}, kOrderAttack, false},
      {"behind an own carrier", 106, kOwnTeam, {40, 35}, kOrderAttack, true},
      {"beside the carrier", 106, kEnemyTeam, {25, 5}, kOrderAttack, false},
      {"going home", 106, kEnemyTeam, {40, 35}, kOrderGoHome, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    Ground(kObjectPtBoat, Centre(20, 35), 90.0f);
    testsupport::StubVehicle carrier(kObjectCarrier, std::uint8_t(r.team));
    carrier.At(Centre(20, 35) + Vec3{float(r.d), 0, 0});
    world_->carriers.objects = {&carrier};
    s_->order = r.order;
    Grid({r.node, {r.node.first, r.node.second + 10}});
    PathNode* second = cp_->brain.gridPath->next;
    CPUMoveTo(&cp_->brain);
    if (r.skipped) {
      EXPECT_EQ(cp_->brain.gridPath, second);
      EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
      EXPECT_FALSE(Sent());
    } else {
      EXPECT_EQ(cp_->brain.gridPath, cp_->brain.gridPathHead);
      EXPECT_TRUE(Sent());
    }
    world_->carriers.objects.clear();
  }
}

}  // namespace
}  // namespace cpmovetest
