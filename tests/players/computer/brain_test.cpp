// The computer player's brain: one event per think, the failure ladder of the path
// search, and the plan from the bunker wait to the launch, the reverse off a bridge
// deck and the plans that fail.
#include <gtest/gtest.h>

#include <functional>

#include "game/players/computer/brain.h"
#include "tests/players/computer/computer_fixture.h"
#include "tests/support/program/console_capture.h"

namespace cptest {
namespace {

using vehicletest::TestGroundVehicle;

// Keeps the shared setup and changes one setting after it, so that nothing but the events a test
// posts drives the brain. The tests look at the result through cp_ (the computer player with its
// brain and strategy), me_ (its participant) and game_ (the launch requests).
class BrainTest : public ComputerTest {
 protected:
  void SetUp() override {
    ComputerTest::SetUp();
    // No orders of the strategy: the tests post the events themselves.
    g_worldSettings.cp_ctrl.brain = 0;
  }
};

// Each row starts with busy and evade at 1, so a 0 afterwards was written by that one think. In
// the row with two events MoveFailed is taken and busy stays 1; the OrderDone behind it would have
// cleared busy, but it is still queued when the think returns.
TEST_F(BrainTest, EachThinkTakesExactlyOneEvent) {
  struct Case {
    const char* name;
    std::vector<int> queued;
    // The object kind, used both to build the vehicle and to decide whether the brain gets one.
    std::uint32_t vehicle;  // 0: in the bunker
    std::uint8_t busyAfter, evadeAfter;
    // The codes still queued after the think, in queue order.
    std::vector<int> left;
    const char* debugLine;  // printed with the computer player's debug class
  } cases[] = {
      {"an empty queue lets the strategy give a new order", {}, 0, 0, 1, {}, nullptr},
      {"an unknown code as well", {9}, 0, 0, 1, {}, nullptr},
      {"a move without a vehicle ends the order", {kBrainEventMove}, 0, 0, 1, {}, nullptr},
      {"a move again without a vehicle too", {kBrainEventMoveAgain}, 0, 0, 1, {}, nullptr},
      {"an ended order", {kBrainEventOrderDone}, kObjectTank, 0, 1, {}, nullptr},
      {"a failed move only says so", {kBrainEventMoveFailed}, kObjectTank, 1, 1, {}, "MoveTo Fail, help!"},
      {"one of two events", {kBrainEventMoveFailed, kBrainEventOrderDone}, 0, 1, 1, {kBrainEventOrderDone}, nullptr},
      {"an aircraft's evade request lasts one think", {kBrainEventMoveFailed}, kObjectJet, 1, 0, {}, nullptr},
      {"also for a move with nothing to drive", {kBrainEventMove}, kObjectHeli, 1, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    g_debugClassMask = kComputerDebugClass;
    testsupport::ClearConsoleLines();
    // Rows share one brain. Without this, the OrderDone left over by the two-event row would be
    // the event the next row takes.
    BrainClearEvents(&cp_->brain);
    for (int code : c.queued) BrainPostEvent(&cp_->brain, code);
    TestGroundVehicle v(me_, c.vehicle);
    cp_->brain.vehicle = c.vehicle ? &v : nullptr;
    cp_->strategy.busy = 1;
    cp_->strategy.evade = 1;
    // Any value but 0 would do: the rows that begin with a Move check that the think sets it back
    // to 0.
    cp_->brain.launchWaitStart = 77;
    cp_->brain.BrainThink();
    EXPECT_EQ(cp_->strategy.busy, c.busyAfter) << c.name;
    EXPECT_EQ(cp_->strategy.evade, c.evadeAfter) << c.name;
    EXPECT_EQ(Events(), c.left) << c.name;
    EXPECT_EQ(cp_->brain.events.count, int(c.left.size())) << c.name;
    if (c.debugLine) EXPECT_TRUE(testsupport::ConsoleSaid(c.debugLine)) << c.name;
    if (!c.queued.empty() && c.queued[0] == kBrainEventMove) EXPECT_EQ(cp_->brain.launchWaitStart, 0u) << c.name;
    // The vehicle is a local of this loop pass, so the brain must drop its pointer before the next
    // pass.
    cp_->brain.vehicle = nullptr;
  }
  // The debug lines need the computer player's class.
  g_debugClassMask = 0x08;
  // The table has already printed this same line, so the capture is emptied before its absence is
  // checked.
  testsupport::ClearConsoleLines();
  BrainPostEvent(&cp_->brain, kBrainEventMoveFailed);
  cp_->brain.BrainThink();
  EXPECT_FALSE(testsupport::ConsoleSaid("MoveTo Fail, help!"));
}

// The rows form one sequence and can't be reordered: limits, failure count and both fallback flags
// carry over from row to row. The limits go from 500 to 1000 on the first failure with the order
// kept; from the second on they are already at 1000, so the order ends instead. The count runs 1,
// 2, 3, 4 and then 0.
TEST_F(BrainTest, PathFailuresRaiseTheLimitThenGiveUpAndTheFifthResets) {
  TestGroundVehicle tank(me_, kObjectTank), jet(me_, kObjectJet);
  struct Step {
    Vehicle* vehicle;
    int limitAfter;
    // The two flags part at the fifth failure: the ground flag returns to 0 while the water
    // fallback stays 1.
    std::uint8_t busyAfter, groundFailed, waterFallback;
    int failures;
  } ladder[] = {
      // The first failure only raises the limits; nothing is posted.
      {&tank, 1000, 1, 0, 0, 1},
      // At 1000 the order is given up; a ground vehicle keeps tanks and ASVs out.
      {&tank, 1000, 0, 1, 1, 2},
      // An aircraft gives up without touching the ground flag.
      {&jet, 1000, 0, 1, 1, 3},
      {&tank, 1000, 0, 1, 1, 4},
      // The fifth failure clears the count and the ground flag.
      {nullptr, 1000, 0, 0, 1, 0},
  };
  // The ladder depends on this starting value; with the limits at 1000 from the outset the first
  // failure would already give up the order.
  EXPECT_EQ(cp_->brain.pathfinder.open.Limit(), 500);
  g_debugClassMask = kComputerDebugClass;
  int step = 0;
  for (const Step& s : ladder) {
    testsupport::ClearConsoleLines();
    cp_->brain.vehicle = s.vehicle;
    // Set again for every row, because the row before may have ended the order; only then does a 0
    // belong to this failure.
    cp_->strategy.busy = 1;
    cp_->brain.launchWaitStart = 55;
    BrainPostEvent(&cp_->brain, kBrainEventPathFailed);
    cp_->brain.BrainThink();
    EXPECT_EQ(cp_->brain.pathfinder.open.Limit(), s.limitAfter) << step;
    // Both lists of the search have to grow together, so each is checked against the same limit.
    EXPECT_EQ(cp_->brain.pathfinder.closed.Limit(), s.limitAfter) << step;
    EXPECT_EQ(cp_->strategy.busy, s.busyAfter) << step;
    EXPECT_EQ(cp_->brain.groundRouteFailed, s.groundFailed) << step;
    EXPECT_EQ(cp_->brain.pathfinder.jeepWaterFallback, s.waterFallback) << step;
    EXPECT_EQ(cp_->pathFailures, s.failures) << step;
    EXPECT_EQ(cp_->brain.launchWaitStart, 0u) << step;
    EXPECT_TRUE(Events().empty()) << step << ": the strategy makes the next order";
    EXPECT_TRUE(testsupport::ConsoleSaid("Pathfinder failed")) << step;
    ++step;
  }
  cp_->brain.vehicle = nullptr;
}

// Follows one order through its stages: the first plan stamps the wait, later plans only post
// themselves again, the plan at the end of the wait searches the route, asks for the tank and
// posts Move, and the next tick launches and drives it.
TEST_F(BrainTest, InTheBunkerThePlanWaitsFiveSecondsThenLaunchesAlongTheRoute) {
  TestGroundVehicle tank(me_, kObjectTank);
  tank.hitPoints = 20;  // full strength: no retreat on its first move
  // The participant's vehicle slots are counted from kObjectHeli, so a kind has to be shifted by
  // it to find its slot.
  me_->vehicles[kObjectTank - kObjectHeli] = &tank;
  cp_->strategy.chosenKind = kObjectTank;
  cp_->brain.targetCellX = 6;
  cp_->brain.targetCellZ = 5;
  BrainPostEvent(&cp_->brain, kBrainEventPlan);
  Tick();
  const std::uint32_t start = g_worldSettings.gameTimeMs;
  EXPECT_EQ(cp_->brain.launchWaitStart, start);
  // The wait re-posts the plan every tick; nothing is searched or asked for.
  while (g_worldSettings.gameTimeMs + 125 < start + kBrainLaunchWaitMs) {
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventPlan});
    EXPECT_EQ(cp_->brain.gridPath, nullptr);
    EXPECT_TRUE(game_->requests.empty());
    Tick();
  }
  EXPECT_TRUE(game_->requests.empty());
  // The loop stops once 4875 ms have passed, since 4875 + 125 is no longer below 5000. This tick
  // is therefore the first on which the wait is over.
  Tick();  // 5000 ms after the first plan
  ASSERT_NE(cp_->brain.gridPathHead, nullptr);
  const auto cells = pathtest::Cells(cp_->brain.gridPathHead);
  EXPECT_EQ(cells.front(), std::make_pair(1, 1)) << "from the bunker's cell";
  EXPECT_EQ(cells.back(), std::make_pair(6, 5));
  EXPECT_EQ(cp_->brain.gridPath, cp_->brain.gridPathHead);
  EXPECT_EQ(cp_->brain.arrivalRadius, 3.0f);
  // Exactly one request, although the plan has run on every tick of the wait.
  EXPECT_EQ(game_->requests, std::vector<int>{kObjectTank});
  EXPECT_EQ(me_->launchRequest, 1);
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMove});
  // The participant's step launches it; the brain drives it from the next think.
  Tick();
  EXPECT_EQ(me_->currentVehicle, &tank);
  EXPECT_EQ(cp_->vehicleType, int(kObjectTank));
  // The player keeps the vehicle as a handle, while the brain and the strategy keep pointers; all
  // of them have to agree after the launch.
  EXPECT_EQ(cp_->vehicle, tank.handle);
  EXPECT_EQ(cp_->brain.vehicle, &tank);
  EXPECT_EQ(cp_->strategy.vehicle, &tank);
  EXPECT_EQ(cp_->brain.launchWaitStart, 0u);
  // The tank's follower took the Move and drives on.
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
  // The tank is a local of this test, so the participant's current vehicle is cleared before it
  // goes out of scope.
  me_->currentVehicle = nullptr;
}

