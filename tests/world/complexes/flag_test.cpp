// Team flags on a small generated map: the hiding choice of the flag towers by the
// map's flag percent (with the towers' lists), pick-up by touch with the dropper's
// lock, the carried pose and the carrier ships, the loose flag's fall, float and drift,
// capture in a bunker box reaching the team's captured set, the network sends and the
// flag record with its refused forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/writers/map_writer.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/transport/net_packers.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/bases/bunker.h"
#include "game/world/bases/flag.h"
#include "game/world/bases/flag_tower.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/flag_carrier.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/world/complexes/complex_map_fixture.h"
#include "tests/world/map_test_support.h"

namespace {

using testsupport::StubFlagCarrier;

constexpr ModelHandle kFlagModel = 300;
constexpr ModelHandle kJeepBody = 301;
constexpr float kFlagTop = 3.0f;

class FlagTest : public complextest::ComplexMapTest {
 protected:
  void SetUp() override {
    ComplexMapTest::SetUp();
    for (std::uint32_t frame = 0; frame < 3; ++frame)
      models_.Set(ModelHandle(kFlagModel | frame << 16), {{-0.1f, 0, -0.1f}, {0.1f, kFlagTop, 1.5f}}, 1.5f);
    models_.Set(kJeepBody, {{-1, 0, -2}, {1, 1.5f, 2}}, 2.5f);
    g_worldSettings.obj_flag.model = kFlagModel;
    g_worldSettings.obj_jeep.model_body = kJeepBody;
    g_worldSettings.gameTimeMs = 1000;
    g_worldSettings.stepMs = 125;
    g_worldSettings.tickMs = 125;
    ASSERT_NO_FATAL_FAILURE(StartOfflineMessages());
    g_netConnection.isHost = 0;
    for (RosterRecord& r : g_playerRoster) r = RosterRecord{};
    g_winnerTeam = kNoTeam;
    g_localTeamWon = 0;
  }
  void TearDown() override {
    RemoveRosterVehicles();
    EndGameAndPools();
    g_netConnection.isHost = 0;
    g_vehicleRoster = g_carrierManager = nullptr;
    ReleaseMap();
  }

  // A 160 x 160 map at the ground height with `towers[t]` flag towers of team t (colour
  // t) along x at z 20 + 40 t, the map's flag percent byte, two teams, colours 0 and 1
  // with bunker boxes around (80, 120) and (130, 120). Then the flags.
  void Load(float ground, std::vector<int> towers, int percent) {
    MapFile f = maptest::GrassMap("Flags", MapCell{0, 0, 0});
    for (float& a : f.altitudes) a = ground;
    f.params[0] = std::uint8_t(percent);
    MapFileBuildingInfo b;
    b.model = "Tower";
    b.hitPoints = 30;
    f.buildingInfos = {b};
    const int info = maptest::AddComplexInfo(f, "deftwA1");
    for (int t = 0; t < int(towers.size()); ++t)
      for (int k = 0; k < towers[std::size_t(t)]; ++k) maptest::PlaceComplex(f, info, 1 + 2 * k, 2 + 4 * t, t);
    ASSERT_EQ(maptest::LoadMapFile(map_, f, "Flags"), kResultOk) << testsupport::ConsoleText();
    game_ = new GameSession;
    g_currentGame = game_;
    game_->info.flagsToWin = 1;
    for (int t = 0; t < 2; ++t) ASSERT_NE(TeamListInit(game_, t), nullptr);
    for (int c = 0; c < 2; ++c) {
      Participant& p = game_->participants[c];
      p.colour = std::uint8_t(c);
      p.team = std::uint8_t(c);
      p.teamRecord = GameTeamByIndex(c);
      p.bunker = &bunkerStandIn_;
      const float x = 80.0f + 50.0f * float(c);
      const float box[6] = {x - 5, ground - 1, 115, x + 5, ground + 4, 125};
      std::memcpy(p.bunkerBox, box, sizeof box);
    }
    for (int i = 0; i < map_->complexCount; ++i) {
      map_->complexes[i].object.team = map_->complexes[i].object.colour;
      tower_.push_back(&map_->complexes[i]);
    }
    ASSERT_EQ(BuildFlags(), kResultOk);
    ASSERT_EQ(g_flags.count, 2);
  }
  Flag& F(int team) { return *FlagOfTeam(team); }
  void Destroy(int tower, int by = 1) { g_flagTowerKind.ComplexDestroyed(tower_[std::size_t(tower)], 0, by); }
  // The n that the next draw of the generator gives for a choice among `among`.
  static int NextDraw(std::uint32_t seed, int among) {
    RandomSeed(seed);
    const int n = Random() % among;
    RandomSeed(seed);
    return n;
  }

