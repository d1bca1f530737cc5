// Complexes on a small generated map loaded by the real loader: the kinds chosen by
// name, cell flags clamped to the map, building damage and scoring, the complex grid
// and its queries, visibility and seen marks, the path finder's obstacle count, and the
// bridge, wall, rock and nature kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/world/map_test_support.h"

namespace {

// Tile entry numbers, in the order in which the fixture's constructor adds the two names, Grass
// first. Changing that loop's order would swap them.
constexpr int kGrass = 0, kRoad = 1;
constexpr std::uint8_t kFlatLevel = 20;  // height 10

// A game that records the statistics it is given.
class StatSession : public GameSession {
 public:
  // Kept in call order, so a test can check at once who scored, how much and how many times.
  void GameSessionAddTeamStat(int colour, int amount) override { stats.push_back({colour, amount}); }
  std::vector<std::pair<int, int>> stats;
};

// A test edits the map description f_ through Info, Place, Tile and CellLevel, then calls Load to
// turn it into map_, and ComplexKindsStart where it needs the grid or the bridges set up. Changes
// to f_ after a Load reach map_ only with another Load, while changes through C and B act on the
// loaded map directly.
class ComplexesTest : public ::testing::Test {
 protected:
  ComplexesTest() {
    f_.title = "Kinds";
    // Sixteen cells of 10 units each way: cell (3, 3) covers 30 to 40 and its centre is at (35,
    // 35). The positions and distances in the tests follow from this.
    f_.width = f_.height = 16;
    f_.cellSize = 10.0f;
    for (int l = 0; l < 256; ++l) f_.altitudes[l] = float(l) * 0.5f;
    // Four levels taken out of the half-unit scale for the bridge tests. 10.04 and 10.06 lie in
    // the same tenth, 10.0 and 10.2 do not.
    f_.altitudes[200] = 10.04f;
    f_.altitudes[201] = 10.06f;
    f_.altitudes[202] = 10.0f;
    f_.altitudes[203] = 10.2f;
    f_.textures = {"Ground"};
    for (const char* name : {"Grass", "Road"}) {
      MapFileTile t;
      t.name = name;
      t.texture = 0;
      t.regions.resize(1);
      t.regions[0].kind = 1;
      t.texCoords = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
      f_.tiles.push_back(t);
      MapFileTileEntry e;
      // The entry points at the tile just added, so entry and tile numbers run together: 0 for
      // Grass, 1 for Road.
      e.tile = int(f_.tiles.size()) - 1;
      f_.entries.push_back(e);
    }
    // Rows are 256 cells apart whatever the map's width. The seventeenth row holds the far corners
    // of the cells in row 15, which CellLevel writes when it levels one of them.
    f_.cells.assign(17 * 256, MapCell{kGrass, kFlatLevel, 0});
    MapFileBuildingInfo block;
    block.model = "Block";
    // The damage cases are built on these numbers: 10 points when whole, 4 left after a first
    // destruction that does not flatten the building.
    block.hitPoints = 10;
    block.damagedHitPoints = 4;
    f_.buildingInfos = {block};
  }

  void SetUp() override {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    // The list is global and would otherwise still hold the reports of the test before.
    g_netBuildingChanges.clear();
    savedSettings_ = g_worldSettings;
  }
  void TearDown() override {
    // The network game and the current game may point at locals of a test body that an ASSERT left
    // early, so the pointers are dropped before anything is unloaded.
    g_netGame = nullptr;
    g_applyingRemoteState = 0;
    g_currentGame = nullptr;
    // The map's contents go first, then the record itself, and the terrain is told to forget it so
    // that it keeps no pointer into freed memory.
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
    g_worldSettings = savedSettings_;
  }

  // A complex info of that name with n buildings of the block kind, parts at the
  // given local offsets (one at the origin each when none given).
  int Info(const std::string& name, int n = 1, std::vector<Vec3> offsets = {}, std::uint8_t first = 0) {
    return maptest::AddComplexInfo(f_, name, n, offsets, first);
  }

  // Places a complex of the info at the centre of cell (cx, cz); its index.
  int Place(int info, int cx, int cz, int octant = 0, int colour = 16) {
    // The octant and the colour change places here: this helper takes the octant first,
    // maptest::PlaceComplex the colour. An octant is an eighth of a turn, so 2 is 90 degrees.
    return maptest::PlaceComplex(f_, info, cx, cz, colour, octant);
  }

  // All four corners of cell (x, z) at a level.
  void CellLevel(int x, int z, std::uint8_t level) {
    // Corners are shared, so the neighbouring cells tilt too: levelling cell (9, 8) also sets the
    // near corners of (10, 8), (9, 9) and (10, 9).
    for (int dz = 0; dz <= 1; ++dz)
      for (int dx = 0; dx <= 1; ++dx) f_.cells[std::size_t((z + dz) * 256 + x + dx)].level = level;
  }
  void Tile(int x, int z, int entry) { f_.cells[std::size_t(z * 256 + x)].tileEntry = std::uint16_t(entry); }

  Result Load() { return maptest::LoadMapFile(map_, f_, "Kinds"); }

  Complex& C(int i) { return map_->complexes[i]; }
  // The result is dereferenced unchecked, so k must be a building that the complex has.
  Building& B(int complex, int k) { return *ComplexBuilding(&C(complex), k); }
  int ChainLength(Complex* c) {
    int n = 0;
    // The limit makes a chain that closes on itself fail with a wrong count instead of hanging the
    // test.
    for (; c && n < 10000; c = ComplexChainNext(c)) ++n;
    return n;
  }