TEST_F(BrainTest, AGroundVehicleOnABridgeDeckBacksOffBeforeItPlans) {
  TestGroundVehicle* tank = Drive(kObjectTank, CellCentre(2, 2));
  // A wet fraction above 0 on a ground vehicle is what makes the plan back off; nothing else marks
  // the deck here.
  tank->wetFraction = 0.25f;
  cp_->brain.targetCellX = 5;
  cp_->brain.targetCellZ = 2;
  BrainPostEvent(&cp_->brain, kBrainEventPlan);
  for (int tick = 0; tick < 3; ++tick) {
    Tick();
    EXPECT_EQ(me_->input.throttle, -1.0f) << tick;
    EXPECT_EQ(me_->input.x, 0.0f) << tick;
    // The input is good for 1000 ms from the current game time and is renewed on each tick, so the
    // reverse holds as long as the plan keeps waiting.
    EXPECT_EQ(me_->inputExpiry, std::int32_t(g_worldSettings.gameTimeMs) + 1000) << tick;
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventPlan}) << tick;
    EXPECT_EQ(cp_->brain.gridPath, nullptr) << tick;
  }
  // Only this value changes between the reversing ticks and the one that plans.
  tank->wetFraction = 0.0f;
  Tick();
  ASSERT_NE(cp_->brain.gridPathHead, nullptr);
  EXPECT_EQ(pathtest::Cells(cp_->brain.gridPathHead).front(), std::make_pair(2, 2));
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMove});
  EXPECT_TRUE(game_->requests.empty()) << "the vehicle is out already";
}