  StubFlagCarrier* Jeep(int colour, const Vec3& at, std::uint32_t kind = kObjectJeep) {
    return EnterRoster(new StubFlagCarrier(&P(colour), kind), at);
  }
  // One game tick of the flags, then one frame.
  void Tick(int frames = 1) {
    g_worldSettings.gameTimeMs += g_worldSettings.tickMs;
    g_flags.TickAll();
    for (int i = 0; i < frames; ++i) g_flags.FrameAll();
  }
  Flag& Loose(int team, const Vec3& at) {
    EXPECT_EQ(FlagPlaceInPlay(&F(team), at), 1);
    return F(team);
  }

  testsupport::TestObject bunkerStandIn_{kObjectBunker};
  std::vector<Complex*> tower_;
};

// ---- Hiding towers ---------------------------------------------------------------

TEST_F(FlagTest, FiftyPercentWithFourTowersChoosesOnlyAtTheSecondFallAmongTheThreeStanding) {
  // Seeds whose choice among 3 is the falling tower itself and one that is not.
  std::vector<std::uint32_t> seeds;
  for (std::uint32_t s = 1; s < 200 && seeds.size() < 2; ++s)
    if ((NextDraw(s, 3) == 0) == seeds.empty()) seeds.push_back(s);
  ASSERT_EQ(seeds.size(), 2u);
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    Load(10.0f, {4, 1}, 50);
    FlagChooseHidingTower(0);
    EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr) << "100 percent stand";
    Destroy(0);
    EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr) << "75 percent stand";
    EXPECT_FALSE(F(0).awake);
    EXPECT_EQ(g_playerRoster[1].counters[0], 1) << "the destroyer's towers";
    const int n = NextDraw(seed, 3);
    Destroy(1);
    if (n == 0) {
      EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr);
      ASSERT_TRUE(F(0).awake) << "the falling tower was chosen: the flag comes out";
      Vec3 at;
      MapObjectPosition(&tower_[1]->object, &at);
      EXPECT_FLOAT_EQ(F(0).Position().x, at.x);
      EXPECT_FLOAT_EQ(F(0).Position().z, at.z);
      EXPECT_FLOAT_EQ(F(0).Position().y, 10.0f + FlagBottomOffset());
      EXPECT_EQ(F(0).state, kFlagForcedSends);
    } else {
      EXPECT_EQ(g_flagTowerKind.hidingTower[0], tower_[std::size_t(1 + n)]);
      EXPECT_FALSE(F(0).awake);
    }
    // The destroyed list, newest first; the intact list's tail still right.
    EXPECT_EQ(g_flagTowerKind.second, tower_[1]);
    EXPECT_EQ(tower_[1]->nextOfKind, tower_[0]);
    EXPECT_EQ(FlagTowerCountIntact(0), 2);
    EXPECT_TRUE(g_flagTowerKind.IsLastOfFirstList(tower_[4])) << "team 1's tower ends the list";
    EXPECT_EQ(FlagTowerPick(0, 2), tower_[1]);
    TearDown();
    tower_.clear();
    game_ = nullptr;
    SetUp();
  }
}

