// A PT boat's plan heads for the deep water nearest its target, and fails when there is
// none within 500 units of it (cell (0, 0) is a real cell, never a stand-in for "none").
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/players.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

using testsupport::StubVehicle;

// 64 x 64 cells of 10 units: deep water in columns 0..2 and, when asked, in a bay
// around (50..55, 28..33) joined to them along row 30; land elsewhere. The computer player's carrier lies in the
// western water at cell (1, 50).
class DeepWaterPlanTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_ = g_worldSettings;
    builder_ = std::make_unique<MapBuilder>(64, 64, 10.0f);
    const int land = builder_->AddPlainTile(1, 0, 1), deep = builder_->AddPlainTile(4, 0, 4);
    for (int z = 0; z < 64; ++z)
      for (int x = 0; x < 64; ++x) {
        const bool bay = GetParam() && ((x >= 50 && x <= 55 && z >= 28 && z <= 33) || (z == 30 && x <= 55));
        builder_->SetTile(x, z, x <= 2 || bay ? deep : land);
      }
    map_ = builder_->Build();
    world_ = std::make_unique<FakeWorld>(map_);
    ASSERT_FALSE(CostGridAllocate(map_, PathWorld{}));
    BuildCostGrid(kPathClassPtBoat);
    cp_ = new ComputerPlayer(3);
    g_computerPlayer = cp_;
    cp_->participant = &participant_;
    carrier_.At({15, 0, 505});
    bunker_.At({300, 0, 300});
    participant_.carrier = &carrier_;
    participant_.bunker = &bunker_;
    participant_.vehiclesLeft[kObjectPtBoat - kObjectHeli] = 2;
    cp_->strategy.chosenKind = kObjectPtBoat;
    cp_->brain.launchWaitStart = 1;  // the wait in the bunker is over
    g_worldSettings.gameTimeMs = 10000;
  }
  void TearDown() override {
    delete cp_;
    g_computerPlayer = nullptr;
    CostGridFree();
    g_worldSettings = saved_;
  }

  WorldSettings saved_;
  std::unique_ptr<MapBuilder> builder_;
  MapData* map_ = nullptr;
  std::unique_ptr<FakeWorld> world_;
  ComputerPlayer* cp_ = nullptr;
  Participant participant_;
  StubVehicle carrier_, bunker_;
};

TEST_P(DeepWaterPlanTest, FoundOrNotFound) {
  // The target, cell (60, 30), is 575 units from the western water.
  cp_->brain.targetCellX = 60;
  cp_->brain.targetCellZ = 30;
  cp_->brain.altCellX = cp_->brain.altCellZ = -7;
  BrainPlan(&cp_->brain);
  const int event = BrainTakeEvent(&cp_->brain);
  if (GetParam()) {
    // The last deep cell of the first ring that meets the bay; the route leads there.
    EXPECT_EQ(cp_->brain.altCellX, 55);
    EXPECT_EQ(cp_->brain.altCellZ, 33);
    EXPECT_TRUE(event == kBrainEventMove || event == kBrainEventPlan) << event;  // found, or still searching
  } else {
    EXPECT_EQ(event, kBrainEventPathFailed) << "no water near the target: no route to cell (0, 0)";
    EXPECT_EQ(cp_->brain.altCellX, -7);
    EXPECT_EQ(cp_->brain.gridPath, nullptr);
  }
  BrainClearEvents(&cp_->brain);
}

INSTANTIATE_TEST_SUITE_P(Bay, DeepWaterPlanTest, ::testing::Bool());

}  // namespace
