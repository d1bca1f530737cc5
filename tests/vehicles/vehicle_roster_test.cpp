// The vehicle roster: the vehicles it makes at game start, its tick over local and
// remote vehicles, and the bounds of its queries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/math/math3d.h"
#include "game/players/participant.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

class RosterTest : public VehicleTest {};

TEST_F(RosterTest, MakesSixVehiclesPerParticipantWithBunker) {
  game_->info.mode = kGameKindMulti;
  ASSERT_EQ(RosterCreateVehicles(), kResultOk);
  // Four participants with a bunker, six kinds each.
  EXPECT_EQ(g_roster.count, 24);
  EXPECT_EQ(g_vehicleRoster, &g_roster);
  EXPECT_TRUE(g_roster.listLink.linked());
  EXPECT_EQ(VehicleRosterSightRadiusSq(), 1536.0f * 1536.0f);
  // In creation order: helicopter, PT boat, tank, jeep, ASV, jet.
  const std::uint32_t order[6] = {kObjectHeli, kObjectPtBoat, kObjectTank, kObjectJeep, kObjectAsv, kObjectJet};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 6; ++i) {
      Vehicle* v = ParticipantVehicle(&P(k), int(order[i]));
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->type, order[i]);
      // Indices run through one participant's six kinds before the next, so the jeep (i = 3) of
      // participant 2 is number 15. The lookup by index must lead back to the same vehicle.
      EXPECT_EQ(v->poolIndex, 6 * k + i);
      EXPECT_EQ(v->participant, &P(k));
      EXPECT_EQ(RosterVehicleByPoolIndex(6 * k + i), v);
    }
  EXPECT_EQ(ParticipantVehicle(&P(4), kObjectJet), nullptr) << "no bunker, no vehicles";
  // With 24 vehicles the last valid index is 23, so this probes one past the end, and the next
  // line one before the start.
  EXPECT_EQ(RosterVehicleByPoolIndex(24), nullptr);
  EXPECT_EQ(RosterVehicleByPoolIndex(-1), nullptr);
}

TEST_F(RosterTest, MakesOnlyJetsInTheJetOnlyModes) {
  game_->info.mode = kGameKindJetDuel;
  ASSERT_EQ(RosterCreateVehicles(), kResultOk);
  // Each participant gets a jet here, including number 4, who gets no vehicle in the test above.
  // With one vehicle each, the pool index equals the participant's number.
  EXPECT_EQ(g_roster.count, kMaxParticipants);
  for (int k = 0; k < kMaxParticipants; ++k) {
    Vehicle* jet = ParticipantVehicle(&P(k), kObjectJet);
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->poolIndex, k);
    for (int kind : {kObjectHeli, kObjectPtBoat, kObjectTank, kObjectJeep, kObjectAsv})
      EXPECT_EQ(ParticipantVehicle(&P(k), kind), nullptr);
  }
}

TEST_F(RosterTest, AFullTableLeavesNoPartOfTheRoster) {
  game_->info.mode = kGameKindMulti;
  const std::uint32_t saved = g_objectTable.nextSlot;
  // Ten slots take the six vehicles of participant 0 and four of participant 1, so creation fails
  // partway through a participant.
  g_objectTable.nextSlot = kObjectTableSize - 10;  // room for one participant and a half
  EXPECT_EQ(RosterCreateVehicles(), kResultOutOfMemory);
  // The failure must be undone in three places: the roster's own count and link, the participants'
  // vehicle pointers, and the object table's slots.
  EXPECT_EQ(g_roster.count, 0);
  EXPECT_FALSE(g_roster.listLink.linked());
  for (int k = 0; k < 4; ++k)
    for (Vehicle* v : P(k).vehicles) EXPECT_EQ(v, nullptr);
  for (std::uint32_t s = kObjectTableSize - 10; s < std::uint32_t(kObjectTableSize); ++s)
    EXPECT_EQ(g_objectTable.slots[s], nullptr);
  // The object table is global, so the slot counter is put back for the tests that follow. The
  // checks above are EXPECTs, which let a failing run reach this line.
  g_objectTable.nextSlot = saved;
}

TEST_F(RosterTest, UnbuiltKindsHoldTheirPlaceOutOfPlay) {
  game_->info.mode = kGameKindMulti;
  ASSERT_EQ(RosterCreateVehicles(), kResultOk);
  Control(0);
  for (Vehicle* v : P(0).vehicles) {
    EXPECT_EQ(v->Activate(), nullptr);
    // The jet's air start needs no bunker nor carrier: it is the one way in there is.
    if (v->type != kObjectJet) EXPECT_EQ(v->ActivateAirborne(), nullptr);
  }
  // A refused activation must not leave the participant holding a vehicle that is out of play.
  EXPECT_EQ(P(0).currentVehicle, nullptr);
}

