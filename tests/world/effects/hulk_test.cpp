// Wrecks in the munitions' world (land at height 10 in the west, water in the east):
// the pool of 16 with the oldest wreck making room, damage by strength, the nearness
// check by mode, the aircraft look-ahead with its crash tests, the crash's shells by
// strength, and the frame's motion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/objects/hulk.h"
#include "tests/world/munitions/munitions_test_support.h"

namespace munitiontest {
namespace {

// Fixture that adds the wreck pool to the munitions' world. The tests lean on a split of work:
// Tick does the checks, gravity, pitch rate and crash, while Frame moves and turns the wreck.
class HulkTest : public MunitionTest {
 protected:
  void SetUp() override {
    MunitionTest::SetUp();
    ASSERT_EQ(BuildHulkPool(nullptr), kResultOk);
    ASSERT_EQ(g_wreckManager, &g_hulks);
    g_worldSettings.gameTimeMs = 10000;
  }
  void TearDown() override {
    MunitionTest::TearDown();
    // The roster is global and outlives the fixture; zeroing its count keeps one test's vehicles
    // out of the next test's nearness and crash queries.
    g_roster.count = 0;
  }
  // A wreck of a cube body (2 x 2 x 2) standing upright at the point.
  Hulk* Wreck(int strength, int mode, const Vec3& at, const Vec3& velocity = {}, const Vec3& rates = {},
              std::uint8_t team = 16) {
    // The body is gone when this method returns, so a wreck can't rely on it: the colour read
    // later from the wreck's instance has to be its own copy.
    Stub body(kObjectTank, at);
    body.record.team = team;
    body.record.colour = 3;
    return SpawnHulk(nullptr, *body.GetInstance(), body.record.parts[0], strength, mode, velocity, rates);
  }
  // A vehicle of the team in the roster (the nearness and crash queries walk it).
  StubVehicle* RosterVehicle(const Vec3& at, std::uint8_t team) {
    auto v = std::make_unique<StubVehicle>(kObjectTank, at);
    v->record.team = team;
    StubVehicle* p = v.get();
    EXPECT_NE(g_roster.AddObject(p), nullptr);
    ObjectEnterPlay(p);
    // The roster gets only a raw pointer; owned_ keeps the vehicle alive for the rest of the test.
    owned_.push_back(std::move(v));
    return p;
  }
  static bool InPlay(GameObject* o) { return o->activeLink.linked(); }
  // The walk stops at the list's end node, the one without a next, which owns no shell. Callers
  // get a separate vector, so they can remove shells from play while looping over it.
  static std::vector<MortarShell*> Shells() {
    std::vector<MortarShell*> out;
    for (ListNode* n = g_mortarShellManager->active.first(); n->next; n = n->next)
      out.push_back(n->Owner<MortarShell>());
    return out;
  }
};

TEST_F(HulkTest, TheSeventeenthWreckTakesThePlaceOfTheOldestInPlay) {
  std::vector<Hulk*> w;
  for (int i = 0; i < kHulkPoolSize; ++i) {
    w.push_back(Wreck(i == 1 ? -20 : 40, kHulkAtRest, {float(10 + i), kLand + 1, 40}));
    ASSERT_NE(w.back(), nullptr);
  }
  EXPECT_EQ(w[0]->instance.colour, 3) << "the vehicle's colour";
  EXPECT_STREQ(w[0]->instance.layout, "*");
  // The first one is shot away: the next spawn takes its record, nothing else goes.
  EXPECT_EQ(w[0]->TakeDamage(40, 0, nullptr), 1);
  // This wreck reuses the first record but is now the youngest in play. Age therefore goes by
  // spawn order, not by place in the pool, and w[1] is next to make room.
  Hulk* again = Wreck(40, kHulkTumbling, {100, kLand + 1, 40});
  EXPECT_EQ(again, w[0]);
  for (int i = 1; i < kHulkPoolSize; ++i) EXPECT_TRUE(InPlay(w[i])) << i;
  // Now the oldest in play is the second (an aircraft's, strength -20): it makes room.
  Hulk* next = Wreck(40, kHulkAtRest, {110, kLand + 1, 40});
  EXPECT_EQ(next, w[1]);
  EXPECT_EQ(next->strength, 40);
  EXPECT_FLOAT_EQ(next->Position().x, 110.0f);
  for (int i = 2; i < kHulkPoolSize; ++i) EXPECT_TRUE(InPlay(w[i])) << i;
  EXPECT_TRUE(InPlay(again));
  EXPECT_TRUE(Shells().empty()) << "made room without effects";
}

// A hit that reaches the remaining strength answers 1 and removes the wreck without subtracting:
// 40 less 30 leaves 10, and a further hit of 10 or 20 leaves the field at 10. With negative
// strength the wreck goes too, but the answer is 0. Strength 0 falls even to a hit of 0.
TEST_F(HulkTest, DamageWearsAGroundWreckDownAndAnyHitRemovesAnAircraftWreck) {
  struct Row {
    int strength;
    std::vector<int> hits;
    std::vector<int> answers;
    int left;
    bool inPlay;
  };
  const Row rows[] = {
      {40, {30}, {0}, 10, true},
      {40, {30, 10}, {0, 1}, 10, false},
      {40, {30, 20}, {0, 1}, 10, false},
      {40, {40}, {1}, 40, false},
      {-20, {1}, {0}, -20, false},
      {0, {0}, {1}, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.strength);
    Hulk* h = Wreck(row.strength, kHulkTumbling, {40, kLand + 1, 40});
    ASSERT_NE(h, nullptr);
    std::vector<int> answers;
    for (int hit : row.hits) answers.push_back(h->TakeDamage(hit, 7, nullptr));
    EXPECT_EQ(answers, row.answers);
    EXPECT_EQ(h->strength, row.left);
    EXPECT_EQ(InPlay(h), row.inPlay);
    if (InPlay(h)) h->RemoveFromPlay();
  }
  EXPECT_TRUE(Shells().empty());
}

TEST_F(HulkTest, AnAircraftWreckShotBeforeItLandsMakesNoExplosion) {
  Hulk* h = Wreck(-20, kHulkHeli, {40, kLand + 40, 40}, {5, 0, 0});
  ASSERT_NE(h, nullptr);
  for (int i = 0; i < 4; ++i) Step();
  ASSERT_TRUE(InPlay(h));
  EXPECT_LT(h->Position().y, kLand + 40) << "falling";
  EXPECT_EQ(h->TakeDamage(1, 0, nullptr), 0);
  EXPECT_FALSE(InPlay(h));
  // Time for a crash that was still pending to show itself; the removed wreck must not burst
  // later.
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_TRUE(Shells().empty());
}

TEST_F(HulkTest, OnlyGroundWrecksLeaveWhenNoVehicleIsNearAtTheirCheck) {
  struct Row {
    int mode;
    float vehicleAt;  // distance in x of the nearest vehicle; 0 none
    bool removed;
  };
  const Row rows[] = {{kHulkAtRest, 0, true},      {kHulkTumbling, 0, true}, {kHulkAtRest, 201, true},
                      {kHulkTumbling, 199, false}, {kHulkHeli, 0, false},    {kHulkJet, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << " " << row.vehicleAt);
    // Set back for each row, because the check time is counted from the spawn: 10000 + 20000 =
    // 30000.
    g_worldSettings.gameTimeMs = 10000;
    // Aircraft wrecks start high up so that the look-ahead doesn't crash them into the land and
    // pass for a nearness removal.
    const Vec3 at{40, row.mode >= kHulkHeli ? 300.0f : kLand + 3, 40};
    StubVehicle* v = row.vehicleAt > 0 ? RosterVehicle({at.x + row.vehicleAt, at.y, at.z}, 0) : nullptr;
    Hulk* h = Wreck(1, row.mode, at);
    ASSERT_EQ(h->nextCheck, 30000);
    g_worldSettings.gameTimeMs = 30000;
    Tick();
    EXPECT_TRUE(InPlay(h)) << "not yet past the check time";
    // The check runs only once the clock is past nextCheck. A ground wreck that stays is checked
    // again 20000 ms after this tick, at 50001. The 199 and 201 rows bracket the distance that
    // counts as near.
    g_worldSettings.gameTimeMs = 30001;
    Tick();
    EXPECT_EQ(InPlay(h), !row.removed);
    if (InPlay(h) && row.mode <= kHulkTumbling) EXPECT_EQ(h->nextCheck, 50001);
    if (InPlay(h)) h->RemoveFromPlay();
    if (v) v->RemoveFromPlay();
  }
}

TEST_F(HulkTest, ACrashBurstsIntoABombPer64AndThenAsvShellsUntilTheStrengthIsUsed) {
  struct Row {
    int strength;
    int bombs;
    int asvShells;
  };
  // The rows fit this count: take the strength without its sign, use a bomb for 64 while more than
  // 64 is left, then an ASV shell for every 4 down to and including 0. So -80 gives one bomb and
  // leaves 16, then shells at 16, 12, 8, 4 and 0. -64 isn't above 64, so it gives 17 shells and no
  // bomb. A positive strength gives nothing.
  const Row rows[] = {{-20, 0, 6}, {-16, 0, 5}, {-80, 1, 5}, {-64, 0, 17}, {0, 0, 1}, {1, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.strength);
    // At 20 units a second downwards a tick of 0.125 s covers 2.5 units, more than the 1.2 to the
    // land. The crash comes in Tick, before any Frame moves the wreck, so the shells start from
    // this point.
    const Vec3 at{40, kLand + 1.2f, 40};
    Hulk* h = Wreck(row.strength, kHulkJet, at, {3, -20, 0}, {}, 1);
    Tick();  // the next tick would take it into the ground
    EXPECT_FALSE(InPlay(h));
    int bombs = 0, asv = 0;
    for (MortarShell* s : Shells()) {
      bombs += s->kind == kMortarBomb;
      asv += s->kind == kMortarAsv;
      EXPECT_EQ(s->pendingBits, 1) << "local on every machine";
      EXPECT_EQ(s->owner, 0u);
      EXPECT_EQ(s->record.colour, kNoColour);
      EXPECT_FLOAT_EQ(s->launchVelocity.x, 3.0f) << "the wreck's velocity";
      const Vec3 p = s->GetMatrix()->Translation();
      if (s->kind == kMortarAsv) {
        // position + right x (0..0.63) + up x (0..0.63), the wreck upright.
        EXPECT_GE(p.x, at.x - 1e-4f);
        EXPECT_LE(p.x, at.x + 0.63f + 1e-4f);
        EXPECT_GE(p.y, at.y - 1e-4f);
        EXPECT_LE(p.y, at.y + 0.63f + 1e-4f);
        EXPECT_FLOAT_EQ(p.z, at.z);
      }
      // Cleared so that the next row counts only its own shells.
      s->RemoveFromPlay();
    }
    EXPECT_EQ(bombs, row.bombs);
    EXPECT_EQ(asv, row.asvShells);
  }
}

TEST_F(HulkTest, TheLookAheadCrashesOnGroundBuildingsCarriersAndEnemyVehicles) {
  enum Obstacle { kNone, kBuilding, kCarrier, kFarCarrier, kEnemy, kTeamMate };
  struct Row {
    const char* what;
    Vec3 at;
    Obstacle obstacle;
    bool crash;
  };
  const Row rows[] = {
      {"high over land", {40, kLand + 30, 40}, kNone, false},
      {"into the land", {40, kLand + 0.1f, 40}, kNone, true},
      {"onto a building", {100, kLand + 10.5f, 100}, kBuilding, true},
      {"over water", {250, 5, 50}, kNone, false},
      {"onto a carrier", {250, 5, 50}, kCarrier, true},
      {"a carrier too far", {250, 5, 50}, kFarCarrier, false},
      {"into an enemy", {40, kLand + 30, 40}, kEnemy, true},
      {"beside a team mate", {40, kLand + 30, 40}, kTeamMate, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Carriers would otherwise pile up and decide later rows. The building isn't taken out again,
    // but the rows after it lie well away from it.
    world_->carriers.objects.clear();
    switch (row.obstacle) {
      case kBuilding: AddComplex({100, kLand, 100}, &kind_); break;
      case kCarrier: AddStub(kObjectCarrier, {250, 0, 50}, &world_->carriers); break;
      case kFarCarrier: AddStub(kObjectCarrier, {250 + 130, 0, 50}, &world_->carriers); break;
      case kEnemy: RosterVehicle({row.at.x + 1, row.at.y, row.at.z}, 0); break;
      case kTeamMate: RosterVehicle({row.at.x + 1, row.at.y, row.at.z}, 1); break;
      case kNone: break;
    }
    // The wreck is of team 1, which makes the team 0 vehicle an enemy and the team 1 vehicle a
    // mate at the same distance. Strength 1 lets it crash without leaving shells.
    Hulk* h = Wreck(1, kHulkJet, row.at, {}, {}, 1);
    Tick();
    EXPECT_EQ(InPlay(h), !row.crash);
    if (InPlay(h)) h->RemoveFromPlay();
    // Asks for the first object again each time, since removing one changes the list being walked.
    for (GameObject* o = g_roster.ManagerFirstObject(); o; o = g_roster.ManagerFirstObject()) o->RemoveFromPlay();
  }
}

TEST_F(HulkTest, FramesMoveAndTurnTheWreckAndTheTickPitchesFallingAircraft) {
  const float pitch = 75.0f * kPi / 180.0f;
  Hulk* heli = Wreck(-20, kHulkHeli, {40, kLand + 100, 40}, {4, 0, 0}, {0, 0, 0.5f});
  Hulk* rest = Wreck(40, kHulkAtRest, {60, kLand + 1, 40}, {1, 0, 0}, {});
  RosterVehicle({60, kLand + 1, 60}, 0);
  // The tick changes only rates and velocity: 10 units a second squared over 0.125 s gives -1.25.
  // The position follows in Frame.
  Tick();
  EXPECT_NEAR(heli->rates.x, pitch, 1e-5f) << "upright: 75 degrees a second nose-down";
  EXPECT_FLOAT_EQ(heli->velocity.y, -10.0f * 0.125f);
  EXPECT_FLOAT_EQ(rest->velocity.y, 0.0f) << "no gravity at rest";
  Frame(125);
  const Mat34& m = *heli->GetMatrix();
  // 75 degrees a second over 0.125 s is 9.375 degrees of pitch.
  const float a = pitch * 0.125f;
  EXPECT_NEAR(m[10], kLand + 100 - 1.25f * 0.125f, 1e-4f);
  EXPECT_NEAR(m[9], 40 + 4 * 0.125f, 1e-4f);
  const float b = 0.5f * 0.125f;  // the turn about the up row, after the pitch
  EXPECT_NEAR(m.Row(2).y, -std::sin(a) * std::cos(b), 1e-5f) << "the nose goes down";
  EXPECT_NEAR(m.Row(1).y, std::cos(a), 1e-4f);
  // Then the turn about its own up row.
  const Vec3 r = m.Row(0);
  EXPECT_NEAR(std::acos(r.x), b, 1e-4f);
  EXPECT_NEAR(rest->GetMatrix()->Translation().x, 60 + 0.125f, 1e-5f);
  // Tilted further, the pitch rate falls with the up row's height.
  Tick();
  // The up row's height is now cos(9.375 degrees), about 0.987, so the rate drops from 75 to about
  // 74 degrees a second. The pitching thus slows as the nose drops.
  EXPECT_NEAR(heli->rates.x, pitch * std::cos(a), 1e-4f);
}

}  // namespace
}  // namespace munitiontest
