// Bunkers on a small generated map: the pool built from the bunker complexes (one per
// colour, the complexes bound to their bunkers, the participants' bunker boxes), the
// lift's geometry by travel, raising and lowering with the vehicle released or taken
// out of play, the signal building's blink, the kill box above the moving lift, the
// descent record of a network game, and the lift's position for the vehicles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/writers/map_writer.h"
#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/bases/bunker.h"
#include "game/world/bases/men.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/hulk.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/lift_fakes.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/world/complexes/complex_map_fixture.h"
#include "tests/world/map_test_support.h"

namespace {

constexpr ModelHandle kCar = 200;  // 6 x 3 x 6 standing on its origin
constexpr float kDoorZ = 2.0f, kPartOneY = 0.5f, kPlatformY = -1.0f;

using LiftVehicle = testsupport::RecordingVehicle;
using Victim = testsupport::DamageRecorder;

// Where the test places bunker complexes: colour, cell and whether it has the signal.
struct Placed {
  std::uint8_t colour;
  std::int16_t x, z;
  bool signal;
};

class BunkerTest : public complextest::ComplexMapTest {
 protected:
  void SetUp() override {
    ComplexMapTest::SetUp();
    models_.Set(kCar, {{-3, 0, -3}, {3, 3, 3}}, 5.0f);
    g_worldSettings.tickMs = 125;
    g_worldSettings.obj_mine.damage = 30;
    ASSERT_NO_FATAL_FAILURE(StartOfflineMessages());
  }
  void TearDown() override {
    RemoveRosterVehicles();
    EndGameAndPools();
    g_vehicleRoster = g_mineManager = g_manManager = g_wreckManager = nullptr;
    ReleaseMap();
  }

