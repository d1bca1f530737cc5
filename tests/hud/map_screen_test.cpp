// The map screen: its design space, the roster's order and labels, and a screenshot
// of the panel with the map picture, the vehicle column and the roster, with the
// icons of what the team may see.
#include <gtest/gtest.h>

#include <cmath>

#include "interface/complex_head.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/hud/map_screen.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/map_builder.h"

namespace {

using screenfakes::FakeObject;
using screenfakes::FakeVehicle;

TEST(MapDesignSpace, LargestFourThreeArea) {
  struct Case {
    int w, h;
    float offX, offY, scale, divisor;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 1.0f, 641.0f / 640.0f},
      {320, 480, 0, 120, 0.5f, 641.0f / 320.0f},
      {640, 240, 160, 0, 0.5f, 641.0f / 320.0f},
      {800, 600, 0, 0, 1.25f, 641.0f / 800.0f},
  };
  for (const Case& c : cases) {
    const MapDesignSpace d = MapDesignSpaceOf(c.w, c.h);
    EXPECT_FLOAT_EQ(d.offX, c.offX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(d.offY, c.offY) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(d.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(d.divisor, c.divisor) << c.w << "x" << c.h;
  }
  // The picture of a 640 x 480 view starts at 35 / q.
  EXPECT_NEAR(35.0f / MapDesignSpaceOf(640, 480).divisor, 34.945f, 1e-3);
  EXPECT_NEAR((120.0f + 35.0f) / MapDesignSpaceOf(320, 480).divisor, 77.4f, 0.05);
}

TEST(MapRoster, LabelsReadTeamNumbersFromOne) {
  char label[5];
  TeamLabel(0, label);
  EXPECT_STREQ(label, "TM 1");
  TeamLabel(1, label);
  EXPECT_STREQ(label, "TM 2");
  TeamLabel(9, label);
  EXPECT_STREQ(label, "TM10");
  TeamLabel(15, label);
  EXPECT_STREQ(label, "TM16");
}

class MapScreenTest : public hudtest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    map_ = std::make_unique<MapBuilder>(48, 40, 48.0f);
    const int kind3 = map_->AddPlainTile(0, 0, 3);
    const int water = map_->AddPlainTile(0, 0, 4);
    for (int z = 0; z < 40; ++z)
      for (int x = 0; x < 48; ++x) {
        if (x + z < 12 || x > 40) map_->SetTile(x, z, water);
        else if (z == 20 || z == 21) map_->SetTile(x, z, kind3);
      }
    ASSERT_EQ(BuildRadarPicture(map_->Build()), 0);
  }
  std::unique_ptr<MapBuilder> map_;
};

TEST_F(MapScreenTest, RosterPutsTheOwnTeamFirstAndSortsTheOthersByFlags) {
  for (int c = 0; c < 6; ++c) game_.AddParticipant(c, "ABCD");
  TeamList& own = game_.AddTeam(0, {0});
  game_.AddTeam(1, {1}, {0, 2});
  game_.AddTeam(2, {2});
  game_.AddTeam(3, {3}, {0, 1});
  game_.AddTeam(4, {});  // no members: left out
  TeamList* list[17];
  const int n = MapRosterTeams(&own, list, 17);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(list[0], &own);
  EXPECT_EQ(list[1]->team, 1);
  EXPECT_EQ(list[2]->team, 3);
  EXPECT_EQ(list[3]->team, 2);
  // Without a team of its own the first entry is empty.
  EXPECT_EQ(MapRosterTeams(nullptr, list, 17), 5);
  EXPECT_EQ(list[0], nullptr);
}