  MapFile f_;
  MapData* map_ = nullptr;
  WorldSettings savedSettings_;
};

// ---- Kinds by name ---------------------------------------------------------------------

TEST_F(ComplexesTest, NamesChooseTheirKindInAnyCaseWithItsFlagsScoreAndOwnerAnswer) {
  // This test loads no map, so it registers the kinds itself before asking for them by name.
  ComplexKindsRegister();
  // Letter case and a tail after the digit do not matter, as BUXTLC1PSX shows, but natreA without
  // its digit falls back to the default kind, and so does the empty name.
  const struct {
    const char* name;
    int id;
    std::uint8_t cellFlags;
    bool removed;
    int score;
  } cases[] = {
      {"hqbldA1", kKindDefault, 0x01, false, 0}, {"NATREA3", kKindNature, 0x01, false, 0},
      {"drRocA2", kKindRocks, 0x01, false, 0},   {"BUXTLC1PSX", kKindBunker, 0x03, false, 0},
      {"mibuya2", kKindBuoy, 0x00, false, 0},    {"dewldA1", kKindTurret, 0x05, true, 80},
      {"DEWLAA1", kKindWall, 0x01, true, 10},    {"desbsa1", kKindSam, 0x09, true, 100},
      {"deftwA1", kKindFlagTower, 0x01, true, 40}, {"brTOPa1", kKindBridge, 0x03, false, 40},
      {"degatA1", kKindGate, 0x11, true, 20},    {"demgnA1", kKindGunTower, 0x01, true, 40},
      {"fudckSC1", kKindFuel, 0x01, true, 20},   {"amfacAC3", kKindAmmo, 0x01, true, 20},
      {"pwpltAC2", kKindPower, 0x01, true, 20},  {"rarapSC1", kKindRadar, 0x01, true, 20},
      {"natreA", kKindDefault, 0x01, false, 0},  {"", kKindDefault, 0x01, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComplexKind* kind = ComplexKindForName(c.name);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->KindId(), c.id);
    // Looking the kind up by its id must give the very same object, since complexes hold a pointer
    // to it and tests compare those pointers.
    EXPECT_EQ(ComplexKindById(c.id), kind);
    // Bit 0x01 is common to all these kinds but the buoy, which flags nothing. The bunker and
    // bridge add 0x02, the turret 0x04, the sam 0x08 and the gate 0x10.
    EXPECT_EQ(kind->KindCellFlags(), c.cellFlags);
    EXPECT_EQ(kind->KindRemovedWithoutOwner(), c.removed);
    EXPECT_EQ(kind->ComplexScoreValue(nullptr), c.score);
  }
  // The ids on either side of the sixteen kinds in the table answer null, both for the kind and
  // for its first complex.
  EXPECT_EQ(ComplexKindById(0), nullptr);
  EXPECT_EQ(ComplexKindById(17), nullptr);
  EXPECT_EQ(ComplexFirstOfKind(0), nullptr);
  EXPECT_EQ(ComplexFirstOfKind(17), nullptr);
}

TEST_F(ComplexesTest, LoadAttachesEveryComplexAndFlagsTheCellsUnderItsBoxWithinTheMap) {
  const int hut = Place(Info("hqbldA1"), 3, 3);
  // A bunker whose second part lies far beyond the map's east and south edges.
  const int bunker = Place(Info("buxtlC1", 2, {{0, 0, 0}, {400, 0, 400}}), 14, 14, 0, 1);
  // Placed three cells east of the hut, so the two sets of flags cannot mix and cell 4 between
  // them must stay 0.
  const int turret = Place(Info("detwsA1"), 6, 3, 0, 2);
  ASSERT_EQ(Load(), kResultOk) << testsupport::ConsoleText();
  EXPECT_EQ(C(hut).kind, ComplexKindById(kKindDefault));
  EXPECT_EQ(C(bunker).kind, ComplexKindById(kKindBunker));
  EXPECT_EQ(C(turret).cellFlags, 0x05);
  EXPECT_EQ(ComplexFirstOfKind(kKindTurret), &C(turret));
  // The hut's box (x 34..36) covers cell 3 only; the turret's flags its own cell.
  EXPECT_EQ(map_->cellFlags[3 * 256 + 3], 0x01);
  EXPECT_EQ(map_->cellFlags[3 * 256 + 6], 0x05);
  EXPECT_EQ(map_->cellFlags[3 * 256 + 4], 0x00);
  // The bunker's box reaches past the map: flagged up to the map's last cell only.
  EXPECT_EQ(map_->cellFlags[15 * 256 + 15], 0x03);
  // This scan takes the columns east of the map, the next one the rows south of it, and together
  // they cover every cell outside the 16 by 16. ASSERT stops at the first bad cell instead of
  // printing thousands.
  for (int z = 0; z < 256; ++z)
    for (int x = 16; x < 256; ++x) ASSERT_EQ(map_->cellFlags[z * 256 + x], 0) << x << "," << z;
  for (int z = 16; z < 256; ++z)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(map_->cellFlags[z * 256 + x], 0) << x << "," << z;
}

// ---- Building damage and destruction ------------------------------------------------

TEST_F(ComplexesTest, BuildingDamageFollowsTheStateMarginAndReports) {
  const int hut = Place(Info("hqbldA1", 1, {}, 0), 3, 3);
  ASSERT_EQ(Load(), kResultOk);
  int session = 0;
  g_netGame = reinterpret_cast<NetGameSession*>(&session);  // only tested for null
  // Damage that leaves points over is reported as -1. Damage that uses them up moves state 0 to
  // the first destruction plus 1 and reports its number: 14 against 10 with first destruction 1
  // gives state 2 and report 1. With 15 the excess is 5, past the margin, so the building goes
  // straight to state 3 and reports 2. From states 1 and 2 the only way is to 3, reported as 3 and
  // 4.
  const struct {
    const char* title;
    std::uint8_t state, hp, first;
    int damage;
    std::uint8_t stateAfter, hpAfter;
    std::vector<int> reports;
  } cases[] = {
      {"a scratch", 0, 10, 0, 3, 0, 7, {-1}},
      {"damage 0 still reported", 0, 10, 0, 0, 0, 10, {-1}},
      {"brought down: its first destruction", 0, 10, 0, 10, 1, 4, {0}},
      {"first destruction 1", 0, 10, 1, 14, 2, 4, {1}},  // 4 beyond: not more than the margin
      {"overkill beyond the margin", 0, 10, 0, 15, 3, 0, {2}},
      {"from B", 1, 4, 0, 4, 3, 0, {3}},
      {"from C", 2, 4, 0, 9, 3, 0, {4}},
      {"state D: hit points 0, nothing more", 3, 5, 0, 9, 3, 0, {}},
      {"no hit points left", 0, 0, 0, 5, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Building& b = B(hut, 0);
    // All cases share one building, so each sets the state, points and first destruction afresh.
    b.state = c.state;
    // The model handle carries the state as its part number from bit 16 up, so it has to be set
    // along with the state: state 2 becomes 0x20000.
    b.model = (b.model & ~kModelPartMask) | (std::uint32_t(c.state) << 16);
    b.hitPoints = c.hp;
    // Written into the loaded map's building info, not into f_, so it takes effect without another
    // Load.
    map_->buildingInfos[b.infoIndex].firstDestruction = c.first;
    g_netBuildingChanges.clear();
    EXPECT_EQ(ComplexBuildingDamage(&C(hut), 0, c.damage, 2), 0);
    EXPECT_EQ(b.state, c.stateAfter);
    EXPECT_EQ(ModelPartOf(b.model), int(c.stateAfter));
    EXPECT_EQ(b.hitPoints, c.hpAfter);
    std::vector<int> reports;
    for (const NetBuildingChange& r : g_netBuildingChanges) {
      EXPECT_EQ(r.complex, &C(hut));
      EXPECT_EQ(r.building, 0);
      reports.push_back(r.damageNumber);
    }
    // Comparing the whole list checks the count as well as the numbers: an empty list means that
    // the hit was not reported at all.
    EXPECT_EQ(reports, c.reports);
  }
  // First destruction 5 is 0 or 1 at random.
  map_->buildingInfos[B(hut, 0).infoIndex].firstDestruction = 5;
  // Either result passes on each round. The loop does not demand that both turn up, which would
  // make the test fail by chance.
  for (int i = 0; i < 8; ++i) {
    // The hit before left the building damaged, so it is built anew: part bits cleared to match
    // state 0, and 10 points. A hit of 10 then leaves no excess, which keeps state 3 out of the
    // possible results.
    B(hut, 0) = Building{B(hut, 0).model & ~kModelPartMask, 0, 10, B(hut, 0).infoIndex};
    ComplexBuildingDamage(&C(hut), 0, 10, 2);
    EXPECT_TRUE(B(hut, 0).state == 1 || B(hut, 0).state == 2) << int(B(hut, 0).state);
  }
}

TEST_F(ComplexesTest, RemoteReplaysLeaveBuildingsAloneExceptRocksAndNatureWhichNeverReport) {
  const int hut = Place(Info("hqbldA1"), 3, 3);
  const int rock = Place(Info("narokA1"), 6, 3);
  const int tree = Place(Info("natreA1"), 9, 3);
  ASSERT_EQ(Load(), kResultOk);
  int session = 0;
  g_netGame = reinterpret_cast<NetGameSession*>(&session);
  g_applyingRemoteState = 1;
  // The same 3 points are dealt to all three. The hut ignores them while a remote state is
  // applied; the rock and the tree go from 10 to 7.
  for (int i : {hut, rock, tree}) ComplexBuildingDamage(&C(i), 0, 3, 2);
  EXPECT_EQ(B(hut, 0).hitPoints, 10);
  EXPECT_EQ(B(rock, 0).hitPoints, 7);
  EXPECT_EQ(B(tree, 0).hitPoints, 7);
  // Empty for two reasons: the hut took no damage, and rocks and nature do not report theirs.
  EXPECT_TRUE(g_netBuildingChanges.empty());
  g_applyingRemoteState = 0;
  g_netGame = nullptr;  // and outside a network game nothing is reported
  ComplexBuildingDamage(&C(hut), 0, 3, 2);
  EXPECT_EQ(B(hut, 0).hitPoints, 7);
  EXPECT_TRUE(g_netBuildingChanges.empty());
  // A building number beyond the complex's is nobody's.
  EXPECT_EQ(ComplexBuildingDamage(&C(hut), 1, 3, 2), 0);
  EXPECT_EQ(ComplexBuildingDamage(&C(hut), -1, 3, 2), 0);
}

TEST_F(ComplexesTest, ADestroyedComplexIsScoredOnceAndOnlyToAnotherColour) {
  const int turret = Place(Info("detwsA1"), 3, 3, 0, 1);
  const int other = Place(Info("detwsA1"), 6, 3, 0, 1);
  const int third = Place(Info("detwsA1"), 9, 3, 0, 1);
  ASSERT_EQ(Load(), kResultOk);
  // The session lives on the stack, so the global pointer to it is cleared again at the end of the
  // test.
  StatSession session;
  g_currentGame = &session;
  C(turret).kind->ComplexDestroyed(&C(turret), 1, 2);
  // The destroyed flag set by the first call keeps colour 3 from scoring the same turret again.
  C(turret).kind->ComplexDestroyed(&C(turret), 1, 3);
  C(other).kind->ComplexDestroyed(&C(other), 1, 1);         // its own colour
  C(third).kind->ComplexDestroyed(&C(third), 1, kNoColour);  // nobody
  // Of four calls only the first scores: 80, the turret's value, to colour 2. The flag checked
  // below is set in all three complexes whether or not anybody scored.
  EXPECT_EQ(session.stats, (std::vector<std::pair<int, int>>{{2, 80}}));
  for (int i : {turret, other, third}) EXPECT_TRUE(C(i).flags & kComplexDestroyed) << i;
  g_currentGame = nullptr;
}

// ---- The grid --------------------------------------------------------------------------

TEST_F(ComplexesTest, GridQueriesEmptyWholeMapAndOutOfRange) {
  // No complexes: every query answers nothing.
  ASSERT_EQ(Load(), kResultOk);
  // Starting must also succeed on a map without a single complex.
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  const ModelBox all = {{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}};
  // A null box asks for the whole map.
  EXPECT_EQ(ComplexGridQueryBox(nullptr, nullptr), nullptr);
  EXPECT_EQ(ComplexGridQueryBox(nullptr, &all), nullptr);
  EXPECT_EQ(ComplexGridQueryPoint(nullptr, {35, 0, 35}), nullptr);

  // The step of 5 modulo 16 scatters the huts over different rows: 0, 5, 10, 15, 4 and so on.
  // Column 15 stays free, which the point query at x 155 relies on.
  for (int i = 0; i < 12; ++i) Place(Info("hqbldA1"), i, (i * 5) % 16);
  // A long complex near the west edge: its part 100 units east of its position.
  const int longOne = Place(Info("hqbldA1", 2, {{0, 0, 0}, {100, 0, 0}}), 0, 12);
  ASSERT_EQ(Load(), kResultOk);
  // Before the game starts the grid holds nothing.
  EXPECT_EQ(ComplexGridQueryBox(nullptr, nullptr), nullptr);
  // The start is what enters the complexes in the grid; loading alone leaves it empty.
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  // Twelve huts and the long complex. The count also shows that a complex reaching over several
  // grid cells is listed once.
  EXPECT_EQ(ChainLength(ComplexGridQueryBox(nullptr, nullptr)), 13);
  EXPECT_EQ(ChainLength(ComplexGridQueryBox(nullptr, &all)), 13);
  // The chain goes on into the one handed in.
  Complex* tail = &C(0);
  // Chains run through the complexes' own links, so one left by an earlier query is cut before
  // this complex is handed in as a chain of its own.
  tail->object.next = nullptr;
  const ModelBox far = {{5000, 0, 5000}, {6000, 10, 6000}};
  // With nothing found the chain handed in comes back unchanged, not null.
  EXPECT_EQ(ComplexGridQueryBox(tail, &far), tail);
  const ModelBox west = {{-6000, 0, -6000}, {-5000, 10, -5000}};
  EXPECT_EQ(ComplexGridQueryBox(nullptr, &west), nullptr);
  // Comparisons with NaN are false, so a clamp made of comparisons can let it through to the cell
  // numbers. The query has to answer null instead.
  const float nan = std::nanf("");
  const ModelBox broken = {{nan, nan, nan}, {nan, nan, nan}};
  EXPECT_EQ(ComplexGridQueryBox(nullptr, &broken), nullptr);
  // A box at the far end of the long complex finds it, four grid cells from its own.
  const ModelBox end = {{104, 0, 124}, {105, 5, 126}};
  bool found = false;
  // Other complexes may share the grid cell, so the whole chain is searched and not just its head.
  for (Complex* c = ComplexGridQueryBox(nullptr, &end); c; c = ComplexChainNext(c)) found |= c == &C(longOne);
  EXPECT_TRUE(found);
  // Points: only over cells a complex flagged.
  EXPECT_NE(ComplexGridQueryPoint(nullptr, {5, 0, 5}), nullptr);
  // The point query also leaves the flags of the cell it looked at in the grid: 0x01 over the hut,
  // 0x00 over the bare cell.
  EXPECT_EQ(g_complexGrid.lastCellFlags, 0x01);
  EXPECT_EQ(ComplexGridQueryPoint(nullptr, {155, 0, 5}), nullptr);
  EXPECT_EQ(g_complexGrid.lastCellFlags, 0x00);
  EXPECT_EQ(ComplexGridQueryPoint(nullptr, {-50, 0, 5000}), nullptr);
}

TEST_F(ComplexesTest, NatureThinTakesThePercentOutAndPutsTheRestBack) {
  std::vector<int> trees;
  for (int i = 0; i < 6; ++i) trees.push_back(Place(Info("napinA1"), i * 2, 4));
  const int hut = Place(Info("hqbldA1"), 3, 9);
  ASSERT_EQ(Load(), kResultOk);
  // A nature complex gets twice the radius of its info. The first tree's info was the first one
  // added, hence index 0.
  EXPECT_FLOAT_EQ(C(trees[0]).object.radius, 2.0f * map_->complexInfos[0].radius);
  EXPECT_EQ(C(trees[0]).object.colour, kNoColour);
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  EXPECT_EQ(NatureThin(0), 0);
  for (int t : trees) EXPECT_TRUE(ComplexGridHolds(&C(t)));
  // The answer counts the complexes taken out by this call. The later call with 0 puts all six
  // back and still answers 0.
  EXPECT_EQ(NatureThin(100), 6);
  for (int t : trees) EXPECT_FALSE(ComplexGridHolds(&C(t)));
  EXPECT_TRUE(ComplexGridHolds(&C(hut)));
  EXPECT_EQ(ChainLength(ComplexGridQueryBox(nullptr, nullptr)), 1);
  EXPECT_EQ(NatureThin(0), 0);
  EXPECT_EQ(ChainLength(ComplexGridQueryBox(nullptr, nullptr)), 7);
  const int taken = NatureThin(50);
  // Which and how many trees go at 50 percent is not fixed here, so the grid is checked against
  // the returned count rather than against 3.
  EXPECT_EQ(ChainLength(ComplexGridQueryBox(nullptr, nullptr)), 7 - taken);
}

// ---- Visibility ------------------------------------------------------------------------

TEST_F(ComplexesTest, VisibilityFollowsSeenBitsAndCover) {
  const int radar = Place(Info("rarbcA1"), 2, 2, 0, 4);
  const int near = Place(Info("hqbldA1"), 5, 5, 0, 1);   // 42 units from the radar
  const int far = Place(Info("hqbldA1"), 15, 15, 0, 1);  // 184 units away
  ASSERT_EQ(Load(), kResultOk);
  // The radar at (25, 25) thus covers the near hut, 42 units off, but not the far one at 184.
  g_worldSettings.map.radar_radius = 100;
  C(radar).object.team = 2;
  // Never seen: 0 even under cover.
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 2), 0);
  // One bit per team: team 2 is bit 2, the value 4.
  C(near).seen = C(far).seen = 1u << 2;
  // The answers are 2 for seen and under cover now, 1 for seen but only remembered, and 0 for not
  // visible.
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 2), 2);
  EXPECT_EQ(ComplexVisibleToTeam(&C(far), 2), 1);
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 3), 0);
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 16), 0);
  // A team number outside the range is answered before it can be used as a shift count; shifting
  // by -1 is undefined in C++.
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), -1), 0);
  // Destroyed out of cover: still remembered; under cover: forgotten for good.
  C(far).flags |= kComplexDestroyed;
  EXPECT_EQ(ComplexVisibleToTeam(&C(far), 2), 1);
  C(near).flags |= kComplexDestroyed;
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 2), 0);
  C(radar).object.team = 3;
  // The cover is gone, yet the answer is 0 and not the 1 of a remembered complex: the query under
  // cover above cleared the seen bit. Asking can therefore change the complex.
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 2), 0);
  // A vehicle of the team gives cover too.
  FakeManager vehicles;
  // About 7 units from the far hut at (155, 155), well inside the cover that the radar did not
  // reach.
  FakeObject jeep("*", {MakePart(1, {150, 0, 150})}, 1.0f);
  jeep.GetInstance()->team = 2;
  vehicles.objects.push_back(&jeep);
  g_vehicleRoster = &vehicles;
  // The seen bit of the far hut survived its destruction because it was asked for out of cover
  // only, so lifting the flag is enough to make it visible again.
  C(far).flags = 0;
  EXPECT_EQ(ComplexVisibleToTeam(&C(far), 2), 2);
  // TearDown does not reset this pointer, and the manager it points at is a local.
  g_vehicleRoster = nullptr;
}

