// Map objects (packed positions, headings, placement matrices) and the layout walkers
// over the layouts the game uses.
#include "common/writers/model_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "interface/complex_head.h"
#include "tests/support/map_builder.h"

namespace {

// --- Map objects ------------------------------------------------------------------------

TEST(MapObject, HeadingsFallIntoTheirOctants) {
  // The step from octant 0 to 1 lies between 0.3 and 0.31, short of the halfway angle kPi / 8
  // (about 0.393). Negative angles wrap round, so -kPi / 4 is octant 7, a full turn more changes
  // nothing, and NaN gives octant 0.
  const struct {
    float angle;
    int octant;
  } cases[] = {{0.0f, 0},   {0.3f, 0},       {0.31f, 1},      {kPi / 2, 2},  {kPi, 4},
               {-0.3f, 0},  {-kPi / 4, 7},   {-kPi / 2, 6},   {-kPi, 4},     {kTwoPi + 0.3f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    Complex record{};
    MapObject& o = record.object;
    // The word holds the height in its upper 24 bits and the octant in its low byte. Starting from
    // octant 5 and a patterned height shows that the first is replaced and the second untouched.
    o.position.word = 0xABCDEF00u | 0x5u;
    MapObjectSetHeading(&o, c.angle);
    EXPECT_EQ(o.position.word & 0xFF, std::uint32_t(c.octant)) << c.angle;
    EXPECT_EQ(o.position.word >> 8, 0xABCDEFu);  // the height is kept
  }
  const struct {
    int octant;
    float angle;
  } back[] = {{0, 0.0f}, {1, kPi / 4}, {4, kPi}, {5, -3 * kPi / 4}, {7, -kPi / 4}};
  // Octants past 4 come back as negative angles: 5 gives -3 * kPi / 4, not 5 * kPi / 4, while 4
  // itself stays at +kPi.
  for (const auto& c : back) {
    Complex record{};
    MapObject& o = record.object;
    o.position.word = std::uint32_t(c.octant);
    EXPECT_NEAR(MapObjectHeadingAngle(&o), c.angle, 1e-6f) << c.octant;
  }
}

TEST(MapObject, PositionsArePackedIntoWholeUnitsAndFixedPointHeight) {
  Complex record{};
  MapObject& o = record.object;
  o.position.word = 3;  // octant 3
  MapObjectSetPosition(&o, {10.9f, 2.5f, -3.7f});
  // x and z are cut towards zero, so -3.7 becomes -3 where rounding down would give -4.
  EXPECT_EQ(o.position.x, 10);
  EXPECT_EQ(o.position.z, -3);
  // The height counts 1/256 units, so 2.5 is stored as 2.5 * 256 = 640. The signed shift drops the
  // octant byte and keeps the sign.
  EXPECT_EQ(std::int32_t(o.position.word) >> 8, 640);
  EXPECT_EQ(o.position.word & 0xFF, 3u);
  Vec3 p{};
  MapObjectPosition(&o, &p);
  EXPECT_EQ(p.x, 10.0f);
  EXPECT_EQ(p.y, 2.5f);
  EXPECT_EQ(p.z, -3.0f);
  // A negative height, stored as -384, must keep its sign through packing and unpacking.
  MapObjectSetPosition(&o, {0.0f, -1.5f, 0.0f});
  EXPECT_EQ(MapObjectY(&o), -1.5f);
  // Out-of-range coordinates are limited, not wrapped.
  MapObjectSetPosition(&o, {1e9f, 1e9f, -1e9f});
  // These limits are the range of a signed 16-bit integer.
  EXPECT_EQ(MapObjectX(&o), 32767.0f);
  EXPECT_EQ(MapObjectZ(&o), -32768.0f);
  // Only the sign is checked here: a height that wrapped could come out negative.
  EXPECT_GT(MapObjectY(&o), 0.0f);

  ModelPart own{};
  // The own part counts only when both this pointer and the kMapObjectOwnPart flag are set.
  record.ownMatrix = &own;
  record.flags = kMapObjectOwnPart;
  MapObjectSetPosition(&o, {10.9f, 2.5f, -3.7f});
  EXPECT_EQ(own.pos[0], 10.9f);  // the own part takes the position unrounded
  EXPECT_EQ(own.pos[2], -3.7f);
}

TEST(MapObject, PlacementComesFromTheHeadingTableOrTheOwnPart) {
  // The heading matrices must exist before an object's placement is taken from them.
  TerrainBuildHeadingMatrices();
  Complex record{};
  MapObject& o = record.object;
  MapObjectSetPosition(&o, {100.0f, 4.0f, -20.0f});
  // A quarter turn is octant 2, with sine 1 and cosine 0, so right becomes (0, 0, -1) and forward
  // (1, 0, 0).
  MapObjectSetHeading(&o, kPi / 2);
  ModelPart* p = ObjectMatrix(&o);
  const Mat34& m = *ModelPartMatrix(p);
  EXPECT_NEAR(m[0], 0.0f, 1e-6f);  // right = (cos, 0, -sin)
  EXPECT_NEAR(m[2], -1.0f, 1e-6f);
  EXPECT_NEAR(m[4], 1.0f, 1e-6f);
  EXPECT_NEAR(m[6], 1.0f, 1e-6f);  // forward = (sin, 0, cos)
  // Elements 9 to 11 hold the translation.
  EXPECT_EQ(m[9], 100.0f);
  EXPECT_EQ(m[10], 4.0f);
  EXPECT_EQ(m[11], -20.0f);
  EXPECT_EQ(MapObjectMatrix(&o), ModelPartMatrix(p));

  ModelPart own{};
  record.ownMatrix = &own;
  EXPECT_EQ(ObjectMatrix(&o), p);  // without the flag the own part is not used
  record.flags = kMapObjectOwnPart;
  EXPECT_EQ(ObjectMatrix(&o), &own);
  // The table's part can still be asked for directly while the own part is in use.
  EXPECT_EQ(HeadingMatrixAt(&o), p);

  MapObjectSetLink(&o, &own);
  EXPECT_EQ(MapObjectGetLink(&o), &own);
}

TEST(MapObject, TheModelComesFromTheBoundMapsTable) {
  MapBuilder b(2, 2, 10.0f);
  b.AddBuildingInfo(5, 3);
  b.AddBuilding(0x101, 0);
  b.AddBuilding(0x102, 0);
  const MapData* map = b.Build();
  Complex record{};
  MapObject& o = record.object;
  // The index counts from 0, so 1 selects the second building added, and 2 is already past the two
  // entries.
  o.modelIndex = 1;
  EXPECT_EQ(MapObjectModel(&o), nullptr);  // no map bound
  TerrainSetMap(map);
  EXPECT_EQ(TerrainBoundMap(), map);
  ASSERT_NE(MapObjectModel(&o), nullptr);
  EXPECT_EQ(MapObjectModel(&o)->model, 0x102u);
  o.modelIndex = 2;
  EXPECT_EQ(MapObjectModel(&o), nullptr);
  // The bound map is shared state that outlasts the test, so it is cleared before the builder goes
  // away.
  TerrainSetMap(nullptr);
}

// --- Layout walkers ---------------------------------------------------------------------

struct Visit {
  char symbol;
  int id;       // the visited part's model word
  int level;
  bool marked;  // instance flag bit 0 at the visit

  // Comparing all members lets whole visit lists be checked with one EXPECT_EQ.
  bool operator==(const Visit&) const = default;
};

std::string Describe(const std::vector<Visit>& visits) {
  std::string s;
  for (const Visit& v : visits) {
    // A marked visit of part 100 at level 1 prints as "t100/1^ ".
    s += v.symbol + std::to_string(v.id) + "/" + std::to_string(v.level) + (v.marked ? "^ " : " ");
  }
  return s;
}

// An instance whose parts carry their index as model word (the top part 0), followed
// after `linkAfter` parts by a pointer to a second block whose parts carry 100, 101...
// (a null pointer after -linkAfter parts when it is negative).
struct VehicleFixture {
  // Raw bytes with room for twelve parts and a little over, aligned so that an instance and a
  // pointer can both lie in it. The instance pointer refers into this buffer, and a stored link
  // refers to linked, so a copied fixture would still point at the original.
  alignas(8) std::uint8_t storage[sizeof(ModelInstanceOf<12>) + 16];
  ModelPart linked[4];
  ModelInstance* instance;

  VehicleFixture(const char* layout, int linkAfter) {
    std::memset(storage, 0, sizeof storage);
    instance = reinterpret_cast<ModelInstance*>(storage);
    instance->layout = layout;
    for (int i = 0; i < 10; ++i) {
      instance->parts[i] = ModelPart{};
      instance->parts[i].model = std::uint32_t(i);
      // Ones on the diagonal give each part an identity rotation, so combining parts only adds up
      // their offsets.
      instance->parts[i].rot[0] = instance->parts[i].rot[4] = instance->parts[i].rot[8] = 1.0f;
    }
    for (int i = 0; i < 4; ++i) {
      linked[i] = ModelPart{};
      linked[i].model = std::uint32_t(100 + i);
    }
    if (linkAfter != 0) {  // a negative count stores a null link there
      const int after = linkAfter > 0 ? linkAfter : -linkAfter;
      // The link lies where part number `after` would begin, moved up to the next multiple of 8:
      // an address of 0x1004 becomes (0x1004 + 7) & ~7 = 0x1008. It overwrites that part's fields,
      // so it has to be stored after the parts are filled in.
      std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&instance->parts[after]);
      at = (at + 7) & ~std::uintptr_t(7);
      ModelPart* link = linkAfter > 0 ? linked : nullptr;
      std::memcpy(reinterpret_cast<void*>(at), &link, sizeof link);
    }
  }
};

// The parts array is indexed by level and parts[level] is the part being visited. The user pointer
// must be a std::vector<Visit>.
int RecordVisit(ModelInstance* instance, char symbol, int level, ModelPart* const* parts, void* user) {
  static_cast<std::vector<Visit>*>(user)->push_back(
      {symbol, int(parts[level]->model), level, (instance->flags & kInstanceMarked) != 0});
  // A result of 1 lets the walk go on; 0 would stop it.
  return 1;
}

TEST(LayoutWalk, TheLayoutsInUseVisitTheirPartsInOrder) {
  // In these layouts '*' is the top part at level 0, and 't' visits a part at the current level,
  // which brackets raise by one. A '_' uses up a part without a visit, so "*tt(t)__^>t" consumes
  // six parts before the link but visits four. After '>' the parts come from the linked block,
  // hence id 100, and '^' marks the visits that follow.
  const struct {
    const char* layout;
    int linkAfter;  // parts consumed before the '>'
    std::vector<Visit> visits;
  } cases[] = {
      {"*t", 0, {{'*', 0, 0, false}, {'t', 1, 1, false}}},
      {"*tt", 0, {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}}},
      {"*ttttt", 0,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 1, false},
        {'t', 4, 1, false}, {'t', 5, 1, false}}},
      {"*ttttt^>t", 6,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 1, false},
        {'t', 4, 1, false}, {'t', 5, 1, false}, {'t', 100, 1, true}}},
      {"*tt^>t", 3, {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 100, 1, true}}},
      {"*t(t)^>t", 3, {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 2, false}, {'t', 100, 1, true}}},
      {"*tt(t)", 0, {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}}},
      {"*tt(t)t", 0,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}, {'t', 4, 1, false}}},
      {"*tt(t)tt", 0,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}, {'t', 4, 1, false},
        {'t', 5, 1, false}}},
      {"*tt(t)tt^>t", 6,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}, {'t', 4, 1, false},
        {'t', 5, 1, false}, {'t', 100, 1, true}}},
      {"*tt(t)t_^>t", 6,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}, {'t', 4, 1, false},
        {'t', 100, 1, true}}},
      {"*tt(t)__^>t", 6,
       {{'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}, {'t', 100, 1, true}}},
  };
  for (const auto& c : cases) {
    VehicleFixture f(c.layout, c.linkAfter);
    std::vector<Visit> nested;
    EXPECT_EQ(ObjectNodeWalkNested(f.instance, RecordVisit, &nested), 1) << c.layout;
    EXPECT_EQ(nested, c.visits) << c.layout << ": " << Describe(nested);

    // The other two walkers visit the same parts in the same order.
    std::vector<int> walked, iterated;
    // This visitor is handed the part itself rather than the path and level, so only the ids can
    // be compared.
    auto visitor = [](ModelInstance*, char, ModelPart* part, const Mat34*, void* user) {
      static_cast<std::vector<int>*>(user)->push_back(int(part->model));
      return 1;
    };
    EXPECT_EQ(ObjectNodeWalk(f.instance, nullptr, visitor, &walked), 1);
    PartIterator it;
    // The iterator signals the end with a null part.
    for (PartIteratorStart(&it, f.instance, nullptr); it.part; PartIteratorNext(&it)) {
      iterated.push_back(int(it.part->model));
    }
    std::vector<int> expected;
    for (const Visit& v : c.visits) expected.push_back(v.id);
    EXPECT_EQ(walked, expected) << c.layout;
    EXPECT_EQ(iterated, expected) << c.layout;
  }
}

TEST(LayoutWalk, ChildrenCombineWithTheirParentsMatrix) {
  VehicleFixture f("*tt(t)t", 0);
  // Each part has its own distinct offset, so a wrong parent shows in the sum. The bracketed part
  // gives (100, 0, 0) + (0, 2, 0) + (0, 0, 3) = (100, 2, 3), without the (1, 0, 0) of the part
  // before its parent.
  const Vec3 offsets[] = {{100, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 0, 4}};
  for (int i = 0; i < 5; ++i) {
    f.instance->parts[i].pos[0] = offsets[i].x;
    f.instance->parts[i].pos[1] = offsets[i].y;
    f.instance->parts[i].pos[2] = offsets[i].z;
  }
  // The part inside the brackets hangs under the second part; the last under the top.
  const Vec3 expected[] = {{100, 0, 0}, {101, 0, 0}, {100, 2, 0}, {100, 2, 3}, {100, 0, 4}};
  std::vector<Vec3> walked;
  auto visitor = [](ModelInstance*, char, ModelPart*, const Mat34* m, void* user) {
    static_cast<std::vector<Vec3>*>(user)->push_back(m->Translation());
    return 1;
  };
  ObjectNodeWalk(f.instance, nullptr, visitor, &walked);
  // The checks below index walked up to 4, so a wrong count has to end the test here.
  ASSERT_EQ(walked.size(), 5u);
  PartIterator it;
  int i = 0;
  for (PartIteratorStart(&it, f.instance, nullptr); it.part; PartIteratorNext(&it), ++i) {
    // An iterator that ran on would otherwise read past the end of both lists.
    ASSERT_LT(i, 5);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(walked[std::size_t(i)][k], expected[i][k]) << i;
      EXPECT_FLOAT_EQ(it.combined.Translation()[k], expected[i][k]) << i;
    }
  }
  EXPECT_EQ(i, 5);

  // A parent matrix places the whole instance.
  Mat34 parent = kMat34Identity;
  parent.SetTranslation({0, 0, 1000});
  // Without clearing, index 3 below would still be the result of the first walk.
  walked.clear();
  ObjectNodeWalk(f.instance, &parent, visitor, &walked);
  EXPECT_FLOAT_EQ(walked[3].z, 1003.0f);
}