  // Loads a grass map with the bunker complexes: doors at z +-2 (door 1 half a unit
  // higher, which the lift does not keep), the platform at x +-2.5 one unit down, the
  // signal at (8, 0, 8); colour c's header heading is c % 4. Then the game. A bunker
  // without the signal has `plainBuildings` buildings, each with a part (4 unless told).
  void Load(const std::vector<Placed>& bunkers, int plainBuildings = 4) {
    MapFile f = maptest::GrassMap("Bunkers", MapCell{0, 0, 0});
    MapFileBuildingInfo door, platform, signal;
    door.model = "Door";
    platform.model = "Platform";
    signal.model = "Signal";
    door.hitPoints = platform.hitPoints = signal.hitPoints = 40;
    f.buildingInfos = {door, door, platform, platform, signal, signal};
    const float at[5][3] = {{0, 0, kDoorZ}, {0, kPartOneY, -kDoorZ}, {-2.5f, kPlatformY, 0},
                            {2.5f, kPlatformY, 0}, {8, 0, 8}};
    layouts_[0] = "*c#c2>c" + std::string(std::size_t(plainBuildings), 't');
    layouts_[1] = "*c#c2>cttttt";
    for (int five = 0; five < 2; ++five) {
      MapFileComplexInfo c;
      c.name = "buxtlC1";
      c.buildingCount = five ? 5 : plainBuildings;
      c.layout = layouts_[five].c_str();
      for (int k = 0; k < c.buildingCount; ++k) {
        ModelPart p{};
        p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
        std::memcpy(p.pos, at[k < 5 ? k : 4], sizeof p.pos);
        c.parts.push_back(p);
      }
      f.complexInfos.push_back(c);
    }
    for (int c = 0; c < 16; ++c) f.colours[c][0] = std::uint8_t(c % 4);
    for (const Placed& b : bunkers) {
      MapFileComplex placed;
      placed.colour = b.colour;
      placed.x = b.x;
      placed.z = b.z;
      placed.info = b.signal ? 1 : 0;
      placed.firstBuilding = int(f.buildings.size());
      for (int k = 0; k < (b.signal ? 5 : plainBuildings); ++k) f.buildings.push_back(k);
      f.complexes.push_back(placed);
    }
    const std::vector<std::uint8_t> bytes = maptest::Write(f);
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_EQ(MapLoadFromMemory(map_, "Bunkers", 'p', block, std::uint32_t(bytes.size()), std::free), kResultOk)
        << testsupport::ConsoleText();
    StartGame();
  }
  // The usual world: colour 0's bunker with the signal at (40, 40), colour 1's plain
  // one at (110, 40), built.
  void Build() {
    Load({{0, 40, 40, true}, {1, 110, 40, false}});
    ASSERT_EQ(BuildBunkers(), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(g_bunkers.count, 2);
  }
  Bunker& B(int colour) { return *AsBunker(game_->participants[colour].bunker); }

  // A vehicle of the colour in play in the roster at the point.
  LiftVehicle* Car(int colour, const Vec3& at) { return RosterVehicle(colour, kObjectTank, kCar, 5.0f, at); }
  // A pool of victims (mines or men) of the type, in play at the points.
  std::vector<Victim*> Victims(testsupport::TestManager* manager, const std::vector<Vec3>& at) {
    std::vector<Victim*> out = testsupport::SpawnRecorders(manager, at);
    EXPECT_EQ(out.size(), at.size());
    return out;
  }
  // The bunker's door level in the world.
  float DoorLevel(Bunker& b) { return (*b.GetMatrix())[10] + b.complexParts[0].pos[1]; }
  Vec3 Centre(Bunker& b) {
    Vec3 c = b.GetMatrix()->Translation();
    c.y = DoorLevel(b);
    return c;
  }

  static void Frame(int ms) {
    SetTickTime(std::uint32_t(ms));
    g_bunkers.FrameAll();
  }
  static void Tick() {
    SetTickTime(125);
    g_bunkers.TickAll();
  }
  // Runs the lift to the end of its travel: frames of 500 ms, then the tick.
  static void RunLift(int frames = 8) {
    for (int i = 0; i < frames; ++i) Frame(500);
    Tick();
  }
  static bool Asleep(Bunker& b) { return b.managerLink.linked() && !b.awake; }

  testsupport::TestManager mines_{10}, men_{kObjectMan};
  std::string layouts_[2];
};

TEST_F(BunkerTest, TwoBunkersOfAColourAreReportedOnceAndNothingIsBuilt) {
  Load({{2, 40, 40, false}, {2, 110, 40, false}, {5, 40, 110, false}});
  EXPECT_EQ(BuildBunkers(), kResultFail);
  // The two lines in order, once for colour 2.
  const std::vector<std::string>& lines = testsupport::ConsoleLines();
  std::vector<std::string> errors;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("ERROR: Map has") != std::string::npos && i + 1 < lines.size())
      errors.push_back(lines[i] + "|" + lines[i + 1]);
  ASSERT_EQ(errors.size(), 1u) << testsupport::ConsoleText();
  EXPECT_NE(errors[0].find("ERROR: Map has 2 bunkers that are"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("|       player color 2."), std::string::npos) << errors[0];
  EXPECT_EQ(g_bunkers.count, 0);
  EXPECT_FALSE(g_bunkers.listLink.linked());
  for (const Participant& p : game_->participants) EXPECT_EQ(p.bunker, nullptr);
  for (Complex* c = ComplexFirstOfKind(kKindBunker); c; c = ComplexNextOfKind(c))
    EXPECT_EQ(c->boundObject, nullptr);
}

// A bunker draws its complex from four or five parts of its own: one of more buildings
// (each with a part of the map's) would send men and bursts from parts past them, and
// is left out as one of too few is.
TEST_F(BunkerTest, ABunkerOfMoreBuildingsThanItsPartsIsLeftOut) {
  Load({{0, 40, 40, true}, {1, 110, 40, false}}, 6);
  ASSERT_EQ(BuildBunkers(), kResultOk);
  EXPECT_EQ(testsupport::CountConsoleLines("ERROR: "), 1) << testsupport::ConsoleText();
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: The bunker at 110,40 has 6 buildings, more than its 4 parts"))
      << testsupport::ConsoleText();
  EXPECT_EQ(g_bunkers.count, 1);
  EXPECT_EQ(P(1).bunker, nullptr);
  ASSERT_NE(P(0).bunker, nullptr);
}

TEST_F(BunkerTest, EachBunkerTakesOverItsComplexAndGivesItBackAtTheEnd) {
  // The map file holds colours up to 16 (none); one more is forced in after loading.
  Load({{0, 40, 40, true}, {1, 110, 40, false}, {16, 40, 110, false}, {3, 110, 110, false}});
  Complex* complexes[4] = {};
  ModelPart* ownParts[4] = {};
  int n = 0;
  for (Complex* c = ComplexFirstOfKind(kKindBunker); c && n < 4; c = ComplexNextOfKind(c), ++n) {
    complexes[n] = c;
    ownParts[n] = MapObjectGetLink(&c->object);
  }
  ASSERT_EQ(n, 4);
  complexes[3]->object.colour = 20;
  ASSERT_EQ(BuildBunkers(), kResultOk);
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: The bunker at 40,110 has the colour 16"))
      << testsupport::ConsoleText();
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: The bunker at 110,110 has the colour 20"));
  EXPECT_EQ(g_bunkers.count, 2);
  EXPECT_TRUE(g_bunkers.listLink.linked());

  struct Row {
    int colour;
    const char* layout;
    bool signal;
  };
  const Row rows[] = {{0, "*c#c2>c^llllvl", true}, {1, "*c#c2>cl^lvl^l", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.colour);
    Complex* c = complexes[row.colour];
    Bunker& b = B(row.colour);
    EXPECT_EQ(b.complex, c);
    EXPECT_EQ(b.type, kObjectBunker);
    EXPECT_EQ(b.poolIndex, row.colour);
    EXPECT_EQ(c->boundObject, &b);
    EXPECT_STREQ(c->object.layout, row.layout);
    EXPECT_EQ(c->object.flags, kInstanceSortEach) << "0x02 only";
    EXPECT_EQ(MapObjectGetLink(&c->object), b.parts);
    EXPECT_EQ(b.complexParts, ownParts[row.colour]);
    EXPECT_EQ(b.state, row.colour % 4) << "the heading byte of the colour's header entry";
    EXPECT_EQ(b.GetInstance(), c->object.instance());
    EXPECT_EQ(b.signalBuilding, row.signal ? ComplexBuilding(c, 4) : nullptr);
    EXPECT_EQ(b.parts[4].model, row.signal ? ownParts[row.colour][4].model : 0u);
    EXPECT_TRUE(Asleep(b)) << "an idle bunker sleeps";
    // The bunker box: activationsize (10) square round the complex box's centre.
    const float cx = (c->box.min.x + c->box.max.x) * 0.5f, cz = (c->box.min.z + c->box.max.z) * 0.5f;
    const float want[6] = {cx - 5, c->box.min.y, cz - 5, cx + 5, c->box.max.y, cz + 5};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(P(row.colour).bunkerBox[i], want[i]) << i;
  }
  g_bunkers.ClearAll();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(MapObjectGetLink(&complexes[i]->object), ownParts[i]);
    EXPECT_EQ(complexes[i]->boundObject, nullptr);
  }
}

TEST_F(BunkerTest, DoorsOpenFullyByHalfTravelWhileThePlatformRisesAllTheWay) {
  Build();
  Bunker& b = B(1);
  const float open = g_worldSettings.obj_bunker.opensize, pit = g_worldSettings.obj_bunker.pit_depth;
  struct Row {
    float travel;
    float doors;     // fraction of opensize
    float platform;  // below door level, fraction of pit_depth
  };
  const Row rows[] = {{0.0f, 0.0f, 1.0f},  {0.25f, 0.5f, 0.75f}, {0.5f, 1.0f, 0.5f},
                      {0.75f, 1.0f, 0.25f}, {1.0f, 1.0f, 0.0f},  {-0.5f, 0.0f, 1.0f}, {1.5f, 1.0f, 0.0f}};
  for (const Row& row : rows) {
    b.SetLift(row.travel);
    SCOPED_TRACE(row.travel);
    EXPECT_EQ(b.lift, row.travel) << "kept unclamped";
    EXPECT_FLOAT_EQ(b.parts[0].pos[2], kDoorZ + row.doors * open);
    EXPECT_FLOAT_EQ(b.parts[1].pos[2], -kDoorZ - row.doors * open);
    EXPECT_FLOAT_EQ(b.parts[0].pos[1], 0.0f);
    EXPECT_FLOAT_EQ(b.parts[1].pos[1], 0.0f) << "part 1 takes part 0's height";
    for (int k = 2; k < 4; ++k) EXPECT_FLOAT_EQ(b.parts[k].pos[1], -row.platform * pit);
    EXPECT_FLOAT_EQ(b.parts[2].pos[0], -2.5f) << "x is kept";
    EXPECT_FLOAT_EQ(b.parts[3].pos[0], 2.5f);
  }
}

TEST_F(BunkerTest, TheLiftBringsAVehicleUpAndReleasesIt) {
  Build();
  Bunker& b = B(0);
  LiftVehicle* car = Car(0, Centre(b));
  car->sitsOn = b.handle;
  ASSERT_EQ(BunkerLiftRaise(&b, car), 1);
  EXPECT_EQ(b.liftState, kLiftRaiseRequested);
  EXPECT_EQ(b.liftVehicle, car->handle);
  EXPECT_EQ(b.awake, 1);
  EXPECT_EQ(BunkerLiftRaise(&b, car), 0) << "busy";
  EXPECT_EQ(BunkerLiftLower(&b, car), 0) << "busy";
  Tick();
  EXPECT_EQ(b.liftState, kLiftRaising);
  EXPECT_EQ(b.lift, 0.0f);
  // Four seconds of frames: 0.125 of travel per 500 ms frame; the tick notices the end.
  for (int i = 0; i < 8; ++i) {
    Frame(500);
    EXPECT_FLOAT_EQ(b.lift, 0.125f * float(i + 1));
    if (i < 7) Tick();
    EXPECT_EQ(b.liftState, kLiftRaising);
  }
  EXPECT_EQ(car->detached, 0);
  Tick();
  EXPECT_EQ(car->detached, 1);
  EXPECT_EQ(car->sitsOn, 0u);
  EXPECT_EQ(b.liftState, kLiftIdle);
  EXPECT_EQ(b.liftVehicle, 0u);
  EXPECT_EQ(b.lift, 0.0f) << "back down at once";
  EXPECT_FLOAT_EQ(b.parts[0].pos[2], kDoorZ);
  Tick();
  EXPECT_TRUE(Asleep(b));
}

TEST_F(BunkerTest, TheLiftTakesAVehicleDownOutOfPlayAndAStaleOneIsLeftAlone) {
  Build();
  Bunker& b = B(1);
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale);
    LiftVehicle* car = Car(1, Centre(b));
    ASSERT_EQ(BunkerLiftLower(&b, car), 1);
    EXPECT_EQ(b.lift, 1.0f) << "at the top at once";
    EXPECT_EQ(b.liftState, kLiftLowerRequested);
    EXPECT_EQ(BunkerLiftRaise(&b, car), 0) << "raising a lowering lift";
    EXPECT_EQ(b.liftState, kLiftLowerRequested);
    EXPECT_EQ(b.liftVehicle, car->handle);
    Tick();
    EXPECT_EQ(b.liftState, kLiftLowering);
    EXPECT_EQ(BunkerLiftRaise(&b, car), 0);
    EXPECT_EQ(b.liftState, kLiftLowering);
    if (stale) car->RemoveFromPlay();
    RunLift(7);
    EXPECT_EQ(b.liftState, kLiftLowering) << "an eighth of the travel left";
    EXPECT_EQ(car->removed, 0);
    RunLift(1);
    EXPECT_EQ(car->removed, stale ? 0 : 1);
    EXPECT_FALSE(car->activeLink.linked());
    EXPECT_EQ(b.liftState, kLiftIdle);
    EXPECT_EQ(b.liftVehicle, 0u);
    EXPECT_EQ(b.lift, 0.0f);
  }
}

