// The vehicle base class: damage with scoring and forwarding, destruction, activation,
// removal, the base gauges, fuel and lead computation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

using Kill = std::pair<int, int>;
// Stands for the damaged vehicle's pool index in an expected world record.
constexpr std::uint8_t kOwnIndex = 0xEE;

// One row of the damage table, played on a newly added vehicle of participant 1. Expected kills
// are pairs of killer and victim. Killer 16 stands in the rows where neither an attacker nor a
// pending colour is known, so {16, 1} is a loss that nobody else is credited with.
struct DamageCase {
  const char* title;
  // Runs after the row's hit points are set and just before the hit, so it can still change
  // anything TakeDamage looks at.
  std::function<void(VehicleTest&, TestVehicle&)> setup;  // after the vehicle is made local (colour 1)
  std::int16_t hitPoints;
  int amount;
  bool withAttacker;  // an attacker of colour 2
  // Strength is a 16-bit count. In the saturation row 10 - 40000 = -39990 does not fit and must
  // stop at -32768; wrapping would give 25546 and bring the wreck back to life.
  std::int16_t expectHitPoints;
  // The answer is 1 in exactly the rows that end with strength at or below zero, including hits on
  // a vehicle that was already dead.
  int expectAnswer;
  std::vector<Kill> expectKills;
  std::vector<std::vector<std::uint8_t>> expectSent;  // world records
  // The strategy's call log, then "evade" when the computer player was told of a hit
  // that crosses a mark of its strength while it has a target.
  std::vector<std::string> expectStrategy;
  // True only in the rows that score a kill; a further hit on a dead vehicle must leave the roster
  // flags alone.
  bool expectKillFlagCleared;
};

class TakeDamageTest : public VehicleTest {};

