// The computer player's target and retreat rules: the retreat limits per kind, the
// damage marks that make it evade and whether its vehicle engages an enemy vehicle.
#include "game/players/computer/strategy/target_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/vehicle_choice.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/vehicles/vehicle_services.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

using testsupport::StubVehicle;

// Rounding decides the whole-number limits, so the strength limit for 20 hit points is 1 and not
// 2. A vehicle retreats at or below its limit, and the jeep's -7 therefore lies out of reach of an
// ammunition count that stops at zero.
TEST(RetreatLimitsTest, DefaultsPerKind) {
  struct Case {
    std::uint32_t kind;
    int strength, ammo;
  };
  // 10 % of 20 hit points is 1 in single precision (0.1f x 20 rounds below 2); the
  // jeep's -1 % of 800 bullets is -7.
  const Case cases[] = {{kObjectJeep, 1, -7}, {kObjectTank, 1, 12}, {kObjectAsv, 1, 9},
                        {kObjectHeli, 1, 9},  {kObjectJet, 1, 1},   {kObjectPtBoat, 1, 4}};
  for (const Case& c : cases) {
    const RetreatLimits l = RetreatLimitsOf(c.kind);
    EXPECT_EQ(l.strength, c.strength) << c.kind;
    EXPECT_EQ(l.ammo, c.ammo) << c.kind;
    EXPECT_FLOAT_EQ(l.fuel, 0.2f) << c.kind;
  }
  // A flag is no vehicle and gets zero limits for strength and ammunition; its fuel limit is left
  // unchecked here.
  const RetreatLimits none = RetreatLimitsOf(kObjectFlag);
  EXPECT_EQ(none.strength, 0);
  EXPECT_EQ(none.ammo, 0);
}

