// Stations and gates on a small map loaded by the real loader: subtypes, suppliers and
// pad zones at game start, the cascade of destruction, refuelling and rearming with
// dings, the radar dishes and cover, and gates opened by movers, released by a fallen
// power station, destroyed, and knocking walls down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/player_roster.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/world/map/complex_grid.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/complexes/gate_kind.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/vehicle.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/world/map_test_support.h"

namespace {

constexpr std::uint8_t kStanding = 0x65;  // a tank's test while it stands

// A game that records the statistics it is given.
class StatSession : public GameSession {
 public:
  void GameSessionAddTeamStat(int colour, int amount) override { stats.push_back({colour, amount}); }
  std::vector<std::pair<int, int>> stats;
};

using testsupport::StubVehicle;

class StationsTest : public ::testing::Test {
 protected:
  StationsTest() {
    f_ = maptest::GrassMap("Stations", MapCell{0, 20, 0});
    for (int l = 0; l < 256; ++l) f_.altitudes[l] = float(l) * 0.5f;  // the ground at 10
    MapFileBuildingInfo block;
    block.model = "Block";
    block.hitPoints = 10;
    block.damagedHitPoints = 4;
    f_.buildingInfos = {block};
  }

  void SetUp() override {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    saved_ = g_worldSettings;
    for (RosterRecord& r : g_playerRoster) r.counters[1] = 0;
    g_worldSettings.gameTimeMs = 0;
    g_worldSettings.stepSeconds = 0.125f;
  }
  void TearDown() override {
    FreeAllObjects();
    g_currentGame = nullptr;
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
    g_worldSettings = saved_;
  }

  int Info(const std::string& name, int n = 1, std::vector<Vec3> offsets = {}) {
    return maptest::AddComplexInfo(f_, name, n, offsets);
  }
  int Place(int info, int cx, int cz, int colour, int octant = 0) {
    return maptest::PlaceComplex(f_, info, cx, cz, colour, octant);
  }
  int Place(const std::string& name, int cx, int cz, int colour, int octant = 0) {
    return Place(Info(name), cx, cz, colour, octant);
  }

  Result Load() {
    // A load unloads the map first, and with it the running game: the game comes after.
    g_currentGame = nullptr;
    const Result r = maptest::LoadMapFile(map_, f_, "Stations");
    g_currentGame = &session_;
    return r;
  }
  // Loaded and started, with the gate movers' pool.
  void Start() {
    ASSERT_EQ(Load(), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(BuildGateMoverPool(), kResultOk);
  }

  Complex& C(int i) { return map_->complexes[i]; }
  Building& B(int complex, int k) { return *ComplexBuilding(&C(complex), k); }
  Vec3 Position(int i) {
    Vec3 p;
    MapObjectPosition(&C(i).object, &p);
    return p;
  }
  static int Zones() { return int(g_triggerZones.zones.Count()); }
  // Advances the game clock by one tick of 125 ms: kinds and objects tick, then a frame.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      g_worldSettings.gameTimeMs += 125;
      g_worldSettings.stepSeconds = 0.125f;
      ComplexKindsTick();
      TickAllObjects();
      FrameAllObjects();
    }
  }
  GateMover* Mover(int gate) { return static_cast<GateMover*>(C(gate).boundObject); }
  float Leaf(int gate, int k) { return GateRecordOf(&C(gate))->parts[k].pos[2]; }

  MapFile f_;
  MapData* map_ = nullptr;
  WorldSettings saved_;
  StatSession session_;
};