TEST_F(BunkerTest, TheSignalShowsOnFourTicksOfEveryEightWhileAVehicleStaysOnTheBunker) {
  Build();
  Bunker& b = B(0);
  Bunker& plain = B(1);
  std::string forms;
  for (int tick = 0; tick < 16; ++tick) {
    Tick();
    forms += char('0' + ModelPartOf(b.signalBuilding->model));
    BunkerWake(&b);
    BunkerWake(&plain);
    EXPECT_EQ(plain.awake, 1);
  }
  EXPECT_EQ(forms, "0011110000111100");
  // Left alone, the bunker runs its countdown out and sleeps; the plain one at once.
  Tick();
  EXPECT_TRUE(Asleep(plain));
  for (int tick = 0; tick < 8; ++tick) Tick();
  EXPECT_TRUE(Asleep(b));
  EXPECT_EQ(ModelPartOf(b.signalBuilding->model), 0);
  // A busy lift is not woken.
  ASSERT_EQ(BunkerLiftRaise(&plain, nullptr), 1);
  plain.wakeFlag = 0;
  BunkerWake(&plain);
  EXPECT_EQ(plain.wakeFlag, 0);
}

TEST_F(BunkerTest, TheKillBoxTakesMinesAndMenInXAndZAtAnyHeightOneAFrame) {
  Build();
  Bunker& b = B(0);
  const Vec3 c = Centre(b);
  g_mineManager = &mines_;
  g_manManager = &men_;
  // h = 5: inside strictly, in x and z only.
  const std::vector<Victim*> m = Victims(&mines_, {{c.x + 4.9f, c.y + 100, c.z}, {c.x, c.y - 50, c.z - 4.9f},
                                                   {c.x + 5, c.y, c.z}, {c.x, c.y, c.z + 6}});
  const std::vector<Victim*> people = Victims(&men_, {{c.x - 4, c.y + 30, c.z + 4}, {c.x - 5, c.y, c.z}});
  ASSERT_EQ(BunkerLiftRaise(&b, nullptr), 1);
  Tick();
  Frame(40);
  EXPECT_FALSE(m[0]->activeLink.linked()) << "a mine high above the box";
  EXPECT_TRUE(m[1]->activeLink.linked()) << "the walk ends after a removal";
  Frame(40);
  EXPECT_FALSE(m[1]->activeLink.linked()) << "the next frame takes the second";
  Frame(40);
  EXPECT_TRUE(m[2]->activeLink.linked()) << "on the edge";
  EXPECT_TRUE(m[3]->activeLink.linked());
  EXPECT_EQ(people[0]->damage, (std::vector<int>{30, 30, 30})) << "every moving frame, obj_mine.damage";
  EXPECT_TRUE(people[1]->damage.empty());
  // An idle lift catches nothing.
  b.liftState = kLiftIdle;
  Frame(40);
  EXPECT_EQ(people[0]->damage.size(), 3u);
}