// A mark m causes evasion when before - damage < m <= before and the vehicle survives. For 17 and
// 2 the rest is 15, and 15 < 16 <= 17 holds. For 17 and 17 the rest is 0, so the marks passed on
// the way down do not count. Zero damage spans no range and crosses nothing.
TEST(DamageMarksTest, CrossedAndSurvived) {
  struct Case {
    int before, damage;
    bool evade;
  };
  const Case cases[] = {
      {17, 2, true},    // crosses 16
      {16, 1, true},    // from the mark itself
      {15, 2, false},   // 13: no mark between
      {20, 1, true},    // below full strength
      {5, 2, true},     // crosses 4
      {17, 17, false},  // destroyed
      {17, 20, false},  // destroyed, below 0
      {3, 1, false},    // below every mark already
      {12, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DamageCrossesMark(20, c.before, c.damage), c.evade) << c.before << " - " << c.damage;
}

TEST(VehicleChoiceTest, PreferredKind) {
  // Builds the six counts in order of kind number, so a kind's count sits at index kind - 13: the
  // tank, 16, is at index 3. The casts are needed because a braced list refuses to narrow an int
  // to a byte.
  auto left = [](int heli, int jet, int boat, int tank, int jeep, int asv) {
    return std::vector<std::uint8_t>{std::uint8_t(heli), std::uint8_t(jet), std::uint8_t(boat),
                                     std::uint8_t(tank), std::uint8_t(jeep), std::uint8_t(asv)};
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> left;
    int kinds[6];
    // Passes over the tank (16) and the ASV (18) whatever their counts; the jeep (17) stays
    // eligible.
    bool skipTracked;
    // A kind qualifies with strictly more than this many left: 1 asks for a spare, 0 accepts the
    // last one.
    int moreThan;
    int kind;
  };
  const Case cases[] = {
      {"two tanks and a jeep", left(0, 0, 0, 2, 1, 0), {16, 17, 0, 0, 0, 0}, false, 1, 16},
      {"one of each: none with more than one", left(0, 0, 0, 1, 1, 0), {16, 17, 0, 0, 0, 0}, false, 1, 0},
      {"one of each: any takes the tank", left(0, 0, 0, 1, 1, 0), {16, 17, 0, 0, 0, 0}, false, 0, 16},
      {"zero entries skipped", left(0, 0, 0, 3, 3, 0), {0, 17, 16, 0, 0, 0}, false, 1, 17},
      {"tank and ASV skipped while the ground route failed", left(0, 0, 0, 5, 0, 5), {16, 18, 0, 0, 0, 0}, true, 0,
       0},
      {"the jeep still taken then", left(0, 0, 0, 5, 2, 5), {16, 18, 17, 0, 0, 0}, true, 1, 17},
      {"kinds outside 13..18 ignored", left(9, 9, 9, 9, 9, 9), {12, 19, 13, 0, 0, 0}, false, 1, 13},
  };
  // The list order is the preference, and 0 means that no entry qualified. Kinds 12 and 19 would
  // give the indexes -1 and 6, outside the six counts, so they have to be dropped before the
  // lookup.
  for (const Case& c : cases) EXPECT_EQ(PreferredKind(c.left.data(), c.kinds, c.skipTracked, c.moreThan), c.kind) << c.name;
}

constexpr ModelHandle kPad = 1;
// Stands in for the computer's own team, which makes turrets of team 1 the enemy in this fixture.
int OwnTeam() { return 0; }

// A flat map of 64 x 64 cells of 10 units with a ridge along z = 400.
class EngageFixture : public ::testing::Test {
 protected:
  EngageFixture() : builder_(64, 64, 10.0f) {
    // The loop includes 64 because 64 cells have 65 corner points; row 40 of 10 units puts the
    // ridge at z = 400.
    for (int x = 0; x <= 64; ++x) builder_.SetLevel(x, 40, 30);
    builder_.AddBuildingInfo(10, 5);
    builder_.AddBuilding(kPad, 0, 0);
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kPad, {{-2, 0, -2}, {2, 3, 2}});
    // Has to precede Turret(), which looks a kind up by name and attaches the complex to it.
    ComplexKindsRegister();
    g_pathComputerTeamHook = OwnTeam;
  }
  // The hook and the kind registrations are global, so they are undone here to keep them from
  // reaching the next test.
  ~EngageFixture() override {
    g_pathComputerTeamHook = nullptr;
    ComplexKindsReset();
  }
  // Puts a turret of the given team at p. The team is set before the complex is attached and added
  // to the world, and the box is the pad's box moved to p. Holding each FakeComplex by unique_ptr
  // keeps its address fixed while the vector grows.
  void Turret(const Vec3& p, int team) {
    complexes_.push_back(std::make_unique<FakeComplex>("detwsA1", p, std::vector<ModelPart>{MakePart(kPad)},
                                                       ModelBox{p + Vec3{-2, 0, -2}, p + Vec3{2, 3, 2}}, 0, 1,
                                                       nullptr));
    Complex& c = complexes_.back()->complex;
    c.object.team = std::uint8_t(team);
    EXPECT_EQ(ComplexKindForName("detwsA1")->KindAttach(&c), kResultOk);
    world_->Add(*complexes_.back());
  }

  MapBuilder builder_;
  MapData* map_;
  FakeModels models_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
};

// Reach is judged from the distance passed in and not from the positions: the target mostly stands
// 200 away while d runs up to 1500. The positions serve the line of sight. Limits are exclusive,
// so a helicopter engages a jet at 999 and refuses it at 1000.
TEST_F(EngageFixture, TargetEngageablePerOwnKind) {
  struct Case {
    const char* name;
    std::uint32_t own, target;
    int d;
    bool engage;
    int surface;  // targetIsSurface after the call (7: left alone)
    // Rows that leave this out get a spot with a free view from (100, 2, 100). The rows at z = 500
    // have the ridge in between and a distance within reach, so sight alone refuses them.
    Vec3 targetAt = {300, 2, 100};
  };
  const Case cases[] = {
      {"helicopter, jet at 999", kObjectHeli, kObjectJet, 999, true, 0},
      {"helicopter, jet at 1000", kObjectHeli, kObjectJet, 1000, false, 7},
      {"helicopter, tank at 999", kObjectHeli, kObjectTank, 999, true, 1},
      {"jet, helicopter at 1499", kObjectJet, kObjectHeli, 1499, true, 0},
      {"jet, helicopter at 1500", kObjectJet, kObjectHeli, 1500, false, 7},
      {"jet, tank at 799", kObjectJet, kObjectTank, 799, true, 1},
      {"jet, PT boat at 800", kObjectJet, kObjectPtBoat, 800, false, 7},
      {"jeep never", kObjectJeep, kObjectJeep, 1, false, 7},
      {"tank, jeep at 199", kObjectTank, kObjectJeep, 199, true, 1},
      {"tank, jeep at 200", kObjectTank, kObjectJeep, 200, false, 7},
      {"tank, jeep behind the ridge", kObjectTank, kObjectJeep, 150, false, 7, {100, 2, 500}},
      {"ASV, helicopter at 999", kObjectAsv, kObjectHeli, 999, true, 0, {300, 40, 100}},
      {"PT boat, tank at 749", kObjectPtBoat, kObjectTank, 749, true, 7},
      {"PT boat, tank at 750", kObjectPtBoat, kObjectTank, 750, false, 7},
      {"PT boat, jeep behind the ridge", kObjectPtBoat, kObjectJeep, 100, false, 7, {100, 2, 500}},
  };
  for (const Case& c : cases) {
    StubVehicle own(c.own), target(c.target);
    own.At({100, 2, 100});
    target.At(c.targetAt);
    // 7 is neither of the two values the call writes (0 for aircraft, 1 for surface targets), so
    // it reveals whether the output was touched.
    std::uint8_t surface = 7;
    EXPECT_EQ(TargetEngageable(&own, &target, c.d, &surface), c.engage) << c.name;
    EXPECT_EQ(surface, c.surface) << c.name;
  }
}

