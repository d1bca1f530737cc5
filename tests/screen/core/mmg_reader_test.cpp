// The ".mmg" reader over files made by the writer: parts, detail records and their
// defaults, box lists, names; and damaged files of every kind refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "common/bytes.h"
#include "common/writers/mmg_writer.h"
#include "screen/core/world/mmg_reader.h"

namespace {

MmgDetail BoxDetail(float size, std::uint8_t kind) {
  MmgDetail d;
  MmgAddBox(d, {-size, -size, -size}, {size, size, size}, kind);
  return d;
}

// Part 0 with details 0 and 2, part 1 with detail 0 only, part 2 missing, part 3
// with all four; a box list on part 0 and a texture on part 1.
MmgModel Fixture() {
  MmgModel m;
  m.name = "Tank";
  MmgPart p0;
  p0.details = {BoxDetail(2, 8), std::nullopt, BoxDetail(1, 0)};
  MmgFitBounds(p0);
  p0.hasBoxList = true;
  p0.boxes = {ModelBox{{-1, -1, -1}, {1, 1, 1}}, ModelBox{{2, 0, 0}, {3, 1, 1}}};
  MmgPart p1;
  p1.texture = "MdSkinD1";
  p1.details = {BoxDetail(0.5f, 0x28)};
  MmgFitBounds(p1);
  MmgPart p3;
  p3.details = {BoxDetail(1, 0), BoxDetail(1, 0), BoxDetail(1, 0), BoxDetail(1, 0)};
  MmgFitBounds(p3);
  m.parts = {p0, p1, std::nullopt, p3};
  return m;
}

MmgStatus Read(const std::vector<std::uint8_t>& file, RenderModel* model, std::string* error = nullptr) {
  std::string ignored;
  return ReadRenderModel(file.data(), file.size(), "tank", model, error ? error : &ignored);
}

TEST(MmgReader, ReadsPartsDetailsAndBoxes) {
  const auto file = WriteMmg(Fixture());
  RenderModel m;
  ASSERT_EQ(Read(file, &m), MmgStatus::kOk);
  EXPECT_EQ(m.name, "TANK");
  ASSERT_EQ(m.parts.size(), 4u);
  ASSERT_TRUE(m.parts[0] && m.parts[1] && m.parts[3]);
  EXPECT_EQ(m.parts[2], nullptr);
  const RModelPart& p0 = *m.parts[0];
  EXPECT_FLOAT_EQ(p0.box.min.x, -2.0f);
  EXPECT_FLOAT_EQ(p0.box.max.z, 2.0f);
  EXPECT_NEAR(p0.radius, std::sqrt(12.0f), 1e-5);
  EXPECT_NEAR(p0.radiusSq, 12.0f, 1e-4);
  ASSERT_TRUE(p0.hasBoxList);
  ASSERT_EQ(p0.boxes.size(), 2u);
  EXPECT_FLOAT_EQ(p0.boxes[1].min.x, 2.0f);
  EXPECT_FALSE(m.parts[1]->hasBoxList);
  EXPECT_EQ(m.parts[1]->textureName, "MdSkinD1");
  EXPECT_TRUE(p0.textureName.empty());
  // A box: 24 vertices, 6 groups of 2 triangles, coordinates for the textured kind.
  const RModelDetail& d0 = *p0.detail[0];
  EXPECT_EQ(d0.vertices.size(), 24u);
  ASSERT_EQ(d0.groups.size(), 6u);
  EXPECT_EQ(d0.groups[5].first, 10u);
  EXPECT_EQ(d0.groups[5].count, 2u);
  EXPECT_EQ(d0.polygons.size(), 12u);
  EXPECT_EQ(d0.texCoords.size(), 48u);
  EXPECT_FLOAT_EQ(d0.groups[4].normal.y, 1.0f);
  EXPECT_EQ(PolygonSubIndexOf(m.parts[1]->detail[0]->polygons[0].kind), 1);
}

TEST(MmgReader, MissingDetailRecordsTakeTheDefaults) {
  const auto file = WriteMmg(Fixture());
  RenderModel m;
  ASSERT_EQ(Read(file, &m), MmgStatus::kOk);
  const RModelPart &p0 = *m.parts[0], &p1 = *m.parts[1], &p3 = *m.parts[3];
  // Part 0: detail 1 missing takes detail 0, detail 3 takes detail 1; detail 2 is its own.
  EXPECT_EQ(p0.detail[1], p0.detail[0]);
  EXPECT_EQ(p0.detail[3], p0.detail[0]);
  EXPECT_NE(p0.detail[2], p0.detail[0]);
  // A later part with only detail 0: 1 and 3 its detail 0, 2 part 0's detail 2.
  EXPECT_EQ(p1.detail[1], p1.detail[0]);
  EXPECT_EQ(p1.detail[3], p1.detail[0]);
  EXPECT_EQ(p1.detail[2], p0.detail[2]);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(p3.detail[i], p3.detail[j]);

  // Part 0 with detail 0 only uses it for all four.
  MmgModel one;
  MmgPart part;
  part.details = {BoxDetail(1, 0)};
  one.parts = {part};
  RenderModel single;
  ASSERT_EQ(Read(WriteMmg(one), &single), MmgStatus::kOk);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(single.parts[0]->detail[i], single.parts[0]->detail[0]);
  // No name in the file: the name asked for.
  EXPECT_EQ(single.name, "TANK");
}

TEST(MmgReader, ZeroListOffsetsOfALaterDetailShareDetailZero) {
  MmgModel m;
  MmgPart part;
  part.details = {BoxDetail(1, 8), BoxDetail(1, 0)};
  m.parts = {part};
  auto file = WriteMmg(m);
  // Detail 1's vertex and coordinate offsets cleared: it reads detail 0's lists.
  const std::size_t partAt = LoadU32(&file[24]);
  const std::size_t d1 = partAt + LoadU32(&file[partAt + 88]);
  StoreU32(&file[d1 + 8], 0);
  StoreU32(&file[d1 + 24], 0);
  RenderModel model;
  ASSERT_EQ(Read(file, &model), MmgStatus::kOk);
  const RModelDetail& a = *model.parts[0]->detail[0];
  const RModelDetail& b = *model.parts[0]->detail[1];
  ASSERT_EQ(b.vertices.size(), a.vertices.size());
  EXPECT_FLOAT_EQ(b.vertices[5].x, a.vertices[5].x);
}

TEST(MmgReader, RefusesDamagedFiles) {
  const auto good = WriteMmg(Fixture());
  const std::size_t part0 = LoadU32(&good[24]);
  const std::size_t detail0 = part0 + LoadU32(&good[part0 + 84]);
  const std::size_t groups0 = detail0 + LoadU32(&good[detail0 + 32]);
  const std::size_t vertices0 = detail0 + LoadU32(&good[detail0 + 8]);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    MmgStatus expected;
  };
  const float nan = std::nanf("");
  std::uint32_t nanBits;
  std::memcpy(&nanBits, &nan, 4);
  const Case cases[] = {
      {"wrong magic", [](auto& f) { f[3] = '2'; }, MmgStatus::kBadVersion},
      {"header cut", [](auto& f) { f.resize(20); }, MmgStatus::kDamaged},
      {"negative part count", [](auto& f) { StoreU32(&f[20], 0xFFFFFFFF); }, MmgStatus::kDamaged},
      {"part count past the file", [](auto& f) { StoreU32(&f[20], 0x10000000); }, MmgStatus::kDamaged},
      {"part offset past the file", [](auto& f) { StoreU32(&f[24], 0x7FFFFFF0); }, MmgStatus::kDamaged},
      {"name without an end", [](auto& f) { StoreU32(&f[8], std::uint32_t(f.size() - 1)); f.back() = 'X'; },
       MmgStatus::kDamaged},
      {"five detail records", [&](auto& f) { StoreU32(&f[part0 + 80], 5); }, MmgStatus::kDamaged},
      {"detail offset past the file", [&](auto& f) { StoreU32(&f[part0 + 84], 0xFFFFFF00); }, MmgStatus::kDamaged},
      {"box list count past the file", [&](auto& f) {
         const std::size_t list = part0 + LoadU32(&f[part0 + 44]);
         StoreU32(&f[list], 1000);
       }, MmgStatus::kDamaged},
      {"more than 512 vertices", [&](auto& f) { StoreU32(&f[detail0 + 12], 513); }, MmgStatus::kDamaged},
      {"vertex count past the file", [&](auto& f) { StoreU32(&f[detail0 + 12], 500); }, MmgStatus::kDamaged},
      {"group count past the file", [&](auto& f) { StoreU32(&f[detail0 + 20], 0x01000000); }, MmgStatus::kDamaged},
      {"vertex index past the vertices", [&](auto& f) { StoreU16(&f[groups0 + 4], 24); }, MmgStatus::kDamaged},
      {"texture coordinate past the file", [&](auto& f) { StoreU16(&f[groups0 + 4 + 10], 0xFFFF); },
       MmgStatus::kDamaged},
      {"more polygons than the group body", [&](auto& f) { StoreU16(&f[groups0], 3); }, MmgStatus::kDamaged},
      {"group body past the file", [&](auto& f) { StoreU16(&f[groups0 + 2], 0xFFF0); }, MmgStatus::kDamaged},
      {"vertex not a number", [&](auto& f) { StoreU32(&f[vertices0 + 4], nanBits); }, MmgStatus::kDamaged},
  };
  for (const Case& c : cases) {
    auto file = good;
    c.damage(file);
    RenderModel m;
    std::string error;
    EXPECT_EQ(Read(file, &m, &error), c.expected) << c.what;
    if (c.expected == MmgStatus::kDamaged) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_TRUE(m.parts.empty()) << c.what;
  }
  // Every cut of the file short of its end is refused.
  for (std::size_t n = 0; n < good.size(); ++n) {
    RenderModel m;
    EXPECT_NE(ReadRenderModel(good.data(), n, "tank", &m, nullptr), MmgStatus::kOk) << "cut at " << n;
  }
}

