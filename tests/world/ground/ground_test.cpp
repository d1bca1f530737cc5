// Ground and surface queries over a small map with fake complexes, objects and model
// boxes: building tops, bridges, crushable buildings, the fixed wall box, ship hulls
// and object parts.
#include "game/world/ground/ground.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/math/vector_ops.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

constexpr ModelHandle kBlock = 1;   // a 10 x 10 x 10 block standing on its origin
constexpr ModelHandle kBridge = 2;  // a deck in two boxes: x < 0 first, x >= 0 last
constexpr ModelHandle kRaised = 3;  // a box starting 1 above its origin

class GroundTest : public ::testing::Test {
 protected:
  GroundTest() : builder_(8, 8, 10.0f) {
    builder_.FillLevels(2);
    builder_.AddBuildingInfo(1, 1);   // info 0: crushable
    builder_.AddBuildingInfo(20, 10); // info 1: solid
    builder_.AddBuilding(kBlock, 0);  // building 0
    builder_.AddBuilding(kBlock, 1);  // building 1
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kBlock, {{-5, 0, -5}, {5, 10, 5}});
    models_.Set(kBridge, {{-10, 0, -5}, {10, 4, 5}}, 0.0f,
                {{{-10, 0, -5}, {0, 4, 5}}, {{0, 0, -5}, {10, 4, 5}}});
    models_.Set(kRaised, {{-5, 1, -5}, {5, 10, 5}});
  }

  // A complex at (x, 0, z) with one part of the given model on its origin.
  std::unique_ptr<FakeComplex> AddComplex(const char* name, float x, float z, ModelHandle model,
                                          int firstBuilding = 1) {
    auto c = std::make_unique<FakeComplex>(name, Vec3{x, 0, z}, std::vector<ModelPart>{MakePart(std::uint32_t(model))},
                                           ModelBox{{x - 10, 0, z - 10}, {x + 10, 10, z + 10}},
                                           firstBuilding, 1, &kind_);
    world_->Add(*c);
    return c;
  }

  static Mat34 At(const Vec3& p) {
    Mat34 m = kMat34Identity;
    m.SetTranslation(p);
    return m;
  }

  MapBuilder builder_;
  MapData* map_;
  FakeModels models_;
  FakeKind kind_;
  std::unique_ptr<FakeWorld> world_;
  const ModelBox body_ = {{-1, -1, -1}, {1, 1, 1}};
};

TEST_F(GroundTest, GroundHeightAtFindsTerrainOrABuildingTop) {
  auto building = AddComplex("hqbldA1", 40, 40, kBlock);
  auto raised = AddComplex("hqbldA2", 20, 60, kRaised);
  const struct {
    Vec3 point;
    float height;
    std::uint32_t kind;
    Complex* complex;
  } cases[] = {
      {{10, 20, 10}, 2.0f, kGroundTerrain, nullptr},
      {{40, 20, 40}, 10.0f, kGroundComplex, &building->complex},
      {{44.9f, 20, 35.1f}, 10.0f, kGroundComplex, &building->complex},
      {{46, 20, 40}, 2.0f, kGroundTerrain, nullptr},           // beside the block
      {{20, 20, 60}, 2.0f, kGroundTerrain, nullptr},           // a box above its origin does not count
  };
  for (const auto& c : cases) {
    GroundInfo info{};
    info.complex = &raised->complex;
    const float h = GroundHeightAt(c.point, 0.0f, 500.0f, &info);
    EXPECT_FLOAT_EQ(h, c.height) << c.point.x << ", " << c.point.z;
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.complex, c.complex);
    EXPECT_EQ(info.normal.y, 1.0f);
    EXPECT_EQ(info.surface, 0);
  }
  EXPECT_FLOAT_EQ(GroundHeightAt({40, 20, 40}, 0.0f, 500.0f, nullptr), 10.0f);
  // Outside the map: the terrain's answer.
  GroundInfo info{};
  EXPECT_FLOAT_EQ(GroundHeightAt({-50, 0, 10}, 0.0f, 500.0f, &info), kTerrainOutsideHeight);
  EXPECT_EQ(info.surface, kSurfaceOutside);
}

TEST_F(GroundTest, SupportHeightAtRaisesTheGroundToTheWaterAndTakesTopsInItsWindow) {
  for (int l = 0; l < 256; ++l) builder_.altitudes[l] = -5.0f;
  EXPECT_FLOAT_EQ(SupportHeightAt({10, 3, 10}, -1.0f, 1.0f), 2.0f);
  EXPECT_FLOAT_EQ(SupportHeightAt({10, 0.5f, 10}, -1.0f, 1.0f), 0.0f);
  auto building = AddComplex("hqbldA1", 40, 40, kBlock);
  EXPECT_FLOAT_EQ(SupportHeightAt({40, 10.5f, 40}, -1.0f, 1.0f), 10.0f);
  EXPECT_FLOAT_EQ(SupportHeightAt({40, 30, 40}, -1.0f, 1.0f), 29.0f);  // the top is out of reach
}

