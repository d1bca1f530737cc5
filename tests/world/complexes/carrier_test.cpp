// Carriers on a small generated map with fake models: the pool built at the buoys (one
// per colour), steering along the chains and to the far point, the lift cycles and the
// crush above the moving lift, the boat bay's release, opening, retrieval and closing,
// damage on the owner's machine and forwarding from the others, sinking, sailing away,
// the state record with its replay and its refusal of bad records, and one carrier per
// tick message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/bases/men.h"
#include "game/world/carriers/buoy_kind.h"
#include "game/world/carriers/carrier.h"
#include "game/world/carriers/carrier_tables.h"
#include "game/world/effects/core/pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/lift_fakes.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/world/complexes/complex_map_fixture.h"
#include "tests/world/map_test_support.h"

namespace {

// Arbitrary model handles for the fake models. They need only differ from one another, since SetUp
// registers a box and a radius for each before a map is loaded.
constexpr ModelHandle kHull = 300, kPiece = 301, kCar = 200;
constexpr float kDeg = 0.017453292519943295f;

using CargoVehicle = testsupport::RecordingVehicle;
using Victim = testsupport::DamageRecorder;

// Shortens the buoy lists in the tests. The arguments are cut to the narrow fields of the map
// record without a check, so values must fit. `next` is an index into the same list, and 255 in
// `owner` or `next` means none.
Buoy MakeBuoy(int x, int z, int owner, int next, int flags = 0) {
  Buoy b{};
  b.x = std::int16_t(x);
  b.z = std::int16_t(z);
  b.owner = std::uint8_t(owner);
  b.next = std::uint8_t(next);
  b.flags = std::uint8_t(flags);
  return b;
}

// Shared world for the tests: a carrier pool on a fake map, driven by hand. Tick runs the
// carriers' logic step and Frame their per-frame step, so a test can stop exactly on a timer
// boundary between the two; Run couples both with the game clock. Local and World convert between
// map space and the carrier's own frame, which lets the checks hold wherever the carrier stands.
class CarrierTest : public complextest::ComplexMapTest {
 protected:
  // Some tests call TearDown and SetUp again between their cases, so everything a case may change
  // has to be set afresh here. The game clock starts at 10000 ms, and the send times expected
  // further down are counted from that value.
  void SetUp() override {
    ComplexMapTest::SetUp();
    // Many expected numbers come from this box. Its bottom at -10.3 puts an afloat carrier at y =
    // 10.3, its z range gives a length of 100 + 81.3 = 181.3, and its x range a width of 14 + 26 =
    // 40.
    models_.Set(kHull, {{-26, -10.3f, -81.3f}, {14, 9, 100}}, 100.0f);
    models_.Set(kPiece, {{-1, -1, -1}, {1, 1, 1}}, 1.7f);
    models_.Set(kCar, {{-3, 0, -3}, {3, 3, 3}}, 5.0f);
    auto& s = g_worldSettings.obj_carrier;
    // Every part gets the same small fake model. The tests compare part offsets and handles, never
    // part shapes, so one box serves for them all.
    for (ModelHandle* m : {&s.model_deck, &s.model_top, &s.model_radar, &s.model_lift, &s.model_door,
                           &s.model_interior, &s.model_boatdoor, &s.model_gunbase, &s.model_gunbbase, &s.model_gun,
                           &s.model_sambase, &s.model_sam, &s.model_boatramp, &s.model_boatbay})
      *m = kPiece;
    s.model_base = kHull;
    g_worldSettings.tickMs = 125;
    g_worldSettings.gameTimeMs = 10000;
    SetTickTime(125);
    ASSERT_NO_FATAL_FAILURE(StartOfflineMessages());
    for (RosterRecord& r : g_playerRoster) r.flags = 0;
    // Starts from an empty effect list of known size, because the sinking test counts the water
    // effects in it and must not find those of an earlier case.
    PyroListFree();
    PyroListCreate(300);
  }
  // Vehicles go first, while the object table and the pools they are registered in still exist;
  // the map goes last, since carriers hold pointers to its buoys.
  void TearDown() override {
    RemoveRosterVehicles();
    PyroListFree();
    EndGameAndPools();
    // Some of these globals may point at managers that are members of the fixture. They are
    // cleared so that the next test does not walk managers that have been destroyed.
    g_vehicleRoster = g_mineManager = g_manManager = g_wreckManager = g_carrierManager = nullptr;
    ReleaseMap();
  }

  // A grass map of 16 x 16 cells of 250 units (centre (2000, 2000)) with the buoys,
  // then the game.
  void Load(const std::vector<Buoy>& buoys) {
    // 16 cells of 250 units make a map 4000 units wide, hence the centre at (2000, 2000). The
    // centre matters to the far point, which lies on the line from it through the carrier.
    MapFile f = maptest::GrassMap("Carriers", MapCell{0, 0, 0});
    f.cellSize = 250.0f;
    f.buoys = buoys;
    ASSERT_EQ(maptest::LoadMapFile(map_, f, "Carriers"), kResultOk) << testsupport::ConsoleText();
    StartGame();
  }
  // Colour 0's carrier at (1000, 1000) heading north for a buoy far away.
  Carrier& Build(std::vector<Buoy> buoys = {MakeBuoy(1000, 1000, 0, 1), MakeBuoy(1000, 3900, 255, 255)}) {
    // The default second buoy is 2900 units north. At 5 units a second that is 580 s of sailing,
    // so no test that uses the defaults reaches it and the heading stays at 0.
    Load(buoys);
    EXPECT_EQ(BuildCarriers(nullptr), kResultOk);
    return *AsCarrier(game_->participants[0].carrier);
  }

  CargoVehicle* Vehicle(int colour, std::uint32_t kind, const Vec3& at) {
    return RosterVehicle(colour, kind, kCar, 5.0f, at);
  }
  std::vector<Victim*> Victims(testsupport::TestManager* manager, const std::vector<Vec3>& at) {
    std::vector<Victim*> out = testsupport::SpawnRecorders(manager, at, std::uint32_t(kCar));
    EXPECT_EQ(out.size(), at.size());
    return out;
  }

  // Does not move the game clock, so a test may tick repeatedly to step the state machine without
  // anything becoming due by time.
  static void Tick() {
    SetTickTime(125);
    g_carriers.TickAll();
  }
  // The lift, door and boat timers advance here by `ms`. A length of 0 leaves the timer alone but
  // still poses the parts, which the lift and radar tests use. The step length stays set
  // afterwards until the next Tick or Frame changes it.
  static void Frame(int ms = 125) {
    SetTickTime(std::uint32_t(ms));
    g_carriers.FrameAll();
  }
  // Game time runs on by ticks of 125 ms, each with one frame of the same length.
  static void Run(int ms) {
    // A length that is not a multiple of 125 is rounded up to the next whole tick. The clock moves
    // before the tick, so the first tick of a run already sees the later time.
    for (int t = 0; t < ms; t += 125) {
      g_worldSettings.gameTimeMs += 125;
      Tick();
      Frame();
    }
  }
  static Vec3 Local(Carrier& c, const Vec3& world) {
    Vec3 l;
    FrameWorldToLocal(c.Matrix(), &l, world);
    return l;
  }
  static Vec3 World(Carrier& c, const Vec3& local) { return Vec3Transform(local, c.Matrix()); }
  static Vec3 Offset(const ModelPart& p) { return {p.pos[0], p.pos[1], p.pos[2]}; }