TEST(MmgReader, KindsThatAreNotDrawnAreKept) {
  MmgModel m;
  MmgPart part;
  part.details = {BoxDetail(1, 5)};
  part.details[0]->groups[0].polygons[0].kind = 31;
  m.parts = {part};
  RenderModel model;
  ASSERT_EQ(Read(WriteMmg(m), &model), MmgStatus::kOk);
  EXPECT_EQ(PolygonKindOf(model.parts[0]->detail[0]->polygons[0].kind), 31);
}

}  // namespace

namespace {

// The sample maps' building models: four parts, the shown states A to D, each with
// polygons of surface sub-index 0 and 1 for the effects to scatter over.
TEST(MmgReader, SampleBuildingModelsHaveFourStatesWithBothSubIndices) {
  for (const char* name : {"buxtlC1a", "buxtlC1b", "buxtlC1s", "deftwA1a", "dewlaA1a", "amstaSCb", "rarbcA1a",
                           "brtopA1a", "narokA1a", "natreA1a", "BldErr", "fustaSC1a", "furefAC1a", "fudepAC2a",
                           "amfacAC3a", "amdepAC2a", "pwpltAC2a", "pwstaA1a", "pwswbAC1a", "degatA1a", "degatA1b",
                           "rardsA1a"}) {
    const std::string path = std::string(TARVEX_TEST_GAME_DIR) + "/Data/Models/" + name + ".mmg";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RenderModel model;
    std::string error;
    ASSERT_EQ(ReadRenderModel(file.data(), file.size(), name, &model, &error), MmgStatus::kOk) << name << error;
    ASSERT_EQ(model.parts.size(), 4u) << name;
    for (const auto& part : model.parts) {
      ASSERT_TRUE(part && part->detail[0]) << name;
      bool sub[2] = {false, false};
      for (const RModelPolygon& p : part->detail[0]->polygons)
        if (PolygonSubIndexOf(p.kind) < 2) sub[PolygonSubIndexOf(p.kind)] = true;
      EXPECT_TRUE(sub[0] && sub[1]) << name;
    }
  }
}

// The jeep's wheel, whose box the ground vehicles' physics takes for a wheel: 1.0
// high (the wheel height the drive model divides by) and 1.0 long, its axle through
// the origin.
TEST(MmgReader, TheSampleJeepWheelIsOneHighAndOneLong) {
  const std::string path = std::string(TARVEX_TEST_GAME_DIR) + "/Data/Models/jeep_wheel.mmg";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RenderModel model;
  std::string error;
  ASSERT_EQ(ReadRenderModel(file.data(), file.size(), "jeep_wheel", &model, &error), MmgStatus::kOk) << error;
  ASSERT_FALSE(model.parts.empty());
  ASSERT_TRUE(model.parts[0]);
  const ModelBox& box = model.parts[0]->box;
  EXPECT_FLOAT_EQ(box.max.y - box.min.y, 1.0f);
  EXPECT_FLOAT_EQ(box.max.z - box.min.z, 1.0f);
  EXPECT_GT(box.max.x - box.min.x, 0.0f);
  EXPECT_FLOAT_EQ(box.min.y, -0.5f);
}

// The PT boat's hull: part 0 (intact) carries the three collision boxes of its stern,
// middle and bow that the boat's building test tries one by one; the wreck (part 1)
// its own box.
TEST(MmgReader, TheSamplePtBoatHullHasThreeCollisionBoxes) {
  const std::string path = std::string(TARVEX_TEST_GAME_DIR) + "/Data/Models/ptboat_body.mmg";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RenderModel model;
  std::string error;
  ASSERT_EQ(ReadRenderModel(file.data(), file.size(), "ptboat_body", &model, &error), MmgStatus::kOk) << error;
  ASSERT_EQ(model.parts.size(), 2u);
  ASSERT_TRUE(model.parts[0] && model.parts[1]);
  const std::vector<ModelBox>& boxes = model.parts[0]->boxes;
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].min.z, -10.0f);
  EXPECT_EQ(boxes[2].max.z, 8.6f);
  for (const ModelBox& b : boxes) {
    EXPECT_GE(b.min.x, model.parts[0]->box.min.x);
    EXPECT_LE(b.max.y, model.parts[0]->box.max.y);
  }
  EXPECT_EQ(model.parts[1]->boxes.size(), 1u);
}

}  // namespace
