// A game session on the sample map Sun, started by the game's own start steps and
// drawn by gfx_opengl: four players join with their colours, teams and colour
// entries, one drives a roster vehicle out of its bunker through the tick and a kill
// scores; closing the join crumbles the buildings of the colours nobody joined, one
// every 100 game ms, which a fixed camera over the compound shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/app/app.h"
#include "game/app/game_commands.h"
#include "game/core/console/console_commands.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "interface/map_data.h"
#include "interface/model.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

ModelInstance* Complexes(View*, int kind, const ModelBox* area) {
  if (kind != 2) return nullptr;
  return reinterpret_cast<ModelInstance*>(ComplexGridQueryBox(nullptr, area));
}

// A roster vehicle that goes into play as the vehicle base class lets it.
class DrivableVehicle : public Vehicle {
 public:
  DrivableVehicle(Participant* owner, std::uint32_t kind) : Vehicle(owner) {
    type = kind;
    hitPoints = 50;
    record.layout = "*";
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  ModelInstanceOf<1> record{};
};

// A local player that records the vehicles it enters.
class SunPlayer : public LocalPlayer {
 public:
  using LocalPlayer::LocalPlayer;
  void OnEnterVehicle(std::uint32_t handle, int type) override {
    entered.push_back(type);
    LocalPlayer::OnEnterVehicle(handle, type);
  }
  std::vector<int> entered;
};

class GlSunSessionTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    g_appState = 24;
    RandomSeed(4711);
  }
  void TearDown() override {
    GameSessionDelete();
    DeleteAllPlayers();
    MapUnload(&g_map);
    g_screenHost.getDrawList = saved_;
    ScreenModuleTest::TearDown();
  }
  // The game on Sun, two teams, made current.
  GameSession* StartSun(int teams = 2) {
    auto* game = new GameSession;
    EXPECT_EQ(game->GameSessionStart("Sun", teams, 'z', 0, 0, 0, 0), kResultOk) << testsupport::ConsoleText();
    return game;
  }
  SunPlayer* Join(int slot, int team, int entry) {
    auto* p = new SunPlayer(slot);
    g_localPlayers[slot] = p;
    p->memberByte = std::uint8_t(slot);
    p->requestedTeam = std::uint8_t(team);
    p->requestedColourEntry = std::uint8_t(entry);
    std::snprintf(p->name, sizeof p->name, "PL%d", slot + 1);
    p->JoinGame();
    return p;
  }
  static int Frame(int ms) {
    g_worldSettings.frameMs = std::uint32_t(ms);
    return g_currentGame->GameSessionFrame();
  }
  ModelInstance* (*saved_)(View*, int, const ModelBox*) = g_screenHost.getDrawList;
};

TEST_F(GlSunSessionTest, FourPlayersJoinOneDrivesAndAKillScores) {
  GameSession* game = StartSun();
  ASSERT_EQ(game->Kind(), 0);
  ASSERT_EQ(game->info.playerCount, 4);
  // Teams 0, 1, 0, 1 in a rotation of the colours: the players take the fullest team's
  // first free record in turn.
  SunPlayer* players[4] = {Join(0, kNoTeam, 25), Join(1, kNoTeam, 6), nullptr, nullptr};
  ASSERT_NE(players[0]->participant, nullptr);
  players[2] = Join(2, players[0]->participant->team, 6);
  players[3] = Join(3, kNoTeam, 2);
  for (SunPlayer* p : players) ASSERT_NE(p->participant, nullptr);
  EXPECT_NE(players[0]->participant->team, players[1]->participant->team);
  EXPECT_EQ(players[0]->participant->team, players[2]->participant->team);
  // Any: the least used entry past the team colours; 6 twice, in two teams; 2 refused.
  EXPECT_EQ(players[0]->participant->colourEntry, 2);
  EXPECT_EQ(players[1]->participant->colourEntry, 6);
  EXPECT_EQ(players[2]->participant->colourEntry, 6);
  EXPECT_EQ(players[3]->participant->colourEntry, 3);
  EXPECT_EQ(HostGameQuery(2), 4);
  for (SunPlayer* p : players) EXPECT_STREQ(HostParticipantName(p->participant->colour), p->participant->name);

  // The first player's tank, a vehicle of the roster, leaves the bunker at the next
  // tick after the launch.
  Participant* side = players[0]->participant;
  auto* tank = new DrivableVehicle(side, kObjectTank);
  ASSERT_NE(g_roster.AddObject(tank), nullptr);
  side->vehicles[kObjectTank - kObjectHeli] = tank;
  Frame(0);
  ASSERT_EQ(game->GameSessionRequestVehicle(side, kObjectTank), 1);
  game->GameSessionLaunchVehicle(side);
  EXPECT_EQ(side->currentVehicle, nullptr);
  Frame(125);
  EXPECT_EQ(side->currentVehicle, tank);
  EXPECT_EQ(players[0]->entered, std::vector<int>{kObjectTank});
  EXPECT_EQ(side->chosenKind, 0);

  // A vehicle of the fourth player destroys it: one point for that colour.
  auto* shooter = new DrivableVehicle(players[3]->participant, kObjectJeep);
  shooter->record.colour = players[3]->participant->colour;
  ASSERT_NE(g_roster.AddObject(shooter), nullptr);
  tank->TakeDamage(100, 0, shooter);
  const int killer = players[3]->participant->colour, victim = side->colour;
  EXPECT_EQ(ScoreOf(killer, victim), 1);
  EXPECT_EQ(ScoreOf(killer, 16), 1);
  EXPECT_EQ(DeathsOf(victim), 1);
}