TEST_F(TakeDamageTest, FollowsTheOrderOfItsSteps) {
  const std::vector<DamageCase> cases = {
      {"a hit that leaves strength", nullptr, 20, 5, true, 15, 0, {}, {}, {}, false},
      {"a killing hit without attacker is the victim's own loss", nullptr, 20, 20, false, 0, 1, {{16, 1}}, {}, {},
       true},
      {"a killing hit scores for the attacker", nullptr, 20, 25, true, -5, 1, {{2, 1}}, {}, {}, true},
      {"a killing hit without attacker scores the pending colour",
       [](VehicleTest&, TestVehicle&) { g_lastAttackerColour = 3; }, 20, 30, false, -10, 1, {{3, 1}}, {}, {}, true},
      {"a hit on a dead vehicle scores nothing", nullptr, -4, 10, true, -14, 1, {}, {}, {}, false},
      {"god mode cancels the damage", [](VehicleTest& t, TestVehicle&) { t.P(1).godMode = 1; }, 20, 500, true, 20,
       0, {}, {}, {}, false},
      {"a wreck far below zero takes no more", nullptr, -300, 50, true, -300, 1, {}, {}, {}, false},
      {"a huge hit saturates instead of wrapping", nullptr, 10, 40000, false, -32768, 1, {{16, 1}}, {}, {}, true},
      {"a remote vehicle forwards the hit, capped at 255",
       [](VehicleTest& t, TestVehicle&) {
         // A participant without a controller counts as simulated elsewhere. The hit is then sent
         // to the machine mapped to the colour, here 77, and the local strength stays at 20. The
         // record carries the attacker's colour 2 and the amount 300 cut to 255.
         t.P(1).player = nullptr;
         g_colourMachineTable[1] = 77;
       },
       20, 300, true, 20, 0, {}, {{0x1F, kOwnIndex, 2, 255}}, {}, false},
      {"a remote vehicle of an unmapped colour drops the hit",
       [](VehicleTest& t, TestVehicle&) { t.P(1).player = nullptr; }, 20, 300, true, 20, 0, {}, {}, {}, false},
      {"the computer player hears of damage to its vehicle",
       [](VehicleTest& t, TestVehicle& v) {
         // The computer player is tied to the vehicle only through its participant pointer, since
         // P(1).player remains the human controller. The damaged vehicle doubles as the target,
         // which is enough for the evade mark to be set.
         ComputerPlayer* cp = ComputerPlayerCreate(3);
         cp->participant = &t.P(1);
         cp->strategy.targetVehicle = &v;
       },
       20, 6, true, 14, 0, {}, {}, {"evade"}, false},
      {"under god mode the computer player hears of 0",
       [](VehicleTest& t, TestVehicle& v) {
         // Same hit as in the row before, but the strength stays at 20, so no mark is crossed and
         // evade must stay unset even with a target present.
         ComputerPlayer* cp = ComputerPlayerCreate(3);
         cp->participant = &t.P(1);
         cp->strategy.targetVehicle = &v;
         t.P(1).godMode = 1;
       },
       20, 6, true, 20, 0, {}, {}, {}, false},
      {"without the evade key the computer player is not told",
       [](VehicleTest& t, TestVehicle& v) {
         ComputerPlayer* cp = ComputerPlayerCreate(3);
         cp->participant = &t.P(1);
         cp->strategy.targetVehicle = &v;
         // Changes the global settings, so the clean-up at the end of the loop has to put the
         // saved value back before the next row.
         g_worldSettings.cp_ctrl.evade = 0;
       },
       20, 6, true, 14, 0, {}, {}, {}, false},
  };
  // All rows share one fixture, so whatever a row may change has to be reset at the bottom of the
  // loop.
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.title);
    Control(1);
    // Vehicles of earlier rows stay in the roster until TearDown deletes the game. The pool index
    // is taken from the roster count, so the table cannot name it and uses kOwnIndex instead.
    auto* v = Add(new TestVehicle(&P(1)));
    // Lives on the stack outside the roster. It exists in every row, but is passed on only where
    // the row asks for an attacker.
    TestVehicle attacker(&P(2));
    v->hitPoints = c.hitPoints;
    if (c.setup) c.setup(*this, *v);
    const int answer = v->TakeDamage(c.amount, 0, c.withAttacker ? &attacker : nullptr);
    EXPECT_EQ(answer, c.expectAnswer);
    EXPECT_EQ(v->hitPoints, c.expectHitPoints);
    EXPECT_EQ(game_->kills, c.expectKills);
    std::vector<std::vector<std::uint8_t>> sent;
    // Only a remote vehicle with a mapped colour sends anything, so 77 is the one target that can
    // appear; in the other rows the log must be empty.
    for (const NetSendRecord& r : g_netSendLog) {
      EXPECT_EQ(r.kind, "world");
      EXPECT_EQ(r.target, 77u);
      sent.push_back(r.bytes);
      // Only a byte equal to this vehicle's index is replaced. A record naming another vehicle
      // keeps its real index and fails the comparison below.
      if (sent.back().size() > 1 && sent.back()[1] == v->poolIndex) sent.back()[1] = kOwnIndex;
    }
    EXPECT_EQ(sent, c.expectSent);
    std::vector<std::string> strategy;
    // The evade flag on the strategy is the trace that the notice leaves, so the rebuilt log holds
    // at most this one entry.
    if (g_computerPlayer && g_computerPlayer->strategy.evade) strategy.push_back("evade");
    EXPECT_EQ(strategy, c.expectStrategy);
    // Counts as cleared only when every bit of the mask is gone; all flags start out set.
    EXPECT_EQ((g_playerRoster[1].flags & kRosterFlagsClearedByKill) == 0, c.expectKillFlagCleared);
    EXPECT_EQ(g_lastAttackerColour, kNoColour) << "the attacker colour lasts one call";
    // The next case starts afresh.
    DeleteAllPlayers();
    // God mode left over from its row would cancel the damage of all later rows.
    P(1).godMode = 0;
    P(1).player = nullptr;
    g_worldSettings.cp_ctrl.evade = savedSettings_.cp_ctrl.evade;
    g_colourMachineTable[1] = 0;
    game_->kills.clear();
    g_netSendLog.clear();
    // A kill clears some of these bits. Without setting them again, a later row that expects no
    // clearing would find them already zero and fail.
    g_playerRoster[1].flags = 0xFFFFFFFF;
    // TakeDamage should have reset this already; doing it here keeps one failing row from spoiling
    // the next.
    g_lastAttackerColour = kNoColour;
  }
}