TEST(LayoutWalk, VisitorsStopWalksAndBadLayoutsEndThem) {
  VehicleFixture f("*tttt", 0);
  int seen = 0;
  auto stopAtTwo = [](ModelInstance*, char, ModelPart*, const Mat34*, void* user) {
    // The first visit returns 1 and the second 0, so the walk breaks off after two of the five
    // parts and passes the 0 on as its own result.
    return ++*static_cast<int*>(user) < 2 ? 1 : 0;
  };
  EXPECT_EQ(ObjectNodeWalk(f.instance, nullptr, stopAtTwo, &seen), 0);
  EXPECT_EQ(seen, 2);

  auto count = [](ModelInstance*, char, int, ModelPart* const*, void* user) {
    ++*static_cast<int*>(user);
    return 1;
  };
  // An empty layout, one that doesn't begin with '*' and a null one are all refused before any
  // visit.
  for (const char* layout : {"", "ttt", static_cast<const char*>(nullptr)}) {
    VehicleFixture g(layout, 0);
    seen = 0;
    EXPECT_EQ(ObjectNodeWalkNested(g.instance, count, &seen), 0);
    EXPECT_EQ(seen, 0);
    PartIterator it;
    PartIteratorStart(&it, g.instance, nullptr);
    EXPECT_EQ(it.part, nullptr);
  }
  // Nesting deeper than level 7 stops the walk.
  VehicleFixture deep("*t(t(t(t(t(t(t(t)))))))", 0);
  seen = 0;
  EXPECT_EQ(ObjectNodeWalkNested(deep.instance, count, &seen), 0);
  // The eight visits are the top part and levels 1 to 7; the last 't' would be at level 8 and is
  // not visited.
  EXPECT_EQ(seen, 8);
  // A '>' through a null link ends the walk.
  VehicleFixture unlinked("*t>tt", -2);
  seen = 0;
  // A null link counts as a normal end with result 1, unlike the 0 for nesting too deep. The two
  // visits are the parts before the '>'.
  EXPECT_EQ(ObjectNodeWalkNested(unlinked.instance, count, &seen), 1);
  EXPECT_EQ(seen, 2);
}

