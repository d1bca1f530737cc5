// A fixture for the class tests of the vehicles that drive on the ground: a field of
// 10-unit cells standing at height 10 (level 110), shaped further by each test's
// SetUp before it is built, with its fake world and the wreck pool; vehicles of the
// class placed on it and one game tick of 125 ms at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "game/app/app.h"
#include "game/world/objects/hulk.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {

inline constexpr float kFieldCell = 10.0f;
inline constexpr float kFieldHeight = 10.0f;  // level 110

template <class V>
class VehicleFieldTest : public VehicleTest {
 protected:
  VehicleFieldTest(int width = 64, int height = 64) : builder_(width, height, kFieldCell), width_(width), height_(height) {}

  // The game, the tick of 125 ms, the clock at 5 s and the field level; the test's
  // SetUp shapes builder_ and then calls BuildField.
  void SetUp() override {
    VehicleTest::SetUp();
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 5000;
    for (int l = 0; l < 256; ++l) builder_.altitudes[l] = float(l) - 100.0f;
    builder_.FillLevels(110);
  }
  // The field with one plain tile everywhere, its world and the wreck pool.
  void BuildField() {
    const int tile = builder_.AddPlainTile(0);
    for (int x = 0; x < width_; ++x)
      for (int z = 0; z < height_; ++z) builder_.SetTile(x, z, tile);
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    ASSERT_EQ(BuildHulkPool(nullptr), kResultOk);
  }
  void TearDown() override {
    world_.reset();
    VehicleTest::TearDown();
  }

  // A vehicle of the participant, in play standing on flat ground at (x, z) heading +z.
  V* InPlay(int colour = 0, float x = 50.0f, float z = 60.0f, float ground = kFieldHeight) {
    V* v = Add(new V(&P(colour), g_roster.count));
    EXPECT_EQ(v->Launch(nullptr), v);
    v->bodyMatrix->SetTranslation({x, ground + v->wheelOffset, z});
    for (float& h : v->body.contactHeights) h = ground;
    return v;
  }
  // One tick of the game: the clock, the vehicle's tick, then its frame over the tick.
  static void Tick(V* v) {
    g_worldSettings.gameTimeMs += 125;
    v->TickUpdate();
    v->FrameUpdate();
  }
  static void Ticks(V* v, int n) {
    for (int i = 0; i < n; ++i) Tick(v);
  }
  static std::int32_t Now() { return std::int32_t(g_worldSettings.gameTimeMs); }

  // The dying sequence of a tracked vehicle of the vehicle kind `kind` (the ASV, the
  // tank) standing still on flat ground after it lost `damage` hit points in one tick:
  // `first` from the tick of the blow (the body shows its wreck part from then only
  // after a major explosion, 31), `settled` from half the watch of 4000 ms, with the
  // wreck's look and the top of both its boxes at `wreckTop`; out of play and one
  // vehicle fewer in reserve at the end of the watch, leaving a wreck at rest of
  // strength 40 that shows the body's wreck part. The reserve is filled again after.
  void ExpectTrackedDying(int damage, std::uint8_t first, std::uint8_t settled, float wreckTop, int kind) {
    V* v = InPlay();
    P(0).input = ParticipantInput{};
    Tick(v);
    v->hitPoints = std::int16_t(v->hitPoints - damage);
    Tick(v);
    EXPECT_EQ(v->state, first);
    const std::int32_t died = v->deathTime;
    EXPECT_EQ(died, Now());
    EXPECT_EQ(v->BodyPart(), first == 31 ? 1u : 0u);
    while (Now() - died < 2000 - 125) Tick(v);
    EXPECT_EQ(v->state, first);
    Tick(v);
    EXPECT_EQ(v->state, settled);
    EXPECT_EQ(v->BodyPart(), 1u);
    EXPECT_STREQ(v->GetInstance()->layout, "*");
    EXPECT_EQ(v->box.max.y, wreckTop);
    EXPECT_EQ(v->bodyBox.max.y, wreckTop);
    while (Now() - died < 4000 - 125) Tick(v);
    EXPECT_TRUE(v->activeLink.linked());
    Tick(v);
    EXPECT_FALSE(v->activeLink.linked());
    EXPECT_EQ(P(0).currentVehicle, nullptr);
    EXPECT_EQ(P(0).vehiclesLeft[kind], 2);
    P(0).vehiclesLeft[kind] = 3;
    ASSERT_EQ(g_hulks.active.Count(), 1u);
    const Hulk* wreck = g_hulks.active.FirstOwner<Hulk>();
    EXPECT_EQ(wreck->mode, kHulkAtRest);
    EXPECT_EQ(wreck->strength, 40);
    EXPECT_EQ(ModelPartOf(wreck->instance.parts[0].model), 1);
    g_hulks.active.FirstOwner<Hulk>()->RemoveFromPlay();
  }

  MapBuilder builder_;
  int width_, height_;
  MapData* map_ = nullptr;
  FakeModels models_;
  std::unique_ptr<FakeWorld> world_;
  TestPlayer* player_ = nullptr;
};

}  // namespace vehicletest