TEST_F(FlagTest, HundredHidesAtOnceZeroOnlyAtTheLastTower) {
  struct Case {
    int percent;
    bool hiddenAtJoin;
    int fallsBeforeOut;  // towers that fall before the flag comes out
  };
  for (const Case& c : {Case{100, true, -1}, Case{0, false, 3}}) {
    SCOPED_TRACE(c.percent);
    // A map byte of 0 means the database's value.
    g_worldSettings.map.flag_percent = std::uint8_t(c.percent);
    Load(10.0f, {4, 1}, c.percent);
    RandomSeed(7);
    FlagChooseHidingTower(0);
    EXPECT_EQ(g_flagTowerKind.hidingTower[0] != nullptr, c.hiddenAtJoin);
    if (c.fallsBeforeOut >= 0) {
      for (int k = 0; k < c.fallsBeforeOut; ++k) Destroy(k);
      EXPECT_FALSE(F(0).awake);
      EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr);
      Destroy(c.fallsBeforeOut);
      EXPECT_TRUE(F(0).awake) << "the last tower chooses itself";
    }
    TearDown();
    tower_.clear();
    game_ = nullptr;
    SetUp();
  }
}

TEST_F(FlagTest, AChosenTowerAlreadyDestroyedExposesTheFlagThere) {
  Load(10.0f, {2, 1}, 0);
  // Both towers fall while the team has no flag to expose.
  FreeAllObjects();
  Destroy(0);
  Destroy(1);
  EXPECT_EQ(FlagTowerCountIntact(0), 0);
  ASSERT_EQ(BuildFlags(), kResultOk);
  FlagChooseHidingTower(0);
  EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr);
  ASSERT_TRUE(F(0).awake);
  const float x = F(0).Position().x;
  Vec3 a, b;
  MapObjectPosition(&tower_[0]->object, &a);
  MapObjectPosition(&tower_[1]->object, &b);
  EXPECT_TRUE(x == a.x || x == b.x);
}

TEST_F(FlagTest, OnlyTheHostOfANetworkGameChoosesAndExposes) {
  Load(10.0f, {1, 1}, 100);
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  FlagChooseHidingTower(0);
  EXPECT_EQ(g_flagTowerKind.hidingTower[0], nullptr);
  Destroy(0);
  EXPECT_FALSE(F(0).awake);
  EXPECT_TRUE(tower_[0]->flags & kComplexDestroyed);
  g_netConnection.isHost = 1;
  FlagChooseHidingTower(1);
  EXPECT_EQ(g_flagTowerKind.hidingTower[1], tower_[1]);
  Destroy(1, 0);
  EXPECT_TRUE(F(1).awake);
  ASSERT_FALSE(g_netSendLog.empty());
  EXPECT_EQ(g_netSendLog.back().kind, "event");
  EXPECT_EQ(g_netSendLog.back().target, std::uint32_t(kEventFlagExposed));
  EXPECT_EQ(g_netSendLog.back().bytes, (std::vector<std::uint8_t>{1, 0}));
}

// ---- Pick-up, carrying, drop ---------------------------------------------------------

TEST_F(FlagTest, JeepsAndPtBoatsTakeATouchedFlagOtherKindsDoNot) {
  struct Case {
    std::uint32_t kind;
    bool takes;
    std::uint8_t colourAfter;
  };
  const Case cases[] = {{kObjectJeep, true, 1}, {kObjectPtBoat, true, kNoColour}, {kObjectTank, false, kNoColour}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Load(10.0f, {1, 1}, 50);
    Flag& flag = Loose(0, {40, 0, 40});
    // Touching: the flag within its radius of the jeep body's box.
    StubFlagCarrier* v = Jeep(1, {40, 10, 40 + 2.0f + 1.4f}, c.kind);
    Tick();
    EXPECT_EQ(flag.carrier == v, c.takes);
    EXPECT_EQ(v->carriedFlag == &flag, c.takes);
    EXPECT_EQ(flag.carrierColour, c.colourAfter);
    TearDown();
    tower_.clear();
    game_ = nullptr;
    SetUp();
  }
}