// Sounds played at points, counted by their template.
class StationSoundsTest : public StationsTest {
 protected:
  void SetUp() override {
    StationsTest::SetUp();
    soundtest::g_files = {{"ding", soundtest::Wave()}, {"gate", soundtest::Wave()}};
    SetSoundFileReader(soundtest::MemoryReader);
    ASSERT_EQ(g_soundManager.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    ding_ = g_soundManager.SoundCreate("ding");
    gate_ = g_soundManager.SoundCreate("gate");
    ASSERT_TRUE(ding_ && gate_);
    g_worldSettings.sfx.ding = ding_;
    g_worldSettings.sfx.gate_move = gate_;
  }
  void TearDown() override {
    g_worldSettings.sfx.ding = g_worldSettings.sfx.gate_move = nullptr;
    g_soundManager.SoundManagerFree();
    SetSoundFileReader(nullptr);
    StationsTest::TearDown();
  }
  int Plays(const Sound* sound) const {
    int n = 0;
    for (ListNode* node = g_soundManager.waiting.first(); node->next; node = node->next)
      n += node->Owner<Sound>()->spec == sound->spec;
    return n;
  }
  Sound* ding_ = nullptr;
  Sound* gate_ = nullptr;
};

// ---- Game start ---------------------------------------------------------------------------

TEST_F(StationsTest, StartGivesSubtypesTheNearestSupplierOfTheColourAndPadZones) {
  const int refinery = Place("furefAC1", 1, 1, 0);
  const int farRefinery = Place("FUREFAC1", 12, 12, 0);
  const int otherColour = Place("furefAC1", 4, 3, 1);  // nearer, but colour 1's
  const int depot = Place("fudepAC2", 4, 4, 0);
  const int dock = Place("fudckSC1", 6, 4, 0);        // 'd' third letter: the dock box
  const int pad = Place("fustaSC1", 4, 6, 0, 2);       // a quarter turn
  const int lonePad = Place("fustaSC1", 9, 9, 2);     // no depot of colour 2
  const int ammoPad = Place("amstaSC", 14, 2, 0);
  const int plant = Place("pwpltAC2", 1, 14, 0);
  const int radar = Place("rarapSC1", 14, 14, 0);
  g_worldSettings.fuel.pad_d_min[0] = -6.0f;
  g_worldSettings.fuel.pad_d_max[0] = 6.0f;
  g_worldSettings.fuel.pad_s_min[0] = -5.0f;  // x -5..4, z -4..4: turned, x -4..4, z -4..5
  Start();
  const struct {
    const char* title;
    int complex;
    int subtype;
    int supplier;  // -1 none
    bool zone;
  } cases[] = {
      {"refinery", refinery, 0, -1, false},
      {"far refinery", farRefinery, 0, -1, false},
      {"colour 1's refinery", otherColour, 0, -1, false},
      {"depot: the nearer refinery of its colour", depot, 1, refinery, false},
      {"dock", dock, 2, depot, true},
      {"pad", pad, 2, depot, true},
      {"a pad without a supplier of its colour", lonePad, 2, -1, true},
      {"ammunition pad without a depot", ammoPad, 2, -1, true},
      {"power plant", plant, 0, -1, false},
      {"radar pad: no zone", radar, 2, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const Complex& x = C(c.complex);
    EXPECT_EQ(StationStoredSubtype(&x), c.subtype);
    EXPECT_EQ(x.supplier, c.supplier < 0 ? nullptr : &C(c.supplier));
    ASSERT_EQ(StationZone(&x) != nullptr, c.zone);
    if (c.zone) {
      EXPECT_EQ(StationZone(&x)->required, kStationZoneRequired);
      EXPECT_EQ(StationZone(&x)->owner, &x);
    }
  }
  EXPECT_EQ(StationKindById(kKindFuel)->zoneCount, 3);
  EXPECT_EQ(StationKindById(kKindAmmo)->zoneCount, 1);
  EXPECT_EQ(Zones(), 4);
  // The boxes: the dock's, the pad's turned by its matrix, both on the ground at 10.
  const Vec3 d = Position(dock), p = Position(pad);
  const ModelBox& dockBox = StationZone(&C(dock))->box;
  EXPECT_FLOAT_EQ(dockBox.min.x, d.x - 6.0f);
  EXPECT_FLOAT_EQ(dockBox.max.x, d.x + 6.0f);
  EXPECT_FLOAT_EQ(dockBox.min.y, 10.0f);
  const ModelBox& padBox = StationZone(&C(pad))->box;
  EXPECT_NEAR(padBox.min.x, p.x - 4.0f, 1e-4f);
  EXPECT_NEAR(padBox.max.x, p.x + 4.0f, 1e-4f);
  EXPECT_NEAR(padBox.min.z, p.z - 4.0f, 1e-4f);
  EXPECT_NEAR(padBox.max.z, p.z + 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(padBox.max.y, 14.0f);
}

TEST_F(StationsTest, AStationNameItsKindDoesNotKnowStopsTheStart) {
  const int depot = Place("fudepAC2", 4, 4, 0);
  ASSERT_EQ(Load(), kResultOk);
  // A fuel complex whose name is none of the fuel names (a kind chosen by a damaged map).
  map_->complexInfos[C(depot).object.info / kComplexInfoRecordBytes].name = "fuelbarn";
  EXPECT_EQ(ComplexKindsStart(), kResultFail);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: Internal program error")) << testsupport::ConsoleText();
}

TEST_F(StationsTest, AttachShowsThePadsBuildingDestroyedOnlyWhenTheComplexHasIt) {
  const struct {
    const char* name;
    int buildings;
    int shown;  // the building set to state D, -1 none
  } cases[] = {
      {"fustaSC1", 3, 2}, {"FUSTASC1", 4, 2}, {"fustaSC1", 2, -1}, {"amstaSC", 8, 7},
      {"amstaSC", 7, -1}, {"fudckSC1", 3, -1}, {"amdepAC2", 8, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.buildings));
    f_.complexes.clear();
    f_.buildings.clear();
    f_.complexInfos.clear();
    f_.buildingInfos.resize(1);
    const int station = Place(Info(c.name, c.buildings), 3, 3, 0);
    // The next complex's buildings follow in the table: a short station must leave them.
    const int next = Place(Info("hqbldA1", 8), 6, 6, 0);
    ASSERT_EQ(Load(), kResultOk);
    for (int k = 0; k < c.buildings; ++k) {
      EXPECT_EQ(B(station, k).state, k == c.shown ? 3 : 0) << k;
      EXPECT_EQ(ModelPartOf(B(station, k).model), k == c.shown ? 3 : 0) << k;
    }
    for (int k = 0; k < 8; ++k) EXPECT_EQ(B(next, k).state, 0) << k;
    StationsTest::TearDown();
    StationsTest::SetUp();
  }
}

// ---- Destruction --------------------------------------------------------------------------

TEST_F(StationsTest, ARefineryBringsItsDepotsAndTheirPadsDownEachScoredToTheDestroyer) {
  const int refinery = Place("furefAC1", 1, 1, 0);
  const int depotA = Place("fudepAC2", 4, 1, 0);
  const int depotB = Place("fudepAC2", 1, 4, 0);
  const int padA = Place("fustaSC1", 6, 1, 0);
  const int padB = Place("fudckSC1", 1, 6, 0);
  const int otherPad = Place("fustaSC1", 9, 9, 1);  // colour 1's: stands
  Start();
  ASSERT_EQ(Zones(), 3);
  g_worldSettings.score.fuel_t = 30;
  g_worldSettings.score.fuel_s = 20;
  g_worldSettings.score.fuel_p = 10;
  ComplexKind* fuel = C(refinery).kind;
  fuel->ComplexDestroyed(&C(refinery), 1, 2);
  for (int i : {refinery, depotA, depotB, padA, padB}) {
    EXPECT_TRUE(C(i).flags & kComplexDestroyed) << i;
    EXPECT_EQ(C(i).object.team, kNoColour) << i;
    EXPECT_EQ(C(i).zone, nullptr) << i;
  }
  EXPECT_FALSE(C(otherPad).flags & kComplexDestroyed);
  EXPECT_EQ(Zones(), 1);
  // Scored on the way down the chain, each to colour 2.
  EXPECT_EQ(session_.stats,
            (std::vector<std::pair<int, int>>{{2, 30}, {2, 20}, {2, 10}, {2, 20}, {2, 10}}));
  EXPECT_EQ(g_playerRoster[2].counters[1], 1);
  // Only the standing pad is left in the first list; the fallen are in the second.
  EXPECT_EQ(fuel->first, &C(otherPad));
  int fallen = 0;
  for (Complex* c = fuel->second; c; c = c->nextOfKind) ++fallen;
  EXPECT_EQ(fallen, 5);
  // Again, or by its own colour: nothing more.
  fuel->ComplexDestroyed(&C(padA), 1, 3);
  fuel->ComplexDestroyed(&C(otherPad), 1, 1);
  EXPECT_EQ(session_.stats.size(), 5u);
  EXPECT_EQ(g_playerRoster[1].counters[1], 0);
}

// ---- Pads ----------------------------------------------------------------------------------

TEST_F(StationSoundsTest, AFuelPadFillsAVehicleAndDingsAtMostEveryDingTimeWhileItFills) {
  const int pad = Place("fustaSC1", 5, 5, 0);
  Start();
  g_worldSettings.fuel.amount = 0.4f;
  g_worldSettings.fuel.ding_time = 300;
  StubVehicle tank;
  tank.At(Position(pad) + Vec3{0, 1, 0});
  tank.fuel = 0.5f;
  const struct {
    std::uint32_t time;
    std::uint8_t flags;
    int dings;  // so far
    float fuel;
  } steps[] = {
      {1000, 0x45, 0, 0.5f},    // moving: the pad asks a standing vehicle
      {1000, kStanding, 1, 0.55f},
      {1125, kStanding, 1, 0.6f},  // within the ding time
      {1300, kStanding, 2, 0.65f},
      {1900, kStanding, 3, 0.7f},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.time);
    g_worldSettings.gameTimeMs = s.time;
    EXPECT_EQ(tank.Test(s.flags), s.flags == kStanding ? 1 : 0);
    EXPECT_EQ(Plays(ding_), s.dings);
    EXPECT_NEAR(tank.fuel, s.fuel, 1e-5f);
  }
  EXPECT_NEAR(tank.added.front(), 0.125f * 0.4f, 1e-6f);
  // Full: filled on, but never a ding.
  tank.fuel = 1.0f;
  for (std::uint32_t t = 3000; t < 6000; t += 500) {
    g_worldSettings.gameTimeMs = t;
    tank.Test();
  }
  EXPECT_EQ(Plays(ding_), 3);
  // A man or a munition in the zone takes nothing.
  StubVehicle shell(kObjectRocket);
  shell.At(Position(pad));
  shell.fuel = 0.0f;
  EXPECT_EQ(shell.Test(), 1);
  EXPECT_TRUE(shell.added.empty());
}

TEST_F(StationSoundsTest, AmmoPadsRearmEveryBoxTimeAndShareTheExtraMines) {
  g_worldSettings.map.extra_mines = 50;  // over four pads: 12 each
  std::vector<int> pads;
  for (int i = 0; i < 4; ++i) pads.push_back(Place("amstaSC", 2 + 3 * i, 5, 0));
  Start();
  g_worldSettings.ammo.box_time = 500;
  // Boxes while the vehicle takes them: a ding each, one box time apart.
  StubVehicle tank;
  tank.At(Position(pads[0]));
  tank.boxAnswer = 1;
  for (std::uint32_t t = 0; t < 1000; t += 125) {
    g_worldSettings.gameTimeMs = t;
    tank.Test();
  }
  EXPECT_EQ(tank.boxSeconds, (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(Plays(ding_), 2);
  EXPECT_EQ(tank.minesGiven, 0);
  // Fully armed: each pad hands out its 12 mines, one each box time, then nothing.
  tank.boxAnswer = 0;
  for (int p : pads) {
    StubVehicle jeep(kObjectJeep);
    jeep.At(Position(p));
    for (int i = 0; i < 40; ++i) {
      g_worldSettings.gameTimeMs += 500;
      jeep.Test();
    }
    EXPECT_EQ(jeep.minesGiven, 12) << p;
    EXPECT_EQ(StationZone(&C(p))->counter, 12) << p;
  }
  EXPECT_EQ(Plays(ding_), 2 + 48);
}

// ---- Radar ---------------------------------------------------------------------------------

TEST_F(StationsTest, RadarsOfASubtypeTurnOneDishThatStopsForADestroyedRadarWhoseCoverIsGone) {
  const int big = Info("rarbcA1", 2, {{-4, 0, 0}, {4, 0, 0}});
  const int first = Place(big, 2, 2, 0);
  const int second = Place(big, 12, 12, 0);
  const int pad = Place(Info("rarapSC1", 3, {{0, 0, 0}, {2, 0, 0}, {0, 0, 3}}), 8, 2, 0);
  g_worldSettings.map.radar_radius = 40;
  Start();
  RadarKind* radars = static_cast<RadarKind*>(StationKindById(kKindRadar));
  RadarKind::Group& g0 = radars->groups[0];
  ASSERT_NE(g0.copy, nullptr);
  EXPECT_EQ(MapObjectGetLink(&C(first).object), g0.copy);
  EXPECT_EQ(MapObjectGetLink(&C(second).object), g0.copy);
  EXPECT_EQ(g0.dish, &g0.copy[1]);
  EXPECT_EQ(g0.kept, map_->complexInfos[big].parts);
  EXPECT_FLOAT_EQ(g0.copy[1].pos[0], 4.0f);
  EXPECT_EQ(radars->groups[2].dish, &radars->groups[2].copy[2]);
  EXPECT_EQ(radars->groups[1].copy, nullptr);  // no radar of subtype 1

  g_worldSettings.radar.spin1_speed = 3.1415927f / 2.0f;  // a quarter turn a second
  g_worldSettings.stepSeconds = 0.5f;
  RadarDishesUpdate();
  EXPECT_NEAR(g0.angle, 3.1415927f / 4.0f, 1e-5f);
  const float c = std::cos(g0.angle), s = std::sin(g0.angle);
  const float expected[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(g0.dish->rot[i], expected[i], 1e-5f) << i;
  EXPECT_FLOAT_EQ(map_->complexInfos[big].parts[1].rot[0], 1.0f);  // the still parts

  // Radar cover: team 1's radar covers a point near it until it falls.
  for (int i : {first, second, pad}) C(i).object.team = 1;
  StubVehicle enemy(kObjectTank, 2);
  enemy.At(Position(first) + Vec3{-20, 0, 0});
  EXPECT_EQ(ObjectVisibleToTeam(&enemy, 1), 2);
  C(first).kind->ComplexDestroyed(&C(first), 1, 2);
  EXPECT_EQ(ObjectVisibleToTeam(&enemy, 1), 0);
  EXPECT_EQ(radars->first->nextOfKind, &C(pad));  // the first list: the standing two
  // The fallen radar turns on until its group's turn ends, then shows the still parts.
  for (int i = 0; i < 6; ++i) RadarDishesUpdate();  // 7 eighths of a turn
  EXPECT_EQ(MapObjectGetLink(&C(first).object), g0.copy);
  RadarDishesUpdate();
  RadarDishesUpdate();
  EXPECT_EQ(MapObjectGetLink(&C(first).object), g0.kept);
  EXPECT_TRUE(C(first).flags & kRadarDishStopped);
  EXPECT_EQ(MapObjectGetLink(&C(second).object), g0.copy);
  EXPECT_EQ(g0.handled, radars->second);
  EXPECT_LT(g0.angle, 2.0f * 3.1415927f);
}

TEST_F(StationsTest, JoiningATeamMarksWhatItsRadarsCoverAsSeenAndFallenComplexesUnseen) {
  const int radar = Place("rarapSC1", 2, 2, 3);    // the joining colour's radar
  const int near = Place("pwpltAC2", 4, 2, 7);     // 20 away: in its cover
  const int fallen = Place("pwpltAC2", 2, 4, 7);   // in its cover, destroyed
  const int far = Place("pwpltAC2", 12, 12, 7);    // out of every cover
  const int byOther = Place("pwpltAC2", 12, 4, 7); // only in colour 5's radar cover
  Place("rarapSC1", 12, 2, 5);
  g_worldSettings.map.radar_radius = 40;
  Start();
  ASSERT_NE(TeamListInit(&session_, 1), nullptr);
  constexpr std::uint16_t kTeam1 = 1u << 1;
  C(fallen).flags |= kComplexDestroyed;
  C(fallen).seen = kTeam1;
  Participant* p = &session_.participants[3];
  p->colour = 3;
  ParticipantJoin(p, nullptr, 0, 1, 5, "ABLE");
  ASSERT_EQ(C(radar).object.team, 1);
  EXPECT_EQ(C(radar).seen, kTeam1);
  EXPECT_EQ(C(near).seen, kTeam1);
  EXPECT_EQ(C(fallen).seen, 0);
  EXPECT_EQ(C(far).seen, 0);
  EXPECT_EQ(C(byOther).seen, 0);
  EXPECT_EQ(ComplexVisibleToTeam(&C(near), 1), 2);
}

// ---- Gates ---------------------------------------------------------------------------------

class GatesTest : public StationSoundsTest {
 protected:
  // A gate of colour 0 and team 1 at cell (cx, cz): leaves at z -3 and 3, posts at
  // z -9 and 9.
  int Gate(int cx, int cz, int colour = 0) {
    if (gateInfo_ < 0) gateInfo_ = Info("degatA1", 4, {{0, 0, -3}, {0, 0, 3}, {0, 0, -9}, {0, 0, 9}});
    const int g = Place(gateInfo_, cx, cz, colour);
    gates_.push_back(g);
    return g;
  }
  void Teams() {
    for (int g : gates_) C(g).object.team = 1;
  }
  int gateInfo_ = -1;
  std::vector<int> gates_;
};

TEST_F(GatesTest, AGateOfTheTeamOpensStaysOpenWhileNearAndShutsWithOneSoundEachWay) {
  const int gate = Gate(5, 5);
  Start();
  Teams();
  const GateRecord* record = GateRecordOf(&C(gate));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(MapObjectGetLink(&C(gate).object), record->parts);
  EXPECT_NE(record->parts, map_->complexInfos[gateInfo_].parts);
  EXPECT_FLOAT_EQ(record->closedZ[0], -3.0f);
  EXPECT_FLOAT_EQ(record->closedZ[1], 3.0f);
  ASSERT_NE(record->zone, nullptr);
  EXPECT_EQ(record->zone->required, kGateZoneRequired);
  EXPECT_FLOAT_EQ(record->zone->box.max.x - record->zone->box.min.x, 48.0f);

  // Another team's vehicle at the gate leaves it shut.
  StubVehicle enemy(kObjectTank, 2);
  enemy.At(Position(gate) + Vec3{10, 0, 0});
  EXPECT_EQ(enemy.Test(0x55), 0);
  EXPECT_EQ(C(gate).boundObject, nullptr);

  // One of the team 20 units away opens it: a mover bound, not among the objects in play.
  StubVehicle tank(kObjectTank, 1);
  tank.At(Position(gate) + Vec3{20, 0, 0});
  EXPECT_EQ(tank.Test(0x55), 1);
  GateMover* mover = Mover(gate);
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->gate, &C(gate));
  EXPECT_FALSE(mover->activeLink.linked());
  EXPECT_EQ(g_gateMovers.active.FirstOwner<GateMover>(), mover);
  EXPECT_EQ(mover->GetInstance(), C(gate).object.instance());
  Tick(4);  // half a second: half open
  EXPECT_NEAR(mover->opening, 0.5f, 1e-5f);
  EXPECT_NEAR(Leaf(gate, 0), -3.0f - 2.5f, 1e-4f);
  EXPECT_NEAR(Leaf(gate, 1), 3.0f + 2.5f, 1e-4f);
  EXPECT_EQ(Plays(gate_), 1);
  // Held open while the vehicle stays, then shut a second after it left.
  for (int i = 0; i < 12; ++i) {
    tank.Test();
    Tick();
  }
  EXPECT_FLOAT_EQ(mover->opening, 1.0f);
  EXPECT_EQ(Plays(gate_), 1);
  Tick(8);  // the stay-open second
  EXPECT_EQ(Plays(gate_), 2);
  Tick(8);
  EXPECT_EQ(C(gate).boundObject, nullptr);
  EXPECT_EQ(mover->gate, nullptr);
  EXPECT_TRUE(g_gateMovers.active.empty());
  EXPECT_FLOAT_EQ(Leaf(gate, 0), -3.0f);
  EXPECT_EQ(Plays(gate_), 2);
}

TEST_F(GatesTest, The33rdGateWaitsForAMoverToComeBack) {
  for (int i = 0; i < 33; ++i) Gate(i % 16, i / 16 * 5);
  Start();
  Teams();
  ASSERT_EQ(g_gateMovers.count, 32);
  StubVehicle tank(kObjectTank, 1);
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(GateZoneEnter(&C(gates_[std::size_t(i)]), &tank, 5)) << i;
  EXPECT_FALSE(GateZoneEnter(&C(gates_[32]), &tank, 5));
  EXPECT_EQ(C(gates_[32]).boundObject, nullptr);
  // Nobody near: the first 32 open and shut again; their movers come back.
  Tick(24);
  EXPECT_TRUE(g_gateMovers.active.empty());
  EXPECT_TRUE(GateZoneEnter(&C(gates_[32]), &tank, 5));
  EXPECT_NE(C(gates_[32]).boundObject, nullptr);
}

TEST_F(GatesTest, OnlyTheGatesOfTheFallenStationOpenForGoodAndStayOpen) {
  const int plant = Place("pwpltAC2", 1, 1, 0);
  const int sub = Place("pwstaA1", 3, 1, 0);
  const int nearSwitch = Place("pwswbAC1", 5, 1, 0);
  const int farSub = Place("pwstaA1", 12, 14, 0);  // the far switch's own substation
  const int farSwitch = Place("pwswbAC1", 12, 12, 0);
  const int opening = Gate(6, 3);  // fed by the near switch, opening when it falls
  const int shut = Gate(5, 4);     // fed by the near switch, shut
  const int other = Gate(12, 10);  // fed by the far one
  const int unpowered = Gate(8, 8, 1);  // no switch of colour 1
  Start();
  Teams();
  EXPECT_EQ(C(opening).supplier, &C(nearSwitch));
  EXPECT_EQ(C(shut).supplier, &C(nearSwitch));
  EXPECT_EQ(C(other).supplier, &C(farSwitch));
  EXPECT_EQ(C(unpowered).supplier, nullptr);
  StubVehicle tank(kObjectTank, 1);
  ASSERT_TRUE(GateZoneEnter(&C(opening), &tank, 5));
  Tick(2);
  GateMover* mover = Mover(opening);
  ASSERT_NE(mover, nullptr);
  EXPECT_NEAR(mover->opening, 0.25f, 1e-5f);
  const int zones = Zones();

  // The near substation falls and its switch with it; the gates of the switch are
  // released, the others stay in the first list.
  EXPECT_EQ(C(farSwitch).supplier, &C(farSub));
  EXPECT_EQ(C(sub).supplier, &C(plant));
  C(sub).kind->ComplexDestroyed(&C(sub), 1, 2);
  ASSERT_TRUE(C(nearSwitch).flags & kComplexDestroyed);
  ASSERT_FALSE(C(farSwitch).flags & kComplexDestroyed);
  GateKind* gates = Gates();
  std::vector<Complex*> released;
  for (Complex* c = gates->released; c; c = c->nextOfKind) released.push_back(c);
  EXPECT_EQ(released.size(), 2u);
  for (int g : {opening, shut}) EXPECT_TRUE(C(g).flags & kGateReleased) << g;
  for (int g : {other, unpowered}) EXPECT_FALSE(C(g).flags & kGateReleased) << g;
  std::vector<Complex*> standing;
  for (Complex* c = gates->first; c; c = c->nextOfKind) standing.push_back(c);
  EXPECT_EQ(standing, (std::vector<Complex*>{&C(other), &C(unpowered)}));

  // The next tick binds a mover to the shut one and drops both zones; both open fully,
  // their movers come back, and the leaves stay open.
  Tick();
  EXPECT_EQ(gates->released, nullptr);
  EXPECT_EQ(Zones(), zones - 2);
  EXPECT_NE(Mover(shut), nullptr);
  EXPECT_EQ(Mover(opening), mover);
  Tick(16);
  for (int g : {opening, shut}) {
    EXPECT_EQ(C(g).boundObject, nullptr) << g;
    EXPECT_NEAR(Leaf(g, 0), -8.0f, 1e-4f) << g;
    EXPECT_NEAR(Leaf(g, 1), 8.0f, 1e-4f) << g;
  }
  Tick(40);
  EXPECT_NEAR(Leaf(opening, 0), -8.0f, 1e-4f);
  EXPECT_EQ(C(other).boundObject, nullptr);
  EXPECT_FLOAT_EQ(Leaf(other, 0), -3.0f);
}

TEST_F(GatesTest, ADestroyedGatesMoverStopsAtOnceAndAReleasedGateLosesItsZoneOnce) {
  const int sw = Place("pwswbAC1", 2, 2, 0);
  const int gate = Gate(5, 5);
  const int released = Gate(9, 9);
  Start();
  Teams();
  StubVehicle tank(kObjectTank, 1);
  ASSERT_TRUE(GateZoneEnter(&C(gate), &tank, 5));
  Tick(3);
  const float leaf = Leaf(gate, 0);
  EXPECT_LT(leaf, -3.5f);
  g_worldSettings.score.gate = 25;
  C(gate).kind->ComplexDestroyed(&C(gate), 1, 2);
  EXPECT_TRUE(C(gate).flags & kGateDestroyed);
  EXPECT_TRUE(C(gate).flags & kGateReleased);
  EXPECT_EQ(GateRecordOf(&C(gate))->zone, nullptr);
  Tick();
  EXPECT_EQ(C(gate).boundObject, nullptr);
  EXPECT_FLOAT_EQ(Leaf(gate, 0), leaf);
  // A vehicle of the team no longer opens it.
  EXPECT_FALSE(GateZoneEnter(&C(gate), &tank, 5));
  // Scored once.
  C(gate).kind->ComplexDestroyed(&C(gate), 1, 2);
  EXPECT_EQ(session_.stats, (std::vector<std::pair<int, int>>{{2, 25}}));

  // A gate released by its power and destroyed before the next tick: its zone goes
  // once (a second removal would free it twice).
  const int zones = Zones();
  C(sw).kind->ComplexDestroyed(&C(sw), 1, 2);
  ASSERT_EQ(Gates()->released, &C(released));
  C(released).kind->ComplexDestroyed(&C(released), 1, 2);
  EXPECT_EQ(Zones(), zones - 1);
  Tick();
  EXPECT_EQ(Zones(), zones - 1);
  EXPECT_EQ(Gates()->released, nullptr);
  EXPECT_EQ(Gates()->second, &C(released));
}

TEST_F(GatesTest, ACodeAboveTwoKnocksDownTheWallsAroundThatPart) {
  const struct {
    const char* title;
    int code;
    bool northFalls, southFalls;
  } cases[] = {
      {"a leaf (code 2): no walls", 2, false, false},
      {"post 3 (z -9)", 3, true, false},
      {"post 4 (z +9)", 4, false, true},
      {"no such part", 9, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    gateInfo_ = -1;
    gates_.clear();
    f_.complexes.clear();
    f_.buildings.clear();
    f_.complexInfos.clear();
    f_.buildingInfos.resize(1);
    const int walls = Info("dewlsA1", 1);
    const int gate = Gate(5, 5);               // z 55: posts at 46 and 64
    const int north = Place(walls, 5, 3, 0);  // z 35
    const int south = Place(walls, 5, 7, 0);  // z 75
    Start();
    FakeModels models;
    ModelBox none{};
    for (int k : {2, 3}) models.Set(ModelHandle(B(gate, k).model & kModelIndexMask), none, 12.0f);
    C(gate).kind->ComplexDestroyed(&C(gate), c.code, 2);
    EXPECT_EQ((C(north).flags & kWallFallen) != 0, c.northFalls);
    EXPECT_EQ((C(south).flags & kWallFallen) != 0, c.southFalls);
    GatesTest::TearDown();
    GatesTest::SetUp();
  }
}

}  // namespace