TEST_F(BrainTest, ASearchOverItsBudgetGoesOnAtTheNextPlan) {
  Drive(kObjectTank, CellCentre(1, 1));
  cp_->brain.targetCellX = 6;
  cp_->brain.targetCellZ = 5;
  BrainPostEvent(&cp_->brain, kBrainEventPlan);
  // Every reading of the clock is 10 ms on: a slice of 25 ms takes three cells.
  g_pathClock = [] { return g_searchClock += 10; };
  // Zeroed so that the game time found here after the tick must have been written by the
  // unfinished plan.
  cp_->strategy.stuckCheckTime = 0;
  Tick();
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventPlan});
  EXPECT_EQ(cp_->brain.gridPath, nullptr);
  EXPECT_EQ(cp_->strategy.stuckCheckTime, g_worldSettings.gameTimeMs) << "searching is no standing still";
  int plans = 1;
  // The cap turns a search that never ends into a failed test instead of a hang.
  while (!cp_->brain.gridPathHead && plans < 100) {
    Tick();
    ++plans;
  }
  // The target is at least five steps from the start, so a search begun anew in each slice of
  // three cells would never get there; arriving after several plans shows that it was continued.
  EXPECT_GT(plans, 2);
  ASSERT_NE(cp_->brain.gridPathHead, nullptr);
  const auto cells = pathtest::Cells(cp_->brain.gridPathHead);
  EXPECT_EQ(cells.front(), std::make_pair(1, 1));
  EXPECT_EQ(cells.back(), std::make_pair(6, 5));
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMove});
}