TEST_F(GroundTest, GroundContactRestsOnBridgeBoxes) {
  auto bridge = AddComplex("BRTOPA1x", 40, 40, kBridge);
  const struct {
    float x;
    int recordLast;
    std::uint32_t kind;
    bool recorded;
  } cases[] = {
      {35, 0, kGroundBridge, true},       // the first box: more boxes follow
      {45, 0, kGroundBridgeLast, false},  // the last box, not recorded
      {45, 1, kGroundBridgeLast, true},   // the last box, recorded
  };
  for (const auto& c : cases) {
    GroundInfo info{};
    const float h = GroundContact(At({c.x, 4.5f, 40}), &body_, &info, c.recordLast, 0);
    EXPECT_FLOAT_EQ(h, 4.0f) << c.x;
    EXPECT_EQ(info.kind, c.kind) << c.x;
    EXPECT_EQ(info.complex, c.recorded ? &bridge->complex : nullptr) << c.x;
    EXPECT_EQ(info.part, c.recorded ? 1 : -1) << c.x;
    EXPECT_EQ(info.box.max.x, 10.0f);  // the part's model box
    EXPECT_FLOAT_EQ(info.partMatrix[9], 40.0f);
    EXPECT_FLOAT_EQ(info.terrainHeight, 2.0f);
  }
  // Far above the deck the body is not pulled down.
  GroundInfo info{};
  EXPECT_FLOAT_EQ(GroundContact(At({35, 30, 40}), &body_, &info, 0, 0), 29.0f);
  EXPECT_EQ(info.kind, kGroundTerrain);
}

TEST_F(GroundTest, GroundContactIgnoresTheWallAndCrushesWhatCanBeCrushed) {
  auto wall = AddComplex("DEWLAA1", 20, 20, kBlock);
  auto hut = AddComplex("hut", 60, 20, kBlock, 0);    // building 0: crushable
  auto tower = AddComplex("tower", 20, 60, kBlock, 1);  // building 1: solid
  GroundInfo info{};
  EXPECT_FLOAT_EQ(GroundContact(At({20, 9, 20}), &body_, &info, 0, 0), 8.0f);
  EXPECT_EQ(info.kind, kGroundTerrain);

  EXPECT_FLOAT_EQ(GroundContact(At({60, 9, 20}), &body_, &info, 0, 0), 10.0f);
  EXPECT_EQ(info.kind, kGroundComplex);
  EXPECT_EQ(info.complex, &hut->complex);
  EXPECT_TRUE(kind_.calls.empty());

  EXPECT_FLOAT_EQ(GroundContact(At({60, 9, 20}), &body_, &info, 0, 1), 8.0f);
  EXPECT_EQ(info.kind, kGroundTerrain);
  ASSERT_EQ(kind_.calls.size(), 1u);
  EXPECT_EQ(kind_.calls[0].complex, &hut->complex);
  EXPECT_EQ(kind_.calls[0].building, &map_->buildings[0]);
  EXPECT_EQ(kind_.calls[0].damage, 2);
  EXPECT_EQ(kind_.calls[0].colour, kNoColour);

  kind_.calls.clear();
  EXPECT_FLOAT_EQ(GroundContact(At({20, 9, 60}), &body_, &info, 0, 1), 10.0f);
  EXPECT_TRUE(kind_.calls.empty());
  EXPECT_EQ(info.complex, &tower->complex);
}

TEST_F(GroundTest, CollisionsWithBridgesDependOnTheVerticalMotion) {
  auto bridge = AddComplex("brbasA2", 40, 40, kBridge);
  const struct {
    float x, vy;
    int result;
    std::uint32_t kind;
  } cases[] = {
      {45, -1.0f, 0, kGroundBridgeLast},   // falling onto the last box: marked only
      {45, 1.0f, 1, kGroundBridgeRising},  // rising into it
      {35, -1.0f, 1, kGroundBridge},       // any other box
      {35, 1.0f, 1, kGroundBridgeRising},
  };
  for (const auto& c : cases) {
    GroundInfo hit{};
    EXPECT_EQ(CollideBodyWithComplexes(At({c.x, 3.5f, 40}), &body_, {0, c.vy, 0}, &hit, 0), c.result) << c.x;
    EXPECT_EQ(hit.kind, c.kind) << c.x << " " << c.vy;
    EXPECT_EQ(hit.complex, c.result ? &bridge->complex : nullptr);
  }
  GroundInfo hit{};
  EXPECT_EQ(CollideBodyWithComplexes(At({40, 20, 40}), &body_, {0, 0, 0}, &hit, 0), 0);
  EXPECT_EQ(hit.kind, kGroundTerrain);
}

TEST_F(GroundTest, TheWallIsTestedWithItsFixedBoxTurned) {
  models_.Set(kBlock, {{-20, 0, -20}, {20, 10, 20}});
  auto wall = AddComplex("dewlaA1", 40, 40, kBlock);
  GroundInfo hit{};
  // Along the turned box's long axis: a touch; across it: none, although the part's
  // own model box holds both points.
  EXPECT_EQ(CollideBodyWithComplexes(At({48, 2, 32}), &body_, {0, 0, 0}, &hit, 0), 1);
  EXPECT_EQ(hit.kind, kGroundComplex);
  EXPECT_EQ(hit.complex, &wall->complex);
  EXPECT_EQ(hit.box.max.z, FixedPartBox.max.z);
  EXPECT_EQ(CollideBodyWithComplexes(At({48, 2, 48}), &body_, {0, 0, 0}, &hit, 0), 0);
}

