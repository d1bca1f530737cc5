// The map loader: generated maps load into the records the terrain and the screen
// module read (and agree with the MapBuilder description they were written from), the
// file letter picks the variant, the header's defaults, the missing-model stand-in,
// radii computed once, and every damaged file refused with nothing left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/world/map/complex.h"
#include "game/core/data/map_defaults.h"
#include "game/world/map/map_load.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/world/map_test_support.h"

namespace {

using maptest::Screen;

// Every test starts with a zeroed map record, a fresh fake screen and a captured console. Settings
// under g_worldSettings.map are put back afterwards, so a test may overwrite them freely, while
// other global settings must be restored by the test itself.
class MapLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zeroed memory reads as "nothing loaded". The record has to start that way, because a load
    // first unloads what the record holds, and TearDown unloads it even if no load took place.
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    savedMap_ = g_worldSettings.map;
  }
  void TearDown() override {
    // Unloading comes before the free and before the fake screen is removed, since the releases go
    // through that screen. Some tests have already unloaded by now, so a second MapUnload on the
    // same record has to do nothing.
    MapUnload(map_);
    std::free(map_);
    // The terrain keeps a pointer to its current map, which must not outlive the record freed
    // above.
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
    g_worldSettings.map = savedMap_;
  }

  // Loads the bytes from an exactly sized heap block, as the file service hands them.
  Result Load(const std::vector<std::uint8_t>& bytes, const char* name = "Fix") {
    // The block is exactly as long as the file, so a read past the last byte leaves the
    // allocation, where a memory checker can see it. An empty file still gets one byte, because
    // malloc(0) may return null.
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    // The block goes to the loader together with its release function. It is not freed here, not
    // even after a failed load.
    return MapLoadFromMemory(map_, name, 'p', block, std::uint32_t(bytes.size()), std::free);
  }

  // Nothing of a failed load stays: no record, no registration.
  void ExpectNothingLeft() {
    EXPECT_EQ(map_->loaded, 0);
    EXPECT_EQ(map_->fileData, nullptr);
    EXPECT_EQ(map_->width, 0);
    // Textures registered before the failure must have been released again, so the two counts are
    // compared with each other instead of with zero.
    EXPECT_EQ(int(Screen().textures.size()), Screen().textureReleases);
    EXPECT_EQ(int(Screen().models.size()), Screen().modelReleases);
    EXPECT_EQ(g_mapSubsIndex, nullptr);
    // A query without a box answers the chain of complexes in the grid, so null means that no
    // complex of the failed map is still linked.
    EXPECT_EQ(ComplexGridQueryBox(nullptr, nullptr), nullptr);
  }

  MapData* map_ = nullptr;
  WorldSection_map savedMap_;
};

// ---- Generated maps ------------------------------------------------------------------

