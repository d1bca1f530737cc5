// The map table's list and its steps: which maps a mode lists for the local players,
// their order, the missions a career opens, the first map shown for the record's map
// name, and stepping between maps and missions.
#include "game/frontend/screens/map_table/map_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/writers/map_writer.h"
#include "game/core/data/crc.h"
#include "game/core/data/file_service.h"
#include "game/core/data/ui_record.h"
#include "platform/system/files.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/temp_folder.h"

namespace {

MapListEntry Entry(const char* name, int mission, int capacity = 2) {
  MapListEntry e;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.mission = mission;
  e.capacity = capacity;
  return e;
}

std::vector<std::string> Names(const std::vector<MapListEntry>& list) {
  std::vector<std::string> names;
  for (const MapListEntry& e : list) names.push_back(e.name);
  return names;
}

TEST(MapList, SortsByUpperCasedNameShorterFirstAndMultiplayerByCapacity) {
  std::vector<MapListEntry> list = {Entry("arena2", 1, 4), Entry("Bay", 1, 1), Entry("ARENA", 1, 2),
                                    Entry("Arena1", 1, 4), Entry("Ab", 1, 8),  Entry("a_z", 1, 2)};
  std::vector<MapListEntry> single = list;
  SortMapList(single, MapMode::kSingle);
  // '_' (95) sorts after the upper-cased letters; "ARENA" is a prefix of "Arena1".
  EXPECT_EQ(Names(single), (std::vector<std::string>{"Ab", "ARENA", "Arena1", "arena2", "a_z", "Bay"}));
  std::vector<MapListEntry> duel = list;
  SortMapList(duel, MapMode::kDuel);
  EXPECT_EQ(Names(duel), Names(single));
  SortMapList(list, MapMode::kMulti);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Bay", "ARENA", "a_z", "Arena1", "arena2", "Ab"}));
}

TEST(MapList, ACareerOpensItsLevelAndTwoMissionsMore) {
  struct Case {
    std::uint32_t points;
    bool record;
    int highest;
  } cases[] = {{0, false, 2},     {45000, false, 2}, {0, true, 2},      {9999, true, 2},     {10000, true, 3},
               {45000, true, 6},  {69999, true, 8},  {70000, true, 9},  {0xFFFFFFFFu, true, 9}};
  for (const Case& c : cases) EXPECT_EQ(HighestUnlockedMission(c.points, c.record), c.highest) << c.points;
}

TEST(MapList, NextAndPreviousMapKeepToTheMissionShown) {
  const std::vector<MapListEntry> list = {Entry("A", 1), Entry("B", 2), Entry("C", 1), Entry("D", 3), Entry("E", 2)};
  struct Case {
    int from, step, mission, to;
  } cases[] = {
      {0, +1, 1, 2}, {2, +1, 1, 0}, {1, +1, 2, 4}, {4, +1, 2, 1}, {3, +1, 3, 3},  // the only map of its mission
      {0, -1, 1, 2}, {1, -1, 2, 4}, {0, +1, 7, 0},                                // a mission with no map: 0
      {4, +1, -1, 0}, {0, -1, -1, 4}, {2, +1, -1, 3},                             // no mission: every map
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepMapEntry(list, c.from, c.step, c.mission), c.to)
        << "from " << c.from << " step " << c.step << " mission " << c.mission;
  EXPECT_EQ(StepMapEntry({}, 0, +1, 1), 0);
}

TEST(MapList, MissionStepsWrapAndSkipMissionsWithoutMaps) {
  const std::vector<MapListEntry> list = {Entry("A", 1), Entry("B", 2), Entry("C", 1), Entry("D", 4), Entry("E", 2)};
  MissionState s;
  s.highest = 4;
  s.index = 2;
  s.Remember();
  StepMission(list, s, +1);
  EXPECT_EQ(s.mission, 2);
  EXPECT_EQ(s.index, 4);  // the first of mission 2 from the current map on
  StepMission(list, s, +1);  // no map of mission 3: on to 4
  EXPECT_EQ(s.mission, 4);
  EXPECT_EQ(s.index, 3);
  StepMission(list, s, +1);  // above the highest: the lowest, at its remembered map
  EXPECT_EQ(s.mission, 1);
  EXPECT_EQ(s.index, 2);
  StepMission(list, s, -1);  // below the lowest: the highest
  EXPECT_EQ(s.mission, 4);
  StepMission(list, s, -1);  // no map of 3: down again to 2, remembered
  EXPECT_EQ(s.mission, 2);
  EXPECT_EQ(s.index, 4);

  MissionState none;
  none.highest = 9;
  StepMission({}, none, +1);
  EXPECT_EQ(none.index, 0);
  EXPECT_GE(none.mission, kLowestMission);
  EXPECT_LE(none.mission, kHighestMission);
}

TEST(MapList, TheModeFollowsTheGameKindThenTheMultiplayerFlag) {
  UiData ui;
  EXPECT_EQ(MapTableMode(ui), MapMode::kSingle);
  ui.multiplayer = 1;
  EXPECT_EQ(MapTableMode(ui), MapMode::kMulti);
  ui.gameKind = 402;
  EXPECT_EQ(MapTableMode(ui), MapMode::kDuel);
  ui.multiplayer = 0;
  EXPECT_EQ(MapTableMode(ui), MapMode::kDuel);
  EXPECT_EQ(MapModeLetter(MapMode::kDuel), 'j');
  EXPECT_STREQ(MapModePattern(MapMode::kSingle), "*.mas");
}

// A program folder of small maps: their headers' mission and capacity bytes.
class MapFolderTest : public testsupport::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    saved_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(home_.str()));
    testsupport::CaptureConsole();
    std::filesystem::create_directories(home_.path() / "Data" / "Maps");
    g_fileService = CreateFileService();
    ASSERT_NE(g_fileService, nullptr);
    ASSERT_EQ(g_fileService->FileServiceAddFolder((home_.str() + "/Data").c_str(), nullptr, kFolderMustExist, nullptr),
              kResultOk);
    Map("Arena.mas", 1, 4);
    Map("01-Learn.mas", 1, 1);
    Map("Ridge.mas", 2, 2);
    Map("Delta.mas", 3, 2);
    Map("Summit.mas", 7, 2);
    Map("Solo.map", 1, 1);
    Map("Pair.map", 1, 2);
    Map("Arena.map", 1, 4);
    Map("Wide.map", 1, 8);
    Map("Duel.maj", 1, 1);
    Map("Duet.maj", 1, 2);
    Map("LongerThan11.mas", 1, 4);
    home_.Write("Data/Maps/Broken.mas", "not a map");
  }
  void TearDown() override {
    if (g_fileService) g_fileService->Release();
    g_fileService = nullptr;
    testsupport::StopCapturingConsole();
    plat::SetCurrentFolder(saved_);
    TempHomeTest::TearDown();
  }
  void Map(const std::string& file, int mission, int capacity) {
    MapFile m;
    m.title = file;
    m.params[15] = std::uint8_t(mission);
    m.playerCount = std::int8_t(capacity);
    const auto bytes = WriteMapFile(m, Crc32);
    home_.Write("Data/Maps/" + file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::string saved_;
};

TEST_F(MapFolderTest, ListsTheModesMapsThatLoadForTheLocalPlayers) {
  const auto single = BuildMapList(MapMode::kSingle, 1);
  EXPECT_EQ(Names(single), (std::vector<std::string>{"01-Learn", "Arena", "Delta", "Ridge", "Summit"}));
  EXPECT_EQ(single[2].mission, 3);
  EXPECT_EQ(single[1].capacity, 4);
  EXPECT_TRUE(testsupport::ConsoleSaid("Warning: the map \"LongerThan11.mas\"")) << testsupport::ConsoleText();
  EXPECT_EQ(Names(BuildMapList(MapMode::kMulti, 2)), (std::vector<std::string>{"Pair", "Arena", "Wide"}));
  EXPECT_EQ(Names(BuildMapList(MapMode::kMulti, 4)), (std::vector<std::string>{"Arena", "Wide"}));
  // Duel maps are listed whatever they hold.
  EXPECT_EQ(Names(BuildMapList(MapMode::kDuel, 2)), (std::vector<std::string>{"Duel", "Duet"}));
}

TEST_F(MapFolderTest, TheFirstMapFollowsTheRecordsMapName) {
  struct Case {
    MapMode mode;
    const char* mapName;
    int players, highest;
    const char* shown;
    int mission;
  } cases[] = {
      {MapMode::kSingle, "Ridge", 1, 2, "Ridge", 2},
      {MapMode::kSingle, "ridge", 1, 2, "Ridge", 2},     // names compare without case
      {MapMode::kSingle, "Delta", 1, 2, "01-Learn", 1},  // mission 3 is not open yet
      {MapMode::kSingle, "Delta", 1, 3, "Delta", 3},
      {MapMode::kSingle, "Summit", 1, 9, "Summit", 7},
      {MapMode::kMulti, "Solo", 2, 2, "Arena", 1},       // too few players: Arena
      {MapMode::kMulti, "Pair", 2, 2, "Pair", 1},
      {MapMode::kDuel, "Duet", 2, 2, "Duel", 1},         // duel: always the first
      {MapMode::kSingle, "Nowhere", 1, 2, "01-Learn", 2},  // not found: the mission moves on
  };
  for (const Case& c : cases) {
    const auto list = BuildMapList(c.mode, c.players);
    MissionState s;
    s.highest = c.highest;
    ChooseFirstMap(list, c.mode, c.mapName, c.players, s);
    ASSERT_LT(s.index, int(list.size()));
    EXPECT_STREQ(list[std::size_t(s.index)].name, c.shown) << c.mapName;
    if (c.mode == MapMode::kSingle) {
      EXPECT_EQ(s.mission, c.mission) << c.mapName;
      EXPECT_EQ(s.remembered[s.mission], s.index) << c.mapName;
    }
  }
}

}  // namespace