TEST_F(MapScreenTest, PanelWithTheMapTheVehicleColumnAndTheRoster) {
  Participant& me = game_.AddParticipant(0, "ABLE");
  game_.AddParticipant(1, "BAKE");
  game_.AddParticipant(2, "CHAR");
  game_.AddParticipant(3, "DOGG");
  me.vehiclesLeft[kCountTank] = 12;
  me.vehiclesLeft[kCountJeep] = 3;
  me.vehiclesLeft[kCountAsv] = 0;
  me.vehiclesLeft[kCountJet] = 1;
  me.vehiclesLeft[kCountHeli] = 2;
  me.vehiclesLeft[kCountPtBoat] = 5;
  me.highlightedKind = kObjectJeep;
  game_.AddTeam(0, {0}, {2});
  game_.AddTeam(1, {1, 3}, {0, 2});
  game_.AddTeam(2, {2});
  game_.queries[3] = 3;  // flags to win: two slots a row with three teams
  LocalPlayer player;
  player.participant = &me;
  game_.viewPlayer = &player;
  game_.AddComplex(kComplexBunker, {10 * 48, 0, 30 * 48}, 0, 0);
  game_.AddComplex(kComplexBunker, {38 * 48, 0, 8 * 48}, 1, 1);
  game_.AddComplex(kComplexFlagTower, {36 * 48, 0, 10 * 48}, 1, 1);
  game_.AddComplex(kComplexFuel, {12 * 48, 0, 28 * 48}, 0, 0, 0x80);
  game_.AddComplex(kComplexAmmo, {14 * 48, 0, 28 * 48}, 0, 0, 0x40);  // level 1: not shown
  game_.AddComplex(kComplexSam, {20 * 48, 0, 25 * 48}, 0, 0);
  game_.Add(kObjectVehicleList, std::make_unique<FakeVehicle>(kObjectTank, Vec3{15 * 48, 10, 25 * 48}, 0.8f, 0, 0));
  game_.Add(kObjectVehicleList, std::make_unique<FakeVehicle>(kObjectHeli, Vec3{30 * 48, 90, 15 * 48}, 2.5f, 1, 1));
  game_.Add(kObjectCarrier, std::make_unique<FakeObject>(kObjectCarrier, Vec3{44 * 48, 0, 20 * 48}, 0.0f, 1, 1));
  game_.Add(kObjectFlag, std::make_unique<FakeObject>(kObjectFlag, Vec3{11 * 48, 5, 31 * 48}, 0.0f, 0, 0));
  game_.view = MakeView([&](View* v) {
    DrawStagePanel(v);
    DrawStageMap(v, 0, 0, 0, 0, 0);
  });
  const auto px = Frame("map_screen");
  EXPECT_TRUE(g_mapScreenRect.valid);
  EXPECT_NEAR(g_mapScreenRect.minX, 34.0f, 1e-4);
  EXPECT_NEAR(g_mapScreenRect.maxY, 289.0f, 1e-4);
  // The map's land inside the picture, the grid lines in dark blue.
  EXPECT_GT(Count(px, 36, 36, 288, 288, hudtest::As565(0x0078A8) /* land */) +
                Count(px, 36, 36, 288, 288, hudtest::As565(0x007828)),
            0);
  // The roster's own row: its box in the team's colour.
  EXPECT_GT(Count(px, 100, 360, 200, 380, hudtest::As565(TeamColorTable[0].value)), 50);
  // Rows of teams 1 and 2 below it, the team with two flags first.
  EXPECT_GT(Count(px, 100, 378, 200, 394, hudtest::As565(TeamColorTable[1].value)), 50);
  EXPECT_GT(Count(px, 100, 394, 200, 410, hudtest::As565(TeamColorTable[2].value)), 50);
  // Icons on the map: the own bunker in the team colour near its cell (10, 30). The
  // 48 x 40 map fills the picture's 255 units, centred: 255 / 48 units a cell, the
  // rows of z = 39 .. 0 from the fifth cell row down.
  const float cell = 255.0f / 48.0f;
  const int bx = int(35 + 10.5f * cell), by = int(35 + (4 + 39 - 30 + 0.5f) * cell);
  EXPECT_GT(Count(px, bx - 5, by - 5, bx + 5, by + 5, hudtest::As565(TeamColorTable[0].value)), 5);
}

// The map picture of the map screen is the map: every cell of the 48 x 40 map shows,
// at its place in the picture, the colour of its kind (land, kind 3, or the sea's
// background), with the map filling the picture rather than a patch in its middle.
TEST_F(MapScreenTest, ThePictureShowsEachCellOfTheMapAtItsPlace) {
  Participant& me = game_.AddParticipant(0, "ABLE");
  game_.AddTeam(0, {0});
  LocalPlayer player;
  player.participant = &me;
  game_.viewPlayer = &player;
  game_.view = MakeView([&](View* v) { DrawStagePanel(v); });
  const auto px = Frame("map_screen_cells");
  const float q = 641.0f / 640.0f, cell = 255.0f / 48.0f;
  int matched = 0, cells = 0;
  for (int z = 0; z < 40; ++z)
    for (int x = 0; x < 48; ++x) {
      const bool sea = x + z < 12 || x > 40, kind3 = !sea && (z == 20 || z == 21);
      const std::uint32_t want = sea ? hudtest::As565(0x000090) : kind3 ? hudtest::As565(0x30A0C8) : hudtest::As565(0x007828);
      const int sx = int((35.0f + (float(x) + 0.5f) * cell) / q);
      const int sy = int((35.0f + (float(4 + 39 - z) + 0.5f) * cell) / q);
      ++cells;
      matched += At(px, sx, sy) == want;
    }
  // A few cell middles lie under the grid's lines.
  EXPECT_GT(matched, cells * 9 / 10) << matched << " of " << cells << " cells";
  // Above and below the map (the picture is square, the map 40 cells deep): background.
  EXPECT_EQ(At(px, int((35.0f + 24.5f * cell) / q), int((35.0f + 1.5f * cell) / q)), hudtest::As565(0x000090));
}

TEST_F(MapScreenTest, NoPlayerNoPanel) {
  g_mapScreenRect = MapScreenRect{};
  game_.view = MakeView([&](View* v) {
    DrawStagePanel(v);
    DrawStageMap(v, 0, 0, 0, 0, 0);
  });
  const auto px = Frame("map_screen_none");
  EXPECT_FALSE(g_mapScreenRect.valid);
  EXPECT_EQ(Count(px, 0, 0, 639, 479, 0x202020), 640 * 480);
}

}  // namespace

namespace {

// World points fall on their own cell's texel of the radar picture whatever the map's
// cell size (a fixed 48 units a texel put them at two thirds of their places on a map
// of 32-unit cells, the sample map's).
TEST_F(MapScreenTest, WorldPointsFallOnTheirCellsTexelAtEveryCellSize) {
  for (const float cell : {48.0f, 32.0f, 20.0f}) {
    MapBuilder builder(64, 50, cell);
    ASSERT_EQ(BuildRadarPicture(builder.Build()), 0);
    const RadarMapping& m = HudRadarMapping();
    EXPECT_EQ(int(RadarColumn(m, 18 * cell + cell / 4)), m.offX + 18) << cell;
    EXPECT_EQ(int(RadarRow(m, 16 * cell + cell / 4)), 254 - m.offZ - 16) << cell;
    EXPECT_EQ(int(RadarColumn(m, 63 * cell + cell / 2)), m.offX + 63) << cell;
  }
}

}  // namespace