TEST_F(MapLoadTest, DescriptionFileAndLoaderAgreeWithTheBuilder) {
  // 6 x 5 cells of 8 units give a map of 48 x 40 units, which is where the sampling loops below
  // end.
  MapBuilder b(6, 5, 8.0f);
  // Level l lies at l / 4 - 2 units: level 4 at -1, and the highest level used below, 4 + 18 + 25
  // = 47, at 9.75.
  for (int l = 0; l < 256; ++l) b.altitudes[l] = float(l) * 0.25f - 2.0f;
  // Both loops include the upper bound because levels belong to cell corners: 6 x 5 cells have 7 x
  // 6 corners. The ground rises 0.75 units per step in x and 1.25 per step in z, so swapped axes
  // would change the sampled heights.
  for (int z = 0; z <= 5; ++z)
    for (int x = 0; x <= 6; ++x) b.SetLevel(x, z, std::uint8_t(4 + x * 3 + z * 5));
  b.SetTile(1, 1, b.AddPlainTile(3, 1));
  TileDesc tile;
  // Four corners and a centre point. The corners follow the ground, and the one extra height
  // belongs to the fifth vertex.
  tile.vertices = {{0, 0, 0}, {8, 0, 0}, {8, 0, 8}, {0, 0, 8}, {4, 0, 4}};
  // Heights are stored in 1/256 units, so this lifts the centre by 20 units.
  tile.heights = {20 * 256};
  // A tree held in an array: region 0 splits into 1 and 2, region 1 into leaves 3 and 4, region 2
  // into leaves 5 and 6. The first split runs along one diagonal of the cell and the two below it
  // along the other. The last three numbers of each leaf name the centre, vertex 4, and two
  // neighbouring corners, so the four triangles cover the whole cell.
  tile.regions = {RegionDesc::Split(1.0f, 0.0f, 1, 2), RegionDesc::Split(-1.0f, 1.0f, 3, 4),
                  RegionDesc::Split(-1.0f, 1.0f, 5, 6), RegionDesc::Leaf(3, 2, 4, 3), RegionDesc::Leaf(5, 3, 4, 0),
                  RegionDesc::Leaf(2, 1, 4, 2), RegionDesc::Leaf(1, 0, 4, 1)};
  b.SetTile(3, 2, b.AddTile(tile));
  b.SetTile(4, 4, b.AddPlainTile(6));
  b.AddBuildingInfo(5, 2);
  b.AddBuilding(0, 0);
  MapData* built = b.Build();
  // The builder's records are compared at fixed points before the loaded map is bound.
  std::vector<float> heights;
  std::vector<int> kinds;
  std::vector<std::uint8_t> raised;
  // The steps do not divide the cell size, so the samples fall at varying places within the cells:
  // 37 in x times 24 in z, 888 points in all.
  for (float z = 0.5f; z < 40.0f; z += 1.7f)
    for (float x = 0.5f; x < 48.0f; x += 1.3f) {
      heights.push_back(TerrainHeight(built, x, z));
      kinds.push_back(TerrainSurfaceKind(built, x, z));
    }
  // The flags are taken for the whole fixed grid, including cells outside the 6 x 5 map, so a flag
  // set out there by mistake is noticed too.
  for (int i = 0; i < kMapGridCells; ++i) raised.push_back(built->cellFlags[i] & kCellRaised);

  ASSERT_EQ(Load(maptest::Write(b.Describe())), kResultOk) << testsupport::ConsoleText();
  EXPECT_EQ(map_->width, 6);
  EXPECT_EQ(map_->height, 5);
  EXPECT_EQ(map_->tileEntryCount, built->tileEntryCount);
  EXPECT_EQ(map_->buildingCount, 1);
  EXPECT_EQ(map_->buildings[0].hitPoints, 5);
  // The loops repeat the same bounds and steps in the same order as the ones that filled the
  // lists, so a running index pairs each point with its earlier answer. Change both places
  // together.
  std::size_t i = 0;
  for (float z = 0.5f; z < 40.0f; z += 1.7f)
    for (float x = 0.5f; x < 48.0f; x += 1.3f, ++i) {
      ASSERT_FLOAT_EQ(TerrainHeight(map_, x, z), heights[i]) << x << ", " << z;
      ASSERT_EQ(TerrainSurfaceKind(map_, x, z), kinds[i]) << x << ", " << z;
    }
  for (int c = 0; c < kMapGridCells; ++c) ASSERT_EQ(map_->cellFlags[c] & kCellRaised, raised[std::size_t(c)]) << c;
  // Checked on its own because the comparison above would also pass if neither map had the flag.
  // Tile (3, 2) is at row 2, column 3, and rows are kMapGridSize cells apart, not the map's width.
  EXPECT_EQ(map_->cellFlags[2 * kMapGridSize + 3] & kCellRaised, kCellRaised);
}