namespace {

TEST(MapList, SwatchesShowThePlayersAndColoursStepPastSevenAndTakenOnes) {
  const int shown[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 2}, {0, 1, 2, 3}};
  for (int players = 1; players <= 4; ++players)
    for (int swatch = 0; swatch < 4; ++swatch)
      EXPECT_EQ(SwatchPlayer(swatch, players), shown[players - 1][swatch]) << players << " " << swatch;
  struct Case {
    std::int32_t colours[4];
    int players, player, next;
  } cases[] = {
      {{9, 5, 6, 7}, 1, 0, 10},
      {{6, 5, 0, 0}, 1, 0, 8},    // 7 is never given
      {{6, 8, 0, 0}, 2, 0, 9},    // nor a colour another local player has
      {{19, 5, 0, 0}, 1, 0, 0},   // 19 wraps to 0
      {{5, 6, 8, 9}, 4, 0, 10},
      {{19, 0, 1, 2}, 4, 0, 3},
      {{3, 9, 4, 5}, 2, 1, 10},   // player 2's colour; players 3 and 4 do not play
      {{-4, 1, 0, 0}, 2, 0, 0},   // a bad stored index starts again at 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextLocalPlayerColour(c.colours, c.players, c.player), c.next)
        << c.colours[0] << " players " << c.players << " player " << c.player;
}

}  // namespace
