// Segment casts, blasts and ground placement through fake objects, managers and
// complexes.
#include "game/world/ground/segment_cast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/math/math3d.h"
#include "game/world/ground/ground.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

constexpr ModelHandle kCube = 1;   // a 2 x 2 x 2 cube around its origin
constexpr ModelHandle kPoint = 2;  // a box shrunk to a point
constexpr ModelHandle kBlock = 3;  // 10 x 10 x 10, standing on its origin

class SegmentTest : public ::testing::Test {
 protected:
  SegmentTest() : builder_(8, 8, 10.0f) {
    builder_.AddBuildingInfo(50, 20);
    for (int i = 0; i < 40; ++i) builder_.AddBuilding(kBlock, 0);
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kCube, {{-1, -1, -1}, {1, 1, 1}}, 1.0f);
    models_.Set(kPoint, {{0, 0, 0}, {0, 0, 0}});
    models_.Set(kBlock, {{-5, 0, -5}, {5, 10, 5}}, 2.0f);
  }
  ~SegmentTest() override { g_blastExemptObject = nullptr; }

  // A one-part object at p in the given manager.
  FakeObject* AddObject(FakeManager& manager, const Vec3& p, ModelHandle model = kCube) {
    objects_.push_back(std::make_unique<FakeObject>("*", std::vector<ModelPart>{MakePart(std::uint32_t(model), p)}, 2.0f));
    manager.objects.push_back(objects_.back().get());
    return objects_.back().get();
  }

  // A complex at p whose parts are blocks on its origin, buildings from firstBuilding.
  FakeComplex* AddComplex(const Vec3& p, int parts, int firstBuilding = 0, ModelHandle model = kBlock) {
    std::vector<ModelPart> list(std::size_t(parts), MakePart(std::uint32_t(model)));
    complexes_.push_back(std::make_unique<FakeComplex>(
        "hqbldA1", p, list, ModelBox{{p.x - 5, p.y, p.z - 5}, {p.x + 5, p.y + 10, p.z + 5}}, firstBuilding,
        parts, &kind_));
    world_->Add(*complexes_.back());
    return complexes_.back().get();
  }

  MapBuilder builder_;
  MapData* map_;
  FakeModels models_;
  FakeKind kind_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeObject>> objects_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
  const Vec3 east_ = {1, 0, 0};
};

TEST_F(SegmentTest, ACastStopsAtTheFirstObjectFaceAndNeverHitsTheFirer) {
  FakeObject* target = AddObject(world_->vehicles, {10, 5, 5});
  const Vec3 origin = {0, 5, 5};
  SegmentQuery q;
  EXPECT_EQ(SegmentCast(&q, nullptr, origin, east_, 20.0f), 1);
  EXPECT_FLOAT_EQ(q.length, 9.0f);
  EXPECT_EQ(q.object, target);
  EXPECT_EQ(q.complex, nullptr);
  EXPECT_EQ(q.hitPart, &target->part(0));
  EXPECT_EQ(q.hitPartNumber, 0);
  EXPECT_FLOAT_EQ(q.normal.x, -1.0f);
  EXPECT_FLOAT_EQ(q.midpoint.x, 4.5f);
  EXPECT_FLOAT_EQ(q.halfLength, 4.5f);

  EXPECT_EQ(SegmentCast(&q, target, origin, east_, 20.0f), 0);
  EXPECT_FLOAT_EQ(q.length, 20.0f);
  EXPECT_EQ(SegmentCast(&q, nullptr, origin, east_, 8.5f), 0);  // too short

  // From inside a box: length 0 at once.
  const Vec3 inside = {10.5f, 5, 5};
  EXPECT_EQ(SegmentCast(&q, nullptr, inside, east_, 20.0f), 1);
  EXPECT_EQ(q.length, 0.0f);
}