// Walks through one loaded map record by record. The expected numbers come from
// maptest::SmallMap(), so a change there has to be followed here and in the damaged-file cases.
TEST_F(MapLoadTest, SmallMapFillsEveryRecord) {
  ASSERT_EQ(Load(maptest::Write(maptest::SmallMap())), kResultOk) << testsupport::ConsoleText();
  EXPECT_EQ(map_->loaded, 1);
  EXPECT_STREQ(map_->name, "Fix");
  EXPECT_EQ(map_->letter, 'p');
  EXPECT_EQ(map_->cellSizeInt, 10);
  EXPECT_FLOAT_EQ(map_->inverseCellSize, 0.1f);
  EXPECT_FLOAT_EQ(map_->ceiling, 512.0f);  // level 255 is at 127.5
  EXPECT_EQ(Screen().textures, (std::vector<std::string>{"GroundA", "GroundB"}));
  EXPECT_EQ(Screen().models, (std::vector<std::string>{"HutA", "HutB"}));
  EXPECT_EQ(Screen().opens, 1);
  EXPECT_EQ(map_->textureCount, 2);
  // The loader has replaced the tile's reference into the texture chunk with what the registration
  // returned.
  EXPECT_EQ(map_->tiles[1].texture, map_->textures[1]);
  EXPECT_STREQ(map_->tiles[0].name, "Road");
  EXPECT_EQ(map_->tiles[0].texCoords, map_->texCoords + 5);  // behind the shared five
  EXPECT_EQ(map_->tileEntries[1].heights[0], 8 * 256);
  // The raised cell: its centre is 8 units above its corners.
  EXPECT_FLOAT_EQ(TerrainHeight(map_, 25.0f, 25.0f), 1.0f + 8.0f);
  EXPECT_EQ(TerrainSurfaceKind(map_, 25.0f, 25.0f), 5);
  EXPECT_EQ(TerrainSurfaceKind(map_, 5.0f, 5.0f), 1);
  // Shared texts and their index: the two texts, then the two zero bytes that pad the
  // chunk to a multiple of 4, which count as empty texts.
  EXPECT_EQ(g_mapSubsCount, 4);
  EXPECT_STREQ(g_mapSubsStart + g_mapSubsIndex[3], "");
  EXPECT_STREQ(g_mapSubsStart + g_mapSubsIndex[1], "!4");
  // Buildings take their info's model and hit points; the complex stands on the ground
  // plus its info height, with its parts behind the link.
  ASSERT_EQ(map_->buildingCount, 2);
  EXPECT_EQ(map_->buildings[1].model, 2u);
  EXPECT_EQ(map_->buildings[0].hitPoints, 9);
  EXPECT_EQ(map_->buildingInfos[0].effects[0][0], 2);
  // An effect slot without an effect is a null pointer, not an empty string, so readers must test
  // it before use.
  EXPECT_EQ(map_->buildingInfos[0].effects[1], nullptr);
  ASSERT_EQ(map_->complexCount, 1);
  Complex& c = map_->complexes[0];
  EXPECT_EQ(c.object.colour, 1);
  // Masked to the two flags in question, so other bits in the word do not matter to this check.
  EXPECT_EQ(c.object.flags & (kInstanceSortEach | kInstanceDecalPart3), kInstanceSortEach | kInstanceDecalPart3);
  EXPECT_FLOAT_EQ(MapObjectY(&c.object), 1.0f + 1.0f);
  EXPECT_EQ(c.object.link, map_->complexInfos[0].parts);
  EXPECT_STREQ(c.object.layout, "*c#c2>ctt");
  // The box is in map coordinates, not relative to the complex: 15 + 3 + 1 = 19.
  EXPECT_FLOAT_EQ(c.box.max.x, 15.0f + 3.0f + 1.0f);
  ASSERT_EQ(map_->buoyCount, 1);
  EXPECT_EQ(map_->buoys[0].z, 35);
  EXPECT_EQ(map_->madeUpChunks, 0u);
  // The parameters are read in place from the header, so this pointer is good only as long as the
  // map's file data stays loaded.
  EXPECT_EQ(g_mapParams, map_->header + 0x34);
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR"));
}

TEST_F(MapLoadTest, ZeroRadiusIsComputedOnceAndKept) {
  ASSERT_EQ(Load(maptest::Write(maptest::SmallMap())), kResultOk);
  // This reference reaches into the loaded map and is dead after the next Load, which unloads that
  // map. The later checks go through map_ again for that reason.
  ComplexInfo& info = map_->complexInfos[0];
  // The farther part lies 3 units out; each model reaches 2 more.
  EXPECT_FLOAT_EQ(info.radius, 5.0f);
  EXPECT_FLOAT_EQ(map_->complexes[0].object.radius, 5.0f);
  MapFile f = maptest::SmallMap();
  // A radius other than zero must come through unchanged, where computing it would give 5.
  f.complexInfos[0].radius = 11.0f;
  // Two complexes share one info, so both must show the same 11. A radius worked out anew or added
  // to for each complex would differ.
  f.complexes.push_back(f.complexes[0]);
  ASSERT_EQ(Load(maptest::Write(f)), kResultOk);
  EXPECT_FLOAT_EQ(map_->complexInfos[0].radius, 11.0f);
  EXPECT_FLOAT_EQ(map_->complexes[1].object.radius, 11.0f);
}