TEST_F(RosterTest, TicksLocalVehiclesAndReplaysRemoteOnes) {
  Control(0);
  auto* local = Add(new TestVehicle(&P(0)));
  auto* remote = Add(new TestVehicle(&P(1)));
  ASSERT_EQ(local->Activate(), local);
  ASSERT_EQ(remote->Activate(), remote);
  // Without a network game every vehicle runs its tick.
  g_roster.TickAll();
  EXPECT_EQ(local->ticks, 1);
  EXPECT_EQ(remote->ticks, 1);
  // The counters only count up, so a sum of 0 means that no record was written or applied for
  // either vehicle.
  EXPECT_EQ(local->writes + remote->writes + local->applies + remote->applies, 0);

  // Notes the global flag as it stands during ApplyState, before handing on to the base class. The
  // starting -1 tells "never called" apart from a flag of 0.
  struct SeeFlag : TestVehicle {
    using TestVehicle::TestVehicle;
    void ApplyState() override {
      flagSeen = g_applyingRemoteState;
      TestVehicle::ApplyState();
    }
    int flagSeen = -1;
  };
  auto* watched = Add(new SeeFlag(&P(3)));
  ASSERT_EQ(watched->Activate(), watched);
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  // The message buffer and the tick records are begun before TickAll, because the local vehicle's
  // record is written during that tick.
  NetBufferBegin(&g_GameBuffer, 14);
  TickRecordsBegin();
  g_roster.TickAll();
  // The counts carry over from the first TickAll: the local vehicle goes from 1 to 2, while the
  // remote one stays at 1 and has its state applied instead.
  EXPECT_EQ(local->ticks, 2);
  EXPECT_EQ(local->writes, 1);
  EXPECT_EQ(remote->ticks, 1) << "a vehicle simulated elsewhere never runs its tick here";
  EXPECT_EQ(remote->applies, 1);
  EXPECT_EQ(watched->ticks, 0);
  EXPECT_EQ(watched->flagSeen, 1);
  // The flag is up only while a remote state is being applied: 1 was seen inside the call, and it
  // is 0 again afterwards.
  EXPECT_EQ(g_applyingRemoteState, 0);
  // The local vehicle's record: type 12, one vehicle, its pool index, its state.
  ASSERT_EQ(NetBufferLength(&g_GameBuffer), 4 + kTestStateBytesAtRest);
  EXPECT_EQ(g_GameBuffer.begin[1], 12);
  EXPECT_EQ(g_GameBuffer.begin[2], 1);
  EXPECT_EQ(g_GameBuffer.begin[3], local->poolIndex);
}

// Queries: vehicles of team 1 (odd colours) searched for by team 0.
class RosterQueryTest : public VehicleTest {
 protected:
  // Puts a vehicle into play at a given point. Clearing currentVehicle first lets one colour be
  // placed repeatedly, as the range cases do. The position is set after Activate, so the caller's
  // point is the one that stands.
  TestVehicle* Place(int colour, Vec3 at, std::uint32_t kind = kObjectTank) {
    auto* v = Add(new TestVehicle(&P(colour), kind));
    P(colour).currentVehicle = nullptr;
    EXPECT_EQ(v->Activate(), v);
    v->SetPosition(at);
    return v;
  }
};

TEST_F(RosterQueryTest, NearestEnemyToAPoint) {
  // No distance is negative, so a -1 that survives the call shows that nothing was written.
  float d = -1.0f;
  EXPECT_EQ(FindNearestEnemyToPoint(0, {0, 0, 0}, &d), nullptr);
  EXPECT_EQ(d, -1.0f) << "nothing answered, nothing written";
  Place(0, {1, 0, 0});  // own team: never answered
  TestVehicle* first = Place(1, {0, 0, 50});
  Place(3, {50, 0, 0});  // as near as the first
  // Both enemies are exactly 50 away, and the one placed first wins, so a later vehicle has to be
  // strictly nearer to replace it.
  EXPECT_EQ(FindNearestEnemyToPoint(0, {0, 0, 0}, &d), first);
  EXPECT_EQ(d, 50.0f);
  // Seen from team 1 the vehicle of colour 0 is the enemy. The null pointer shows that the
  // distance is optional.
  EXPECT_EQ(FindNearestEnemyToPoint(1, {0, 0, 0}, nullptr)->participant, &P(0));
}