TEST_F(FlagTest, TheDropperKeepsItLooseWhileTouchingAnotherJeepTakesIt) {
  Load(10.0f, {1, 1}, 50);
  Flag& flag = Loose(0, {40, 0, 40});
  StubFlagCarrier* a = Jeep(1, {40, 10, 41});
  Tick();
  ASSERT_EQ(flag.carrier, a);
  a->DropFlag();
  EXPECT_EQ(flag.dropper, a->handle);
  EXPECT_EQ(a->carriedFlag, nullptr);
  EXPECT_EQ(flag.carrierColour, 1) << "the colour stays after the drop";
  // Long past the drop time, still touching: the lock is renewed every tick.
  for (int i = 0; i < 40; ++i) Tick();
  EXPECT_EQ(flag.carrier, nullptr);
  EXPECT_EQ(flag.dropLockEnd, std::int32_t(g_worldSettings.gameTimeMs) + g_worldSettings.obj_flag.droptime);
  // The dropper leaves; the lock runs out; the dropper is forgotten.
  a->SetPosition({100, 10, 100});
  for (int i = 0; i * 125 <= g_worldSettings.obj_flag.droptime; ++i) Tick();
  EXPECT_EQ(flag.dropper, 0u);
  // Another jeep takes it at once.
  a->SetPosition({40, 10, 41});
  flag.dropper = a->handle;
  StubFlagCarrier* b = Jeep(1, {40, 10, 39});
  // The roster's first touching vehicle is the dropper: it renews; b waits its turn.
  Tick();
  EXPECT_EQ(flag.carrier, nullptr);
  a->SetPosition({100, 10, 100});
  Tick();
  EXPECT_EQ(flag.carrier, b);
}

TEST_F(FlagTest, TheCarriedFlagFacesBackwardAtTheCarrierFlagPoint) {
  Load(10.0f, {1, 1}, 50);
  Flag& flag = Loose(0, {40, 0, 40});
  StubFlagCarrier* jeep = Jeep(1, {40, 10, 41});
  Tick();
  ASSERT_EQ(flag.carrier, jeep);
  // The jeep turned a quarter turn (forward +x), at a new place.
  Mat34 m = kMat34Identity;
  m.SetRow(0, {0, 0, -1});
  m.SetRow(2, {1, 0, 0});
  m.SetTranslation({50, 12, 60});
  jeep->SetMatrix(m);
  g_flags.FrameAll();
  const float* o = g_worldSettings.obj_jeep.flag_offset;
  const Mat34& f = *flag.GetMatrix();
  EXPECT_FLOAT_EQ(f[9], 50 + o[2]);
  EXPECT_FLOAT_EQ(f[10], 12 + o[1]);
  EXPECT_FLOAT_EQ(f[11], 60 - o[0]);
  EXPECT_EQ(f.Row(0).z, 1.0f);
  EXPECT_EQ(f.Row(2).x, -1.0f) << "facing backward";
  EXPECT_EQ(f.Row(1).y, 1.0f);
  // Dropped: upright, still facing where it faced.
  jeep->DropFlag();
  EXPECT_FLOAT_EQ(flag.GetMatrix()->Row(2).x, -1.0f);
  EXPECT_NEAR(flag.GetMatrix()->Row(0).z, 1.0f, 1e-6f);
  EXPECT_EQ(flag.state, kFlagForcedSends);
}