// The buildings of the colour's complexes that are torn down when nobody joined it.
struct AssetCount {
  int standing = 0;
  int total = 0;
};
AssetCount AssetBuildings(int colour) {
  AssetCount n;
  const MapData* map = TerrainBoundMap();
  for (int i = 0; map && i < map->complexCount; ++i) {
    Complex* c = &map->complexes[i];
    if (c->object.colour != colour || !c->kind || !c->kind->KindRemovedWithoutOwner()) continue;
    for (int k = 0; k < ComplexBuildingCount(c); ++k) {
      const Building* b = ComplexBuilding(c, k);
      ++n.total;
      n.standing += b && b->state < 3;
    }
  }
  return n;
}

// The walls of the colours whose boxes touch a turret emplacement's of their colour.
int WallsAgainstTurrets(std::uint32_t colours) {
  const MapData* map = TerrainBoundMap();
  int n = 0;
  for (int i = 0; map && i < map->complexCount; ++i) {
    const Complex& w = map->complexes[i];
    if (!(colours & (1u << w.object.colour)) || std::string(ComplexName(&w)).rfind("dewl", 0) != 0) continue;
    for (int k = 0; k < map->complexCount; ++k) {
      const Complex& t = map->complexes[k];
      if (t.object.colour == w.object.colour && std::string(ComplexName(&t)) == "detwsA1" &&
          BoxesOverlapXZ(w.box, t.box)) {
        ++n;
        break;
      }
    }
  }
  return n;
}

using testsupport::ChangedPixels;

TEST_F(GlSunSessionTest, JointimeClosesJoiningAndTheCompoundOfAColourNobodyJoinedCrumbles) {
  ASSERT_EQ(RegisterGameCommands(), kResultOk);
  GameSession* game = StartSun();
  // Colours 0 and 2, the two with compounds, are both on team 0: one of them joins.
  SunPlayer* player = Join(0, 0, 25);
  Join(1, 1, 25);
  ASSERT_NE(player->participant, nullptr);
  const int joined = player->participant->colour;
  ASSERT_TRUE(joined == 0 || joined == 2) << joined;
  const int absent = 2 - joined;
  Frame(0);
  const AssetCount before = AssetBuildings(absent);
  ASSERT_GT(before.total, 10);
  // All standing but the fuel station's third building and the ammunition station's
  // eighth, shown destroyed from the map load on.
  EXPECT_EQ(before.standing, before.total - 2);
  const AssetCount joinedBefore = AssetBuildings(joined);

  // Close over the absent colour's fuel chain (the refinery, depot and station at
  // x 176..368, z 176..240 for colour 0, mirrored in the east for colour 2).
  const float x = absent == 0 ? 272.0f : 2048.0f - 272.0f;
  g_screenHost.getDrawList = Complexes;
  View* view = MakeCameraView({x, 70, 380}, {x, 0, 200});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const std::vector<std::uint32_t> standing = Shot("sun_absent_before");

  ExecuteCommandLine("jointime 0");
  Frame(125);
  ASSERT_TRUE(game->info.mode & kGameJoinClosed);
  const std::int32_t closed = game->joinClosedTime;
  EXPECT_EQ(closed, 125);
  std::uint32_t wantAbsent = 0;
  for (ListNode* n = game->freeParticipants.first(); n->next; n = n->next)
    wantAbsent |= 1u << n->Owner<Participant>()->colour;
  EXPECT_EQ(game->absentColours, wantAbsent);
  EXPECT_TRUE(wantAbsent & (1u << absent));

  // A building every 100 game ms until a whole round finds none standing.
  int absentStanding = 0;
  for (int c = 0; c < kMaxParticipants; ++c)
    if (wantAbsent & (1u << c)) absentStanding += AssetBuildings(c).standing;
  int frames = 0;
  while (game->joinClosedTime > 0 && frames < 4000) {
    Frame(125);
    ++frames;
  }
  EXPECT_EQ(game->joinClosedTime, -1);
  const std::int32_t took = std::int32_t(g_worldSettings.gameTimeMs) - closed;
  EXPECT_EQ(AssetBuildings(absent).standing, 0);
  EXPECT_EQ(AssetBuildings(joined).standing, joinedBefore.standing);
  // Each standing building falls in one to four hits of 1024 (all absent colours
  // together), but for the walls against a turret, which fall with it.
  EXPECT_GE(took, (absentStanding - WallsAgainstTurrets(wantAbsent)) * 100 - 250) << frames;
  EXPECT_LE(took, absentStanding * 4 * 100 + 1000) << frames;

  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const std::vector<std::uint32_t> crumbled = Shot("sun_absent_after");
  EXPECT_GT(ChangedPixels(standing, crumbled), 1000);
}

}  // namespace