// The radius is passed squared. From (30, 30) the tower is about 16 units away and the far tower
// about 163. The hut is only 7 away but is of neither marked kind.
TEST_F(ComplexesTest, MarkSeenTouchesBunkersAndFlagTowersWithinTheRadius) {
  const int bunker = Place(Info("buxtlC1"), 2, 2, 0, 0);
  const int tower = Place(Info("deftwA1"), 4, 2, 0, 0);
  const int farTower = Place(Info("deftwA1"), 14, 14, 0, 0);
  const int hut = Place(Info("hqbldA1"), 3, 3, 0, 0);
  ASSERT_EQ(Load(), kResultOk);
  ComplexesMarkSeen({30, 0, 30}, 1, 50.0f * 50.0f);
  EXPECT_EQ(C(bunker).seen, 1u << 1);
  EXPECT_EQ(C(tower).seen, 1u << 1);
  EXPECT_EQ(C(farTower).seen, 0u);
  EXPECT_EQ(C(hut).seen, 0u);
  C(tower).flags |= kComplexDestroyed;
  ComplexesMarkSeen({30, 0, 30}, 1, 50.0f * 50.0f);
  // Marking a destroyed tower within the radius takes its bit away, while ComplexesMarkSeenAll
  // below sets it regardless.
  EXPECT_EQ(C(tower).seen, 0u);
  ComplexesMarkSeenAll({30, 0, 30}, 1, 50.0f * 50.0f);
  EXPECT_EQ(C(tower).seen, 1u << 1);
}