TEST_F(FlagTest, ACarrierShipOfAnyTeamWithinItsFlagRadiusTakesTheFlagOff) {
  Load(10.0f, {1, 1}, 50);
  testsupport::TestManager ships(kObjectCarrier);
  ASSERT_EQ(testsupport::BuildTestPool(&ships, 1), kResultOk);
  testsupport::TestObject* ship = testsupport::Spawn(&ships);
  g_carrierManager = &ships;
  const float r = g_worldSettings.obj_carrier.flag_radius;
  ship->SetPosition({40 + r + 10, 10, 41});
  Flag& flag = Loose(0, {40, 0, 40});
  StubFlagCarrier* jeep = Jeep(1, {40, 10, 41});
  Tick();
  ASSERT_EQ(flag.carrier, jeep);
  Tick();
  EXPECT_EQ(flag.carrier, jeep) << "out of reach";
  ship->SetPosition({40 + r - 5, 10, 41});
  Tick();
  EXPECT_EQ(flag.carrier, nullptr);
  EXPECT_EQ(jeep->carriedFlag, nullptr);
  EXPECT_EQ(flag.dropper, jeep->handle);
  g_carrierManager = nullptr;
}

// ---- The loose flag --------------------------------------------------------------

TEST_F(FlagTest, DeepWaterDriftsTowardTheLastDryPlaceShallowWaterOnlyFloats) {
  struct Case {
    float ground;
    bool drifts;
  };
  for (const Case& c : {Case{-5.0f, true}, Case{-0.5f, false}}) {
    SCOPED_TRACE(c.ground);
    Load(c.ground, {1, 1}, 50);
    Flag& flag = F(0);
    ASSERT_EQ(FlagPlaceInPlay(&flag, {60, 0, 60}), 1);
    flag.SetPosition({60, 8, 60});  // dropped from above the water
    flag.lastDry = {60, 3, 40};
    flag.GroundCheck();
    EXPECT_FLOAT_EQ(flag.groundLevel, c.ground + FlagBottomOffset());
    // Falls at the gravity's pace onto the water.
    FlagLooseMotion(&flag, 0.5f);
    EXPECT_FLOAT_EQ(flag.Position().y, 8 + 0.5f * g_worldSettings.prefs.gravity);
    FlagLooseMotion(&flag, 2.0f);
    EXPECT_FLOAT_EQ(flag.Position().y, FlagBottomOffset()) << "floats";
    FlagLooseMotion(&flag, 2.0f);
    const float drifted = 60 - flag.Position().z;
    EXPECT_FLOAT_EQ(drifted, c.drifts ? 2.0f * g_worldSettings.obj_flag.drift_speed : 0.0f);
    EXPECT_FLOAT_EQ(flag.Position().x, 60);
    if (c.drifts) EXPECT_FLOAT_EQ(flag.GetMatrix()->Row(2).z, 1.0f) << "faces away from the dry place";
    TearDown();
    tower_.clear();
    game_ = nullptr;
    SetUp();
  }
}

TEST_F(FlagTest, WaveFrameAfter170MsAtSpeed50) {
  Load(10.0f, {1, 1}, 50);
  g_worldSettings.obj_flag.wave_speed = 50;
  Flag& flag = Loose(0, {40, 0, 40});
  EXPECT_EQ(flag.WaveFrame(), 0);
  g_worldSettings.gameTimeMs += 170;
  g_flags.FrameAll();
  EXPECT_EQ(flag.WaveFrame(), 1) << "4 frames on, mod 3";
  EXPECT_EQ(flag.nextWaveTime, std::int32_t(g_worldSettings.gameTimeMs) - 170 + 200);
  // A wave speed of 0 in the database stops the waving instead of hanging the frame.
  g_worldSettings.obj_flag.wave_speed = 0;
  g_worldSettings.gameTimeMs += 5000;
  g_flags.FrameAll();
  EXPECT_EQ(flag.WaveFrame(), 1);
}

// ---- Capture ---------------------------------------------------------------------