// A map object with its parts behind the link and its models in the bound map's table.
struct MapObjectFixture {
  MapBuilder builder{2, 2, 10.0f};
  Complex record{};
  // This refers into record, and the link set below points at parts, so both hold only while the
  // fixture stays where it was built.
  MapObject& object = record.object;
  ModelPart parts[6];
  const MapData* map;

  MapObjectFixture(const char* layout, int modelIndex) {
    builder.AddBuildingInfo(5, 3);
    // The table holds models 500 to 503 while the parts carry 1 to 6, so a visited id tells
    // whether the model came from the table or from the part.
    for (int i = 0; i < 4; ++i) builder.AddBuilding(std::uint32_t(500 + i), 0);
    map = builder.Build();
    TerrainSetMap(map);
    TerrainBuildHeadingMatrices();
    object.layout = layout;
    object.modelIndex = std::uint16_t(modelIndex);
    MapObjectSetPosition(&object, {30, 0, 40});
    for (int i = 0; i < 6; ++i) {
      parts[i] = ModelPart{};
      parts[i].model = std::uint32_t(i + 1);
    }
    MapObjectSetLink(&object, parts);
  }
  // The body runs before the members are destroyed, so the map is unbound while its builder still
  // exists. One binding is shared by all, which is why the blocks below each scope their own
  // fixture.
  ~MapObjectFixture() { TerrainSetMap(nullptr); }
};