// ---- The path finder's obstacles ------------------------------------------------------

TEST_F(ComplexesTest, ObstacleCountBySmallRocksBigRocksNatureAndBunkers) {
  const int small = Place(Info("narokA1"), 2, 2);
  Place(Info("drrocA1"), 5, 2);
  Place(Info("natreA2"), 8, 2);
  Place(Info("buxtlC1"), 11, 2, 0, 0);
  const int hut = Place(Info("hqbldA1", 2, {{-2, 0, 0}, {2, 0, 0}}), 14, 2);
  ASSERT_EQ(Load(), kResultOk);
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  // The point and radius matter for rocks: the small one stops a jeep near it but no tank, the big
  // one stops the tank too. Nature and bunkers do not count, and the hut counts from any point.
  // Cells -1 and 17 lie off the map and hold nothing.
  const struct {
    int cellX;
    Vec3 point;
    int type;
    float radius;
    bool blocked;
  } cases[] = {
      {2, {25, 10, 25}, kObjectJeep, 20, true},   {2, {25, 10, 25}, kObjectTank, 20, false},
      {2, {95, 10, 95}, kObjectJeep, 20, false},  {5, {55, 10, 25}, kObjectTank, 20, true},
      {5, {155, 10, 25}, kObjectTank, 20, false}, {8, {85, 10, 25}, kObjectJeep, 20, false},
      {11, {115, 10, 25}, kObjectTank, 20, false}, {14, {0, 0, 0}, kObjectTank, 1, true},
      {3, {35, 10, 25}, kObjectJeep, 20, false},  {-1, {0, 0, 0}, kObjectTank, 1, false},
      {17, {0, 0, 0}, kObjectTank, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cellX);
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(CellObstacleCount(c.cellX, 2, c.point, c.type, c.radius) > 0, c.blocked);
  }
  // Each standing building of the hut counts as one obstacle, and one in state 3 no longer does.
  EXPECT_EQ(CellObstacleCount(14, 2, {}, kObjectTank, 1), 2);
  B(hut, 1).state = 3;
  EXPECT_EQ(CellObstacleCount(14, 2, {}, kObjectTank, 1), 1);
  (void)small;
  const ModelBox a = {{0, 0, 0}, {1, 1, 1}}, b = {{1, 5, 1}, {2, 6, 2}}, c = {{1.5f, 0, 0}, {2, 1, 1}};
  EXPECT_TRUE(BoxesOverlapXZ(a, b));  // touching counts, y does not matter
  EXPECT_FALSE(BoxesOverlapXZ(a, c));
}