// With a torpedo loaded the reach is below 1000, without one below 750. The longer reach has a
// price against another PT boat: at a distance of 100 the loaded boat refuses for want of water,
// while the unloaded one engages on sight.
TEST_F(EngageFixture, APtBoatWithATorpedoLoadedReachesFartherAndNeedsWaterToAPtBoat) {
  // The map is all land: no water line anywhere, a free line of sight along z = 100.
  struct Case {
    const char* name;
    int torpedoes;
    std::uint32_t target;
    int d;
    bool engage;
  };
  const Case cases[] = {
      {"a torpedo loaded: a tank at 999", 1, kObjectTank, 999, true},
      {"a torpedo loaded: a tank at 1000", 2, kObjectTank, 1000, false},
      {"none loaded: a tank at 999", 0, kObjectTank, 999, false},
      {"none loaded: a tank at 749", 0, kObjectTank, 749, true},
      {"a torpedo loaded: a PT boat without water between", 2, kObjectPtBoat, 100, false},
      {"none loaded: a PT boat in sight", 0, kObjectPtBoat, 100, true},
  };
  // A real boat is needed instead of a stub because the torpedo count is a field of the PT boat
  // itself.
  std::unique_ptr<Vehicle> own(NewPtBoat(nullptr, 0));
  ASSERT_NE(AsPtBoat(own.get()), nullptr);
  own->PlaceAt(100, 2, 100);
  for (const Case& c : cases) {
    AsPtBoat(own.get())->torpedoesLoaded = std::uint8_t(c.torpedoes);
    StubVehicle target(c.target);
    target.At({300, 2, 100});
    std::uint8_t surface = 7;
    EXPECT_EQ(TargetEngageable(own.get(), &target, c.d, &surface), c.engage) << c.name;
    EXPECT_EQ(surface, 7) << c.name << ": a PT boat leaves targetIsSurface alone";
  }
}

// The jeep is 50 away and well within the tank's reach, so the turrets decide the outcome. The own
// turret is 80 from the tank and changes nothing. Passing null for the surface output is accepted.
TEST_F(EngageFixture, ATankInReachOfAnEnemyTurretNeverEngages) {
  StubVehicle tank(kObjectTank), jeep(kObjectJeep);
  tank.At({100, 2, 100});
  jeep.At({150, 2, 100});
  Turret({180, 0, 100}, 0);  // own: no matter
  Turret({100, 0, 300}, 1);  // enemy, out of its range (100)
  EXPECT_TRUE(TargetEngageable(&tank, &jeep, 50, nullptr));
  // Added between two identical calls, so this turret alone turns the answer to false.
  Turret({100, 0, 199}, 1);  // enemy, 99 away with a free line
  EXPECT_FALSE(TargetEngageable(&tank, &jeep, 50, nullptr));
  StubVehicle heli(kObjectHeli);
  heli.At({100, 2, 100});
  EXPECT_TRUE(TargetEngageable(&heli, &jeep, 50, nullptr)) << "turrets matter to tanks and ASVs only";
}

}  // namespace