// Buildings, complexes and buoys may be absent from a file. The load then succeeds with counts of
// zero and an empty grid, unlike a missing tile or cell chunk, which is refused.
TEST_F(MapLoadTest, WithoutOptionalChunksNothingIsPlaced) {
  MapFile f = maptest::SmallMap();
  f.writeBuildings = f.writeComplexes = f.writeBuoys = false;
  ASSERT_EQ(Load(maptest::Write(f)), kResultOk) << testsupport::ConsoleText();
  EXPECT_EQ(map_->madeUpChunks, 3u);
  EXPECT_EQ(map_->buildingCount, 0);
  EXPECT_EQ(map_->complexCount, 0);
  EXPECT_EQ(map_->buoyCount, 0);
  EXPECT_EQ(map_->buoys, nullptr);
  EXPECT_EQ(map_->chunks[kMapChunkCpex], nullptr);
  EXPECT_EQ(ComplexGridQueryBox(nullptr, nullptr), nullptr);
}

TEST_F(MapLoadTest, MissingModelDrawsAsBldErr) {
  Screen().missingModels = {"HutB"};
  ASSERT_EQ(Load(maptest::Write(maptest::SmallMap())), kResultOk);
  EXPECT_TRUE(testsupport::ConsoleSaid(" Can't find: \"HutB\""));
  EXPECT_EQ(Screen().models, (std::vector<std::string>{"HutA", "BldErr"}));
  EXPECT_EQ(map_->buildings[1].model, 2u);
  MapUnload(map_);
  EXPECT_EQ(Screen().modelReleases, 2);
  EXPECT_EQ(Screen().textureReleases, 2);
  EXPECT_EQ(Screen().closes, 1);
}

// The two failures come at different depths: a texture is refused after another was registered,
// and the screen refuses to open at all. Each time the caller gets the screen's own code, not a
// general one.
TEST_F(MapLoadTest, ScreenFailuresStopTheLoadWithTheirCode) {
  Screen().badTextures = {"GroundB"};
  EXPECT_EQ(Load(maptest::Write(maptest::SmallMap())), kResultFail);
  ExpectNothingLeft();
  EXPECT_EQ(Screen().textureReleases, 1);  // the first one, registered before
  maptest::InstallScreen();
  Screen().openResult = kResultOutOfMemory;
  EXPECT_EQ(Load(maptest::Write(maptest::SmallMap())), kResultOutOfMemory);
  ExpectNothingLeft();
}

// Loading into a filled record must give back what the first map held. The two releases of each
// sort and the single close belong to the first map, while the second one's registrations are
// still held.
TEST_F(MapLoadTest, LoadingAgainUnloadsTheFirstMap) {
  ASSERT_EQ(Load(maptest::Write(maptest::SmallMap())), kResultOk);
  ASSERT_EQ(Load(maptest::Write(maptest::SmallMap()), "Again"), kResultOk);
  EXPECT_EQ(Screen().textureReleases, 2);
  EXPECT_EQ(Screen().modelReleases, 2);
  EXPECT_EQ(Screen().closes, 1);
  EXPECT_STREQ(map_->name, "Again");
  // The second map's one complex, in the grid once the kinds start.
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  Complex* chain = ComplexGridQueryBox(nullptr, nullptr);
  EXPECT_EQ(chain, &map_->complexes[0]);
  EXPECT_EQ(map_->complexCount, 1);
}

// ---- File names and letters -------------------------------------------------------------

