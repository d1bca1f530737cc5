// The computer player in a single-player game on Sun with an idle human: within a
// minute of game time it has a mode and an order, plans a route and launches a vehicle
// out of its bunker; a second game of the same run marks the enemy turrets again and
// is not held in attack mode by the first game's flag run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/world/ground/ground.h"
#include "game/net/player_roster.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/path_search.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/local/local_player.h"
#include "game/players/participant.h"
#include "game/world/carriers/carrier.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex_grid.h"
#include "interface/vehicle.h"
#include "platform/system/clock.h"
#include "tests/opengl/gl_sun_computer.h"

namespace {

using gltest::GlSunComputerTest;
using gltest::Seen;

TEST_F(GlSunComputerTest, PlansAndLaunchesWithinAMinuteAndASecondGameStartsAfresh) {
  const Seen first = Play(60000, [] {});
  EXPECT_NE(first.mode, kModeNone);
  EXPECT_TRUE(first.ordered);
  EXPECT_TRUE(first.planned);
  EXPECT_TRUE(first.launched) << "no vehicle came out of the bunker";
  EXPECT_GT(first.markedTurrets, 0);
  // The game ends as if a flag run had found no jeep left, which holds the rest of
  // that game in attack mode.
  g_cpRun.noJeepForFlagRun = 1;
  EndGame();

  const Seen second = Play(6000, [] {});
  EXPECT_GT(second.markedTurrets, 0) << "the second game's first tick marks the turrets again";
  EXPECT_NE(second.mode, kModeAttack) << "the first game's flag run does not hold the second";
  EXPECT_EQ(g_cpRun.noJeepForFlagRun, 0);
}

// The computer player's ground route to the human's side crosses the river on Sun's
// bridge: over its whole length a wheel on the road's middle meets the last box of a
// bridge piece (its road slab, which stops only a body rising into it) at the height of
// the road ends, so a vehicle drives straight on instead of striking a raised deck.
TEST_F(GlSunComputerTest, SunsBridgeRoadLiesLevelWithItsRoadEnds) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
  const MapData* map = TerrainBoundMap();
  ASSERT_NE(map, nullptr);
  const float z = 24.5f * map->cellSize;
  const float roadEnd = TerrainHeight(map, 29.5f * map->cellSize, z);
  ASSERT_FLOAT_EQ(roadEnd, TerrainHeight(map, 35.5f * map->cellSize, z));
  const ModelBox wheel{{-0.2f, -0.5f, -0.2f}, {0.2f, 0.5f, 0.2f}};
  // The pieces span cells 30 to 34.
  const float west = 30.0f * map->cellSize, east = 35.0f * map->cellSize;
  for (float x = 29.5f * map->cellSize; x <= 35.5f * map->cellSize; x += 4.0f) {
    Mat34 m = kMat34Identity;
    m.SetTranslation({x, roadEnd + 0.3f, z});
    GroundInfo info{};
    EXPECT_NEAR(GroundContact(m, &wheel, &info, 1, 0), roadEnd, 0.01f) << x;
    if (x > west && x < east) EXPECT_EQ(info.kind, kGroundBridgeLast) << x;
  }
}

// The buildings of the complexes of a team: state and hit points, in map order.
std::vector<std::pair<int, int>> TeamBuildings(int team) {
  std::vector<std::pair<int, int>> out;
  const MapData* map = TerrainBoundMap();
  for (int i = 0; map && i < map->complexCount; ++i) {
    Complex* c = &map->complexes[i];
    if (c->object.team != team) continue;
    for (int k = 0; k < ComplexBuildingCount(c); ++k)
      if (const Building* b = ComplexBuilding(c, k)) out.emplace_back(b->state, b->hitPoints);
  }
  return out;
}

// How far along its current grid path the computer player's vehicle has come.
int NodeIndex(const Brain& b) {
  int i = 0;
  for (const PathNode* n = b.gridPathHead; n && n != b.gridPath; n = n->next) ++i;
  return b.gridPath ? i : -1;
}