  testsupport::TestManager mines_{10}, men_{kObjectMan}, wrecks_{3};
};

// ---- Construction -----------------------------------------------------------------------

TEST_F(CarrierTest, OneCarrierPerColourAtItsFirstBuoyInFileOrder) {
  // Colour 2 owns the buoys 0, 1 and 3. Only the first of them in list order may give a carrier,
  // so buoy 3 must neither add a second one nor move the first. With colour 5 that makes two
  // carriers, numbered in the order in which their buoys were found.
  Load({MakeBuoy(500, 600, 2, 1), MakeBuoy(900, 600, 2, 255), MakeBuoy(400, 400, 255, 255),
        MakeBuoy(700, 900, 2, 0), MakeBuoy(300, 1200, 5, 255)});
  ASSERT_EQ(BuildCarriers(nullptr), kResultOk);
  EXPECT_EQ(g_carriers.count, 2);
  EXPECT_EQ(g_carrierManager, &g_carriers);
  EXPECT_TRUE(g_carriers.listLink.linked());
  EXPECT_FLOAT_EQ(g_carriers.coverRangeSquared, g_worldSettings.sam_carrier.range * g_worldSettings.sam_carrier.range);

  const struct {
    int colour;
    Vec3 at;
    float speed;
    Vec3 target;  // y taken from the carrier
    int buoy;
  } cases[] = {
      // Colour 2 heads for buoy 1 at full speed.
      {2, {500, 10.3f, 600}, 5.0f, {900, 10.3f, 600}, 1},
      // Colour 5's buoy has no next: it stands, its target 256 cells out from the centre.
      {5, {300, 10.3f, 1200}, 0.0f, {-57608.397f, 10.3f, -26051.010f}, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    Carrier* carrier = AsCarrier(P(c.colour).carrier);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(CarrierOfColour(c.colour), carrier);
    const Vec3 p = carrier->Position();
    EXPECT_FLOAT_EQ(p.x, c.at.x);
    EXPECT_FLOAT_EQ(p.y, c.at.y) << "the hull's bottom on the water";
    EXPECT_FLOAT_EQ(p.z, c.at.z);
    EXPECT_EQ(carrier->speed, c.speed);
    // Colour 5's far point: the line from the centre (2000, 2000) to the carrier (300, 1200) is
    // (-1700, -800), 1878.83 long. Scaled to 256 * 250 = 64000 it is about (-57908.4, -27251.0),
    // and added to the carrier's position it gives (-57608.4, -26051.0).
    EXPECT_NEAR(carrier->targetPoint.x, c.target.x, 0.05f);
    EXPECT_FLOAT_EQ(carrier->targetPoint.y, c.target.y);
    EXPECT_NEAR(carrier->targetPoint.z, c.target.z, 0.05f);
    EXPECT_EQ(carrier->BuoyIndex(), c.buoy);
    // Headings are measured from +z towards +x, hence atan2(dx, dz). Colour 2's target lies 400
    // units along +x, which is 90 degrees. A new carrier already faces its target, so its wanted
    // heading equals its heading and it does not begin with a turn.
    EXPECT_NEAR(carrier->Heading(), std::atan2(c.target.x - c.at.x, c.target.z - c.at.z), 1e-5f);
    EXPECT_FLOAT_EQ(carrier->headingTarget, carrier->Heading());
    EXPECT_EQ(carrier->instance.colour, c.colour);
    EXPECT_EQ(carrier->instance.team, kNoColour) << "the team comes with the player";
    EXPECT_EQ(carrier->instance.flags, 0x10);
    EXPECT_STREQ(carrier->instance.layout, kCarrierLayoutNormal);
    EXPECT_EQ(carrier->state, kCarrierIdle);
    EXPECT_EQ(carrier->strength, 10.0f);
    EXPECT_TRUE(carrier->activeLink.linked());
    EXPECT_EQ(carrier->nextSend, std::int32_t(g_worldSettings.gameTimeMs));
  }
  for (int colour : {0, 1, 3, 4, 6})
    EXPECT_EQ(P(colour).carrier, nullptr) << colour;
  EXPECT_EQ(AsCarrier(P(2).carrier)->poolIndex, 0);
  EXPECT_EQ(AsCarrier(P(5).carrier)->poolIndex, 1);
  // The shared hull corners from the hull's box; the mounts hang in their parts.
  EXPECT_EQ(g_carrierHullCorners.front.x, -26.0f);
  EXPECT_EQ(g_carrierHullCorners.front.z, -81.3f);
  EXPECT_EQ(g_carrierHullCorners.back.z, 100.0f);
  EXPECT_EQ(g_carrierHullCorners.side.x, 14.0f);
  Carrier* c = AsCarrier(P(2).carrier);
  EXPECT_EQ(c->cannons[4].parts, &c->instance.parts[15]);
  EXPECT_EQ(c->launchers[1].parts, &c->instance.parts[21]);
  EXPECT_FLOAT_EQ(c->launchers[1].limits->minYaw, 62.0f * kDeg);
  // The lift door 0 is turned by 270 degrees: its x axis along +z.
  const ModelPart& door = c->instance.parts[kCarrierPartLiftDoors];
  // rot[0] to rot[2] hold the part's x axis in the parent's frame, so a 1 in rot[2] means that
  // this axis points along +z.
  EXPECT_NEAR(door.rot[2], 1.0f, 1e-6f);
}

// Pool construction is all or nothing: the first carrier fits, the second finds no slot, and the
// first must then be taken out of the object table and away from its participant as well.
TEST_F(CarrierTest, ACarrierThatCannotBeAddedEmptiesThePool) {
  Load({MakeBuoy(500, 600, 0, 255), MakeBuoy(900, 600, 1, 255)});
  // Room for one object only.
  const std::uint32_t saved = g_objectTable.nextSlot;
  // Leaves the last slot as the only free one. The counter is put back straight after the build,
  // so that the later clean-up works with the table's real state.
  g_objectTable.nextSlot = kObjectTableSize - 1;
  EXPECT_EQ(BuildCarriers(nullptr), kResultOutOfMemory);
  g_objectTable.nextSlot = saved;
  EXPECT_EQ(g_carriers.count, 0);
  EXPECT_EQ(P(0).carrier, nullptr);
  EXPECT_EQ(P(1).carrier, nullptr);
  EXPECT_EQ(g_objectTable.slots[kObjectTableSize - 1], nullptr);
}

// ---- Steering -----------------------------------------------------------------------------

TEST_F(CarrierTest, AtTheEndOfItsChainItStopsAbout12AndAHalfUnitsOn) {
  Carrier& c = Build({MakeBuoy(1000, 1000, 0, 1), MakeBuoy(1000, 1100, 255, 255)});
  // A bound for the loop, so that a carrier which never reaches its buoy fails the test instead of
  // hanging it. The buoy is 100 units away, 20 s or 160 ticks at full speed, well below 400.
  int ticks = 0;
  while (c.buoy && ticks++ < 400) Run(125);
  ASSERT_EQ(c.buoy, nullptr) << "it took the chain's end";
  EXPECT_EQ(c.speed, 5.0f) << "the speed is not changed at the buoy";
  const Vec3 at = c.Position();
  Run(5000);
  // From 5 units a second to 0 in 5 s is a slowdown of 1 unit a second squared, and the way
  // covered is 5 * 5 / 2 = 12.5. The tolerance of 0.7 leaves room for one tick of travel, 0.625
  // units.
  EXPECT_EQ(c.speed, 0.0f) << "stopped after 5 s";
  EXPECT_NEAR(Vec3Length(c.Position() - at), 12.5f, 0.7f);
  Run(2000);
  EXPECT_NEAR(Vec3Length(c.Position() - at), 12.5f, 0.7f) << "and stays";
}

// Only the lowest flag bit counts: 1 lets the carrier go on to the next buoy, while 0 and 0xFE,
// which has every other bit set, send it to the far point. An ordinary carrier slows down when its
// chain ends; one that is sailing away keeps its speed.
TEST_F(CarrierTest, ASailingAwayCarrierFollowsItsBuoysOnlyWhileTheirFlagBitIsSet) {
  const struct {
    int flags;
    bool followsOn;
  } cases[] = {{0, false}, {1, true}, {0xFE, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.flags);
    Carrier& c = Build({MakeBuoy(1000, 1000, 0, 1), MakeBuoy(1000, 1030, 255, 2, k.flags),
                        MakeBuoy(1500, 1030, 255, 1)});
    c.state = kCarrierSailingAway;
    Vehicle(1, kObjectTank, {1000, 0, 1100});  // near: it stays in play
    // Buoy 1 is 30 units ahead and counts as reached at 24, so 6 units of sailing are enough. In 2
    // s the carrier covers 10.
    Run(2000);  // within 24 units of buoy 1
    if (k.followsOn) {
      EXPECT_EQ(c.BuoyIndex(), 2);
      EXPECT_FLOAT_EQ(c.targetPoint.x, 1500.0f);
    } else {
      EXPECT_EQ(c.buoy, nullptr);
      EXPECT_GT(Vec3Length(c.targetPoint - c.Position()), 2000.0f) << "the far point";
      Run(2000);
      EXPECT_EQ(c.speed, 5.0f) << "at full speed";
    }
    // Each case needs its own map, so the whole fixture is taken down and built again. The SetUp
    // after the last case leaves a valid world for the TearDown that gtest calls itself.
    TearDown();
    SetUp();
  }
}

// The four buoys form a square with sides of 300 units. 3000 ticks are 375 s, or 1875 units of
// sailing, which is more than one round and so also covers the step from buoy 3 back to buoy 0.
TEST_F(CarrierTest, AClosedChainKeepsTheCarrierCirclingAndTurningAtItsRate) {
  Carrier& c = Build({MakeBuoy(1000, 1000, 0, 1), MakeBuoy(1000, 1300, 255, 2), MakeBuoy(1300, 1300, 255, 3),
                      MakeBuoy(1300, 1000, 255, 0)});
  std::vector<int> visited;
  float largestTurn = 0.0f;
  for (int i = 0; i < 3000; ++i) {
    const float before = c.Heading();
    Run(125);
    largestTurn = std::max(largestTurn, std::fabs(AngleDelta(c.Heading(), before)));
    // Records a buoy only when it changes. A carrier that skipped a buoy or went back would break
    // the check below, which wants each index to be the one before plus 1, modulo 4.
    if (visited.empty() || visited.back() != c.BuoyIndex()) visited.push_back(c.BuoyIndex());
  }
  ASSERT_GE(visited.size(), 6u);
  for (std::size_t i = 1; i < visited.size(); ++i) EXPECT_EQ(visited[i], (visited[i - 1] + 1) % 4);
  // 3 degrees a second over 0.125 s is 0.375 degrees, about 0.00654 radians. Comparing the largest
  // turn for equality proves both that the limit holds and that the carrier uses it in full.
  EXPECT_NEAR(largestTurn, 3.0f * kDeg * 0.125f, 1e-4f) << "3 degrees a second";
  EXPECT_EQ(c.speed, 5.0f);
}

// ---- Requests, the lift and the crush -------------------------------------------------------

TEST_F(CarrierTest, RequestsAreTakenOnlyByAnIdleCarrier) {
  Carrier& c = Build();
  CargoVehicle* heli = Vehicle(0, kObjectHeli, c.Position());
  using RequestFn = int (*)(GameObject*, GameObject*);
  const struct {
    RequestFn request;
    CarrierState next;
    std::int32_t timer;
  } requests[] = {{CarrierRequestLaunch, kCarrierLaunchRequested, 0},
                  {CarrierRequestLanding, kCarrierLandingRequested, 1000},
                  {CarrierRequestBoatRelease, kCarrierReleaseRequested, 0}};
  for (const auto& r : requests) {
    // A refused request must leave no trace. The state, timer and cargo get recognisable values
    // first, because overwriting the cargo of a busy carrier would lose the vehicle it is
    // handling.
    for (std::uint8_t busy : {kCarrierLiftRising, kCarrierBayWaiting, kCarrierSailingAway, kCarrierSunk}) {
      c.state = busy;
      c.timer = 77;
      c.cargo = 5;
      EXPECT_EQ(r.request(&c, heli), 0) << int(busy);
      EXPECT_EQ(c.state, busy);
      EXPECT_EQ(c.timer, 77);
      EXPECT_EQ(c.cargo, 5u);
    }
    c.state = kCarrierIdle;
    EXPECT_EQ(r.request(&c, heli), 1);
    EXPECT_EQ(c.state, r.next);
    EXPECT_EQ(c.timer, r.timer);
    EXPECT_EQ(c.cargo, heli->handle);
    c.state = kCarrierIdle;
    // A request without an object is still accepted, but it leaves the cargo handle as it was. 9
    // is only a marker for that.
    c.cargo = 9;
    EXPECT_EQ(r.request(&c, nullptr), 1) << "no object: the cargo stays";
    EXPECT_EQ(c.cargo, 9u);
  }
  EXPECT_EQ(CarrierRequestLaunch(nullptr, heli), 0);
  EXPECT_EQ(CarrierRequestLaunch(heli, heli), 0) << "not a carrier";
}

// Follows one aircraft up and down again. Requests only note the wish; the next Tick starts the
// movement, Frame moves the timer and the parts, and a later Tick sees that the time is over and
// hands the aircraft on. The two ends differ: the rise is over when the timer is above 2500, the
// descent when it is below 0.
TEST_F(CarrierTest, TheLiftRaisesAnAircraftWithItsDoorsAndTakesALandedOneDown) {
  Carrier& c = Build();
  c.speed = 0.0f;
  CargoVehicle* heli = Vehicle(0, kObjectHeli, c.Position());
  ASSERT_EQ(CarrierRequestLaunch(&c, heli), 1);
  Tick();
  EXPECT_EQ(c.state, kCarrierLiftRising);
  EXPECT_EQ(CarrierRequestLanding(&c, heli), 0) << "busy with the lift";
  // The pose along the rise: the lift, the doors, the layout, the lift frame.
  const struct {
    int ms;
    float liftY;
  } poses[] = {{0, -5.87f}, {1250, 2.115f}, {2500, 10.1f}};
  // Carried over from pose to pose, so the timer runs on: ten frames take it from 0 to 1250 and
  // ten more to 2500.
  int done = 0;
  for (const auto& p : poses) {
    SCOPED_TRACE(p.ms);
    for (; done < p.ms; done += 125) Frame();
    const float f = float(p.ms) / 2500.0f;
    // A frame of 0 ms poses the lift where the timer stands.
    Frame(0);
    EXPECT_EQ(c.timer, p.ms);
    EXPECT_STREQ(c.instance.layout, kCarrierLayoutLift);
    EXPECT_NEAR(c.instance.parts[kCarrierPartLift].pos[1], p.liftY, 1e-4f);
    for (int k = 0; k < 4; ++k) {
      // The doors move in a straight line with the lift's timer. At 1250 ms f is 0.5, so each door
      // stands at its base plus half its opening vector, and the lift is halfway between -5.87 and
      // 10.1, at 2.115.
      const Vec3 want = kCarrierDoorTable[k].base + kCarrierDoorTable[k].opening * f;
      const Vec3 got = Offset(c.instance.parts[kCarrierPartLiftDoors + k]);
      EXPECT_NEAR(Vec3Length(got - want), 0.0f, 1e-4f) << k;
    }
    Mat34 frame;
    // The frame comes back in map space. It is taken into the carrier's own frame to show that it
    // follows the lift part and keeps its x and z during the rise.
    CarrierLiftFrame(&c, &frame);
    const Vec3 local = Local(c, frame.Translation());
    EXPECT_NEAR(local.x, -7.26f, 1e-3f);
    EXPECT_NEAR(local.y, p.liftY, 1e-3f);
    EXPECT_NEAR(local.z, -47.54f, 1e-3f);
    EXPECT_EQ(heli->detached, 0);
  }
  // The timer stands at exactly 2500 here, which does not end the rise. The frame below takes it
  // to 2625, and the tick after that releases the aircraft.
  Tick();
  EXPECT_EQ(heli->detached, 0) << "only past the lift time";
  Frame();
  Tick();
  EXPECT_EQ(heli->detached, 1);
  EXPECT_EQ(c.state, kCarrierIdle);
  EXPECT_EQ(c.cargo, 0u);
  EXPECT_STREQ(c.instance.layout, kCarrierLayoutNormal);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.instance.parts[kCarrierPartLiftDoors + k].pos[1], -5.87f);

  // Landing: the timer counts down from the lift time; stowed once it has passed 0.
  ASSERT_EQ(CarrierRequestLanding(&c, heli), 1);
  // The request's own timer of 1000 does not shorten the descent: the tick that starts it sets the
  // timer to the full 2500.
  EXPECT_EQ(c.timer, 1000);
  Tick();
  EXPECT_EQ(c.state, kCarrierLiftLowering);
  EXPECT_EQ(c.timer, 2500);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(c.timer, 0);
  Tick();
  EXPECT_EQ(heli->removed, 0) << "0 is not past";
  Frame();
  EXPECT_EQ(c.timer, -125);
  EXPECT_STREQ(c.instance.layout, kCarrierLayoutNormal) << "the timer is off the lift's travel";
  Mat34 frame;
  CarrierLiftFrame(&c, &frame);
  EXPECT_NEAR(Local(c, frame.Translation()).y, -5.87f, 1e-3f) << "the lift frame at the bottom";
  Tick();
  EXPECT_EQ(heli->removed, 1);
  EXPECT_EQ(c.state, kCarrierIdle);
  // The tick before this one only ended the cycle. It takes one more, with the carrier idle from
  // the start, to put the lift back up at deck height.
  Tick();
  EXPECT_EQ(c.instance.parts[kCarrierPartLift].pos[1], 10.1f) << "the idle lift is up";
}

// The box reaches between 4.9 and 5.1 units from the crush point along x, and z is limited too.
// Height is ignored for mines, one of which goes at 300 units above, but it counts for vehicles:
// the one 20 above survives. The lift's own cargo and a player in god mode are spared.
TEST_F(CarrierTest, TheMovingLiftCrushesWhatStandsOverItButItsOwnAircraft) {
  Carrier& c = Build();
  c.speed = 0.0f;
  const Vec3 crush = World(c, kCarrierCrushPoint);
  // Offsets are given in the carrier's axes and then taken to map space, so the box is tested as
  // it turns with the carrier.
  auto above = [&](float dx, float dy, float dz) { return World(c, kCarrierCrushPoint + Vec3{dx, dy, dz}); };
  // Mines: x and z inside the box at any height, and one just outside.
  auto mines = Victims(&mines_, {above(0, 300, 0), above(4.9f, -50, -4.9f), above(5.1f, 0, 0)});
  auto men = Victims(&men_, {above(-4, 0, 2), above(0, 0, 6)});
  auto wrecks = Victims(&wrecks_, {above(0, 1, 0), above(30, 0, 0)});
  g_mineManager = &mines_;
  g_manManager = &men_;
  g_wreckManager = &wrecks_;
  CargoVehicle* passenger = Vehicle(0, kObjectHeli, crush);
  CargoVehicle* stranger = Vehicle(1, kObjectHeli, above(1, 2, 1));
  CargoVehicle* godly = Vehicle(2, kObjectHeli, above(-1, 2, -1));
  CargoVehicle* away = Vehicle(3, kObjectHeli, above(0, 20, 0));
  P(2).godMode = 1;
  // The passenger has to be the cargo before the lift moves, because being the cargo is what sets
  // it apart from the stranger next to it.
  ASSERT_EQ(CarrierRequestLaunch(&c, passenger), 1);
  Tick();
  Frame();

  EXPECT_FALSE(mines[0]->activeLink.linked()) << "far above";
  EXPECT_FALSE(mines[1]->activeLink.linked()) << "below, at the corner";
  EXPECT_TRUE(mines[2]->activeLink.linked());
  // Mines are taken out of play outright, while men and wrecks are hit for damage read from the
  // settings. The recorded list must hold a single entry, so one tick and one frame hit each
  // victim once.
  EXPECT_EQ(men[0]->damage, std::vector<int>{g_worldSettings.obj_mine.damage});
  EXPECT_TRUE(men[1]->damage.empty());
  EXPECT_EQ(wrecks[0]->damage, std::vector<int>{g_worldSettings.obj_asv.hulk_strength});
  EXPECT_TRUE(wrecks[1]->damage.empty());
  const struct {
    CargoVehicle* v;
    int exploded;
  } vehicles[] = {{passenger, 0}, {stranger, 1}, {godly, 0}, {away, 0}};
  for (const auto& k : vehicles) {
    EXPECT_EQ(k.v->exploded, k.exploded) << k.v->poolIndex;
    EXPECT_EQ(k.v->destroyed, k.exploded) << k.v->poolIndex;
  }
  // Idle, nothing is crushed.
  c.state = kCarrierIdle;
  Frame();
  EXPECT_EQ(stranger->exploded, 1);
}

// ---- The boat bay ---------------------------------------------------------------------------

TEST_F(CarrierTest, TheBoatSlidesOutOfTheOpenBayAndIsFreedAtTheEnd) {
  // Release runs through door opening, releasing and door closing. The boat stays the carrier's
  // cargo until the sliding ends; letting go of it there keeps the closing door from stowing it.
  Carrier& c = Build();
  c.speed = 0.0f;
  const auto& s = CarrierSettings();
  CargoVehicle* boat = Vehicle(0, kObjectPtBoat, c.Position());
  const float length = 16.3f;
  Vec3 front, back;
  CarrierBoatPose(&c, length, &front, &back);
  // The reference is the boat's rear tie point, since a released boat lies with its bow towards
  // the stern. The front point follows from it and the length passed in.
  EXPECT_NEAR(Vec3Length(Local(c, back) - Vec3{-18.1236f, -3.3842f, -63.844f}), 0.0f, 1e-3f) << "in the bay";
  EXPECT_NEAR(Vec3Length(front - back), length, 1e-3f);

  ASSERT_EQ(CarrierRequestBoatRelease(&c, boat), 1);
  Tick();
  EXPECT_EQ(c.state, kCarrierReleaseDoorOpening);
  EXPECT_STREQ(c.instance.layout, kCarrierLayoutBay);
  EXPECT_EQ(c.instance.parts[kCarrierPartBay].model, std::uint32_t(s.model_boatramp));
  for (int i = 0; i < 4; ++i) Frame();
  // The door rises 6.75 units in 1000 ms, from -5.8 to 0.95. Four frames are 500 ms, so it stands
  // at -5.8 + 3.375 = -2.425.
  EXPECT_NEAR(c.instance.parts[kCarrierPartBoatDoor].pos[1], -5.8f + 0.5f * 6.75f, 1e-4f) << "half open";
  for (int i = 0; i < 5; ++i) Frame();
  Tick();
  EXPECT_EQ(c.state, kCarrierReleasing);
  EXPECT_EQ(c.timer, 0);
  EXPECT_FLOAT_EQ(c.instance.parts[kCarrierPartBoatDoor].pos[1], 0.95f);
  // The way grows with the square of the time, so the boat starts gently: half of the 3000 ms
  // gives 0.5 * 0.5 = 0.25 of the slide. In z that is -63.844 - 20.461 = -84.305.
  for (int i = 0; i < 12; ++i) Frame();  // 1.5 s of 3: a quarter of the way
  CarrierBoatPose(&c, length, &front, &back);
  const Vec3 quarter = Vec3{-18.1236f, -3.3842f, -63.844f} + Vec3{-5.194f, -8.0061f, -81.8431f} * 0.25f;
  EXPECT_NEAR(Vec3Length(Local(c, back) - quarter), 0.0f, 1e-3f);
  EXPECT_LT(Local(c, front).z, Local(c, back).z) << "the bow points out of the stern";
  // With the 12 frames before, these make 3125 ms, one frame past the end of the slide, so the
  // next tick frees the boat.
  for (int i = 0; i < 13; ++i) Frame();
  Tick();
  EXPECT_EQ(boat->detached, 1);
  EXPECT_EQ(c.state, kCarrierReleaseDoorClosing);
  EXPECT_EQ(c.timer, 1000);
  // Eight frames bring the closing timer from 1000 to exactly 0, and the door counts as closed
  // there. The descending lift differs: it needs a timer below 0.
  for (int i = 0; i < 8; ++i) Frame();
  Tick();
  EXPECT_EQ(c.state, kCarrierIdle);
  EXPECT_EQ(boat->removed, 0) << "the released boat is not the cargo any more";
  EXPECT_FLOAT_EQ(c.instance.parts[kCarrierPartBoatDoor].pos[1], -5.8f);
  EXPECT_STREQ(c.instance.layout, kCarrierLayoutNormal);
}

// Distance is measured from a point at the stern, and the boundary belongs to neither change: the
// bay opens below 60 units and closes above 60. A boat resting at exactly 60 therefore cannot make
// the doors go back and forth.
TEST_F(CarrierTest, TheDrivenBoatNearTheSternOpensTheBayAndItClosesWhenTheBoatLeaves) {
  Carrier& c = Build();
  c.speed = 0.0f;
  const Vec3 stern = World(c, {7.0f, 0.0f, -101.0f});
  CargoVehicle* boat = Vehicle(0, kObjectPtBoat, stern + Vec3{60.0f, 0, 0});
  // Both entries are needed for the bay to react: the boat must be the participant's patrol boat
  // and also the vehicle being driven. Clearing the second alone keeps the bay shut.
  P(0).vehicles[kCountPtBoat] = boat;
  P(0).currentVehicle = boat;
  Tick();
  EXPECT_EQ(c.state, kCarrierIdle) << "60 away is not within";
  boat->SetPosition(stern + Vec3{59.9f, 0, 0});
  P(0).currentVehicle = nullptr;
  Tick();
  EXPECT_EQ(c.state, kCarrierIdle) << "not driven";
  P(0).currentVehicle = boat;
  Tick();
  EXPECT_EQ(c.state, kCarrierBayOpenRequested);
  Tick();
  EXPECT_EQ(c.state, kCarrierBayOpening);
  // The bay part shows another model for a returning boat than for a release, which uses the ramp.
  EXPECT_EQ(c.instance.parts[kCarrierPartBay].model, std::uint32_t(CarrierSettings().model_boatbay));
  for (int i = 0; i < 9; ++i) Frame();
  Tick();
  EXPECT_EQ(c.state, kCarrierBayWaiting);
  boat->SetPosition(stern + Vec3{60.0f, 0, 0});
  Tick();
  EXPECT_EQ(c.state, kCarrierBayWaiting) << "the boundary counts while waiting";
  boat->SetPosition(stern + Vec3{60.1f, 0, 0});
  Tick();
  EXPECT_EQ(c.state, kCarrierBayClosing);
  EXPECT_EQ(boat->detached, 0) << "no cargo was held";
  for (int i = 0; i < 8; ++i) Frame();
  Tick();
  EXPECT_EQ(c.state, kCarrierIdle);
  EXPECT_FLOAT_EQ(c.instance.parts[kCarrierPartBoatDoor].pos[1], -5.8f);
}

// A boat is taken only if the bay stands open, its front tie point is less than 50 units from the
// entry, its heading is near enough to the carrier's (60 degrees pass, 90 do not) and its speed
// relative to the carrier is below 100. Both limits exclude the value itself. A refusal changes
// neither state, cargo nor timer.
TEST_F(CarrierTest, RetrievalTakesABoatHeadingInSlowerThanTheLimit) {
  Carrier& c = Build();
  const Vec3 carrierVelocity = c.Velocity();
  ASSERT_EQ(Vec3Length(carrierVelocity), 5.0f);
  // A boat heading forward along the carrier, its front tie point at retrieve_loc.
  const Vec3 tie = {0.0f, -2.5384f, 6.454f};
  // Gives the boat the carrier's heading plus an offset, then shifts it so that its front tie
  // point, and not its origin, lands on the wanted spot. Without the shift the turned cases would
  // also change the distance to the entry.
  auto boatAt = [&](const Vec3& localTie, float headingOffset) {
    Mat34 m = c.Matrix();
    MatrixRotateYaw(&m, headingOffset);
    const Vec3 tieWorld = World(c, localTie);
    Vec3 r;
    RotateVector(m, &r, tie);
    m.SetTranslation(tieWorld - r);
    return m;
  };
  const Vec3 entry = {3.0f, -10.0f, -90.0f};
  const struct {
    const char* what;
    std::uint8_t state;
    Vec3 tie;
    float heading;
    float relativeSpeed;
    int taken;
  } cases[] = {
      {"in the open bay", kCarrierBayWaiting, entry, 0.0f, 99.9f, 1},
      {"exactly at the speed limit", kCarrierBayWaiting, entry, 0.0f, 100.0f, 0},
      {"bay not open", kCarrierBayOpening, entry, 0.0f, 0.0f, 0},
      {"idle", kCarrierIdle, entry, 0.0f, 0.0f, 0},
      {"49.9 from the entry", kCarrierBayWaiting, entry + Vec3{0, 0, -49.9f}, 0.0f, 0.0f, 1},
      {"50 from the entry", kCarrierBayWaiting, entry + Vec3{0, 0, -50.0f}, 0.0f, 0.0f, 0},
      {"turned away", kCarrierBayWaiting, entry, 90.0f * kDeg, 0.0f, 0},
      {"turned 60 degrees", kCarrierBayWaiting, entry, -60.0f * kDeg, 0.0f, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CargoVehicle* boat = Vehicle(0, kObjectPtBoat, {});
    boat->SetMatrix(boatAt(k.tie, k.heading));
    c.state = k.state;
    c.cargo = 0;
    c.timer = 33;
    // The limit applies to the difference from the carrier's own motion, so that motion is added
    // first. A boat at 99.9 relative passes although its speed over the map may be higher.
    const Vec3 v = carrierVelocity + Vec3{k.relativeSpeed, 0, 0};
    EXPECT_EQ(CarrierTryRetrieveBoat(&c, boat, v), k.taken);
    EXPECT_EQ(c.state, k.taken ? kCarrierBoatTying : k.state);
    EXPECT_EQ(c.cargo, k.taken ? boat->handle : 0u);
    EXPECT_EQ(c.timer, k.taken ? 0 : 33);
  }
}

// The boat is pulled sideways to the tie position, drawn in bow first and stowed when the door has
// closed. While tying, carrier and boat depend on each other: CarrierBoatPose works out the next
// tie points from where the boat is now, and the boat must then be placed on them for the
// following call to get further.
TEST_F(CarrierTest, ARetrievedBoatIsTiedInDrawnInAndStowed) {
  Carrier& c = Build();
  c.speed = 0.0f;
  CargoVehicle* boat = Vehicle(0, kObjectPtBoat, {});
  P(0).vehicles[kCountPtBoat] = boat;
  P(0).currentVehicle = boat;
  const Vec3 tieBack = {0.0f, -2.5384f, -9.8738f};
  const float length = 6.454f + 9.8738f;  // between the boat's tie points
  // The boat set on its tie points, as its own placement does.
  auto place = [&](const Vec3& f, const Vec3& b) {
    Mat34 m = kMat34Identity;
    Vec3 d = f - b;
    d.y = 0.0f;
    MatrixFromDirection(&m, d * (1.0f / Vec3Length(d)));
    Vec3 r;
    RotateVector(m, &r, tieBack);
    m.SetTranslation(b - r);
    boat->SetMatrix(m);
  };
  c.state = kCarrierBoatTying;
  c.timer = 0;
  Vec3 tf, tb;
  // Has to come before the cargo is set. With no boat held the call gives the final tie points;
  // afterwards it would give points on the way there from the boat's position.
  CarrierBoatPose(&c, length, &tf, &tb);  // no boat held: the targets
  place(tf + Vec3{3.0f, 0, 0}, tb + Vec3{3.0f, 0, 0});
  c.cargo = boat->handle;
  int frames = 0;
  // No Frame runs in this loop, so it is CarrierBoatPose that sets the timer from 0 to 1, as the
  // sign that the boat has arrived. A frame covers 10 * 0.125 = 1.25 units, so 3 units need three
  // calls.
  for (; c.timer == 0 && frames < 100; ++frames) {
    Vec3 f, b;
    CarrierBoatPose(&c, length, &f, &b);
    EXPECT_EQ(f.y, -1.0f);
    EXPECT_EQ(b.y, -1.0f);
    place(f, b);
  }
  EXPECT_EQ(c.timer, 1);
  EXPECT_GE(frames, 3) << "pulled at 10 units a second: 3 units take 2.4 frames";
  EXPECT_LE(frames, 4);
  Tick();
  EXPECT_EQ(c.state, kCarrierBoatDrawingIn);
  EXPECT_EQ(c.timer, 4000);
  for (int i = 0; i < 16; ++i) Frame();
  Vec3 f, b;
  CarrierBoatPose(&c, length, &f, &b);
  // The timer counts down from 4000, so 2000 is left and 0.5 * 0.5 = 0.25 of the way out remains.
  // The boat slows as it comes in, the reverse of the release, and here the front tie point is the
  // one that ends in the bay.
  const Vec3 half = Vec3{-18.1236f, -3.3842f, -63.844f} + Vec3{16.0f, 0, -20.4f} * 0.25f;
  EXPECT_NEAR(Local(c, f).x, half.x, 1e-3f);
  EXPECT_NEAR(Local(c, f).z, half.z, 1e-3f);
  for (int i = 0; i < 16; ++i) Frame();
  Tick();
  EXPECT_EQ(c.state, kCarrierBayClosing);
  for (int i = 0; i < 8; ++i) Frame();
  Tick();
  EXPECT_EQ(boat->removed, 1) << "stowed";
  EXPECT_EQ(c.state, kCarrierIdle);

  // A boat that leaves play while being tied in moves the carrier on at once.
  CargoVehicle* other = Vehicle(0, kObjectPtBoat, {});
  // Without this way out the carrier would wait in the tying state for a boat that can no longer
  // arrive.
  c.state = kCarrierBoatTying;
  c.timer = 0;
  c.cargo = other->handle;
  other->RemoveFromPlay();
  Tick();
  EXPECT_EQ(c.state, kCarrierBoatDrawingIn);
}

// ---- Damage ---------------------------------------------------------------------------------

TEST_F(CarrierTest, HitsOnTheOwnersMachineSinkTheCarrierOnceAndOthersForwardThem) {
  Carrier& c = Build();
  // Gives the participant spare aircraft so that the test can see them taken away along with the
  // carrier.
  P(0).vehiclesLeft[kCountHeli] = 2;
  CargoVehicle* attacker = Vehicle(4, kObjectTank, {});
  c.strength = 3.0f;
  testsupport::ClearConsoleLines();
  // 5 points against a strength of 3 leave 0, not -2. The answer 1 says that the hit was applied
  // here.
  EXPECT_EQ(c.TakeDamage(5, 0, attacker), 1);
  EXPECT_EQ(c.strength, 0.0f);
  EXPECT_EQ(testsupport::CountConsoleLines("CD:   5,("), 1) << testsupport::ConsoleText();
  EXPECT_EQ(P(0).carrier, nullptr) << "the participant lost its carrier";
  EXPECT_EQ(P(0).vehiclesLeft[kCountHeli], 0);
  EXPECT_EQ(g_playerRoster[4].flags & ~kRosterClearedFlags, kRosterFlagSankCarrier);  // beside the new game's bits
  EXPECT_EQ(g_lastAttackerColour, kNoColour);
  EXPECT_EQ(c.TakeDamage(5, 0, attacker), 0) << "sunk: no effect";
  EXPECT_EQ(testsupport::ConsoleLines().size(), 1u) << "and silence";

  // Sunk by its own colour: no flag for it.
  Carrier& d = c;
  // The same object is given strength again to stand for a fresh carrier. This time the colour of
  // the last attacker is the carrier's own and no attacker is passed, so the flag may remain on
  // colour 4 alone.
  d.strength = 1.0f;
  g_lastAttackerColour = 0;
  EXPECT_EQ(d.TakeDamage(2, 0, nullptr), 1);
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(g_playerRoster[colour].flags & 0x8000, colour == 4 ? 0x8000u : 0u);

  // With the switch on, nothing anywhere.
  game_->imperviousCarrier = 1;
  d.strength = 5.0f;
  testsupport::ClearConsoleLines();
  EXPECT_EQ(d.TakeDamage(2, 0, attacker), 0);
  EXPECT_EQ(d.strength, 5.0f);
  // Makes colour 0 belong to machine 7, so this machine no longer owns the carrier. The switch has
  // to block the forwarding as well as the damage itself.
  g_colourMachineTable[0] = 7;
  EXPECT_EQ(d.TakeDamage(2, 0, attacker), 0);
  EXPECT_TRUE(testsupport::ConsoleLines().empty());
  EXPECT_TRUE(g_netSendLog.empty());
  game_->imperviousCarrier = 0;

  // Elsewhere: forwarded to the owner machine, whatever the strength, on the same count.
  d.strength = 0.0f;
  EXPECT_EQ(d.TakeDamage(300, 0, attacker), 0);
  EXPECT_EQ(d.TakeDamage(9, 0, nullptr), 0);
  ASSERT_EQ(g_netSendLog.size(), 2u);
  EXPECT_EQ(g_netSendLog[0].target, 7u);
  // The record holds its type, the pool index with the top bit marking a carrier, the attacker's
  // colour and the damage. Damage has one byte, so 300 is sent as 255, though the console line
  // shows 300. Without an attacker the colour is 16.
  EXPECT_EQ(g_netSendLog[0].bytes, (std::vector<std::uint8_t>{0x1F, std::uint8_t(0x80 | d.poolIndex), 4, 255}));
  EXPECT_EQ(g_netSendLog[1].bytes, (std::vector<std::uint8_t>{0x1F, std::uint8_t(0x80 | d.poolIndex), 16, 9}));
  const std::vector<std::string>& lines = testsupport::ConsoleLines();
  ASSERT_EQ(lines.size(), 2u);
  int first = -1, second = -1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "cd: 300,(%d)", &first), 1) << lines[0];
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "cd:   9,(%d)", &second), 1) << lines[1];
  EXPECT_EQ(second, first + 1);
}