TEST_F(BunkerTest, TheKillBoxDestroysVehiclesInItsHeightSparesTheLiftVehicleAndGodMode) {
  Build();
  Bunker& b = B(0);
  const Vec3 c = Centre(b);
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  struct Row {
    int colour;
    Vec3 offset;
    bool god;
    bool onLift;
    int destroyed;
    bool announced;
  };
  const Row rows[] = {
      {2, {0, 0, 0}, false, false, 1, true},     // caught
      {3, {0, 0, 0}, true, false, 0, true},      // god mode survives, the text goes out
      {0, {0, 0, 0}, false, true, 0, false},     // the lift's own vehicle
      {2, {0, 4.5f, 0}, false, false, 0, false}, // above the box's height
      {2, {7.9f, 0, 0}, false, false, 1, true},  // its body reaches into the box
      {2, {8.1f, 0, 0}, false, false, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.colour << " at " << row.offset.x << "," << row.offset.y);
    LiftVehicle* v = Car(row.colour, c + row.offset);
    P(row.colour).godMode = row.god ? 1 : 0;
    g_netSendLog.clear();
    b.liftState = kLiftIdle;
    ASSERT_EQ(BunkerLiftLower(&b, row.onLift ? v : nullptr), 1);
    if (!row.onLift) b.liftVehicle = 0;
    Tick();
    Frame(40);
    EXPECT_EQ(v->exploded, row.destroyed);
    EXPECT_EQ(v->destroyed, row.destroyed);
    ASSERT_EQ(g_netSendLog.size(), row.announced ? 1u : 0u);
    if (row.announced) {
      EXPECT_EQ(g_netSendLog.back().kind, "event");
      EXPECT_EQ(g_netSendLog.back().target, 7u);
      EXPECT_EQ(g_netSendLog.back().bytes, (std::vector<std::uint8_t>{std::uint8_t(row.colour), 0}));
    }
    v->RemoveFromPlay();
  }
}