TEST_F(FlagTest, ABunkerTakesTheFlagOnlyWithItsTopBelowTheBoxTop) {
  struct Case {
    float boxTop;  // above the ground
    bool home;
  };
  for (const Case& c : {Case{kFlagTop, false}, Case{kFlagTop + 0.01f, true}}) {
    SCOPED_TRACE(c.boxTop);
    Load(10.0f, {1, 2}, 50);
    P(1).bunkerBox[4] = 10.0f + c.boxTop;
    Flag& flag = Loose(0, {130, 0, 120});
    Tick();
    EXPECT_EQ(flag.awake == 0, c.home);
    TeamList* team = GameTeamByIndex(1);
    EXPECT_EQ(team->capturedCount, c.home ? 1 : 0);
    if (c.home) {
      EXPECT_EQ(team->captured[0], 0);
      EXPECT_EQ(g_playerRoster[1].captures, 1);
      EXPECT_EQ(g_winnerTeam, 1) << "one flag wins a two-team game";
      EXPECT_EQ(flag.nextSendTime, std::int32_t(g_worldSettings.gameTimeMs) + kFlagLeftPlayNoticeMs);
    }
    TearDown();
    tower_.clear();
    game_ = nullptr;
    SetUp();
  }
}

TEST_F(FlagTest, AReturnedFlagIsHiddenAgainAndComesOutAtAFallenTower) {
  Load(10.0f, {1, 1}, 50);
  Destroy(0);  // the only tower: 0 percent stand, chosen itself, the flag out
  ASSERT_TRUE(F(0).awake);
  // Into its own team's bunker: returned, not captured; out again at the fallen tower.
  F(0).SetPosition({80, 10, 120});
  Tick();
  EXPECT_EQ(GameTeamByIndex(0)->capturedCount, 0);
  EXPECT_TRUE(F(0).awake) << "re-chosen at once: the only tower has fallen";
  Vec3 at;
  MapObjectPosition(&tower_[0]->object, &at);
  EXPECT_FLOAT_EQ(F(0).Position().x, at.x);
}

// ---- Network ---------------------------------------------------------------------

class FlagNetTest : public FlagTest {
 protected:
  void SetUp() override {
    FlagTest::SetUp();
    Load(10.0f, {1, 1}, 50);
    g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
    g_netConnection.isHost = 1;
  }
  // The flag records of this tick's message: {c, position bytes...} per record.
  std::vector<std::vector<std::uint8_t>> Sent() {
    std::vector<std::vector<std::uint8_t>> out;
    const std::uint8_t* p = g_GameBuffer.begin + 1;
    const std::uint8_t* end = g_GameBuffer.cursor;
    while (p + 2 <= end) {
      const std::uint8_t type = p[0], count = p[1];
      p += 2;
      for (int i = 0; i < count && p < end; ++i) {
        ++p;  // pool index
        const std::size_t n = type == kObjectFlag && p < end && *p < kFlagLeftField ? 10 : 1;
        if (type == kObjectFlag) out.emplace_back(p, p + n);
        p += n;
      }
    }
    return out;
  }
  void NewMessage() {
    NetBufferBegin(&g_GameBuffer, 0x10);
    TickRecordsBegin();
  }
};

TEST_F(FlagNetTest, ADropIsSentInItsOwnTickThenEvery5000Ms) {
  Flag& flag = Loose(0, {40, 0, 40});
  StubFlagCarrier* jeep = Jeep(1, {40, 10, 41});
  Tick();
  ASSERT_EQ(flag.carrier, jeep);
  jeep->SetPosition({60, 10, 60});
  g_flags.FrameAll();
  jeep->DropFlag();
  NewMessage();
  g_worldSettings.gameTimeMs += 125;
  g_flags.TickAll();
  ASSERT_EQ(Sent().size(), 1u) << "sent in the drop's tick";
  EXPECT_EQ(Sent()[0][0], 1) << "the carrier colour";
  EXPECT_EQ(flag.state, kFlagForcedSends - 1);
  const std::int32_t sentAt = std::int32_t(g_worldSettings.gameTimeMs);
  g_flags.FrameAll();
  int sends = 0;
  while (std::int32_t(g_worldSettings.gameTimeMs) < sentAt + 2 * kFlagSendIntervalMs) {
    NewMessage();
    Tick();
    sends += int(Sent().size());
    if (Sent().size() == 1) EXPECT_EQ((std::int32_t(g_worldSettings.gameTimeMs) - sentAt) % kFlagSendIntervalMs, 0);
  }
  EXPECT_EQ(sends, 2);
}