// A record is applied only if its index has the top bit, names a carrier in the pool and that
// carrier belongs to this machine. Otherwise it is dropped and not passed on, so two machines that
// disagree about the owner cannot send a hit back and forth.
TEST_F(CarrierTest, AForwardedHitIsAppliedOnlyToACarrierOfThisMachine) {
  Carrier& c = Build();
  const struct {
    const char* what;
    int index;
    std::uint32_t machine;
    int answer;
    float strength;
  } cases[] = {
      {"the carrier's pool index", 0x80, 0, 1, 6.0f},
      {"without the carrier bit", 0x00, 0, 0, 10.0f},
      {"no such carrier", 0x85, 0, 0, 10.0f},
      {"another machine's carrier", 0x80, 3, 0, 10.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    c.strength = 10.0f;
    g_colourMachineTable[0] = k.machine;
    g_netSendLog.clear();
    EXPECT_EQ(CarrierApplyForwardedHit(k.index, 2, 4), k.answer);
    EXPECT_EQ(c.strength, k.strength);
    EXPECT_TRUE(g_netSendLog.empty()) << "never sent on";
  }
  c.strength = 1.0f;
  g_colourMachineTable[0] = 0;
  EXPECT_EQ(CarrierApplyForwardedHit(0x80, 2, 4), 1);
  EXPECT_EQ(g_playerRoster[2].flags & ~kRosterClearedFlags, kRosterFlagSankCarrier) << "charged to the colour the record names";
}

// ---- Repair and sinking -------------------------------------------------------------------

TEST_F(CarrierTest, ADamagedCarrierRepairsUpToItsStrength) {
  Carrier& c = Build();
  c.strength = 4.0f;
  Run(2000);
  // Repair gives 1 point a second: 4 becomes 6 in 2 s. Ten more seconds would reach 16, which
  // shows the cap at 10.
  EXPECT_NEAR(c.strength, 6.0f, 1e-4f);
  Run(10000);
  EXPECT_EQ(c.strength, 10.0f);
}

// The three hull corners sink to different depths, and the pose follows from them: their mean
// gives the height, their differences the tilt. The team is cleared in both cases, the colour only
// with a configured strength of 101.
TEST_F(CarrierTest, ASunkCarrierTiltsSettlesAndLeavesPlay) {
  const struct {
    int dbStrength;
    int colourWhileSinking;
  } cases[] = {{10, 0}, {101, 16}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dbStrength);
    g_worldSettings.obj_carrier.strength = std::int16_t(k.dbStrength);
    Carrier& c = Build();
    const float bottom = c.BottomOffset();
    c.strength = 0.0f;
    Tick();
    ASSERT_EQ(c.state, kCarrierSunk);
    // A send time of 0 lies before any game time used here, so the sinking is due for the next
    // message instead of waiting for the usual interval.
    EXPECT_EQ(c.nextSend, 0) << "sent at once";
    int whirlpools = 0;
    for (Pyro* p = g_pyroList->head; p; p = p->next) whirlpools += dynamic_cast<PyroWater*>(p) ? 1 : 0;
    EXPECT_EQ(whirlpools, 1);
    Run(125);
    EXPECT_EQ(c.instance.colour, k.colourWhileSinking);
    EXPECT_EQ(c.instance.team, 16);
    Run(20000 - 125);
    EXPECT_TRUE(c.activeLink.linked());
    EXPECT_NEAR(c.sinkDepth[0], -80.0f, 0.01f);
    EXPECT_NEAR(c.sinkDepth[1], -14.0f, 0.01f);
    EXPECT_NEAR(c.sinkDepth[2], -40.0f, 0.01f);
    // The mean of the corner depths is (-80 - 14 - 40) / 3 = -44.6667.
    EXPECT_NEAR(c.Position().y, bottom - 44.6667f, 0.01f);
    // Pitched by the 66 units between the front and back corners over the hull's
    // length, rolled by the 26 between the side and back corners over its width.
    const Vec3 forward = c.Matrix().Row(2);
    // The corners differ by 80 - 14 = 66 along the length and by 40 - 14 = 26 across the width.
    // Over 181.3 and 40 units that is a pitch of about 20 degrees and a roll of about 33.
    EXPECT_NEAR(std::asin(-forward.y), std::atan2(66.0f, 181.3f), 1e-3f);
    EXPECT_NEAR(std::fabs(c.Matrix().Row(0).y), std::sin(std::atan2(26.0f, 40.0f)), 0.05f);
    Run(125);
    EXPECT_FALSE(c.activeLink.linked()) << "gone after 20 s";
    TearDown();
    SetUp();
  }
}