// With the human idle in its bunker, the computer player drives a vehicle out along a
// path it found and attacks the human's side: for three seeds, within ten minutes of
// game time it passes the third node of a path and damages a building of the human's
// team.
TEST_F(GlSunComputerTest, ItDrivesOutAlongItsPathAndDamagesABuildingOfTheHumansSide) {
  for (std::uint32_t seed : {4711u, 17u, 90210u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    int furthestNode = -1, humanTeam = -1, firstDamageMs = -1, thirdNodeMs = -1;
    std::vector<std::pair<int, int>> before;
    std::uint32_t kinds = 0;
    const Seen seen = Play(
        600000,
        [&] {
          RandomSeed(seed);
          humanTeam = g_localPlayers[0]->participant ? g_localPlayers[0]->participant->team : -1;
          before = TeamBuildings(humanTeam);
        },
        [&](ComputerPlayer* cp) {
          if (firstDamageMs >= 0) return;
          if (Vehicle* v = cp->participant->currentVehicle) kinds |= 1u << v->type;
          const int node = NodeIndex(cp->brain);
          if (node > furthestNode) furthestNode = node;
          if (thirdNodeMs < 0 && node >= 2) thirdNodeMs = int(g_worldSettings.gameTimeMs);
          if (g_worldSettings.gameTimeMs % 1000 == 0 && TeamBuildings(humanTeam) != before)
            firstDamageMs = int(g_worldSettings.gameTimeMs);
        });
    EXPECT_TRUE(seen.launched);
    EXPECT_GE(furthestNode, 2) << "the third node of a path was never reached";
    EXPECT_GE(firstDamageMs, 0) << "no building of the human's side was damaged";
    std::printf("seed %u: vehicle kinds 0x%x, third node at %d ms, first damage at %d ms\n", seed, kinds,
                thirdNodeMs, firstDamageMs);
    EndGame();
  }
}

// With the human idle in its bunker, on frames of 1000 game ms, three games one after
// another (the generator is seeded once both sides have joined, and what an earlier
// game left carries into the next: a seed's game is not the same game in another place
// of the run, so the order is part of the cases). In the last two the computer player
// brings the human's flag tower down, fetches the flag with a jeep and brings it into
// its own bunker within half an hour of game time; the capture ends the game lost for
// the human (code 10). Sun's single-player game is a game of two teams, so the human's
// view names the winning team: "You have lost to TEAM 2". The first plays out the other
// way the rules allow: the computer player loses its carrier (at about 132 s, to a
// missile of the human's SAM site that chases its raiding jet home), brings the tower
// down (at about 272 s) and then loses every jeep it sends for the flag; with no jeep
// left to carry it, the flag stays and the game runs through the half hour.
TEST_F(GlSunComputerTest, ItCapturesTheHumansFlagWithinHalfAnHourUnlessItRunsOutOfJeeps) {
  // Route searches end their slices by counted expansions here (the harness's), so the
  // half hour is the same however busy the machine is.
  const struct {
    std::uint32_t seed;
    bool captures;
  } kGames[] = {{4711u, false}, {17u, true}, {90210u, true}};
  for (const auto& game : kGames) {
    const std::uint32_t seed = game.seed;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    int towerDownMs = -1, flagAboardMs = -1, endMs = -1, humanTeam = -1, cpColour = -1, capturesBefore = 0;
    int carrierLostMs = -1;
    std::uint32_t carrierKind = 0;
    Participant* computer = nullptr;
    Play(
        1800000,
        [&] {
          RandomSeed(seed);
          humanTeam = g_localPlayers[0]->participant->team;
        },
        [&](ComputerPlayer* cp) {
          const int now = int(g_worldSettings.gameTimeMs);
          computer = cp->participant;
          if (cpColour < 0) {
            cpColour = cp->participant->colour;
            capturesBefore = g_playerRoster[cpColour].captures;
          }
          if (carrierLostMs < 0)
            if (const Carrier* carrier = CarrierOfColour(cpColour); carrier && carrier->strength <= 0.0f)
              carrierLostMs = now;
          if (towerDownMs < 0)
            for (Complex* c = ComplexFirstOfKind(kKindFlagTower); c; c = ComplexNextOfKind(c))
              if (c->object.team == humanTeam && FlagTowerFallen(c)) towerDownMs = now;
          Vehicle* v = cp->participant->currentVehicle;
          if (flagAboardMs < 0 && v && v->carriedFlag) {
            flagAboardMs = now;
            carrierKind = v->type;
          }
          if (g_currentGame->endState == kSessionRunning) return false;
          endMs = now;
          return true;
        },
        1000);
    std::printf("seed %u: tower down at %d ms, flag aboard at %d ms, game over at %d ms, carrier lost at %d ms\n",
                seed, towerDownMs, flagAboardMs, endMs, carrierLostMs);
    ASSERT_NE(computer, nullptr);
    if (!game.captures) {
      EXPECT_GE(towerDownMs, 0) << "the human's flag tower stands";
      EXPECT_GT(carrierLostMs, 0) << "the computer player's carrier sails on";
      EXPECT_LT(flagAboardMs, 0) << "the flag came aboard";
      EXPECT_EQ(computer->vehiclesLeft[kCountJeep], 0);
      EXPECT_EQ(endMs, -1) << "the game ended";
      EXPECT_EQ(g_currentGame->endState, kSessionRunning);
      EXPECT_EQ(g_playerRoster[cpColour].captures, capturesBefore);
      EndGame();
      continue;
    }
    EXPECT_GE(towerDownMs, 0) << "the human's flag tower stands";
    EXPECT_GT(flagAboardMs, towerDownMs);
    EXPECT_EQ(carrierKind, kObjectJeep) << "the flag came aboard no jeep";
    ASSERT_GT(endMs, flagAboardMs) << "the game did not end";
    EXPECT_LE(endMs, 1800000);
    EXPECT_EQ(g_currentGame->endState, kAppStateGameLost);
    EXPECT_EQ(int(g_winnerTeam), 1 - humanTeam);
    ASSERT_GE(cpColour, 0);
    EXPECT_EQ(g_playerRoster[cpColour].captures, capturesBefore + 1);
    const std::string lost = "You have lost to TEAM " + std::to_string(1 - humanTeam + 1);
    EXPECT_STREQ(LocalPlayerResultText(g_localPlayers[0]), lost.c_str());
    EndGame();
  }
}

}  // namespace