TEST(LayoutWalk, MapObjectLayoutsFollowTheLinkAndTakeModelsFromTheTable) {
  {
    // The 't' parts keep their own model words 1 to 4, and each nested bracket adds a level. The
    // 'c' entries cause no visits.
    MapObjectFixture f("*c$c>ctt(t(t))", 0);
    std::vector<Visit> visits;
    EXPECT_EQ(ObjectNodeWalkNested(f.object.instance(), RecordVisit, &visits), 1);
    const std::vector<Visit> expected = {
        {'*', 0, 0, false}, {'t', 1, 1, false}, {'t', 2, 1, false}, {'t', 3, 2, false}, {'t', 4, 3, false}};
    EXPECT_EQ(visits, expected) << Describe(visits);
  }
  {
    // Starting at index 1, the first three 'l' parts take table entries 1, 2 and 3. The fourth
    // would need entry 4, past the end, so it keeps its own word 4.
    MapObjectFixture f("*c#c2>cl^lvl^l", 1);
    std::vector<Visit> visits;
    EXPECT_EQ(ObjectNodeWalkNested(f.object.instance(), RecordVisit, &visits), 1);
    // The top part is the placement; the four parts take models 501.. in turn, marked
    // as the '^' and 'v' between them say.
    const std::vector<Visit> expected = {{'*', 0, 0, false},  {'l', 501, 1, false}, {'l', 502, 1, true},
                                         {'l', 503, 1, false}, {'l', 4, 1, true}};
    EXPECT_EQ(visits, expected) << Describe(visits);  // the table ends after 503
  }
  {
    // A '^' holds for every following part until 'v' clears it. The fifth 'l' finds the table used
    // up and keeps its own word 5.
    MapObjectFixture f("*c#c2>c^llllvl", 0);
    std::vector<Visit> visits;
    EXPECT_EQ(ObjectNodeWalkNested(f.object.instance(), RecordVisit, &visits), 1);
    const std::vector<Visit> expected = {{'*', 0, 0, false},  {'l', 500, 1, true}, {'l', 501, 1, true},
                                         {'l', 502, 1, true}, {'l', 503, 1, true}, {'l', 5, 1, false}};
    EXPECT_EQ(visits, expected) << Describe(visits);
  }
  {
    // A model index beyond the table gives no models.
    MapObjectFixture f("*c#c2>cll", 9);
    std::vector<Visit> visits;
    ObjectNodeWalkNested(f.object.instance(), RecordVisit, &visits);
    ASSERT_EQ(visits.size(), 3u);
    // With no model to take, the first linked part shows its own word 1.
    EXPECT_EQ(visits[1].id, 1);
  }
  {
    // The top part of a map object is its placement.
    MapObjectFixture f("*c$c>ct", 0);
    PartIterator it;
    PartIteratorStart(&it, f.object.instance(), nullptr);
    ASSERT_NE(it.part, nullptr);
    EXPECT_EQ(it.combined[9], 30.0f);
    EXPECT_EQ(it.combined[11], 40.0f);
    PartIteratorNext(&it);
    ASSERT_EQ(it.part, &f.parts[0]);
    // The first linked part has no offset of its own, so it shows the placement inherited from the
    // top part.
    EXPECT_EQ(it.combined[9], 30.0f);
    PartIteratorNext(&it);
    EXPECT_EQ(it.part, nullptr);
  }
}

}  // namespace