// ---- Bridges ---------------------------------------------------------------------------

// A piece in cell (5, 8) with road ends at cells 2 and 9 along x (turned 90 degrees)
// or along z (turned 180); the end cells at the given levels.
struct BridgeCase {
  const char* title;
  // In eighths of a turn: 2 is 90 degrees, 4 is 180 and 6 is -90.
  int octant;
  std::uint8_t levelA, levelB;  // the ends towards +x/+z and -x/-z
  float deck;                   // expected box top
  bool warns;
};

TEST_F(ComplexesTest, BridgePiecesFindTheirEndsAndRiseToTheLowerOne) {
  // The deck follows the lower end: ends at 10.04 and 10.06 give 10.04 + 1.19 = 11.23. A warning
  // comes only when the ends differ in their tenths.
  const BridgeCase cases[] = {
      {"90 degrees, ends in the same tenth", 2, 200, 201, 10.04f + 1.19f, false},
      {"-90 degrees, ends apart", 6, 202, 203, 10.0f + 1.19f, true},
      {"180 degrees looks along z", 4, 202, 203, 10.0f + 1.19f, true},
      {"unturned looks along z", 0, 201, 201, 10.06f + 1.19f, false},
  };
  for (const BridgeCase& c : cases) {
    SCOPED_TRACE(c.title);
    // TearDown and SetUp leave f_ alone, so the case before is cleared out here. Resizing to 1
    // keeps the block kind of the constructor, and the fresh cells remove the old roads and
    // levels.
    f_.complexes.clear();
    f_.buildings.clear();
    f_.complexInfos.clear();
    f_.buildingInfos.resize(1);
    f_.cells.assign(17 * 256, MapCell{kGrass, kFlatLevel, 0});
    const bool alongX = c.octant == 2 || c.octant == 6;
    const int ax = alongX ? 9 : 5, az = alongX ? 8 : 11, bx = alongX ? 2 : 5, bz = alongX ? 8 : 4;
    Tile(ax, az, kRoad);
    Tile(bx, bz, kRoad);
    CellLevel(ax, az, c.levelA);
    CellLevel(bx, bz, c.levelB);
    const int piece = Place(Info("brtopA1"), 5, 8, c.octant);
    // Off its cell's centre: it is snapped back.
    f_.complexes[std::size_t(piece)].x = 51;
    ASSERT_EQ(Load(), kResultOk);
    // The distance from the position to the box top, taken before the start raises the piece. It
    // must be the same afterwards, or the model and its box have come apart.
    const float before = MapObjectY(&C(piece).object) - C(piece).box.max.y;
    ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
    EXPECT_NEAR(C(piece).box.max.y, c.deck, 1e-3f);
    EXPECT_NEAR(MapObjectY(&C(piece).object) - C(piece).box.max.y, before, 1e-2f);
    EXPECT_EQ(MapObjectX(&C(piece).object), 55.0f);
    // The low three bits of the position word are the heading in octants. A piece looks the same
    // way round after half a turn, so 6 is folded to 2 and 4 to 0.
    EXPECT_EQ(C(piece).object.position.word & 7u, alongX ? 2u : 0u);
    EXPECT_NEAR(C(piece).box.min.x, 54.0f, 1e-4f);  // the box moved with the piece
    EXPECT_EQ(C(piece).object.flags & 0x48, 0x48);
    EXPECT_EQ(testsupport::ConsoleSaid("Warning: Bridge ends not equal"), c.warns) << testsupport::ConsoleText();
    if (c.warns) EXPECT_NE(testsupport::ConsoleText().find("(10.00 != 10.20)"), std::string::npos);
    // Each case needs a new map record and a new console capture: the last case expects no warning
    // after two that print one. The final SetUp leaves a state that the framework's own TearDown
    // can take down.
    ComplexesTest::TearDown();
    ComplexesTest::SetUp();
  }
}