// The angle is measured from the heading to the place the shot came from: 0 is ahead, a quarter
// turn is the right side, half a turn is behind. The last two cases use the same shot with
// different headings, which shows that the heading counts and not the world axes.
TEST(VehicleHitAngle, GivesTheHitDirectionAgainstTheHeading) {
  struct Case {
    Vec3 at, from, forward;
    float angle;
  } cases[] = {
      // Facing +z: a shot from straight ahead, from behind, from the right (+x) side.
      {{0, 0, 0}, {0, 0, 10}, {0, 0, 1}, 0.0f},
      {{0, 0, 0}, {0, 0, -10}, {0, 0, 1}, kPi},
      {{0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 0.5f * kPi},
      // The same shot from the right while facing +x comes from ahead.
      {{0, 0, 0}, {10, 0, 0}, {1, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    const float a = VehicleHitAngle(c.at, c.from, c.forward);
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, kTwoPi);
    // A shot from ahead may be answered as 0 or as a full turn, since both ends of the range are
    // allowed; fmod folds the full turn back to 0.
    EXPECT_NEAR(std::fmod(a, kTwoPi), c.angle, 1e-5f);
  }
}

class OnDestroyedTest : public VehicleTest {};

TEST_F(OnDestroyedTest, CountsTheLossUnlessTheGameSparesIt) {
  struct Case {
    const char* title;
    std::uint8_t kind;
    bool unlimited;
    std::uint8_t left;
    std::uint8_t expectLeft;
  } cases[] = {
      {"a lost tank is one fewer", kGameKindMulti, false, 3, 2},
      {"none left stays none", kGameKindMulti, false, 0, 0},
      {"\"vehicles!\" keeps the count", kGameKindMulti, true, 3, 3},
      {"a jet-only game keeps the count", kGameKindJetDuel, false, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    game_->info.mode = c.kind;
    game_->unlimitedVehicles = c.unlimited;
    Control(0);
    // Replaces the 3 that the fixture gives each kind. The row with 0 left also shows that
    // activation does not depend on this count.
    P(0).vehiclesLeft[VehicleKindIndex(kObjectTank)] = c.left;
    auto* v = Add(new TestVehicle(&P(0)));
    // Only an activated vehicle is its participant's current one, so without this the checks on
    // leaving play would prove nothing.
    ASSERT_EQ(v->Activate(), v);
    const ObjectHandle before = v->handle;
    // With no strength left, OnDestroyed must not score again, because TakeDamage scored the kill
    // when the strength ran out.
    v->hitPoints = 0;
    v->OnDestroyed();
    EXPECT_EQ(P(0).vehiclesLeft[VehicleKindIndex(kObjectTank)], c.expectLeft);
    EXPECT_EQ(P(0).currentVehicle, nullptr);
    EXPECT_NE(v->handle, before) << "out of play with an advanced handle";
    EXPECT_FALSE(v->activeLink.linked());
    EXPECT_TRUE(game_->kills.empty()) << "a vehicle without strength was scored when it was hit";
    DeleteAllPlayers();
    P(0).player = nullptr;
  }
}

TEST_F(OnDestroyedTest, ScoresTheRemainingStrengthAndSparesGodMode) {
  Control(0);
  auto* v = Add(new TestVehicle(&P(0)));
  ASSERT_EQ(v->Activate(), v);
  // Strength above zero means that no hit has scored this loss yet, so OnDestroyed has to do it.
  // God mode is tried first on the same vehicle, because the second call takes it out of play.
  v->hitPoints = 7;
  P(0).godMode = 1;
  v->OnDestroyed();
  EXPECT_EQ(P(0).currentVehicle, v) << "a god-mode vehicle with strength stays";
  P(0).godMode = 0;
  v->OnDestroyed();
  EXPECT_EQ(v->hitPoints, 0);
  // Exactly one entry: the call under god mode scored nothing, and the second call scored the loss
  // with no attacker known.
  EXPECT_EQ(game_->kills, (std::vector<Kill>{{16, 0}}));
  EXPECT_EQ(P(0).currentVehicle, nullptr);
}

// Two losses with different effects: losing the target ends the pursuit but leaves the order
// running, while losing its own vehicle clears the orders altogether.
TEST_F(OnDestroyedTest, TellsTheComputerPlayer) {
  ComputerPlayer* cp = ComputerPlayerCreate(3);
  cp->participant = &P(1);
  P(1).player = cp;
  auto* target = Add(new TestVehicle(&P(0)));
  auto* own = Add(new TestVehicle(&P(1), kObjectJeep));
  ASSERT_EQ(target->Activate(), target);
  ASSERT_EQ(own->Activate(), own);
  // The brain's queue and target as an order leaves them.
  auto planned = [cp] {
    // Each value differs from its reset state, so a reset of the brain or of the orders shows up
    // in the checks.
    BrainPostEvent(&cp->brain, kBrainEventMove);
    cp->brain.targetCellX = 7;
    cp->strategy.busy = 1;
  };
  planned();
  cp->strategy.targetVehicle = target;
  cp->strategy.pursuitLocked = 1;
  cp->strategy.order = kOrderPursueVehicle;
  target->hitPoints = 0;
  target->OnDestroyed();
  EXPECT_EQ(cp->strategy.targetVehicle, nullptr);
  EXPECT_EQ(cp->strategy.pursuitLocked, 0);
  // The brain was reset, then told that the order ended; the order itself still runs.
  EXPECT_EQ(cp->brain.targetCellX, 0);
  // The posted move event is gone and one new event has taken its place. This is an ASSERT because
  // the next line reads the head of the queue.
  ASSERT_EQ(cp->brain.events.count, 1);
  EXPECT_EQ(cp->brain.events.head->code, kBrainEventOrderDone);
  EXPECT_EQ(cp->strategy.busy, 1);
  // Empties the queue so that the second half starts from the planned state alone.
  BrainClearEvents(&cp->brain);
  planned();
  own->hitPoints = 0;
  own->OnDestroyed();
  EXPECT_EQ(cp->brain.targetCellX, 0);
  // Unlike the loss of the target, the loss of its own vehicle posts no order-done event after the
  // reset.
  EXPECT_EQ(cp->brain.events.count, 0);
  EXPECT_EQ(cp->strategy.busy, 0) << "the orders were cleared";
  EXPECT_EQ(cp->strategy.rechooseVehicle, 0) << "no threat was near";
}

class ActivateTest : public VehicleTest {};

TEST_F(ActivateTest, PutsTheVehicleInPlayOnceAParticipantHasNone) {
  auto* v = Add(new TestVehicle(&P(2)));
  auto* other = Add(new TestVehicle(&P(2), kObjectJeep));
  // Leftovers of an earlier life, all different from what activation must set. Colour and team 9
  // must be replaced by the participant's own, 2 and 2 % 2 = 0.
  v->fuel = 0.2f;
  v->speed = 5.0f;
  v->targetHandle = 99;
  v->missileLocks = v->jetLocks = v->samLocks = 4;
  v->bunkerBits = 3;
  v->outOfFuel = 1;
  v->record.colour = 9;
  v->record.team = 9;
  ASSERT_EQ(v->Activate(), v);
  EXPECT_EQ(P(2).currentVehicle, v);
  EXPECT_TRUE(v->activeLink.linked());
  EXPECT_EQ(v->awake, 1);
  EXPECT_EQ(g_roster.active.FirstOwner<Vehicle>(), v);
  EXPECT_EQ(v->record.colour, 2);
  EXPECT_EQ(v->record.team, 0);
  EXPECT_EQ(v->fuel, 1.0f);
  EXPECT_EQ(v->speed, 0.0f);
  EXPECT_EQ(v->targetHandle, 0u);
  // The sum was 4 + 4 + 4 + 3 + 1 = 16 before activation.
  EXPECT_EQ(v->missileLocks + v->jetLocks + v->samLocks + v->bunkerBits + v->outOfFuel, 0);
  const ObjectHandle handle = other->handle;
  EXPECT_EQ(other->Activate(), nullptr) << "one vehicle in play per participant";
  // A refused activation must not advance the handle, or references to the idle vehicle would go
  // stale for nothing.
  EXPECT_EQ(other->handle, handle);
  EXPECT_FALSE(other->activeLink.linked());

  // Leaving play frees the participant's place, so the activation refused above now succeeds.
  v->RemoveFromPlay();
  EXPECT_EQ(P(2).currentVehicle, nullptr);
  EXPECT_FALSE(v->activeLink.linked());
  EXPECT_EQ(other->Activate(), other);
}

TEST_F(ActivateTest, RemoveAndForgetClearsTheComputerPlayersTarget) {
  ComputerPlayer* cp = ComputerPlayerCreate(3);
  auto* v = Add(new TestVehicle(&P(0)));
  ASSERT_EQ(v->Activate(), v);
  // An arbitrary time that must reappear as the moment the participant's counts changed.
  g_worldSettings.gameTimeMs = 4321;
  cp->strategy.targetVehicle = v;
  v->RemoveAndForget();
  EXPECT_EQ(cp->strategy.targetVehicle, nullptr);
  EXPECT_EQ(P(0).countsChangeTime, 4321);
}

class BaseValuesTest : public VehicleTest {};

TEST_F(BaseValuesTest, GaugesFuelAndTheAmmoClick) {
  TestVehicle v(&P(0));
  v.fuel = 0.4f;
  // Gauge 12 shows the throttle, whose range of -1 to 1 must map onto 0 to 1.
  P(0).input.throttle = -1.0f;
  EXPECT_EQ(v.GaugeValue(12), 0.0f);
  P(0).input.throttle = 1.0f;
  EXPECT_EQ(v.GaugeValue(12), 1.0f);
  EXPECT_EQ(v.GaugeValue(0), 1.0f);
  EXPECT_EQ(v.GaugeValue(5), 0.4f);
  EXPECT_EQ(v.GaugeValue(7), kNoGauge);
  // The base class has no gauge 17; aircraft add it for their lock warning.
  EXPECT_EQ(v.GaugeValue(17), kNoGauge);

  v.fuel = 0.8f;
  // 0.8 + 0.3 would be 1.1, so the tank is capped at 1. The answer 1 means that fuel was taken.
  EXPECT_EQ(v.AddFuel(0.3f), 1);
  EXPECT_EQ(v.fuel, 1.0f);
  v.fuel = 0.995f;
  // A tank at 0.995 already counts as full and refuses the fuel.
  EXPECT_EQ(v.AddFuel(0.3f), 0);
  EXPECT_EQ(v.Rearm(1.0f, 1), 1);
  EXPECT_EQ(v.VehicleMass(), 5000.0f);
  EXPECT_EQ(v.CastsShadow(), 1);
  EXPECT_EQ(v.EmitsTrail(), 0);
  EXPECT_EQ(v.LockOnRecord(), nullptr);

  g_worldSettings.gameTimeMs = 2500;
  // The answer is a time, 2500 + 1000 = 3500 ms, and a null vehicle gets the same one.
  EXPECT_EQ(VehicleAmmoClick(&v), 3500);
  EXPECT_EQ(VehicleAmmoClick(nullptr), 3500);
}

TEST_F(BaseValuesTest, LeadPointAimsAheadOrGivesUp) {
  TestVehicle v(&P(0));
  v.SetPosition({0, 0, 100});
  Vec3 aim{};
  // Standing still: aim at it.
  EXPECT_EQ(v.LeadPoint({0, 0, 0}, 50.0f, &aim), 1);
  EXPECT_EQ(aim.z, 100.0f);
  // Crossing at 10 units a second: aim ahead of it on its track.
  v.velocity = {10, 0, 0};
  EXPECT_EQ(v.LeadPoint({0, 0, 0}, 100.0f, &aim), 1);
  // The projectile needs about 100 / 100 = 1 second, in which the vehicle moves about 10 units
  // along x. The exact meeting point is near 10.05, and the bounds leave room for an
  // approximation.
  EXPECT_GT(aim.x, 9.0f);
  EXPECT_LT(aim.x, 11.0f);
  EXPECT_EQ(aim.z, 100.0f);
  // Fleeing faster than the projectile: its present position, 0.
  v.velocity = {0, 0, 60};
  // The gap grows by 60 - 50 = 10 units a second, so there is no meeting point.
  EXPECT_EQ(v.LeadPoint({0, 0, 0}, 50.0f, &aim), 0);
  // The previous call left about 10 here, so 0 proves that the aim is written even when the answer
  // is 0.
  EXPECT_EQ(aim.x, 0.0f);
  EXPECT_EQ(aim.z, 100.0f);
}

}  // namespace
}  // namespace vehicletest