TEST_F(GroundTest, ABodyCrushesThroughACrushableBuilding) {
  auto hut = AddComplex("hut", 60, 20, kBlock, 0);
  GroundInfo hit{};
  EXPECT_EQ(CollideBodyWithComplexes(At({60, 5, 20}), &body_, {1, 0, 0}, &hit, 0), 1);
  EXPECT_EQ(hit.kind, kGroundComplex);
  EXPECT_EQ(hit.part, 1);
  EXPECT_EQ(CollideBodyWithComplexes(At({60, 5, 20}), &body_, {1, 0, 0}, &hit, 1), 0);
  ASSERT_EQ(kind_.calls.size(), 1u);
  EXPECT_EQ(kind_.calls[0].damage, 2);
}

TEST_F(GroundTest, ShipHullsIncludeTheSuperstructureOnlyForPoints) {
  FakeObject carrier("*", {MakePart(0, {100, 0, 100})}, 200.0f);
  const Vec3 superstructure = {100 - 24.5f, 17.9374f + 20.0f, 100 - 50.3358f + 3.0f};
  EXPECT_EQ(PointInShipHull(superstructure, &carrier), 1);
  EXPECT_EQ(PointInShipHull({100 - 5.9886f, 0, 100 - 1.81365f}, &carrier), 1);
  EXPECT_EQ(PointInShipHull({100, 40, 100}, &carrier), 0);

  GroundInfo hit{};
  EXPECT_EQ(SegmentHitsShipHull(At(superstructure), &body_, &carrier, &hit), 0);
  EXPECT_EQ(hit.kind, kGroundTerrain);
  EXPECT_EQ(SegmentHitsShipHull(At({100 - 5.9886f, 0, 100 - 1.81365f}), &body_, &carrier, &hit), 1);
  EXPECT_EQ(hit.kind, kGroundHull);
  EXPECT_EQ(hit.object, &carrier);
  EXPECT_EQ(hit.box.max.x, CarrierHullBoxes[2].box.max.x);
}

TEST_F(GroundTest, ObjectPartsAnswerPointsAndBodies) {
  models_.Set(9, {{-2, -2, -2}, {2, 2, 2}}, 0.0f, {{{-2, -2, -2}, {0, 2, 2}}});
  FakeObject tank("*t", {MakePart(kBlock, {30, 0, 30}), MakePart(9, {0, 20, 0})}, 30.0f);
  EXPECT_EQ(PointInObjectParts({30, 5, 30}, &tank), 1);     // the hull
  EXPECT_EQ(PointInObjectParts({29, 21, 30}, &tank), 1);    // the turret's listed box
  EXPECT_EQ(PointInObjectParts({31, 21, 30}, &tank), 0);    // in its model box, not its list
  EXPECT_EQ(PointInObjectParts({30, 5, 70}, &tank), 0);     // beyond the radius

  GroundInfo hit{};
  EXPECT_EQ(SegmentHitsObjectParts(At({30, 5, 35.5f}), &body_, &tank, &hit, {0, 0, 0}), 1);
  EXPECT_EQ(hit.kind, kGroundObjectPart);
  EXPECT_EQ(hit.object, nullptr);
  EXPECT_EQ(SegmentHitsObjectParts(At({30, 5, 35.5f}), &body_, &tank, &hit, {0, 0, 10}), 1);
  EXPECT_FLOAT_EQ(hit.partMatrix[11], 40.0f);  // the part moved by the offset
  EXPECT_EQ(SegmentHitsObjectParts(At({30, 5, 46}), &body_, &tank, &hit, {0, 0, 0}), 0);
  EXPECT_EQ(SegmentHitsObjectParts(At({30, 5, 35.5f}), &body_, nullptr, &hit, {0, 0, 0}), 0);
}

TEST_F(GroundTest, OverlapDirectionPointsAtTheContact) {
  const ModelBox unit = {{-1, -1, -1}, {1, 1, 1}};
  const Mat34 a = At({0, 0, 0});
  const Mat34 b = At({1.5f, 0.5f, 0});
  Vec3 d = ObjectBoxesOverlap(a, &unit, {0, 0, 0}, b, &unit);
  EXPECT_NEAR(d.x, 0.75f / std::sqrt(0.625f), 1e-5f);
  EXPECT_NEAR(d.y, 0.25f / std::sqrt(0.625f), 1e-5f);
  EXPECT_NEAR(d.z, 0.0f, 1e-6f);
  // Moving up, the contact is pushed to where A's motion leaves A.
  d = ObjectBoxesOverlap(a, &unit, {0, 2, 0}, b, &unit);
  EXPECT_NEAR(d.x, 0.6f, 1e-5f);
  EXPECT_NEAR(d.y, 0.8f, 1e-5f);
}

}  // namespace