TEST_F(ComplexesTest, ABridgePieceWithoutAnEndStopsTheStart) {
  // Road towards +x only; the cells on the other side are all grass, so the search there finds no
  // end.
  Tile(9, 8, kRoad);
  Place(Info("brbasA2"), 5, 8, 2);
  ASSERT_EQ(Load(), kResultOk);
  EXPECT_EQ(ComplexKindsStart(), kResultFail);
  const std::string text = testsupport::ConsoleText();
  EXPECT_NE(text.find("ERROR: Bridge piece on tile"), std::string::npos) << text;
  EXPECT_NE(text.find("5,8 does not have"), std::string::npos) << text;
  EXPECT_NE(text.find("end piece."), std::string::npos) << text;
}

TEST_F(ComplexesTest, ADestroyedRoadPieceBringsItsNeighboursDown) {
  Tile(2, 8, kRoad);
  Tile(12, 8, kRoad);
  // The two parts lie along the piece's local z, so a quarter turn lays them along x, in line with
  // the road.
  const std::vector<Vec3> ends = {{0, 0, -4}, {0, 0, 4}};
  const int west = Place(Info("brbasA1", 2, ends), 5, 8, 2);
  // First destruction 2 takes the road piece straight to state 3 when it is brought down.
  const int road = Place(Info("brtopA1", 2, ends, 2), 6, 8, 2);
  const int east = Place(Info("brbasA1", 2, ends), 7, 8, 2);
  // 40 units from the destroyed piece, to show that only the neighbours are dragged along.
  const int lone = Place(Info("brtopA1", 1, {}, 2), 10, 8, 2);
  ASSERT_EQ(Load(), kResultOk);
  ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
  // The bases' second buildings take their built-in first destruction.
  BuildingInfo& baseInfo = map_->buildingInfos[B(west, 1).infoIndex];
  EXPECT_EQ(baseInfo.firstDestruction, 2);
  ASSERT_NE(baseInfo.effects[2], nullptr);
  // The first byte is not part of the text, which is why the comparison below starts one byte
  // further on.
  EXPECT_EQ(baseInfo.effects[2][0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(baseInfo.effects[2]) + 1),
            "E3D0#1 S1D0#1 N1x2D0#8 N1X0.5D0#10 2D 1B !4 T1");
  StatSession session;
  g_currentGame = &session;
  C(road).kind->ComplexDestroyed(&C(road), 1, 3);
  EXPECT_EQ(session.stats, (std::vector<std::pair<int, int>>{{3, 40}}));
  EXPECT_EQ(B(road, 0).state, 3);   // the road piece itself
  // The neighbours are hit with damage numbers chosen for the occasion, giving states 1 and 2.
  // Their info's own first destruction, 2, would have given state 3 on both sides.
  EXPECT_EQ(B(west, 1).state, 1);   // the near side: damage number 0
  EXPECT_EQ(B(east, 1).state, 2);   // the far side: damage number 1
  EXPECT_EQ(B(west, 0).state, 0);
  EXPECT_EQ(B(lone, 0).state, 0);   // out of reach
  EXPECT_EQ(baseInfo.firstDestruction, 2);  // restored
  // Again (already destroyed): no new score, the neighbours are hit again.
  C(road).kind->ComplexDestroyed(&C(road), 1, 3);
  EXPECT_EQ(session.stats.size(), 1u);
  g_currentGame = nullptr;
}