TEST_F(BunkerTest, TheKillBoxBreaksWrecksOnTheLift) {
  Build();
  Bunker& b = B(0);
  ASSERT_EQ(BuildHulkPool(nullptr), kResultOk);
  ModelInstanceOf<1> body{};
  body.layout = "*";
  body.parts[0].model = std::uint32_t(kCar);
  body.parts[0].rot[0] = body.parts[0].rot[4] = body.parts[0].rot[8] = 1.0f;
  const Vec3 c = Centre(b);
  std::memcpy(body.parts[0].pos, &c, sizeof body.parts[0].pos);
  Hulk* wreck = SpawnHulk(nullptr, *body.instance(), body.parts[0], 40, kHulkAtRest, {}, {});
  ASSERT_NE(wreck, nullptr);
  ASSERT_EQ(BunkerLiftRaise(&b, nullptr), 1);
  Tick();
  Frame(40);
  EXPECT_FALSE(wreck->activeLink.linked()) << "hulk_strength + 1 breaks the strongest ground wreck";
}

TEST_F(BunkerTest, ADescentRecordIsWrittenWhenLocalAndReadOnlyForAVehicleOnAnIdleLift) {
  Build();
  Bunker& b = B(1);
  LiftVehicle* car = Car(1, Centre(b));
  LiftVehicle* other = Car(2, {0, 0, 0});
  // Written only in a network game by the machine that runs the colour.
  struct WriteRow {
    bool net;
    std::uint32_t machine;
    std::uint32_t bytes;
  };
  for (const WriteRow& row : {WriteRow{false, 0, 0}, WriteRow{true, 5, 0}, WriteRow{true, 0, 5}}) {
    g_netGame = row.net ? reinterpret_cast<NetGameSession*>(game_) : nullptr;  // only tested for null
    g_colourMachineTable[1] = row.machine;
    NetBufferBegin(&g_GameBuffer, 0x20);
    TickRecordsBegin();
    b.liftState = kLiftIdle;
    ASSERT_EQ(BunkerLiftLower(&b, car), 1);
    Tick();
    ASSERT_EQ(NetBufferLength(&g_GameBuffer), 1 + row.bytes) << row.net << " " << row.machine;
    if (row.bytes)
      EXPECT_EQ(std::vector<std::uint8_t>(g_GameBuffer.begin + 1, g_GameBuffer.begin + 6),
                (std::vector<std::uint8_t>{kObjectBunker, 1, b.poolIndex, kLiftLowerRequested, car->poolIndex}))
          << "{type, count, pool index}, the state, the vehicle";
  }
  g_colourMachineTable[1] = 0;

  // Read: {state, vehicle reference}.
  const std::uint8_t wreckRef = 200;  // no roster vehicle has this index
  struct ReadRow {
    std::vector<std::uint8_t> bytes;
    std::uint8_t busyState;
    bool taken;
    bool failed;
  };
  const ReadRow rows[] = {
      {{2, car->poolIndex}, kLiftIdle, true, false},
      {{2, other->poolIndex}, kLiftIdle, true, false},    // any vehicle of the roster
      {{1, car->poolIndex}, kLiftIdle, false, false},     // not a descent
      {{2, 255}, kLiftIdle, false, false},                // no object
      {{2, wreckRef}, kLiftIdle, false, false},           // not a vehicle
      {{2, car->poolIndex}, kLiftRaising, false, false},  // the lift is busy
      {{2}, kLiftIdle, false, true},                      // truncated
  };
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.bytes[0]) << " " << (row.bytes.size() > 1 ? row.bytes[1] : -1));
    b.liftState = row.busyState;
    b.liftVehicle = 0;
    b.SetLift(0.0f);
    std::vector<std::uint8_t> data = row.bytes;
    NetMessageBuffer in{};
    NetBufferAttach(&in, data.data(), std::uint32_t(data.size()));
    b.ReadState(&in, 0);
    EXPECT_EQ(NetBufferFailed(&in), row.failed);
    EXPECT_EQ(b.liftState, row.taken ? kLiftLowerRequested : row.busyState);
    EXPECT_EQ(b.lift, row.taken ? 1.0f : 0.0f);
    if (row.taken) EXPECT_EQ(b.liftVehicle, (row.bytes[1] == car->poolIndex ? car : other)->handle);
  }
  // A stale vehicle (out of play) is no vehicle.
  other->RemoveFromPlay();
  b.liftState = kLiftIdle;
  std::uint8_t stale[2] = {2, other->poolIndex};
  NetMessageBuffer in{};
  NetBufferAttach(&in, stale, 2);
  b.ReadState(&in, 0);
  EXPECT_EQ(b.liftState, kLiftIdle);
}