// All rows end in PathFailed with no route and no launch request. They differ in how far the plan
// got: with a vehicle out, the old lists are freed before the failure, while in the bunker the
// check of the chosen kind fails first and leaves them.
TEST_F(BrainTest, PlansThatFailPostPathFailed) {
  struct Case {
    const char* name;
    bool listsFreed;  // the plan got as far as freeing the lists of the last order
    std::function<void(ComputerTest&, ComputerPlayer*)> setup;
  } cases[] = {
      {"no target, with a vehicle: nothing is searched", true,
       [](ComputerTest& t, ComputerPlayer* cp) {
         t.Drive(kObjectTank, CellCentre(2, 2));
         // A negative x alone means that there is no target; z is left as it was.
         cp->brain.targetCellX = -1;
       }},
      {"no vehicle of the chosen kind left", false,
       [](ComputerTest&, ComputerPlayer* cp) {
         cp->strategy.chosenKind = kObjectAsv;
         cp->participant->vehiclesLeft[kCountAsv] = 0;
         // The value is 1 because 0 stands for a wait not yet begun. At game time 10000 this gives
         // 9999 ms waited, more than the 5000 needed.
         cp->brain.launchWaitStart = 1;  // waited long enough
         cp->brain.targetCellX = 4;
       }},
      {"a kind that is no vehicle", false,
       [](ComputerTest&, ComputerPlayer* cp) {
         cp->strategy.chosenKind = 12;
         cp->brain.launchWaitStart = 1;
         cp->brain.targetCellX = 4;
       }},
      {"no ground route to the cell", true,
       [](ComputerTest& t, ComputerPlayer* cp) {
         t.Drive(kObjectTank, CellCentre(2, 2));
         cp->brain.targetCellX = kIslandX;
         cp->brain.targetCellZ = kIslandZ;
       }},
  };
  g_worldSettings.gameTimeMs = 10000;  // a bunker wait from game time 1 is over
  for (const Case& c : cases) {
    BrainClearEvents(&cp_->brain);
    ActiveObjectListReset();
    // A tank driven by the row before must be gone, or the bunker rows would plan with a vehicle.
    me_->currentVehicle = nullptr;
    c.setup(*this, cp_);
    // Stands for the local path of the last order. The brain owns it from here on, and it is freed
    // either by the plan or by BrainFreePaths below.
    cp_->brain.localPath = cp_->brain.localPathHead = new PathPoint{1.0f, 2.0f, nullptr};
    BrainPostEvent(&cp_->brain, kBrainEventPlan);
    Tick();
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventPathFailed}) << c.name;
    EXPECT_EQ(cp_->brain.gridPath, nullptr) << c.name;
    EXPECT_EQ(cp_->brain.localPath == nullptr, c.listsFreed) << c.name;
    EXPECT_TRUE(game_->requests.empty()) << c.name;
    // Frees the local path in the rows where the plan did not, before the next row overwrites the
    // pointer. The map is checked for leftover marks only after this.
    BrainFreePaths(&cp_->brain);
    EXPECT_TRUE(pathtest::NoMarks(map_->map)) << c.name;
  }
}