// ---- Walls ------------------------------------------------------------------------------

TEST_F(ComplexesTest, WallsFallAwayFromTheBoxInQuarterTurns) {
  // The wall stands at (55, 55) and the side is judged from where the box lies. A cube from x 50
  // has its middle at 52, west of the wall, so a wall with heading 0 turns half round to 4 before
  // it falls.
  const struct {
    const char* title;
    const char* name;
    int octant;
    Vec3 boxAt;  // the box's minimum corner (a 4-unit cube)
    int headingAfter;
    bool falls;
  } cases[] = {
      {"straight along z, box east", "dewlsA1", 0, {56, 9, 50}, 0, true},
      {"straight along z, box west", "dewlsA1", 0, {50, 9, 50}, 4, true},
      {"straight along x, box south", "dewlsA1", 2, {53, 9, 50}, 2, true},
      {"straight along x, box north", "dewlsA1", 2, {53, 9, 56}, 6, true},
      {"straight at 135 degrees is still along x", "dewlsA1", 3, {56, 9, 52}, 2, true},
      {"corner, box north-west", "dewlaA1", 0, {52, 9, 56}, 0, true},
      {"corner, box south-west: stays", "dewlaA1", 0, {52, 9, 52}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    f_.complexes.clear();
    f_.buildings.clear();
    f_.complexInfos.clear();
    f_.buildingInfos.resize(1);
    const int wall = Place(Info(c.name, 1, {}, 2), 5, 5, c.octant);
    ASSERT_EQ(Load(), kResultOk);
    const ModelBox box = {c.boxAt, c.boxAt + Vec3{4, 4, 4}};
    WallsFallNear(box);
    // Checked also where the wall stays up, since a wall that does not fall must not be turned
    // either.
    EXPECT_EQ(int(C(wall).object.position.word & 7u), c.headingAfter);
    EXPECT_EQ((C(wall).flags & kWallFallen) != 0, c.falls);
    EXPECT_EQ(B(wall, 0).state, c.falls ? 3 : 0);  // its own first destruction (2)
    ComplexesTest::TearDown();
    ComplexesTest::SetUp();
  }
}

TEST_F(ComplexesTest, AFallenWallKnockedAgainLeavesTheFirstListAndTheWalkGoesOn) {
  const int a = Place(Info("dewlsA1", 1, {}, 0), 5, 5, 0);
  const int b = Place(Info("dewlsA1", 1, {}, 0), 9, 5, 0);
  ASSERT_EQ(Load(), kResultOk);
  ComplexKind* walls = ComplexKindById(kKindWall);
  // A hit outside a fall: this hit counts as first destruction 1 (A to C).
  ComplexBuildingDamage(&C(a), 0, 10, 2);
  EXPECT_EQ(B(a, 0).state, 2);
  // Fallen over (away from a box to its west), then hit from the north: q 0 != d 1.
  B(a, 0) = Building{B(a, 0).model & ~kModelPartMask, 0, 10, B(a, 0).infoIndex};
  // Only the first wall is near this box; the second, at (95, 55), keeps standing and stays in the
  // first list.
  WallsFallNear({{50, 9, 50}, {54, 13, 54}});
  ASSERT_TRUE(C(a).flags & kWallFallen);
  EXPECT_EQ(int(C(a).object.position.word & 7u), 4);
  // This box lies on the other side of the fallen wall, from x 56 to 60.
  WallsFallNear({{56, 9, 50}, {60, 13, 54}});
  EXPECT_EQ(walls->first, &C(b));
  EXPECT_EQ(walls->second, &C(a));
  std::vector<Complex*> walk;
  // The walk has to pass from the end of the first list into the second, otherwise the fallen wall
  // would be missed.
  for (Complex* c = ComplexFirstOfKind(kKindWall); c; c = ComplexNextOfKind(c)) walk.push_back(c);
  EXPECT_EQ(walk, (std::vector<Complex*>{&C(b), &C(a)}));
}

// ---- Rocks ------------------------------------------------------------------------------

TEST_F(ComplexesTest, RocksLeanWithTheGroundAndKeepATurnedHeadingOnTheFlat) {
  // A slope rising along x from cell 8 on: 2 units of height per cell.
  for (int z = 0; z <= 16; ++z)
    for (int x = 8; x <= 16; ++x) f_.cells[std::size_t(z * 256 + x)].level = std::uint8_t(kFlatLevel + (x - 8) * 4);
  // Placed for colour 2 on purpose: rocks drop the colour and team they were given.
  const int flat = Place(Info("narokA2"), 3, 3, 1, 2);
  const int slope = Place(Info("drrocA1"), 11, 3, 0);
  ASSERT_EQ(Load(), kResultOk);
  EXPECT_EQ(C(flat).object.colour, kNoColour);
  EXPECT_EQ(C(flat).object.team, kNoColour);
  for (int i : {flat, slope}) {
    ASSERT_TRUE(C(i).flags & kComplexOwnMatrix);
    ASSERT_NE(C(i).ownMatrix, nullptr);
    EXPECT_EQ(ObjectMatrix(&C(i).object), C(i).ownMatrix);
  }
  // Flat: heading 45 degrees turned to -45, no lean.
  EXPECT_EQ(C(flat).object.position.word & 7u, 7u);
  const Mat34& m = *ModelPartMatrix(C(flat).ownMatrix);
  // Elements 0 to 2 are the matrix's first axis, 3 to 5 its up axis and 9 to 11 the position. At
  // -45 degrees elements 0 and 2 are both about 0.707.
  EXPECT_NEAR(m[0], std::cos(-kPi / 4), 1e-5f);
  EXPECT_NEAR(m[2], -std::sin(-kPi / 4), 1e-5f);
  EXPECT_NEAR(m[4], 1.0f, 1e-5f);
  EXPECT_NEAR(m[10], 10.0f, 1e-4f);
  // Slope: its up axis is the ground's normal.
  Vec3 n, onGround;
  TerrainHeightNormal(map_, 115, 35, nullptr, &onGround, &n);
  // Brought to unit length first, because the matrix axis it is compared with is one unit long.
  n = n / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  const Mat34& s = *ModelPartMatrix(C(slope).ownMatrix);
  EXPECT_NEAR(s[3], n.x, 1e-4f);
  EXPECT_NEAR(s[4], n.y, 1e-4f);
  EXPECT_NEAR(s[5], n.z, 1e-4f);
  // Guards against a level patch passing the checks above: a rise of 2 in 10 gives -0.2 /
  // sqrt(1.04), about -0.196.
  EXPECT_LT(n.x, -0.1f);
  EXPECT_NEAR(s[9], 115.0f, 1e-4f);
  EXPECT_NEAR(s[11], 35.0f, 1e-4f);
  // The corners of cell 11 stand at 16 and 18 along x, so the rock's centre is about 17 high.
  EXPECT_NEAR(s[10], TerrainHeight(map_, 115, 35), 1e-4f);
  // The record is freed with the map; the complexes forget it.
  ComplexKindsReset();
  EXPECT_FALSE(C(slope).flags & kComplexOwnMatrix);
  EXPECT_EQ(C(slope).ownMatrix, nullptr);
}

}  // namespace