TEST_F(RosterQueryTest, NearestEnemyInARangeAndHeightBand) {
  // Floor 30 and ceiling 80 are inclusive, the range of 100 is not: (80, 60, 0) is exactly 100
  // away and is refused, (79.9, 60, 0) is about 99.9 away and is found. The point above the
  // ceiling is only about 81 away, so height alone rules it out.
  struct Case {
    const char* title;
    Vec3 at;
    bool found;
  } cases[] = {
      {"exactly the floor offset above", {0, 30, 0}, true},
      {"just under the floor", {0, 29.9f, 0}, false},
      {"exactly at the ceiling", {0, 80, 10}, true},
      {"above the ceiling", {0, 80.5f, 10}, false},
      {"exactly at the range", {80, 60, 0}, false},
      {"just inside the range", {79.9f, 60, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TestVehicle* v = Place(1, c.at);
    float d = -1.0f;
    Vehicle* got = FindNearestEnemyVehicle(0, 0, {0, 0, 0}, 100.0f, 30.0f, 80.0f, &d);
    EXPECT_EQ(got, c.found ? v : nullptr);
    if (c.found) EXPECT_NEAR(d, std::sqrt(c.at.x * c.at.x + c.at.y * c.at.y + c.at.z * c.at.z), 1e-3f);
    // Taken out of play so that the next case finds only its own vehicle.
    v->RemoveFromPlay();
  }
  Place(1, {0, 40, 0});
  EXPECT_EQ(FindNearestEnemyVehicle(0, 1, {0, 0, 0}, 100.0f, 30.0f, 80.0f, nullptr), nullptr)
      << "a tank is no aircraft";
  // With the second argument 1 only aircraft count, so the helicopter at 50 is answered although
  // the tank at 40 is nearer and also inside the height band.
  TestVehicle* heli = Place(3, {0, 50, 0}, kObjectHeli);
  EXPECT_EQ(FindNearestEnemyVehicle(0, 1, {0, 0, 0}, 100.0f, 30.0f, 80.0f, nullptr), heli);
}

TEST_F(RosterQueryTest, ScaledRangeCountsHeightByTheScale) {
  TestVehicle* above = Place(1, {0, 1500, 0}, kObjectJet);
  int inBand = -1;
  float d = -1.0f;
  // 1500 up with range 300 and height scale 1500 counts as 300 away.
  EXPECT_EQ(VehicleInScaledRange({0, 0, 0}, above, 300.0f, 1500.0f, 299.0f, 0.0f, 2000.0f, &inBand, &d), 0);
  // The band flag is separate from the result: a height of 1500 lies within 0 to 2000, so it is 1
  // even though the counted distance of 300 exceeds the limit of 299. At a limit of exactly 300
  // the call answers 1.
  EXPECT_EQ(inBand, 1);
  EXPECT_NEAR(d, 300.0f, 1e-3f);
  EXPECT_EQ(VehicleInScaledRange({0, 0, 0}, above, 300.0f, 1500.0f, 300.0f, 0.0f, 2000.0f, &inBand, &d), 1);
  EXPECT_EQ(VehicleInScaledRange({0, 0, 0}, above, 300.0f, 1500.0f, 300.0f, 0.0f, 1000.0f, &inBand, &d), 0);
  EXPECT_EQ(inBand, 0) << "above the ceiling";
  // The search wants strictly less than the range.
  EXPECT_EQ(FindNearestEnemyScaledRange(0, 1, {0, 0, 0}, 300.0f, 1500.0f, 100.0f, 0.0f, 2000.0f, nullptr, nullptr),
            nullptr);
  TestVehicle* near = Place(3, {0, 1000, 0}, kObjectHeli);  // counts as 200
  Place(5, {0, 200, 0}, kObjectTank);                       // no aircraft
  // The limits 250 and 150 only set the inner flag: the helicopter counts as 1000 * 300 / 1500 =
  // 200 away, inside the first and outside the second, and is found both times. The tank would
  // count as 40, so only its kind keeps it from being the answer.
  int inner = -1;
  EXPECT_EQ(FindNearestEnemyScaledRange(0, 1, {0, 0, 0}, 300.0f, 1500.0f, 250.0f, 0.0f, 2000.0f, &inner, &d), near);
  EXPECT_EQ(inner, 1);
  EXPECT_NEAR(d, 200.0f, 1e-2f);
  EXPECT_EQ(FindNearestEnemyScaledRange(0, 1, {0, 0, 0}, 300.0f, 1500.0f, 150.0f, 0.0f, 2000.0f, &inner, &d), near);
  EXPECT_EQ(inner, 0);
}

TEST_F(RosterQueryTest, ConeKeepsItsTargetElseTakesTheLastInside) {
  // The searcher at the origin looking along +z, cone of 0.3 rad, range 500.
  const Mat34 frame = kMat34Identity;
  // The order of placing matters: the far vehicle comes after the nearer one, so "last inside" and
  // "nearest" give different answers.
  TestVehicle* nearer = Place(1, {0, 0, 100});
  TestVehicle* far = Place(3, {0, 0, 400});
  TestVehicle* aside = Place(5, {300, 0, 100});  // yaw 1.25: outside
  Place(2, {0, 0, 50});                          // own team
  float d = -1.0f;
  EXPECT_EQ(FindVehicleInCone(nullptr, 0, 0, frame, 0.3f, 0.3f, 500.0f, &d), far) << "the last inside, not the nearest";
  EXPECT_NEAR(d, 400.0f, 1e-3f);
  // Reset, because the search before wrote 400 and the next check needs to see that nothing is
  // written.
  d = -1.0f;
  EXPECT_EQ(FindVehicleInCone(nearer, 0, 0, frame, 0.3f, 0.3f, 500.0f, &d), nearer) << "the lock holds";
  EXPECT_EQ(d, -1.0f) << "a held lock writes no distance";
  EXPECT_EQ(FindVehicleInCone(aside, 0, 0, frame, 0.3f, 0.3f, 500.0f, &d), far) << "the target left the cone";
  EXPECT_EQ(FindVehicleInCone(nullptr, 0, 1, frame, 0.3f, 0.3f, 500.0f, &d), nullptr) << "no aircraft";
  EXPECT_EQ(FindVehicleInCone(nullptr, 0, 0, frame, 0.3f, 0.3f, 100.0f, &d), nullptr) << "the range is strict";
  // Turned to look along +x the searcher sees only the one aside.
  Mat34 turned = kMat34Identity;
  MatrixFromAngles(&turned, 0.0f, 0.5f * kPi, 0.0f);
  // The move to z = 50 is needed as well as the turn. From there the vehicle aside is atan(50 /
  // 300) = 0.17 rad off the axis, inside the cone of 0.3; from the origin it would be atan(100 /
  // 300) = 0.32, outside.
  turned.SetTranslation({0, 0, 50});
  ASSERT_NEAR(turned.Row(2).x, 1.0f, 1e-5f);
  EXPECT_EQ(FindVehicleInCone(nullptr, 0, 0, turned, 0.3f, 0.3f, 500.0f, &d), aside);
}

TEST_F(RosterQueryTest, LowArcSkipsAircraftAndHighVehicles) {
  const Mat34 frame = kMat34Identity;
  TestVehicle* boat = Place(1, {0, 0.2f, 200}, kObjectPtBoat);
  Place(3, {0, 0.0f, 100}, kObjectHeli);  // low, but a helicopter
  Place(5, {0, 0.0f, 150}, kObjectJet);
  // Straight ahead, within range and placed last, so only its height keeps it from being the
  // answer.
  TestVehicle* high = Place(7, {0, 20.0f, 300}, kObjectTank);
  float d = -1.0f;
  EXPECT_EQ(FindLowVehicleInArc(0, frame, 0.5f, 500.0f, &d), boat);
  EXPECT_NEAR(d, 200.0f, 1e-3f);
  // Once lowered it replaces the boat, although it is 300 away against the boat's 200.
  high->SetPosition({0, 0.4f, 300});
  EXPECT_EQ(FindLowVehicleInArc(0, frame, 0.5f, 500.0f, &d), high) << "the last low one of the walk";
  EXPECT_NEAR(d, 300.0f, 1e-3f);
  // The shorter range drops the tank at 300 and leaves the boat.
  EXPECT_EQ(FindLowVehicleInArc(0, frame, 0.5f, 250.0f, &d), boat);
  // With the boat gone, the helicopter at 100 and the jet at 150 are still low and in range, so
  // the null answer shows that both kinds are skipped.
  boat->RemoveFromPlay();
  EXPECT_EQ(FindLowVehicleInArc(0, frame, 0.5f, 250.0f, &d), nullptr);
}

}  // namespace
}  // namespace vehicletest