// The check for lost strength belongs to the idle state. Sinking in the middle of the cycle would
// leave the aircraft held by the lift, so the cycle ends first, the aircraft is released, and the
// following tick sinks the carrier.
TEST_F(CarrierTest, StrengthLostDuringALiftCycleSinksItOnlyOnceTheCycleIsOver) {
  Carrier& c = Build();
  c.speed = 0.0f;
  CargoVehicle* heli = Vehicle(0, kObjectHeli, c.Position());
  ASSERT_EQ(CarrierRequestLaunch(&c, heli), 1);
  Tick();
  c.strength = 0.0f;
  // 21 frames are 2625 ms, just past the lift time of 2500, so the last pass is the one that ends
  // the cycle.
  for (int i = 0; i < 21; ++i) {
    Frame();
    Tick();
    EXPECT_NE(c.state, kCarrierSunk);
  }
  EXPECT_EQ(heli->detached, 1);
  EXPECT_EQ(c.state, kCarrierIdle);
  Tick();
  EXPECT_EQ(c.state, kCarrierSunk);
}

// ---- Sailing away ---------------------------------------------------------------------------

TEST_F(CarrierTest, AnUnownedCarrierSailsAwayAndLeavesPlayOutOfEverySight) {
  Load({MakeBuoy(1000, 1000, 0, 255), MakeBuoy(2000, 1000, 1, 255)});
  ASSERT_EQ(BuildCarriers(nullptr), kResultOk);
  Carrier& owned = *AsCarrier(P(0).carrier);
  Carrier& unowned = *AsCarrier(P(1).carrier);
  // Set by hand because no player has joined here. The team is what tells an owned carrier from an
  // unowned one; the colour alone does not.
  owned.instance.team = 0;
  CarriersRetireUnowned(g_carrierManager);
  EXPECT_EQ(owned.state, kCarrierIdle);
  ASSERT_EQ(unowned.state, kCarrierSailingAway);
  // It sails south, away from the centre, toward the watcher.
  CargoVehicle* watcher = Vehicle(0, kObjectTank, {2000, 0, 1000 - 1995.0f});
  // After 2 s the carrier has come only about 2 units closer, so the watcher is still some 1993
  // away and keeps it in play. Moved to about 2098 away it no longer does. The owned carrier, only
  // 1000 units off, does not count as a watcher.
  Run(2000);
  EXPECT_TRUE(unowned.activeLink.linked());
  EXPECT_NEAR(unowned.speed, 2.0f, 1e-4f) << "speeding up to full speed";
  watcher->SetPosition({2000, 0, 1000 - 2100.0f});
  Run(125);
  EXPECT_FALSE(unowned.activeLink.linked());
  EXPECT_TRUE(owned.activeLink.linked());
}