TEST_F(MapLoadTest, TheLetterPicksTheVariantFile) {
  testsupport::TempFolder root;
  // The global file service is replaced for this test and put back at the end.
  FileService* saved = g_fileService;
  g_fileService = CreateFileService();
  ASSERT_EQ(g_fileService->FileServiceAddFolder(root.str().c_str(), nullptr, 0, nullptr), kResultOk);
  const struct {
    char letter;
    const char* file;
  } cases[] = {{'p', "Maps/Two.map"}, {'s', "Maps/Two.mas"}, {'j', "Maps/Two.maj"}};
  for (const auto& c : cases) {
    // Only the file of the current case may exist. Otherwise a wrong extension could still find
    // the file of an earlier case and load without complaint.
    std::filesystem::remove_all(root.path() / "Maps");
    MapFile f = maptest::SmallMap();
    // The title carries the file's name, so the check below proves which file was read and not
    // just that some file was.
    f.title = std::string("from ") + c.file;
    const auto bytes = maptest::Write(f);
    root.Write(c.file, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(MapLoad(map_, "Two", c.letter), kResultOk) << c.file;
    EXPECT_EQ(map_->letter, c.letter);
    // The word at 0x0C is the title's offset, counted from the start of the header.
    EXPECT_STREQ(reinterpret_cast<const char*>(map_->header) + LoadU32(map_->header + 0x0C), f.title.c_str());
  }
  // A missing file answers the file service's code and prints nothing here.
  testsupport::ClearConsoleLines();
  EXPECT_NE(MapLoad(map_, "None", 'p'), kResultOk);
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR"));
  // The map of the last case was still loaded when this load began, so the check also shows that a
  // failed load does not keep the previous map.
  ExpectNothingLeft();
  // Unloading comes before the service is released, because the map's bytes were handed out by it.
  MapUnload(map_);
  g_fileService->Release();
  g_fileService = saved;
}

// ---- Defaults ------------------------------------------------------------------------------

TEST_F(MapLoadTest, DefaultsFollowEachFieldsRule) {
  // Each default below has a different value, so a result taken from the wrong field shows up as a
  // wrong number.
  auto& db = g_worldSettings.map;
  db.flag_percent = 40;
  db.season = 'W';
  db.num_tanks = 4;
  db.num_asvs = 5;
  db.num_jeeps = 6;
  db.num_jets = 7;
  db.num_helicopters = 8;
  db.num_ptboats = 9;
  db.num_bombs = 3;
  db.num_torpedoes = 2;
  db.radar_radius = 500;
  db.extra_mines = 20;
  db.num_mines = 30;
  struct Case {
    const char* what;
    // Pairs of header offset and byte value, written into a header that is otherwise zero.
    std::vector<std::pair<std::size_t, std::uint8_t>> set;
    std::size_t at;
    int expected;
    // True for fields of two bytes, which are read back as signed 16-bit numbers. The radar radius
    // of 500 would not fit in one byte.
    bool wide;
  };
  // Zero and negative values mean different things from field to field. Counts are signed bytes,
  // so 0xFF is -1 and 0xFD is -3. Tanks keep 0 and take the default only when negative, while for
  // both mine fields 0 takes the default and a negative value gives 0. Bombs follow the number of
  // jets. Torpedoes are two per boat: 4 boats give 8, and 100 boats would give 200, which is held
  // at 127, the largest signed byte.
  const Case cases[] = {
      {"flag percent 0 takes the database", {}, 0x34, 40, false},
      {"flag percent kept", {{0x34, 70}}, 0x34, 70, false},
      {"season 0 takes the database", {}, 0x35, 'W', false},
      {"tanks 0 stay 0", {{0x36, 0}}, 0x36, 0, false},
      {"tanks -1 take the database", {{0x36, 0xFF}}, 0x36, 4, false},
      {"boats -3 take the database", {{0x3B, 0xFD}}, 0x3B, 9, false},
      {"bombs 0 with 5 jets give 5", {{0x39, 5}, {0x3C, 0}}, 0x3C, 5, false},
      {"bombs -1 with no jets give 0", {{0x39, 0}, {0x3C, 0xFF}}, 0x3C, 0, false},
      {"torpedoes -1 with 4 boats give 8", {{0x3B, 4}, {0x3D, 0xFF}}, 0x3D, 8, false},
      {"torpedoes 0 with no boats take the database", {{0x3B, 0}}, 0x3D, 2, false},
      {"torpedoes for 100 boats stop at 127", {{0x3B, 100}}, 0x3D, 127, false},
      {"radar radius always the database", {{0x3E, 10}}, 0x3E, 500, true},
      {"extra mines 0 take the database", {}, 0x40, 20, true},
      {"extra mines -5 give 0", {{0x40, 0xFB}, {0x41, 0xFF}}, 0x40, 0, true},
      {"mines -2 give 0", {{0x42, 0xFE}}, 0x42, 0, false},
      {"mines 0 take the database", {}, 0x42, 30, false},
      {"the level is left alone", {{0x43, 3}}, 0x43, 3, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> header(0x8C + 8, 0);
    for (const auto& [at, v] : c.set) header[at] = v;
    MapApplyDefaults(header.data(), header.size());
    const int got = c.wide ? int(std::int16_t(LoadU16(&header[c.at]))) : int(header[c.at]);
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // The header's offsets stay offsets, whatever they hold (their readers check them).
  std::vector<std::uint8_t> header(0x90, 0);
  header[0x30] = 4;
  StoreU32(&header[0x0C], 0x8C);
  // 0x1000 lies far outside this header of 0x90 bytes. It must still come back unchanged, neither
  // cleared nor turned into an address.
  StoreU32(&header[0x10], 0x1000);
  MapApplyDefaults(header.data(), header.size());
  EXPECT_EQ(LoadU32(&header[0x0C]), 0x8Cu);
  EXPECT_EQ(LoadU32(&header[0x10]), 0x1000u);
  // Too short for the block: untouched.
  std::vector<std::uint8_t> shortHeader(0x40, 0);
  MapApplyDefaults(shortHeader.data(), shortHeader.size());
  EXPECT_EQ(shortHeader[0x34], 0);
}

TEST_F(MapLoadTest, TheSchemeZTakesTheMapsSeason) {
  // Saved here because the fixture keeps only the map part of the settings.
  const std::uint8_t saved = g_worldSettings.world.scheme;
  MapFile f = maptest::SmallMap();
  // The parameters start at header offset 0x34, so params[1] is the season at 0x35.
  f.params[1] = 'S';
  g_worldSettings.world.scheme = 'z';
  ASSERT_EQ(Load(maptest::Write(f)), kResultOk);
  EXPECT_EQ(g_worldSettings.world.scheme, 'S');
  // With another scheme than 'z', the map's season 'S' must not replace it.
  g_worldSettings.world.scheme = 'W';
  ASSERT_EQ(Load(maptest::Write(f)), kResultOk);
  EXPECT_EQ(g_worldSettings.world.scheme, 'W');
  g_worldSettings.world.scheme = saved;
}

// ---- Damaged files ----------------------------------------------------------------------

std::uint32_t CommonCrc32(const void* data, std::uint32_t length) { return ~Crc32(data, length); }

// Each case damages one thing in a good file and names a piece of the expected message, so a file
// refused for a different reason fails the test as well.
TEST_F(MapLoadTest, DamagedFilesAreRefusedWithNothingLeft) {
  using Bytes = std::vector<std::uint8_t>;
  const MapFile good = maptest::SmallMap();
  // Changes the description before it is written, so the checksum is made over the damaged content
  // and the load gets as far as the check under test.
  auto described = [&](std::function<void(MapFile&)> change) {
    MapFile f = good;
    change(f);
    return maptest::Write(f);
  };
  // Changes the finished bytes, which leaves the checksum stale. Cases aimed at a later check must
  // seal the file again. The chunk size cases need not, because broken sizes are reported before
  // the checksum is compared.
  auto patched = [&](std::function<void(Bytes&)> change) {
    Bytes b = maptest::Write(good);
    change(b);
    return b;
  };
  // Offsets from the start of the chunk, whose first 8 bytes are its tag and size. The leaf takes
  // the next 8, which puts the root at 16. The root's two child references are its first two
  // words, at 16 and 20.
  const std::size_t bspLeaf = 8;  // the plain tile's leaf comes first
  const std::size_t bspRoot = 16;  // then the raised tile's root node
  struct Case {
    const char* what;
    Bytes file;
    const char* message;  // null: nothing printed
  };
  // Several numbers sit right at a limit. The map is 4 x 4 cells of 10 units, so x = 40 is the
  // first position off it. Corner rows are 256 apart, so the fifth row ends at 4 * 256 + 5 = 1029
  // cells, and the short case leaves 1028. A text of 65535 characters and its zero make exactly 64
  // KiB. Offsets into a chunk count its 8 header bytes: 8 + 4 = 12 falls inside the first tile
  // record, and 8 + 4 * 7 = 36 names a texture entry that is not there.
  const Case cases[] = {
      {"checksum made the common CRC-32 way", WriteMapFile(good, CommonCrc32), "does not match"},
      {"checksum off by one", patched([](Bytes& b) { b.back() ^= 1; }), "does not match"},
      {"chunk size 0", patched([](Bytes& b) { StoreU32(&b[maptest::ChunkAt(b, "TEXT") + 4], 0); }), "bad size 0"},
      {"chunk size wrapping",
       patched([](Bytes& b) { StoreU32(&b[maptest::ChunkAt(b, "TEXT") + 4], 0xFFFFFFF8u); }), "runs past the end"},
      {"cut short", patched([](Bytes& b) { b.resize(b.size() - 9); }), "chunk block"},
      {"no tile chunk", described([](MapFile& f) { f.omitChunks = 1u << kMapChunkTile; }), "\"TILE\" chunk is missing"},
      {"no cell chunk", described([](MapFile& f) { f.omitChunks = 1u << kMapChunkMcel; }), "\"MCEL\" chunk is missing"},
      {"wrong version", described([](MapFile& f) { f.version = 8; }), "Map \"Small Title\" is wrong version."},
      {"console edition", described([](MapFile& f) { f.flags |= 1; }), "Map \"Fix\" is a PSX map"},
      {"title outside the header", patched([](Bytes& b) { maptest::Patch32(b, "MAP", 0x0C, 0x4000); }), "title offset"},
      {"an unread header offset outside the header",
       patched([](Bytes& b) { maptest::Patch32(b, "MAP", 0x88, 0x4000); }), "offset at 0x88"},
      {"width 0", described([](MapFile& f) { f.width = 0; }), "0 x 4 cells"},
      {"width 257", patched([](Bytes& b) { maptest::Patch16(b, "MAP", 0x18, 257); }), "257 x 4 cells"},
      {"height -1", patched([](Bytes& b) { maptest::Patch16(b, "MAP", 0x1A, 0xFFFF); }), "4 x -1 cells"},
      {"cell size 0", described([](MapFile& f) { f.cellSize = 0.0f; }), "cell size 0"},
      {"cell size not a number", described([](MapFile& f) { f.cellSize = std::nanf(""); }), "cell size nan"},
      {"cells one short", described([](MapFile& f) { f.cells.resize(4 * 256 + 4); }), "needs 1029"},
      {"cell naming a tile entry beyond the table", described([](MapFile& f) { f.cells[17].tileEntry = 2; }),
       "names tile entry 2 of 2"},
      {"tile entry off a tile record start",
       patched([](Bytes& b) { maptest::Patch32(b, "TIIN", 8, 8 + 4); }), "names the tile at offset 12"},
      {"tile entry outside the tile chunk",
       patched([](Bytes& b) { maptest::Patch32(b, "TIIN", 8, 0x10000); }), "not one of the map's"},
      {"tile texture outside the texture chunk",
       patched([](Bytes& b) { maptest::Patch32(b, "TILE", 8 + 4, 8 + 4 * 7); }), "names the texture entry at offset 36"},
      {"tile coordinates outside their chunk",
       patched([](Bytes& b) { maptest::Patch32(b, "TILE", 8 + 16, 0x2000); }), "texture coordinates outside"},
      {"tile vertices outside their chunk",
       patched([](Bytes& b) { maptest::Patch32(b, "TILE", 8 + 32 + 28, 8 + 12); }), "vertices outside"},
      {"extra heights outside their chunk",
       patched([](Bytes& b) { maptest::Patch32(b, "TIIN", 8 + 12 + 4, 0x400); }), "heights outside"},
      {"surface tree child out of range",
       patched([](Bytes& b) { maptest::Patch32(b, "BSP", bspRoot, 0x9000); }), "not a record of its chunk"},
      {"surface tree child inside a record",
       patched([](Bytes& b) { maptest::Patch32(b, "BSP", bspRoot + 4, bspLeaf + 4); }), "not a record of its chunk"},
      {"surface tree leading back into itself",
       patched([](Bytes& b) { maptest::Patch32(b, "BSP", bspRoot + 16, std::uint32_t(bspRoot)); }),
       "leads back into itself"},
      {"texture name without its zero",
       patched([](Bytes& b) {
         const std::size_t text = maptest::ChunkAt(b, "TEXT");
         // The stored size includes the chunk's own 8-byte header, so text + size is the first
         // byte after the chunk.
         const std::uint32_t size = LoadU32(&b[text + 4]);
         // The last four bytes lose any zero, and the first texture's name is then pointed at
         // them, so the name runs to the chunk's end without finishing.
         for (std::size_t i = size - 4; i < size; ++i) b[text + i] = 'x';
         maptest::Patch32(b, "TXID", 8, size - 4);
       }),
       "texture 0 has no name"},
      {"effect string without its end",
       patched([](Bytes& b) {
         const std::size_t toke = maptest::ChunkAt(b, "TOKE");
         const std::uint32_t size = LoadU32(&b[toke + 4]);
         // Starts at 8 to keep the tag and size intact. Damaging those would trip the chunk check
         // instead.
         for (std::size_t i = 8; i < size; ++i) b[toke + i] = 'x';
         // The bytes were written directly, so without a new checksum the file would be refused as
         // not matching before the strings are looked at.
         maptest::Reseal(b);
       }),
       "without its end"},
      {"shared texts without their last zero",
       patched([](Bytes& b) {
         const std::size_t subs = maptest::ChunkAt(b, "SUBS");
         const std::uint32_t size = LoadU32(&b[subs + 4]);
         for (std::size_t i = 8; i < size; ++i) b[subs + i] = 's';
         maptest::Reseal(b);
       }),
       "has no end"},
      {"shared texts of 64 KiB", described([](MapFile& f) { f.substitutions = {std::string(65535, 's')}; }),
       "64 KiB"},
      {"building naming an info beyond the table", described([](MapFile& f) { f.buildings[1] = 5; }),
       "names building info 5 of 2"},
      {"complex info naming building infos beyond the table",
       described([](MapFile& f) { f.complexInfos[0].buildingCount = 3; }), "building infos outside"},
      {"complex naming buildings beyond the table", described([](MapFile& f) { f.complexes[0].firstBuilding = 1; }),
       "names buildings 1..2 of 2"},
      {"complex naming no complex info", patched([](Bytes& b) { maptest::Patch16(b, "CPEX", 8 + 26, 9); }),
       "complex info at offset 9"},
      {"complex layout reading past its record",
       described([](MapFile& f) { f.complexInfos[0].layout = "*cttttttt"; }), "does not take its parts"},
      {"complex layout with more parts than its chunk",
       described([](MapFile& f) { f.complexInfos[0].layout = "*c#c2>cttt"; }), "parts outside"},
      // The men and the effect bursts take building k's part from the link: each
      // building needs a part of the layout's.
      {"complex info with more buildings than its layout's parts",
       described([](MapFile& f) { f.complexInfos[0].layout = "*c#c2>ct"; }), "has 2 buildings and a layout of 1 part"},
      {"complex info with buildings and a layout of no parts",
       described([](MapFile& f) {
         f.complexInfos[0].layout = "*c#c2";
         // The parts are removed along with the layout's part letters, so the two agree and only
         // the building count of 2 is left to object to.
         f.complexInfos[0].parts.clear();
       }),
       "has 2 buildings and a layout of 0 part"},
      {"complex off the map", described([](MapFile& f) { f.complexes[0].x = 40; }), "lies off the map"},
      {"complex of colour 17", described([](MapFile& f) { f.complexes[0].colour = 17; }), "colour 17"},
      {"buoy off the map", described([](MapFile& f) { f.buoys[0].z = -1; }), "buoy 0 at (5, -1) lies off the map"},
      {"buoy heading for a buoy beyond the chunk", described([](MapFile& f) { f.buoys[0].next = 1; }),
       "heads for buoy 1 of 1"},
  };
  for (const Case& c : cases) {
    maptest::InstallScreen();
    // The count below expects exactly one error line, so lines from the previous case must be
    // gone.
    testsupport::ClearConsoleLines();
    EXPECT_EQ(Load(c.file), kResultFail) << c.what;
    if (c.message) {
      // One line and no more: the load stops at the first fault instead of reporting what follows
      // from it.
      EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << c.what << "\n" << testsupport::ConsoleText();
      EXPECT_TRUE(testsupport::ConsoleSaid(c.message)) << c.what << "\n" << testsupport::ConsoleText();
      // The version and console edition messages have a wording of their own, without the usual
      // prefix, and the version message names the map by its title instead of its file name.
      if (!testsupport::ConsoleSaid("wrong version") && !testsupport::ConsoleSaid("PSX"))
        EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: Map \"Fix\": ")) << c.what << "\n" << testsupport::ConsoleText();
    }
    // Checked after each case, at whatever stage the load stopped, and it also gives the next case
    // an empty record to start from.
    ExpectNothingLeft();
  }
}

}  // namespace