TEST_F(FlagNetTest, ARecordRoundTripsAndForgedOrTruncatedOnesChangeNothing) {
  Flag& flag = Loose(0, {40, 0, 40});
  flag.SetPosition({41.5f, 10.25f, 43.75f});
  flag.carrierColour = 3;
  g_colourMachineTable[3] = 0;
  NewMessage();
  flag.state = 1;
  g_worldSettings.gameTimeMs += 125;
  g_flags.TickAll();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);

  // Another machine's copy, out of play, reads it.
  g_netConnection.isHost = 0;
  Flag& copy = F(1);
  auto read = [&](std::vector<std::uint8_t> bytes) {
    NetMessageBuffer b;
    NetBufferAttach(&b, bytes.data(), std::uint32_t(bytes.size()));
    copy.ReadState(&b, std::int32_t(g_worldSettings.gameTimeMs));
  };
  read(sent[0]);
  ASSERT_TRUE(copy.awake);
  EXPECT_EQ(copy.carrierColour, 3);
  EXPECT_FLOAT_EQ(copy.Position().x, 41.5f);
  EXPECT_FLOAT_EQ(copy.Position().z, 43.75f);

  // Refused: a colour past the 17 of the machine table, either way; a short position.
  const Vec3 before = copy.Position();
  std::vector<std::uint8_t> truncated(sent[0].begin(), sent[0].end() - 1);
  truncated[0] = 5;
  for (const auto& bytes : std::vector<std::vector<std::uint8_t>>{
           {17, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {127, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x80 + 17}, {0xFF}, truncated, {}}) {
    read(bytes);
    EXPECT_TRUE(copy.awake);
    EXPECT_EQ(copy.carrierColour, 3);
    EXPECT_EQ(copy.Position().x, before.x);
  }

  // The left-play record: the copy leaves the field with the sender's colour.
  read({0x80 + 2});
  EXPECT_FALSE(copy.awake);
  EXPECT_EQ(copy.carrierColour, 2);
}