// An owned carrier's mounts take an enemy vehicle in reach as their target; those of a
// carrier nobody owns take none, whatever the vehicle's team: it would fire at every
// vehicle, the aircraft on an owned carrier's deck too.
TEST_F(CarrierTest, AnUnownedCarriersMountsTargetNoVehicle) {
  Load({MakeBuoy(1000, 1000, 0, 255), MakeBuoy(2000, 1000, 1, 255)});
  ASSERT_EQ(BuildCarriers(nullptr), kResultOk);
  Carrier& owned = *AsCarrier(P(0).carrier);
  Carrier& unowned = *AsCarrier(P(1).carrier);
  owned.instance.team = 0;
  CarriersRetireUnowned(g_carrierManager);
  ASSERT_EQ(unowned.instance.team, kNoColour);
  const struct {
    Carrier* carrier;
    std::uint8_t vehicleTeam;
    bool targeted;
  } cases[] = {{&owned, 2, true}, {&owned, 0, false}, {&unowned, 0, false}, {&unowned, 2, false}};
  for (const auto& c : cases) {
    const Vec3 at = c.carrier->Position();
    CargoVehicle* v = Vehicle(0, kObjectTank, {at.x + 120.0f, 0.0f, at.z});
    v->record.team = c.vehicleTeam;
    // Time for the mounts to choose, since they look for targets at intervals and not on every
    // tick. The vehicle also keeps the unowned carrier in play: even beside the other carrier it
    // is only about 880 units away.
    Run(3000);
    bool any = false;
    for (CannonMount& m : c.carrier->cannons) any |= m.target == v->handle;
    for (LauncherMount& m : c.carrier->launchers) any |= m.target == v->handle;
    EXPECT_EQ(any, c.targeted) << (c.carrier == &owned ? "owned" : "unowned") << " team " << int(c.vehicleTeam);
    // Otherwise the next case would have two vehicles on the map and the mounts might pick the
    // older one.
    v->RemoveFromPlay();
  }
}