TEST_F(SegmentTest, NestedPartsAreHitInTheirOwnFramesWithWorldNormals) {
  // The top part (no box) faces +x (heading pi/2); its child sits 5 ahead of it.
  Mat34 turned = kMat34Identity;
  MatrixFromAngles(&turned, 0.0f, kHalfPi, 0.0f);
  objects_.push_back(std::make_unique<FakeObject>(
      "*t", std::vector<ModelPart>{MakePart(0, {10, 5, 5}, turned), MakePart(std::uint32_t(kCube), {0, 0, 5})}, 8.0f));
  FakeObject* o = objects_.back().get();
  world_->wrecks.objects.push_back(o);
  const Vec3 origin = {0, 5, 5};
  SegmentQuery q;
  ASSERT_EQ(SegmentCast(&q, nullptr, origin, east_, 30.0f), 1);
  EXPECT_NEAR(q.length, 14.0f, 1e-4f);
  EXPECT_EQ(q.hitPart, &o->part(1));
  EXPECT_EQ(q.hitPartNumber, 1);
  EXPECT_NEAR(q.normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(q.normal.z, 0.0f, 1e-5f);
}

TEST_F(SegmentTest, APointBoxIsNeverHit) {
  AddObject(world_->men, {10, 5, 5}, kPoint);
  const Vec3 origin = {0, 5, 5};
  SegmentQuery q;
  EXPECT_EQ(SegmentCast(&q, nullptr, origin, east_, 20.0f), 0);
}

TEST_F(SegmentTest, TheFirstManagersObjectWinsACastAndTheNearestWinsACastAll) {
  FakeObject* vehicle = AddObject(world_->vehicles, {15, 5, 5});
  FakeObject* wreck = AddObject(world_->wrecks, {10, 5, 5});
  AddObject(world_->mines, {5, 5, 5});
  const Vec3 origin = {0, 5, 5};
  SegmentQuery q;
  SegmentCast(&q, nullptr, origin, east_, 30.0f);
  EXPECT_EQ(q.object, vehicle);
  SegmentCastAll(&q, nullptr, origin, east_, 30.0f);
  EXPECT_EQ(q.object, wreck);  // the mines are not walked once an object was hit
  EXPECT_FLOAT_EQ(q.length, 9.0f);
}

TEST_F(SegmentTest, ComplexesAfterObjectsInACastAndBeforeThemInACastAll) {
  FakeComplex* near = AddComplex({6, 0, 5}, 1);  // its box begins at x = 1
  FakeObject* firer = AddObject(world_->vehicles, {30, 5, 30});
  const Vec3 origin = {0, 5, 5};
  SegmentQuery q;
  EXPECT_EQ(SegmentCast(&q, nullptr, origin, east_, 20.0f), 1);
  EXPECT_EQ(q.complex, &near->complex);
  EXPECT_FLOAT_EQ(q.length, 1.0f);
  EXPECT_EQ(q.hitPartNumber, 1);

  // A complex whose attached object fired is never hit.
  near->complex.boundObject = firer;
  EXPECT_EQ(SegmentCast(&q, firer, origin, east_, 20.0f), 0);
  near->complex.boundObject = nullptr;

  // An object hit with less than 1.0 left: no complex is tested, nearer or not.
  FakeObject* close = AddObject(world_->carriers, {1.5f, 5, 5});
  EXPECT_EQ(SegmentCast(&q, nullptr, origin, east_, 20.0f), 1);
  EXPECT_EQ(q.object, close);
  EXPECT_EQ(q.complex, nullptr);
  EXPECT_FLOAT_EQ(q.length, 0.5f);

  // The cast-all tests the complex first; the nearer object then wins and clears it.
  EXPECT_EQ(SegmentCastAll(&q, nullptr, origin, east_, 20.0f), 1);
  EXPECT_EQ(q.object, close);
  EXPECT_EQ(q.complex, nullptr);
  world_->carriers.objects.clear();
  close->part(0).pos[0] = 3.0f;  // now beyond the complex
  world_->vehicles.objects.push_back(close);
  EXPECT_EQ(SegmentCastAll(&q, nullptr, origin, east_, 20.0f), 1);
  EXPECT_EQ(q.complex, &near->complex);
  EXPECT_EQ(q.object, nullptr);
}

TEST(BlastDamage, FallsFromTheInnerToTheEdgeDamage) {
  const struct {
    float d, a, b;
    int inner, edge, expected;
  } cases[] = {
      {10.5f, 0, 10, 100, 50, 0},  {0.0f, 0, 10, 100, 50, 100},  {5.0f, 0, 10, 100, 50, 75},
      {10.0f, 0, 10, 100, 50, 50}, {1.0f, 2, 10, 100, 50, 100},     {7.0f, 2, 12, 10, 20, 15},
      {9.99f, 0, 10, 100, 0, 1},   {5.0f, 5, 5, 40, 10, 40},        {3.0f, 0, 10, 30, 30, 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BlastDamage(c.d, c.a, c.b, c.inner, c.edge), c.expected) << c.d << " in " << c.a << ".." << c.b;
  }
}

TEST_F(SegmentTest, BlastsDamageObjectsOnceWithTheBlastColour) {
  FakeObject* vehicle = AddObject(world_->vehicles, {10, 5, 5});
  FakeObject* wreck = AddObject(world_->wrecks, {14, 5, 5});
  FakeObject* far = AddObject(world_->men, {60, 5, 5});
  FakeObject* exempt = AddObject(world_->mines, {10, 5, 8});
  g_blastExemptObject = exempt;
  EXPECT_EQ(ApplyBlast({10, 5, 5}, 0.0f, 6.0f, 30, 30, 5), 0);
  EXPECT_EQ(vehicle->damage, std::vector<int>{30});
  EXPECT_EQ(vehicle->colours, std::vector<int>{5});
  EXPECT_EQ(wreck->damage, std::vector<int>{30});
  EXPECT_TRUE(far->damage.empty());
  EXPECT_TRUE(exempt->damage.empty());
  EXPECT_EQ(g_lastAttackerColour, kNoColour);
}

TEST_F(SegmentTest, BlastsDamageTheBuildingsOfTouchedParts) {
  FakeComplex* c = AddComplex({40, 0, 40}, 3, 10);
  ApplyBlast({40, 5, 40}, 0.0f, 8.0f, 25, 25, 3);
  ASSERT_EQ(kind_.calls.size(), 4u);  // the placement part, then the three parts
  EXPECT_EQ(kind_.calls[0].building, &map_->buildings[10]);  // walk number 0: the first
  EXPECT_EQ(kind_.calls[1].building, &map_->buildings[10]);
  EXPECT_EQ(kind_.calls[2].building, &map_->buildings[11]);
  EXPECT_EQ(kind_.calls[3].building, &map_->buildings[12]);
  for (const auto& call : kind_.calls) {
    EXPECT_EQ(call.complex, &c->complex);
    EXPECT_EQ(call.damage, 25);
    EXPECT_EQ(call.colour, 3);
  }
}

TEST_F(SegmentTest, AComplexBlastDamagesAtMost32Parts) {
  AddComplex({40, 0, 40}, 33, 0);
  ApplyBlast({40, 5, 40}, 0.0f, 8.0f, 25, 25, 3);
  EXPECT_EQ(kind_.calls.size(), 32u);
}

TEST_F(SegmentTest, MineBlastsFollowTheLocalRules) {
  FakeObject* remoteVehicle = AddObject(world_->vehicles, {10, 5, 5});
  remoteVehicle->local = 0;
  FakeObject* localVehicle = AddObject(world_->vehicles, {10, 5, 6});
  FakeObject* wreck = AddObject(world_->wrecks, {10, 5, 7});
  FakeObject* exemptMine = AddObject(world_->mines, {10, 5, 4});
  g_blastExemptObject = exemptMine;
  AddComplex({10, 0, 12}, 1, 0);

  ApplyBlastEx({10, 5, 5}, 0.0f, 6.0f, 40, 40, 0, 7);
  EXPECT_TRUE(remoteVehicle->damage.empty());
  EXPECT_EQ(localVehicle->damage, std::vector<int>{40});
  EXPECT_EQ(localVehicle->colours, std::vector<int>{7});
  EXPECT_TRUE(wreck->damage.empty());
  EXPECT_EQ(exemptMine->damage, std::vector<int>{40});  // the exemption is not asked here
  EXPECT_TRUE(kind_.calls.empty());

  ApplyBlastEx({10, 5, 5}, 0.0f, 6.0f, 40, 40, 1, 7);
  EXPECT_EQ(wreck->damage, std::vector<int>{40});
  EXPECT_FALSE(kind_.calls.empty());
  EXPECT_EQ(g_lastAttackerColour, kNoColour);
}

TEST_F(SegmentTest, SweepLaysObjectsOnTheGround) {
  float out[12];
  const ModelBox footprint = {{-1, 0, -1}, {1, 1, 1}};
  // Level ground: the identity.
  EXPECT_FLOAT_EQ(SweepObjects({25, 0, 25}, &footprint, out), 0.0f);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(out[i], kMat34Identity[i]) << i;
  EXPECT_FLOAT_EQ(out[9], 25.0f);
  EXPECT_FLOAT_EQ(out[11], 25.0f);

  // On a building: its top, upright.
  AddComplex({60, 0, 60}, 1, 0);
  EXPECT_FLOAT_EQ(SweepObjects({60, 5, 60}, &footprint, out), 10.0f);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(out[i], kMat34Identity[i]) << i;
}

TEST(SweepObjects, OnASlopeTheFirstPlaneThatHoldsTheFootprintIsTaken) {
  // Footprint corners and centre on grid corners: (10,10) -2, (40,10) -4, (40,30) -2,
  // (10,30) -4, centre (20,20) -2. The first two planes have a corner above them.
  MapBuilder b(8, 8, 10.0f);
  for (int l = 0; l < 256; ++l) b.altitudes[l] = float(l) - 10.0f;
  b.FillLevels(10);
  b.SetLevel(1, 1, 8);
  b.SetLevel(4, 1, 6);
  b.SetLevel(4, 3, 8);
  b.SetLevel(1, 3, 6);
  b.SetLevel(2, 2, 8);
  MapData* map = b.Build();
  FakeWorld world(map);
  const ModelBox footprint = {{-10, 0, -10}, {20, 1, 10}};
  float out[12];
  EXPECT_FLOAT_EQ(SweepObjects({20, -20, 20}, &footprint, out), -2.0f);
  // The plane through the centre and corners (40,30) and (10,30).
  EXPECT_NEAR(out[3], -0.0659380f, 1e-5f);
  EXPECT_NEAR(out[4], 0.9890707f, 1e-5f);
  EXPECT_NEAR(out[5], 0.1318761f, 1e-5f);
  // The rest of the frame is built on that up row.
  const Vec3 right = {out[0], out[1], out[2]}, forward = {out[6], out[7], out[8]};
  EXPECT_NEAR(Vec3Dot(right, forward), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3Length(forward), 1.0f, 1e-5f);
  EXPECT_NEAR(forward.x, 0.0f, 1e-6f);
}

}  // namespace