TEST_F(BrainTest, ResetFreesEverythingAndReversingTurnsTheDrivenPartBack) {
  Drive(kObjectTank, CellCentre(1, 1));
  cp_->brain.targetCellX = 6;
  cp_->brain.targetCellZ = 1;
  BrainPostEvent(&cp_->brain, kBrainEventPlan);
  Tick();
  ASSERT_NE(cp_->brain.gridPathHead, nullptr);
  const auto route = pathtest::Cells(cp_->brain.gridPathHead);
  // From (1, 1) to (6, 1) is a straight line of six cells. The three next steps below rely on that
  // length.
  ASSERT_EQ(route.size(), 6u);
  // Driven up to the fourth cell: the rest goes, the way back runs from there.
  cp_->brain.gridPath = cp_->brain.gridPathHead->next->next->next;
  // The current point is route[3], so route[4] and route[5] are dropped and the four driven cells
  // are linked the other way round, with the current point as the new head.
  BrainReverseGridPath(&cp_->brain);
  const auto back = pathtest::Cells(cp_->brain.gridPathHead);
  EXPECT_EQ(back, (std::vector<std::pair<int, int>>{route[3], route[2], route[1], route[0]}));
  EXPECT_EQ(cp_->brain.gridPath, cp_->brain.gridPathHead);
  // The list is linked both ways, so the reversal has to turn the prev links as well as the next
  // links.
  EXPECT_EQ(cp_->brain.gridPathHead->prev, nullptr);
  EXPECT_EQ(cp_->brain.gridPathHead->next->prev, cp_->brain.gridPathHead);

  // Every field that the reset covers gets a value other than its cleared one first, so that the
  // checks can't pass by chance.
  cp_->brain.localPath = cp_->brain.localPathHead = new PathPoint{1.0f, 2.0f, new PathPoint{3.0f, 4.0f, nullptr}};
  cp_->brain.approachPathHead = new PathPoint{1.0f, 2.0f, nullptr};
  cp_->brain.input.throttle = 0.5f;
  cp_->brain.input.fireBits = 3;
  cp_->landRequest = 1;
  cp_->brain.launchWaitStart = 9;
  BrainPostEvent(&cp_->brain, kBrainEventMoveAgain);
  BrainReset(&cp_->brain);
  EXPECT_EQ(cp_->brain.gridPath, nullptr);
  EXPECT_EQ(cp_->brain.gridPathHead, nullptr);
  EXPECT_EQ(cp_->brain.localPathHead, nullptr);
  EXPECT_EQ(cp_->brain.approachPathHead, nullptr);
  EXPECT_EQ(cp_->brain.events.count, 0);
  // The target returns to 0, not to the -1 that a plan takes as no target.
  EXPECT_EQ(cp_->brain.targetCellX, 0);
  EXPECT_EQ(cp_->brain.launchWaitStart, 0u);
  // This field belongs to the player, yet a reset that is handed only the brain clears it too.
  EXPECT_EQ(cp_->landRequest, 0);
  EXPECT_EQ(cp_->brain.input.throttle, 0.0f);
  EXPECT_EQ(cp_->brain.input.fireBits, 0u);
}

}  // namespace
}  // namespace cptest