// ---- The state record -----------------------------------------------------------------------

TEST_F(CarrierTest, TheRecordCarriesHeadingSpeedBuoyAndTheSunkBit) {
  Carrier& c = Build();
  const struct {
    float heading;
    float speed;
    std::uint8_t state;
    std::uint16_t headingWord;
    std::uint8_t speedByte;
    float readHeading;
    std::uint8_t sunk;
  } cases[] = {
      {-90.0f * kDeg, 5.0f, kCarrierIdle, 49153, 255, 4.7126f, 0},
      {90.0f * kDeg, 2.5f, kCarrierSunk, 16383, 127, 1.5707f, 1},
      {0.0f, 0.0f, kCarrierLiftRising, 0, 0, 0.0f, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.headingWord);
    // The heading is scaled to 16 bits and cut towards zero, so 90 degrees gives 16383. At -90
    // degrees the result is -16383, which wraps to 65536 - 16383 = 49153. Speed is a share of full
    // speed in one byte: 2.5 of 5 gives 127.5, cut to 127, and is read back as about 2.49.
    c.SetHullHeading(k.heading);
    c.speed = k.speed;
    c.state = k.state;
    std::uint8_t bytes[16] = {};
    NetMessageBuffer b{};
    NetBufferAttach(&b, bytes, sizeof bytes);
    c.WriteFields(&b);
    ASSERT_FALSE(NetBufferFailed(&b));
    ASSERT_EQ(NetBufferLength(&b), 11u);
    EXPECT_EQ(bytes[6] | bytes[7] << 8, k.headingWord);
    EXPECT_EQ(bytes[8], k.speedByte);
    EXPECT_EQ(bytes[9], 1) << "the buoy's index";
    EXPECT_EQ(bytes[10] >> 7, k.sunk);

    // Read by the copy on another machine, sent now: no replay.
    Carrier& remote = c;
    const Mat34 savedMatrix = remote.Matrix();
    // The same object plays the receiver: with its colour given to another machine, ReadState
    // takes the fields instead of ignoring them. Owner, matrix and strength are put back at the
    // end of each case.
    g_colourMachineTable[0] = 3;
    remote.synced = 0;
    NetMessageBuffer r{};
    NetBufferAttach(&r, bytes, 11);
    remote.ReadState(&r, std::int32_t(g_worldSettings.gameTimeMs));
    EXPECT_FALSE(NetBufferFailed(&r));
    EXPECT_EQ(remote.synced, 1);
    EXPECT_EQ(CarriersSynced(), 1);
    if (!k.sunk) {
      float h = std::atan2(remote.Matrix()[6], remote.Matrix()[8]);
      if (h < 0) h += kTwoPi;
      EXPECT_NEAR(h, k.readHeading, 1e-3f);
      EXPECT_NEAR(remote.speed, k.speedByte * 5.0f / 255.0f, 1e-6f);
    } else {
      // The sunk bit does not set the state directly. It takes the strength away, and the copy
      // then goes through its normal way of sinking.
      EXPECT_EQ(remote.strength, 0.0f) << "sinks once idle";
    }
    g_colourMachineTable[0] = 0;
    remote.Matrix() = savedMatrix;
    remote.strength = 10.0f;
  }
}