TEST_F(BunkerTest, TheLiftFloorPointAndHeightFollowThePlatform) {
  Build();
  Bunker& b = B(1);
  const Vec3 origin = b.GetMatrix()->Translation();
  float heading = -1.0f;
  Vec3 out{};
  b.SetLift(1.0f);
  EXPECT_EQ(BunkerLiftPosition(&b, 1.5f, &out, &heading), &out);
  EXPECT_FLOAT_EQ(out.x, origin.x);
  EXPECT_FLOAT_EQ(out.y, origin.y + 1.5f);
  EXPECT_FLOAT_EQ(out.z, origin.z);
  EXPECT_FLOAT_EQ(heading, kHalfPi) << "colour 1's heading byte: a quarter turn";
  b.SetLift(0.5f);
  const Vec3* shared = BunkerLiftPosition(&b, 0.0f, nullptr, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_FLOAT_EQ(shared->y, origin.y - 0.5f * g_worldSettings.obj_bunker.pit_depth);
  EXPECT_FLOAT_EQ(BunkerLiftHeight(&b, 2.0f), origin.y - 0.5f * g_worldSettings.obj_bunker.pit_depth + 2.0f);
  // Not a bunker: nothing to stand on.
  LiftVehicle* car = Car(1, {1, 2, 3});
  EXPECT_EQ(BunkerLiftRaise(car, car), 0);
  EXPECT_EQ(BunkerLiftLower(nullptr, car), 0);
  BunkerWake(car);
  EXPECT_FLOAT_EQ(BunkerLiftHeight(car, 2.0f), 0.0f);
}

}  // namespace
