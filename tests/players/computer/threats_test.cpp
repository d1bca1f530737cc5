// Which enemy vehicle threatens the computer player's vehicle, and which one comes
// near its bunker.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/players/computer/checks/area_scans.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/computer/computer_player.h"
#include "game/players/strategy.h"
#include "common/terrain.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/stub_vehicle.h"

namespace {

using testsupport::StubVehicle;

// A game with the computer player in colour 1 and other participants in 0, 2 and 3,
// each with a bunker; the computer player's bunker stands at (1000, 0, 1000).
class ThreatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<GameSession>();
    g_currentGame = game_.get();
    for (int c = 0; c < 4; ++c) {
      bunkers_[c].At({float(c) * 100.0f, 0, 0});
      game_->participants[c].bunker = &bunkers_[c];
      game_->participants[c].team = std::uint8_t(c < 2 ? 1 : 2);
    }
    bunkers_[1].At({1000, 0, 1000});
    cp_ = new ComputerPlayer(3);
    cp_->participant = &game_->participants[1];
    g_computerPlayer = cp_;
    own_.At({1000, 5, 1000});
    game_->participants[1].currentVehicle = &own_;
    cp_->strategy.vehicle = &own_;
  }
  void TearDown() override {
    delete cp_;
    g_computerPlayer = nullptr;
    g_currentGame = nullptr;
  }
  // A vehicle of the kind for colour c at the point.
  StubVehicle* Put(int c, std::uint32_t kind, const Vec3& at) {
    vehicles_.push_back(std::make_unique<StubVehicle>(kind));
    vehicles_.back()->At(at);
    game_->participants[c].currentVehicle = vehicles_.back().get();
    return vehicles_.back().get();
  }

  std::unique_ptr<GameSession> game_;
  StubVehicle bunkers_[4];
  StubVehicle own_{kObjectTank};
  ComputerPlayer* cp_ = nullptr;
  std::vector<std::unique_ptr<StubVehicle>> vehicles_;
};

TEST_F(ThreatsTest, NearestThreatByKind) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    float distance;
    int byKind;
    bool threat;
  };
  const Case cases[] = {
      {"ground vehicle at 149", kObjectJeep, 149, 0, true},
      {"ground vehicle at 150", kObjectTank, 150, 0, false},
      {"helicopter at 249", kObjectHeli, 249, 0, true},
      {"helicopter at 250", kObjectHeli, 250, 0, false},
      {"by kind: jet at 199", kObjectJet, 199, 1, true},
      {"by kind: jet at 200", kObjectJet, 200, 1, false},
      {"by kind: PT boat at 99", kObjectPtBoat, 99, 1, true},
      {"by kind: PT boat at 100", kObjectPtBoat, 100, 1, false},
      {"by kind: ASV at 199", kObjectAsv, 199, 1, true},
      {"by kind: tank at 200", kObjectTank, 200, 1, false},
      {"by kind: helicopter at 199", kObjectHeli, 199, 1, true},
      {"by kind: jeep at 199", kObjectJeep, 199, 1, true},
      {"by kind: jeep at 200", kObjectJeep, 200, 1, false},
  };
  for (const Case& c : cases) {
    vehicles_.clear();
    StubVehicle* v = Put(0, c.kind, {1000 + c.distance, 5, 1000});
    // A teammate farther away is a threat too but never the nearest here.
    Put(2, kObjectTank, {1000, 5, 1000 + c.distance + 30});
    EXPECT_EQ(StrategyNearestThreat(c.byKind), c.threat ? v : nullptr) << c.name;
  }
  // The nearest of any team, the computer player's own team included.
  vehicles_.clear();
  Put(0, kObjectTank, {1100, 5, 1000});
  StubVehicle* near = Put(2, kObjectJeep, {1000, 5, 1050});
  EXPECT_EQ(StrategyNearestThreat(0), near);
  // Without a vehicle of its own nothing threatens it.
  cp_->strategy.vehicle = nullptr;
  EXPECT_EQ(StrategyNearestThreat(0), nullptr);
}

TEST_F(ThreatsTest, EnemyNearHome) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    Vec3 at;
    bool near;
  };
  const Case cases[] = {
      {"tank 149 away", kObjectTank, {1149, 0, 1000}, true},
      {"tank 150 away", kObjectTank, {1150, 0, 1000}, false},
      {"helicopter 249 away, high up (distance in x and z)", kObjectHeli, {1000, 400, 1249}, true},
      {"helicopter 250 away", kObjectHeli, {1000, 0, 1250}, false},
  };
  for (const Case& c : cases) {
    vehicles_.clear();
    game_->participants[2].currentVehicle = nullptr;
    StubVehicle* v = Put(2, c.kind, c.at);
    EXPECT_EQ(EnemyNearHome(), c.near ? v : nullptr) << c.name;
  }
  // Its own vehicle at home is no enemy.
  vehicles_.clear();
  game_->participants[2].currentVehicle = nullptr;
  EXPECT_EQ(EnemyNearHome(), nullptr);
}

// The route scores from home and the bomb's fall, on a map of 64 x 64 cells of 32
// units with shallow water in cells (31, 35..36).
TEST_F(ThreatsTest, RouteScoresAndBombImpact) {
  MapBuilder builder(64, 64, 32.0f);
  const int shallow = builder.AddPlainTile(3, 0, 3);
  builder.SetTile(31, 35, shallow);
  builder.SetTile(31, 36, shallow);
  MapData* map = builder.Build();
  TerrainSetMap(map);
  // From the bunker (1000, 0, 1000), 10 points one cell apart towards z = 1320: 8 over
  // land, 2 over water.
  EXPECT_EQ(LandRouteScore({1000, 0, 1320}), 8 * 1 + 2 * 5);
  // To the centre of cell (31, 40), 296.1 away: 9 points, 7 of them over land:
  // trunc(9.25 + 7).
  EXPECT_EQ(SeaRouteScore(31, 40), 16);
  // From the carrier when there is one: 304 away, 9 points all over land.
  StubVehicle carrier;
  carrier.At({1008, 0, 1600});
  game_->participants[1].carrier = &carrier;
  EXPECT_EQ(SeaRouteScore(31, 40), 18);
  game_->participants[1].carrier = nullptr;
  TerrainSetMap(nullptr);

  // A bomb from 120 above the ground at 10 units/s along +z falls 10 x sqrt(24) ahead.
  own_.At({1000, 125, 1000});
  own_.speed = 10.0f;
  const Vec3 hit = BombImpactPoint(5.0f);
  EXPECT_FLOAT_EQ(hit.x, 1000.0f);
  EXPECT_FLOAT_EQ(hit.y, 5.0f);
  EXPECT_NEAR(hit.z, 1000.0f + 10.0f * std::sqrt(24.0f), 1e-3f);
  const Vec3 below = BombImpactPoint(125.0f);
  EXPECT_TRUE(below.x == 0 && below.y == 0 && below.z == 0) << "not above the ground";
}

}  // namespace