// A record is old when it arrives, so the receiver sails on from it for the time since it was
// sent. The carrier heads along +z at 5 units a second: 1000 ms gives 5 units. The replay stops at
// 30 s, so 60 s gives the same 150, and a send time in the future gives none.
TEST_F(CarrierTest, AReceivedRecordIsReplayedUpToNowWithTheMountsAtRest) {
  Carrier& c = Build();
  c.SetHullHeading(0.0f);
  std::uint8_t bytes[16] = {};
  NetMessageBuffer b{};
  NetBufferAttach(&b, bytes, sizeof bytes);
  c.WriteFields(&b);
  const Vec3 sent = c.Position();
  g_colourMachineTable[0] = 2;
  // A marker. Replayed time must not let the mounts pick targets or fire, since that would repeat
  // seconds that have already passed.
  c.nextRetarget = 123;
  const std::int32_t now = std::int32_t(g_worldSettings.gameTimeMs);
  const struct {
    int age;
    float travelled;
  } cases[] = {{-500, 0.0f}, {0, 0.0f}, {1000, 5.0f}, {30000, 150.0f}, {60000, 150.0f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.age);
    // A step length unlike the others, which shows whether the replay puts back the step it found.
    // A step left changed would upset everything that runs later in the same frame.
    SetTickTime(40);
    NetMessageBuffer r{};
    NetBufferAttach(&r, bytes, 11);
    c.ReadState(&r, now - k.age);
    EXPECT_NEAR(c.Position().z - sent.z, k.travelled, 0.01f);
    EXPECT_NEAR(c.Position().x, sent.x, 0.01f);
    EXPECT_EQ(g_worldSettings.stepMs, 40u) << "the step is restored";
    EXPECT_EQ(c.live, 1);
    EXPECT_EQ(c.nextRetarget, 123) << "the mounts chose nothing";
  }
  // A local carrier ignores the fields but counts as synced.
  g_colourMachineTable[0] = 0;
  c.synced = 0;
  const Vec3 before = c.Position();
  NetMessageBuffer r{};
  NetBufferAttach(&r, bytes, 11);
  c.ReadState(&r, now - 5000);
  EXPECT_EQ(c.Position().z, before.z);
  EXPECT_EQ(c.synced, 1);
}