// A flag is simulated by the machine of its carrier colour, not by that of its team's
// colour: on a client, the host exposes a flag at a fallen tower and a capturer tells
// of its leaving; a sender naming a colour it does not play is refused, and a record
// of a flag that a vehicle here carries by now (sent before the pickup) is skipped.
TEST_F(FlagNetTest, RecordsComeFromTheMachineOfTheColourTheyNameAndNeverTakeACarriedFlag) {
  constexpr std::uint32_t kHost = 1, kOther = 5;
  g_netConnection.isHost = 0;
  g_colourMachineTable[kNoColour] = kHost;
  g_colourMachineTable[0] = kOther;  // team 0's colour; colour 1 is played here
  // The flag records of one tick message: {c, position} per flag (c >= 0x80: no position).
  auto records = [&](std::vector<std::pair<int, std::uint8_t>> flags, const Vec3& at) {
    NewMessage();
    for (const auto& [team, c] : flags) {
      TickRecordAddObject(&F(team));
      NetWriteU8(&g_GameBuffer, c);
      if (c < kFlagLeftField) PackPosition(&g_GameBuffer, at);
    }
    return std::vector<std::uint8_t>(g_GameBuffer.begin + 2, g_GameBuffer.cursor);  // from the count
  };
  auto apply = [&](std::uint32_t sender, std::vector<std::uint8_t> bytes) {
    NetMessageBuffer b;
    NetBufferAttach(&b, bytes.data(), std::uint32_t(bytes.size()));
    g_tickRecordSender = sender;
    g_flags.ReadRecords(&b, std::int32_t(g_worldSettings.gameTimeMs));
    g_tickRecordSender = 0;
    return !NetBufferFailed(&b);
  };

  Flag& flag = F(0);
  ASSERT_FALSE(flag.awake);
  EXPECT_TRUE(apply(kHost, records({{0, kNoColour}}, {40, 10, 60}))) << "the host exposes the flag";
  ASSERT_TRUE(flag.awake);
  EXPECT_FLOAT_EQ(flag.Position().z, 60.0f);
  EXPECT_EQ(flag.OwnerMachine(), kHost);

  EXPECT_FALSE(apply(kOther, records({{0, 1}}, {70, 10, 70}))) << "colour 1 is not the sender's";
  EXPECT_FALSE(apply(kHost, records({{0, 0}}, {70, 10, 70}))) << "colour 0 is not the host's";
  EXPECT_FLOAT_EQ(flag.Position().z, 60.0f);
  EXPECT_EQ(flag.carrierColour, kNoColour);

  // Colour 1's jeep here takes the flag; the host's record of it lying loose, sent
  // before it saw the pickup, leaves it aboard, and the next record is still read.
  StubFlagCarrier* jeep = Jeep(1, {40, 10, 61});
  Tick();
  ASSERT_EQ(flag.carrier, jeep);
  EXPECT_EQ(flag.OwnerMachine(), 0u);
  Flag& other = F(1);
  EXPECT_TRUE(apply(kHost, records({{0, kNoColour}, {1, kNoColour}}, {100, 10, 20})));
  EXPECT_EQ(flag.carrier, jeep);
  EXPECT_EQ(flag.carrierColour, 1);
  EXPECT_TRUE(other.awake);
  EXPECT_FLOAT_EQ(other.Position().z, 20.0f);

  // Colour 0's machine carries the other flag home and tells of its leaving the field.
  EXPECT_TRUE(apply(kOther, records({{1, std::uint8_t(kFlagLeftField + 0)}}, {})));
  EXPECT_FALSE(other.awake);
  EXPECT_EQ(other.carrierColour, 0);
  EXPECT_EQ(other.OwnerMachine(), kOther);
}

TEST_F(FlagNetTest, TheLeftPlayNoticeGoesOutFor2000MsAndASilentFlagIsTakenOver) {
  Flag& flag = Loose(0, {80, 0, 120});  // in its own team's bunker
  flag.carrierColour = 1;
  NewMessage();
  Tick();
  EXPECT_FALSE(flag.awake);
  int notices = 0;
  for (int i = 0; i < 40; ++i) {
    NewMessage();
    Tick();
    for (const auto& r : Sent())
      if (r[0] == 0x80 + 1) ++notices;
  }
  EXPECT_EQ(notices, (kFlagLeftPlayNoticeMs - 1) / 125);

  // Simulated elsewhere and silent: the host takes it over after 20000 ms.
  Flag& other = Loose(1, {40, 0, 40});
  other.carrierColour = 0;
  g_colourMachineTable[0] = 77;
  other.lastHeard = std::int32_t(g_worldSettings.gameTimeMs);
  while (std::int32_t(g_worldSettings.gameTimeMs) <= other.lastHeard + kFlagTakeoverMs - 125) Tick();
  EXPECT_EQ(other.carrierColour, 0);
  Tick();
  Tick();
  EXPECT_EQ(other.carrierColour, kNoColour);
  EXPECT_TRUE(other.IsLocal());
}

TEST_F(FlagTest, NoFlagsInTheJetModes) {
  Load(10.0f, {1, 1}, 50);
  game_->info.mode = std::uint8_t(kGameKindJetDuel);
  ASSERT_EQ(BuildFlags(), kResultOk);
  EXPECT_EQ(g_flags.count, 0);
  EXPECT_EQ(FlagOfTeam(0), nullptr);
  EXPECT_EQ(FlagPlaceForTeam({0, 0, 0}, 0), nullptr);
}

}  // namespace