// A record has to be read and checked completely before any of it is applied. A length of 10 bytes
// lacks only the last one and must still leave the heading, speed, buoy and synced mark alone.
TEST_F(CarrierTest, CutRecordsAndUnknownBuoysChangeNothing) {
  Carrier& c = Build();
  g_colourMachineTable[0] = 2;
  std::uint8_t good[16] = {};
  NetMessageBuffer w{};
  NetBufferAttach(&w, good, sizeof good);
  // The record is written with a heading of 1 radian and the carrier turned back to 0, so even a
  // partly applied record would show in the matrix.
  c.SetHullHeading(1.0f);
  c.WriteFields(&w);
  c.SetHullHeading(0.0f);
  const Mat34 before = c.Matrix();
  auto unchanged = [&] {
    for (int i = 0; i < 12; ++i)
      if (c.Matrix()[i] != before[i]) return false;
    return c.synced == 0 && c.BuoyIndex() == 1 && c.speed == 5.0f;
  };
  for (std::uint32_t length = 0; length < 11; ++length) {
    SCOPED_TRACE(length);
    NetMessageBuffer r{};
    NetBufferAttach(&r, good, length);
    c.ReadState(&r, std::int32_t(g_worldSettings.gameTimeMs) - 1000);
    EXPECT_TRUE(NetBufferFailed(&r));
    EXPECT_TRUE(unchanged());
  }
  // The map has the buoys 0 and 1, so 2 is the first index past the end and 254 the last one
  // before 255, which means none and is valid.
  for (std::uint8_t buoy : {std::uint8_t(2), std::uint8_t(200), std::uint8_t(254)}) {
    SCOPED_TRACE(int(buoy));
    std::uint8_t bad[16];
    std::memcpy(bad, good, sizeof bad);
    bad[9] = buoy;
    NetMessageBuffer r{};
    NetBufferAttach(&r, bad, 11);
    c.ReadState(&r, std::int32_t(g_worldSettings.gameTimeMs));
    EXPECT_TRUE(unchanged());
  }
  // The buoy "none" is taken: the target becomes the far point.
  good[9] = 255;
  NetMessageBuffer r{};
  NetBufferAttach(&r, good, 11);
  c.ReadState(&r, std::int32_t(g_worldSettings.gameTimeMs));
  EXPECT_EQ(c.buoy, nullptr);
  EXPECT_EQ(c.synced, 1);
}

// Only one carrier fits in each message. The one that was due but had to wait moves to the front
// of the active list, so carriers that are due together take turns and none is starved.
TEST_F(CarrierTest, ATickMessageCarriesOneCarrierAndTheOneThatWaitedGoesFirstNext) {
  Load({MakeBuoy(1000, 1000, 0, 255), MakeBuoy(2000, 1000, 1, 255), MakeBuoy(3000, 1000, 2, 255)});
  ASSERT_EQ(BuildCarriers(nullptr), kResultOk);
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  g_colourMachineTable[2] = 5;  // colour 2's carrier is simulated elsewhere
  Carrier* first = AsCarrier(P(0).carrier);
  Carrier* second = AsCarrier(P(1).carrier);
  Carrier* remote = AsCarrier(P(2).carrier);
  auto carriersInMessage = [] {
    // The carrier records: type 2, a count, then a pool index and 11 bytes each.
    std::vector<int> indices;
    // Skips the message's own type byte. Each record is 12 bytes, the pool index and the 11 bytes
    // of state, so the walk must be changed along with the record's length.
    const std::uint8_t* p = g_GameBuffer.begin + 1;
    const std::uint8_t* end = g_GameBuffer.begin + NetBufferLength(&g_GameBuffer);
    while (p + 2 <= end && p[0] == 2) {
      const int n = p[1];
      p += 2;
      for (int i = 0; i < n && p < end; ++i, p += 12) indices.push_back(*p);
    }
    return indices;
  };
  std::vector<std::vector<int>> messages;
  for (int tick = 0; tick < 3; ++tick) {
    g_worldSettings.gameTimeMs += 125;
    NetBufferBegin(&g_GameBuffer, 0x10);
    // Has to run after the new message is begun and before the tick, because the carriers write
    // their records into that message during the tick.
    TickRecordsBegin();
    Tick();
    messages.push_back(carriersInMessage());
  }
  EXPECT_EQ(messages, (std::vector<std::vector<int>>{{first->poolIndex}, {second->poolIndex}, {}}));
  // The next time is counted from the actual send: the first carrier goes out at 10125 and the
  // second one tick later at 10250, each plus 8000.
  EXPECT_EQ(first->nextSend, 10125 + 8000);
  EXPECT_EQ(second->nextSend, 10250 + 8000);
  EXPECT_EQ(g_carriers.active.FirstOwner<GameObject>(), second) << "the one that waited went first";
  EXPECT_EQ(remote->nextSend, 10000) << "a carrier of another machine never sends";
  // Sunk: every second, as soon as all carriers are in step.
  first->strength = 0.0f;
  remote->synced = 1;
  std::vector<int> sends;
  for (int tick = 0; tick < 84; ++tick) {
    g_worldSettings.gameTimeMs += 125;
    NetBufferBegin(&g_GameBuffer, 0x10);
    TickRecordsBegin();
    Tick();
    const std::vector<int> m = carriersInMessage();
    if (!m.empty() && m[0] == first->poolIndex) sends.push_back(tick);
  }
  // A carrier sends when the clock is past its time, not when equal. Tick 0 is at 10500, so the
  // next time is 18500, which tick 64 only equals and tick 65 passes. With a 1000 ms interval, 8
  // ticks reach equality and the ninth sends, hence 74 and 83.
  EXPECT_EQ(sends, (std::vector<int>{0, 65, 74, 83})) << "at once, after the usual 8 s, then a second apart";
  g_netGame = nullptr;
}

// ---- The radar and the buoy kind -------------------------------------------------------------

TEST_F(CarrierTest, EveryRadarDishTurnsWithTheGameClock) {
  Load({MakeBuoy(1000, 1000, 0, 255), MakeBuoy(2000, 1000, 1, 255)});
  ASSERT_EQ(BuildCarriers(nullptr), kResultOk);
  // The dish angle comes from the clock and not from summed steps, so a frame of 0 ms is enough to
  // show it, and the dishes of all carriers agree.
  g_worldSettings.gameTimeMs = 250;  // 360 degrees a second: a quarter turn
  Frame(0);
  for (int colour : {0, 1}) {
    const ModelPart& radar = AsCarrier(P(colour).carrier)->instance.parts[kCarrierPartRadar];
    EXPECT_NEAR(radar.rot[6], 1.0f, 1e-5f) << "forward along +x";
    EXPECT_NEAR(radar.rot[8], 0.0f, 1e-5f);
  }
}

// Attaching sets the lowest flag bit and keeps the others, so 0x04 becomes 0x05, and links the
// complexes in the order attached. Their `kind` pointer stays null.
TEST_F(CarrierTest, TheBuoyKindMarksAndCountsItsComplexesWithoutTakingThem) {
  ComplexKindsRegister();
  Complex a{}, b{};
  a.flags = 0x04;
  EXPECT_EQ(g_buoyKind.KindAttach(&a), kResultOk);
  EXPECT_EQ(g_buoyKind.KindAttach(&b), kResultOk);
  EXPECT_EQ(a.flags, 0x05);
  EXPECT_EQ(b.flags, 0x01);
  EXPECT_EQ(a.kind, nullptr);
  EXPECT_EQ(g_buoyKind.count, 2);
  EXPECT_EQ(ComplexFirstOfKind(kKindBuoy), &a);
  EXPECT_EQ(ComplexNextOfKind(&a), &b);
  EXPECT_EQ(g_buoyKind.KindStart(), kResultOk);
  // The kind still links to `a` and `b`, which are local to this test, so it has to let go of them
  // before they go out of scope.
  g_buoyKind.KindReset();
}

}  // namespace
