// The defences: turrets rising, aiming at the lead point, folding and sinking, the
// per-colour pause and the pass order; SAM sites with their height band, hysteresis
// and lock counts; gun-tower faces, the line of fire and the end of a burst; the gun
// mounts' aim limits, lock moves and fire countdown.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "common/world_hash.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/frontend/ui_data.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/defences/defence_kinds.h"
#include "game/world/defences/defences.h"
#include "game/world/defences/gun_mount.h"
#include "game/world/defences/gun_towers.h"
#include "game/world/defences/sam_sites.h"
#include "game/world/defences/turrets.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

// The extents noted here are set in SetUp through models_.Set and written out again in
// AddEmplacement for the complex's box, so a change of size has to be made in both places.
constexpr ModelHandle kPad = 1;    // 4 x 3 x 4, standing on its origin
constexpr ModelHandle kBlock = 2;  // 10 x 10 x 10, standing on its origin
constexpr ModelHandle kCube = 3;   // 2 x 2 x 2 around its origin
constexpr float kDeg = 0.017453292f;

// Bearings run from +z toward +x, the same sense as std::atan2(x, z) in the checks: Along(90, 40)
// lies at about (40, 0, 0).
Vec3 Along(float degrees, float distance) {
  return {std::sin(degrees * kDeg) * distance, 0.0f, std::cos(degrees * kDeg) * distance};
}

// A vehicle of the roster's kinds standing where it is put, of one team and colour.
class StubVehicle : public Vehicle {
 public:
  // The hit points only need to be above zero: tests that want a dead vehicle set them to 0
  // afterwards. Place fills in the matrix, so the vehicle has a valid pose before it joins the
  // roster.
  StubVehicle(std::uint32_t kind, const Vec3& at, std::uint8_t team, std::uint8_t colour) {
    type = kind;
    hitPoints = 20;
    record.layout = "*";
    record.colour = colour;
    record.team = team;
    record.radius = 1.0f;
    record.parts[0].model = std::uint32_t(kCube);
    Place(at);
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  // Hits change nothing, so a target stays alive through the hundreds of steps in which the
  // defences shoot at it.
  int TakeDamage(int, int, GameObject*) override { return 0; }
  // Resets the rotation along with the position but leaves velocity alone, so a vehicle moved by a
  // test still has the speed from which its lead point is worked out.
  void Place(const Vec3& p) {
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
    record.parts[0].pos[0] = p.x, record.parts[0].pos[1] = p.y, record.parts[0].pos[2] = p.z;
  }
  ModelInstanceOf<1> record{};
};

// Each test puts emplacements on an empty map, calls StartKinds, adds enemy vehicles and then
// drives the passes by hand. The settings, the pools, the roster and the clock are globals, so
// SetUp and TearDown have to leave them as the next test expects them.
class DefenceTest : public ::testing::Test {
 protected:
  // The map is built here and not in SetUp, so it outlives a TearDown and SetUp made in the middle
  // of a test, as FrameRateTest::Play does. The terrain code is handed the map's altitudes through
  // a global.
  DefenceTest() : builder_(64, 64, 10.0f) {
    builder_.AddBuildingInfo(50, 20);
    for (int i = 0; i < 8; ++i) builder_.AddBuilding(std::uint32_t(kBlock), 0);
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    TerrainSetHeightTable(map_->altitudes);
  }
  // Clears the global height table so that no later test reads the altitudes of this fixture's
  // map.
  ~DefenceTest() override { TerrainSetHeightTable(nullptr); }

  // The settings are saved before the first change to them, and max_active is set before
  // BuildPools because the pools take their sizes and allowances from it when they are built.
  void SetUp() override {
    testsupport::CaptureConsole();
    saved_ = g_worldSettings;
    testsupport::PoolWorld::End();
    // A fixed seed makes the random pauses between shots come out the same in every run, and in
    // every schedule that FrameRateTest plays.
    RandomSeed(99);
    models_.Set(kPad, {{-2, 0, -2}, {2, 3, 2}}, 3.0f);
    models_.Set(kBlock, {{-5, 0, -5}, {5, 10, 5}}, 8.0f);
    models_.Set(kCube, {{-1, -1, -1}, {1, 1, 1}}, 1.0f);
    auto& t = g_worldSettings.obj_turret;
    t.max_active = 12;
    g_worldSettings.obj_sam.max_active = 32;
    g_worldSettings.obj_guntower.max_active = 8;
    // The model numbers only have to differ from one another: the first firing test reads 14 back
    // from parts[3] to see that a new turret shows the off gun.
    t.model_body = 11, t.model_base = 12, t.model_post = 13;
    t.model_gun_off = 14, t.model_gun_left = 15, t.model_gun_right = 16, t.model_gun_on = 17;
    auto& s = g_worldSettings.obj_sam;
    s.model_body = 21, s.model_base = 22, s.model_post = 23, s.model_gun = 24;
    ComplexKindsRegister();
    game_ = new GameSession;
    g_currentGame = game_;
    // With two teams the turret pool is shared out in three parts, for teams 0, 1 and 16, so the
    // 12 turrets above give an allowance of 4 each.
    game_->info.teamCount = 2;
    g_pUiData->pyroDetail = 100;
    PyroListFree();
    PyroListCreate(300);
    ASSERT_EQ(BuildRocketPool(nullptr), kResultOk);
    ASSERT_EQ(BuildMissilePool(nullptr), kResultOk);
    BuildPools();
    g_roster.firstSlot = g_objectTable.nextSlot;
    // The roster is a global that outlasts a test, so its link is taken off before it is added
    // again. At the tail, its vehicles come after the managers of the pools built above.
    ListNodeUnlink(&g_roster.listLink);
    g_managerList.AddTail(&g_roster.listLink);
    // Timers are compared with this clock. Starting at 10000 makes the staggered first checks
    // readable as 10000, 11000 and 12000.
    g_worldSettings.gameTimeMs = 10000;
  }
  // The game goes first, while the globals it works with still stand, and the settings are put
  // back only once the pools are gone.
  void TearDown() override {
    delete game_;  // every pool, the roster's vehicles too
    g_currentGame = nullptr;
    if (g_computerPlayer) DeleteAllPlayers();
    PyroListFree();
    testsupport::PoolWorld::End();
    g_worldSettings = saved_;
    testsupport::StopCapturingConsole();
  }

  // Kept apart from SetUp because a test that changes max_active must call it again before the new
  // number counts. It returns void since the ASSERT macros need that, and a failed ASSERT leaves
  // only this helper, not the test.
  static void BuildPools() {
    ASSERT_EQ(BuildTurretPool(nullptr), kResultOk);
    ASSERT_EQ(BuildSamSitePool(nullptr), kResultOk);
    ASSERT_EQ(BuildGuntowerPool(nullptr), kResultOk);
  }

  // An emplacement of the kind's name on the ground at p, owned by the colour and team.
  Complex* AddEmplacement(const char* name, const Vec3& p, std::uint8_t colour = 0, std::uint8_t team = 0,
                          ModelHandle model = kPad) {
    // The box has to match the model's extents from SetUp; a model other than kPad gets the
    // block's box. It is moved to p because the complex holds its box in world coordinates.
    const ModelBox& box = model == kPad ? ModelBox{{-2, 0, -2}, {2, 3, 2}} : ModelBox{{-5, 0, -5}, {5, 10, 5}};
    complexes_.push_back(std::make_unique<FakeComplex>(
        name, p, std::vector<ModelPart>{MakePart(std::uint32_t(model))},
        ModelBox{p + box.min, p + box.max}, 0, 1, nullptr));
    Complex& c = complexes_.back()->complex;
    c.object.colour = colour;
    c.object.team = team;
    c.object.radius = 3.0f;
    ComplexKind* kind = ComplexKindForName(name);
    c.kind = nullptr;
    EXPECT_EQ(kind->KindAttach(&c), kResultOk);
    world_->Add(*complexes_.back());
    return &c;
  }
  // A vehicle of another team (1) than the emplacements' (0), in play in the roster.
  StubVehicle* AddVehicle(std::uint32_t kind, const Vec3& at, std::uint8_t colour = 2, std::uint8_t team = 1) {
    // The roster owns the vehicle, which is deleted with the game in TearDown. The fake world
    // holds a plain pointer to the same object, so the caller must not delete it.
    auto* v = new StubVehicle(kind, at, team, colour);
    EXPECT_NE(g_roster.AddObject(v), nullptr);
    ObjectEnterPlay(v);
    world_->vehicles.objects.push_back(v);
    return v;
  }
  // Called once a test's emplacements stand and before its first pass, so that the first check
  // times are handed out over all of them.
  static void StartKinds() { ASSERT_EQ(ComplexKindsStart(), kResultOk); }

  // The game's passes as the session runs a tick: its frame, then the tick.
  static void Frame(int ms) {
    // The clock moves before the frame pass, so objects are drawn for the new time. Frame(0) runs
    // the pass with the clock standing still.
    g_worldSettings.gameTimeMs += std::uint32_t(ms);
    SetTickTime(std::uint32_t(ms));
    FrameAllObjects();
  }
  // Leaves gameTimeMs alone: several Tick calls in a row count down whatever uses the tick length,
  // while timers held against the clock do not come due.
  static void Tick() {
    SetTickTime(125);
    ComplexKindsTick();
    TickAllObjects();
  }
  // Leaves out ComplexKindsTick, so no complex is examined and nothing new is raised or started;
  // only objects already in play move on.
  static void TickObjects() {
    SetTickTime(125);
    TickAllObjects();
  }
  // One step is 125 ms of clock and one tick, so eight steps make a second and Step(30) covers
  // 3750 ms.
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Frame(125);
      Tick();
    }
  }
  static std::int32_t Now() { return std::int32_t(g_worldSettings.gameTimeMs); }
  // Null while nothing is raised. The cast is unchecked, so it may only be used on a turret's
  // complex; SiteOf has the same rule for SAM sites.
  static Turret* TurretOf(Complex* c) { return static_cast<Turret*>(c->boundObject); }
  static SamSite* SiteOf(Complex* c) { return static_cast<SamSite*>(c->boundObject); }
  // Steps until the turret is raised and aimed (or the steps run out).
  static bool UntilAimed(Complex* c, int steps = 200) {
    for (int i = 0; i < steps; ++i) {
      Step();
      if (TurretOf(c) && (TurretOf(c)->state & kTurretAimed)) return true;
    }
    return false;
  }

  MapBuilder builder_;
  MapData* map_;
  FakeModels models_;
  std::unique_ptr<FakeWorld> world_;
  // Held by pointer so that the Complex addresses given to tests stay valid when the vector grows.
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
  GameSession* game_ = nullptr;
  WorldSettings saved_;
};

// ---------------------------------------------------------------------------
// Turrets

using TurretTest = DefenceTest;

// The never-raising complex takes no place in the stagger: it was added second, yet the next one
// is timed at 11000 and the last at 12000. Team 2 lies outside the two teams in play and gets no
// allowance.
TEST_F(TurretTest, PoolAllowanceAndStaggeredFirstChecks) {
  EXPECT_EQ(g_turretManager.count, 12);
  for (int t : {0, 1, 16}) EXPECT_EQ(g_turretManager.teamAllowance[t], 4) << t;
  EXPECT_EQ(g_turretManager.teamAllowance[2], 0);
  Complex* a = AddEmplacement("detwsA1", {50, 0, 50});
  Complex* never = AddEmplacement("DEWLDA1", {300, 0, 300});
  Complex* b = AddEmplacement("detwsA1", {550, 0, 50});
  Complex* c = AddEmplacement("detwsA1", {550, 0, 550});
  StartKinds();
  EXPECT_EQ(a->timer, 10000);
  EXPECT_EQ(b->timer, 11000);
  EXPECT_EQ(c->timer, 12000);
  EXPECT_TRUE(never->flags & kComplexNeverRaises);
  ComplexKind* kind = ComplexKindById(kKindTurret);
  // Complexes out of use sit on the kind's second list; a destroyed turret's complex ends up there
  // too.
  EXPECT_EQ(kind->second, never);
  EXPECT_EQ(ComplexFirstOfKind(kKindTurret), a);  // the walk still reaches it
  // An enemy beside the never-raising one only: nothing rises.
  AddVehicle(kObjectTank, {300, 0, 330});
  Step(30);
  EXPECT_EQ(never->boundObject, nullptr);
  EXPECT_TRUE(g_turretManager.active.empty());
}

// The first check is due at 10000, which is the time now, so a single Tick without a Frame binds
// the turret. It begins folded, with pitch -pi and the base at 0.98, and the base has to reach
// 3.33 before the gun counts as aimed.
TEST_F(TurretTest, ItRisesAimsAtTheLeadPointAndFiresLeftThenRight) {
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
  StartKinds();
  StubVehicle* tank = AddVehicle(kObjectTank, {330, 0, 360});
  tank->velocity = {5, 0, 0};
  Tick();
  Turret* t = TurretOf(c);
  ASSERT_NE(t, nullptr);
  // The bound turret extends the complex's layout and takes over its part link; both go back to
  // their bare form when it leaves.
  EXPECT_STREQ(c->object.layout, "*c$c>ctt(t(t))");
  EXPECT_EQ(MapObjectGetLink(&c->object), &t->parts[0]);
  EXPECT_FLOAT_EQ(t->BaseHeight(), 0.98f);
  EXPECT_FLOAT_EQ(t->pitch, -kPi);
  EXPECT_EQ(t->parts[3].model, 14u);
  EXPECT_FALSE(t->activeLink.linked()) << "drawn through the complex only";
  // Left barrel, then right, fire_rate apart at least.
  std::vector<int> models;
  std::vector<std::int32_t> shotTimes;
  for (int i = 0; i < 200 && shotTimes.size() < 3; ++i) {
    Step();
    if (shotTimes.empty() && (t->state & kTurretAimed)) {
      EXPECT_FLOAT_EQ(t->BaseHeight(), 3.33f);
      // The lead point of a rocket from the pivot: ahead of the tank along its velocity.
      const Vec3 pivot = t->Pivot();
      Vec3 lead;
      tank->LeadPoint(pivot, g_worldSettings.obj_rocket.std_speed, &lead);
      EXPECT_GT(lead.x, 330.0f);
      // The allowance of 8 degrees is the turret's own firing window in yaw: it may shoot while it
      // still lags the lead point by that much.
      EXPECT_NEAR(t->Yaw(), std::atan2(lead.x - pivot.x, lead.z - pivot.z), 8 * kDeg);
    }
    // A shot sets the countdown back to fire_rate and the following ticks lower it, so equality
    // marks the step of a shot. The cast brings the setting to the width of the field.
    if (t->fireCountdown == std::int16_t(g_worldSettings.obj_turret.fire_rate)) {
      shotTimes.push_back(Now());
      models.push_back(t->state & kTurretGunModelMask);
    }
  }
  ASSERT_EQ(shotTimes.size(), 3u);
  EXPECT_EQ(models, (std::vector<int>{1, 2, 1}));
  EXPECT_GE(shotTimes[1] - shotTimes[0], 500);
  EXPECT_GT(g_rocketManager->active.Count(), 0u);
  // Half way between shots the gun shows the on model again.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(t->state & kTurretGunModelMask, 3);
}

// The pause is kept per colour of the target, here 5, in nextShotTime, and both turrets wait on
// that one entry. The turret that fired moves to the end of the active list, so the other gets the
// first try when the pause runs out.
TEST_F(TurretTest, TwoTurretsOneTargetOneShotPerPauseAndTheOneThatFiredGoesLast) {
  Complex* a = AddEmplacement("detwsA1", {300, 0, 300});
  Complex* b = AddEmplacement("detwsA1", {320, 0, 300});
  StartKinds();
  AddVehicle(kObjectTank, {310, 0, 360}, 5);
  // Two seconds, since the staggered first checks do not fall in the same tick.
  Step(16);  // both complexes examined
  ASSERT_NE(TurretOf(a), nullptr);
  ASSERT_NE(TurretOf(b), nullptr);
  struct Shot {
    std::int32_t time;
    Turret* turret;
    std::int32_t pauseUntil;
  };
  std::vector<Shot> shots;
  for (int i = 0; i < 400; ++i) {
    Step();
    int fired = 0;
    for (Turret* t : {TurretOf(a), TurretOf(b)}) {
      if (t->fireCountdown != std::int16_t(g_worldSettings.obj_turret.fire_rate)) continue;
      ++fired;
      // The pause is copied at the moment of the shot because the next shot at this colour
      // overwrites the entry.
      shots.push_back({Now(), t, g_turretManager.nextShotTime[5]});
      EXPECT_EQ(g_turretManager.active.last()->Owner<Turret>(), t) << "the one that fired ends the pass order";
    }
    EXPECT_LE(fired, 1) << "one turret per pause";
  }
  ASSERT_GE(shots.size(), 6u);
  bool both = false;
  for (std::size_t i = 1; i < shots.size(); ++i) {
    EXPECT_GE(shots[i].time, shots[i - 1].pauseUntil);
    EXPECT_GE(shots[i - 1].pauseUntil - shots[i - 1].time, 200);
    EXPECT_LT(shots[i - 1].pauseUntil - shots[i - 1].time, 1000);
    both = both || shots[i].turret != shots[0].turret;
  }
  EXPECT_TRUE(both) << "the pause is the colour's, not the turret's";
}

// With both limits at 700 there is no range left to draw from. Shots fall only on ticks: 625 ms
// after a shot is too early, so the next one comes at 6 x 125 = 750.
TEST_F(TurretTest, EqualShortestAndLongestWaitsGiveAFixedPause) {
  g_worldSettings.obj_turret.min_wait = g_worldSettings.obj_turret.max_wait = 700;
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
  StartKinds();
  AddVehicle(kObjectTank, {300, 0, 360}, 3);
  std::vector<std::int32_t> shots;
  for (int i = 0; i < 300 && shots.size() < 3; ++i) {
    Step();
    if (TurretOf(c) && TurretOf(c)->fireCountdown == std::int16_t(g_worldSettings.obj_turret.fire_rate)) {
      shots.push_back(Now());
      EXPECT_EQ(g_turretManager.nextShotTime[3], Now() + 700);
    }
  }
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[2] - shots[1], 750) << "the next tick after the pause";
}

TEST_F(TurretTest, WithoutTargetItFoldsBackBeforeTheBaseSinksThenLeavesTheComplex) {
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
  StartKinds();
  // Read before a turret is bound, because the bound turret gives the complex another radius and
  // this one must come back at the end.
  const float bareRadius = c->object.radius;
  StubVehicle* tank = AddVehicle(kObjectTank, {300, 0, 360});
  ASSERT_TRUE(UntilAimed(c));
  Turret* t = TurretOf(c);
  EXPECT_NE(c->object.radius, 0.0f);
  tank->Place({300, 0, 900});  // out of reach: the next check drops it
  float lastBase = t->BaseHeight();
  bool folded = false;
  int steps = 0;
  while (c->boundObject && steps++ < 400) {
    Step();
    // Once unbound, the turret is back in the idle list and its pose is no longer that of this
    // complex. The pointer itself stays usable because the pool keeps its objects.
    if (!c->boundObject) break;
    // Folded means both angles exactly at rest. It is worked out before the height is compared, so
    // the step that completes the fold may already lower the base.
    folded = folded || (t->Yaw() == 0.0f && t->pitch == -kPi);
    if (!folded) EXPECT_EQ(t->BaseHeight(), lastBase) << "the base waits for the fold";
    EXPECT_LE(t->BaseHeight(), lastBase);
    lastBase = t->BaseHeight();
  }
  EXPECT_TRUE(folded);
  EXPECT_EQ(c->boundObject, nullptr);
  EXPECT_EQ(t->complex, nullptr);
  EXPECT_STREQ(c->object.layout, "*c$c>ct");
  EXPECT_EQ(MapObjectGetLink(&c->object), complexes_[0]->parts.data());
  EXPECT_FLOAT_EQ(c->object.radius, bareRadius);
  EXPECT_EQ(g_turretManager.idle.last()->Owner<Turret>(), t);
}

// The vertical, pitch -pi/2, is a stop of its own on the way from the folded pose to the aim. The
// second frame shows that the gun goes on from there to the target's pitch.
TEST_F(TurretTest, AFoldedGunFirstSwingsUpToTheVertical) {
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
  StartKinds();
  StubVehicle* tank = AddVehicle(kObjectTank, {300, 0, 360});
  Tick();
  Turret* t = TurretOf(c);
  ASSERT_NE(t, nullptr);
  t->BaseHeight() = 3.33f;
  t->SetPitch(-kHalfPi - 0.01f);
  // The saved pose carries a time, and the next tick turns the gun by the time passed since then.
  // So Frame(1000), and not the 125 ms tick length, sets how far it may swing.
  t->SavePose(Now());
  Frame(1000);  // a whole second could turn 90 degrees: it stops at the vertical
  TickObjects();
  EXPECT_EQ(t->pitch, -kHalfPi);
  Frame(2000);
  TickObjects();
  const Vec3 d = tank->GetMatrix()->Translation() - t->Pivot();
  EXPECT_NEAR(t->pitch, -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), 1e-5f);
}

// The angles are what is left to turn. With the aim at 0, a remaining pitch of -7.9 means the gun
// stands at +7.9, below level, and still has to come up.
struct AimWindowCase {
  const char* kind;
  float yawLeftDeg, pitchLeftDeg, distance;
  bool aimed;
};

// The cases sit just inside and outside each edge. A turret accepts -8 to 2 degrees of pitch, 8 of
// yaw and a distance of about 100; a SAM site accepts -10 to 3 degrees of pitch and 10 of yaw.
TEST_F(TurretTest, TheAimedWindowReachesFireArcBelowAndFirePitchAbove) {
  // Remaining = aim - current; the aim is straight ahead and level.
  const AimWindowCase cases[] = {
      {"turret", 0, -7.9f, 50, true},   {"turret", 0, -8.1f, 50, false}, {"turret", 0, 1.9f, 50, true},
      {"turret", 0, 2.1f, 50, false},   {"turret", 7.9f, 0, 50, true},   {"turret", -8.1f, 0, 50, false},
      {"turret", 0, 0, 99, true},       {"turret", 0, 0, 101, false},    {"sam", 0, -9.9f, 50, true},
      {"sam", 0, -10.1f, 50, false},    {"sam", 0, 2.9f, 50, true},      {"sam", 0, 3.1f, 50, false},
      {"sam", -9.9f, 0, 50, true},      {"sam", 10.1f, 0, 50, false},
  };
  // Lowers the site's bottom limit so that a target level with the pivot is not turned down for
  // its height.
  g_worldSettings.obj_sam.floor = -10.0f;
  for (const AimWindowCase& k : cases) {
    const bool turret = k.kind[0] == 't';
    Complex* c = AddEmplacement(turret ? "detwsA1" : "desbsA1", {300, 0, 300});
    Emplacement* e;
    if (turret) {
      // The emplacement is taken from the pool and activated by hand, so no check or earlier tick
      // has moved the pose before the test sets it.
      auto* t = static_cast<Turret*>(ManagerIdleObject(&g_turretManager));
      t->Activate(c, nullptr);
      e = t;
    } else {
      auto* s = static_cast<SamSite*>(ManagerIdleObject(&g_samSiteManager));
      s->Activate(c, nullptr);
      e = s;
    }
    e->BaseHeight() = turret ? 3.33f : 1.75f;
    const Vec3 pivot = e->Pivot();
    // A helicopter serves both kinds, as SAM sites take no ground vehicles. Placed straight along
    // z at pivot height, it makes the wanted yaw and pitch both 0.
    StubVehicle* v = AddVehicle(kObjectHeli, pivot + Vec3{0, 0, k.distance});
    e->target = v->handle;
    e->SetYaw(-k.yawLeftDeg * kDeg);
    e->SetPitch(-k.pitchLeftDeg * kDeg);
    e->SavePose(Now());
    TickObjects();  // a tick no time after the pose: nothing turns, the window is read
    EXPECT_EQ((e->state & 0x08) != 0, k.aimed) << k.kind << " " << k.yawLeftDeg << " " << k.pitchLeftDeg << " "
                                                << k.distance;
    // Both leave play so that the next case starts with one emplacement and one target.
    e->RemoveFromPlay();
    v->RemoveFromPlay();
  }
}

// All four complexes belong to team 0 and their allowance is 1, yet three turrets come up: here
// the pool of three is the limit. The fourth complex finds no idle turret and prints the error.
TEST_F(TurretTest, TheSurplusComplexPrintsTheInternalErrorAndAZeroIntervalDoesNotHoldTheTick) {
  g_worldSettings.obj_turret.max_active = 3;  // an allowance of 1 for each of two teams
  BuildPools();
  std::vector<Complex*> cs;
  for (int i = 0; i < 4; ++i) cs.push_back(AddEmplacement("detwsA1", {300.0f + 20 * i, 0, 300}));
  StartKinds();
  AddVehicle(kObjectTank, {330, 0, 340});
  Step(30);
  int bound = 0;
  for (Complex* c : cs) bound += c->boundObject != nullptr;
  EXPECT_EQ(bound, 3);
  EXPECT_NE(testsupport::ConsoleText().find("Internal Error AquiredTarget()"), std::string::npos);
  // With no time between checks every complex is still examined once a tick.
  g_worldSettings.obj_turret.target_time = 0;
  // The check is that these steps return at all: a walk that waited for the next check time to
  // move on would not end with an interval of 0.
  Step(3);
  SUCCEED();
}

// The allowance is a whole-number division, so 2 turrets over 3 shares leave 0. The second half
// keeps the same complex and vehicle and changes only the switch, so the turret's rise can be put
// down to that.
TEST_F(TurretTest, AnAllowanceOfZeroOrTheSwitchOffKeepsTurretsDown) {
  g_worldSettings.obj_turret.max_active = 2;  // 2 / 3 teams: 0
  BuildPools();
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
  StartKinds();
  AddVehicle(kObjectTank, {300, 0, 340});
  Step(30);
  EXPECT_EQ(c->boundObject, nullptr);
  g_worldSettings.obj_turret.max_active = 12;
  BuildPools();
  game_->turretsOn = 0;
  Step(30);
  EXPECT_EQ(c->boundObject, nullptr);
  game_->turretsOn = 1;
  Step(30);
  ASSERT_NE(c->boundObject, nullptr);
  game_->turretsOn = 0;
  Step();
  EXPECT_EQ(TurretOf(c)->target, 0u) << "a bound turret drops its target";
}

TEST_F(TurretTest, TheComputerPlayersGroundVehicleUnderFireIsNoted) {
  ComputerPlayer* cpu = ComputerPlayerCreate(3);
  ASSERT_NE(cpu, nullptr);
  // Participant 2 has the same number as the colour AddVehicle gives by default, which ties the
  // vehicle to the computer player.
  cpu->participant = &game_->participants[2];
  for (const std::uint32_t kind : {kObjectHeli, kObjectTank}) {
    Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
    StartKinds();
    StubVehicle* v = AddVehicle(kind, {300, kind == kObjectHeli ? 20.0f : 0.0f, 340});
    game_->participants[2].currentVehicle = v;
    ASSERT_TRUE(UntilAimed(c));
    // Being aimed can come before the first shot; ten more steps, 1250 ms, leave time for the
    // turret to fire.
    for (int i = 0; i < 10; ++i) Step();
    // The tank under fire records the turret as an attack point; a helicopter does not.
    const AttackPoint* noted = cpu->strategy.attackPoints;
    EXPECT_EQ(noted == nullptr, kind == kObjectHeli) << kind;
    if (noted) {
      EXPECT_EQ(noted->complex, c);
      EXPECT_EQ(noted->flag, 1);
    }
    // The noted points, the vehicle and the turret are all cleared so that the second round sees
    // only its own. The next emplacement is put on the same spot.
    FreeAttackPoints(&cpu->strategy.attackPoints);
    v->Place({3000, 0, 3000});
    game_->participants[2].currentVehicle = nullptr;
    ComplexKindById(kKindTurret)->ComplexDestroyed(c, 0, 16);
    Step();
  }
}

// ComplexDestroyed sets the flags and moves the complex to the second list at once. The release of
// the turret is looked for after the next tick.
TEST_F(TurretTest, ADestroyedEmplacementDropsItsTurretAndFellsTheWallBesideIt) {
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300}, 0);
  Complex* wall = AddEmplacement("dewlsA1", {300, 0, 302}, 0);
  StartKinds();
  AddVehicle(kObjectTank, {300, 0, 360});
  Step(20);
  ASSERT_NE(c->boundObject, nullptr);
  ComplexKindById(kKindTurret)->ComplexDestroyed(c, 0, 2);
  EXPECT_TRUE(c->flags & kComplexDestroyed);
  EXPECT_TRUE(wall->flags & kWallFallen);
  EXPECT_EQ(ComplexKindById(kKindTurret)->second, c);
  EXPECT_EQ(ComplexKindById(kKindTurret)->first, nullptr);
  Tick();
  EXPECT_EQ(c->boundObject, nullptr);
  EXPECT_TRUE(g_turretManager.active.empty());
  Step(30);
  EXPECT_EQ(c->boundObject, nullptr) << "never examined again";
}

// ---------------------------------------------------------------------------
// SAM sites

using SamTest = DefenceTest;

// A site takes a target only below 900 but keeps one up to 1100, with the clouds at 1000. So 950
// raises nothing, 850 locks, 1090 holds and 1110 lets go, and a target hovering near the clouds
// does not make the site rise and sink over and over.
TEST_F(SamTest, TheHeightBandAndItsHysteresisAroundTheClouds) {
  Complex* c = AddEmplacement("desbsA1", {300, 0, 300});
  StartKinds();
  StubVehicle* heli = AddVehicle(kObjectHeli, {300, 950, 300});  // within 100 of the clouds at 1000
  Step(10);
  EXPECT_EQ(c->boundObject, nullptr) << "not raised for a target near the clouds";
  heli->Place({300, 850, 300});
  Step(5);
  SamSite* s = SiteOf(c);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->target, heli->handle);
  EXPECT_EQ(heli->samLocks, 1);
  heli->Place({300, 1090, 300});
  Step(10);
  EXPECT_EQ(s->target, heli->handle) << "held up to 100 above the clouds";
  heli->Place({300, 1110, 300});
  Step();
  EXPECT_EQ(s->target, 0u);
  EXPECT_EQ(heli->samLocks, 0);
  for (int i = 0; i < 200 && c->boundObject; ++i) Step();
  EXPECT_EQ(c->boundObject, nullptr) << "turned back, lowered, back to the pool";
}

// The jet at the end shows that the site does work, so the earlier silence comes from the kinds of
// vehicle and not from the setup.
TEST_F(SamTest, GroundVehiclesAndPtBoatsNeverRaiseASite) {
  Complex* c = AddEmplacement("desbsA1", {300, 0, 300});
  StartKinds();
  for (std::uint32_t kind : {kObjectTank, kObjectJeep, kObjectAsv, kObjectPtBoat})
    AddVehicle(kind, {300, 40, 320});
  Step(20);
  EXPECT_EQ(c->boundObject, nullptr);
  StubVehicle* jet = AddVehicle(kObjectJet, {300, 200, 320});
  Step(5);
  ASSERT_NE(c->boundObject, nullptr);
  EXPECT_EQ(SiteOf(c)->target, jet->handle);
}

// A negative pitch points up. Leaving out the pivot's own height, the target 150 above and 100
// away needs about -56 degrees; for the one 30 below, the pitch stops at 0. The floor is lowered
// so that this second target is accepted at all.
TEST_F(SamTest, ItPitchesUpToATargetAboveAndStaysLevelForOneBelowThePivot) {
  for (const float height : {150.0f, -30.0f}) {
    g_worldSettings.obj_sam.floor = -50.0f;
    Complex* c = AddEmplacement("desbsA1", {300, 40, 300});
    StartKinds();
    StubVehicle* heli = AddVehicle(kObjectHeli, {300, 40 + height, 400});
    Step(80);
    SamSite* s = SiteOf(c);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->BaseHeight(), 1.75f);
    const Vec3 d = heli->GetMatrix()->Translation() - s->Pivot();
    if (height > 0) {
      EXPECT_NEAR(s->pitch, -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), 1e-4f);
      EXPECT_LT(s->pitch, 0.0f);
    } else {
      EXPECT_EQ(s->pitch, 0.0f);
    }
    heli->Place({5000, 0, 5000});
    ComplexKindById(kKindSam)->ComplexDestroyed(c, 0, 16);
    Step();
  }
}

TEST_F(SamTest, OnATurnedComplexTurretsAndSamSitesAimInTheComplexsOwnAxes) {
  // The post turns in the complex's frame and the shot leaves through the complex's
  // matrix: on a complex a quarter turn round, an aim taken in world axes would fire a
  // quarter turn away from the target.
  struct Case {
    const char* name;
    Vec3 targetOffset;
    std::uint32_t kind;
  };
  const Case cases[] = {
      {"detwsA1", {60, 0, 10}, kObjectTank},
      {"desbsA1", {40, 120, 90}, kObjectHeli},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Complex* x = AddEmplacement(c.name, {300, 0, 300});
    MapObjectSetHeading(&x->object, kHalfPi);
    // Without this check the test would prove nothing: on an unturned complex, world axes and the
    // complex's axes agree.
    ASSERT_LT(std::fabs((*MapObjectMatrix(&x->object))[0]), 0.01f) << "the complex is turned";
    StartKinds();
    StubVehicle* v = AddVehicle(c.kind, Vec3{300, 0, 300} + c.targetOffset);
    bool aimed = false;
    for (int i = 0; i < 200 && !aimed; ++i) {
      Step();
      auto* e = static_cast<Emplacement*>(x->boundObject);
      // (A folded turret counts as aimed while its gun swings up: wait for the gun.)
      if (!e || !(e->state & kTurretAimed) || e->pitch < -1.0f) continue;
      aimed = true;
      Vec3 direction;
      // Only the direction is wanted, so the muzzle offset is left at zero.
      const float muzzle[3] = {0, 0, 0};
      e->MuzzlePoint(muzzle, &direction);
      const Vec3 d = v->GetMatrix()->Translation() - e->Pivot();
      // Ten degrees covers the yaw window of both kinds, while an aim in the wrong axes would be
      // off by ninety. The bearings, about 81 and 24 degrees, are far from 180, so the difference
      // needs no wrapping.
      EXPECT_NEAR(std::atan2(direction.x, direction.z), std::atan2(d.x, d.z), 10 * kDeg);
    }
    EXPECT_TRUE(aimed);
    v->Place({5000, 0, 5000});
    x->kind->ComplexDestroyed(x, 0, 16);
    Step();
  }
}

TEST_F(SamTest, EachChangeOfTargetMovesTheLocksAndDelaysTheNextMissile) {
  Complex* c = AddEmplacement("desbsA1", {300, 0, 300});
  StartKinds();
  StubVehicle* a = AddVehicle(kObjectHeli, {300, 100, 400});
  Step(60);
  SamSite* s = SiteOf(c);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->state & kSamAimed);
  EXPECT_EQ(a->samLocks, 1);
  // A second aircraft comes nearer: the lock moves; the aimed, in-range site still
  // waits a tick after the change.
  c->timer = Now() + 100000;  // the site's own ticks only
  StubVehicle* b = AddVehicle(kObjectHeli, {300, 100, 390});
  // With the countdown already at 0, only the change of target can hold the missile back.
  s->fireCountdown = 0;
  // No time passes, so the gun does not turn. It still counts as aimed because the nearer
  // helicopter needs only some 3 degrees more pitch, about 48 instead of 45, well inside the
  // window.
  Frame(0);
  Tick();
  EXPECT_EQ(s->target, b->handle);
  EXPECT_EQ(a->samLocks, 0);
  EXPECT_EQ(b->samLocks, 1);
  EXPECT_EQ(s->fireCountdown, 0) << "no missile in the tick of the change";
  Frame(0);
  Tick();
  EXPECT_EQ(s->fireCountdown, std::int16_t(g_worldSettings.obj_sam.fire_rate));
  // A dead vehicle taken as target gets no lock; a live one after it does.
  b->Place({5000, 0, 5000});
  a->hitPoints = 0;
  Tick();
  EXPECT_EQ(s->target, a->handle);
  EXPECT_EQ(a->samLocks, 0);
  EXPECT_EQ(b->samLocks, 0);
  StubVehicle* d = AddVehicle(kObjectHeli, {300, 100, 380});
  Tick();
  EXPECT_EQ(d->samLocks, 1);
  // Leaving play gives the lock back.
  ComplexKindById(kKindSam)->ComplexDestroyed(c, 0, 16);
  Tick();
  EXPECT_EQ(d->samLocks, 0);
  EXPECT_EQ(c->boundObject, nullptr);
}

// The pool is shared over 16 colours in whole numbers: 15 / 16 gives 0 and no site rises. A size
// of 300 is cut to 255, and 255 / 16 gives 15.
TEST_F(SamTest, PoolSizesBelowSixteenAndAbove255) {
  g_worldSettings.obj_sam.max_active = 15;
  BuildPools();
  for (std::uint16_t a : g_samSiteManager.colourAllowance) EXPECT_EQ(a, 0);
  Complex* c = AddEmplacement("desbsA1", {300, 0, 300});
  StartKinds();
  AddVehicle(kObjectHeli, {300, 100, 350});
  Step(10);
  EXPECT_EQ(c->boundObject, nullptr);
  // An allowance of 0 stops the site before it asks for a pool object, so the message for an
  // exhausted pool must not appear.
  EXPECT_EQ(testsupport::ConsoleText().find("Internal Error"), std::string::npos);
  g_worldSettings.obj_sam.max_active = 300;
  BuildPools();
  EXPECT_EQ(g_samSiteManager.count, 255);
  for (std::uint16_t a : g_samSiteManager.colourAllowance) EXPECT_EQ(a, 15);
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: obj_sam.max_active 300"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The frame rate

// The frames between two ticks, in ms (each list makes one tick of 125 ms).
struct FrameSchedule {
  const char* name;
  std::vector<int> frames;
};

// A turret's fight with a passing tank and a SAM site's with a passing helicopter,
// played tick by tick with the schedule's frames between the ticks: the defences'
// state after every tick (pose, aimed flag, countdowns, the colours' pauses drawn from
// the generator) and the ticks at which each fired.
struct DefenceFight {
  std::vector<std::uint64_t> states;
  std::vector<int> turretShots, samShots;
};

class FrameRateTest : public DefenceTest {
 protected:
  // googletest has already called SetUp and will call TearDown at the end, so each Play closes the
  // running game and leaves a new one open. The complexes and the world are replaced in between,
  // while no game exists, and SetUp seeds the generator anew.
  DefenceFight Play(const FrameSchedule& schedule) {
    // A fresh game for each schedule.
    TearDown();
    complexes_.clear();
    world_ = std::make_unique<FakeWorld>(map_);
    SetUp();
    DefenceFight fight;
    Complex* turret = AddEmplacement("detwsA1", {200, 0, 200});
    Complex* sam = AddEmplacement("desbsA1", {450, 0, 450});
    StartKinds();
    StubVehicle* tank = AddVehicle(kObjectTank, {230, 0, 270}, 2);
    tank->velocity = {4, 0, 0};
    StubVehicle* heli = AddVehicle(kObjectHeli, {420, 100, 560}, 3);
    heli->velocity = {6, 0, 0};
    for (int tick = 0; tick < 240; ++tick) {
      for (int ms : schedule.frames) Frame(ms);
      Tick();
      // Both drive on by whole ticks, so that their places are the same in every schedule.
      tank->Place({230 + 0.5f * float(tick), 0, 270});
      heli->Place({420 + 0.75f * float(tick), 100, 560});
      WorldHash h;
      DefencesStateHash(h);
      fight.states.push_back(h.Value());
      if (TurretOf(turret) && TurretOf(turret)->fireCountdown == std::int16_t(g_worldSettings.obj_turret.fire_rate))
        fight.turretShots.push_back(tick);
      if (SiteOf(sam) && SiteOf(sam)->fireCountdown == std::int16_t(g_worldSettings.obj_sam.fire_rate))
        fight.samShots.push_back(tick);
    }
    return fight;
  }
};

// The minimum numbers of shots come first, because two runs in which nothing fired would also
// compare equal.
TEST_F(FrameRateTest, TurretsAndSamSitesAimAndFireAtTheSameTicksWhateverTheFrameRate) {
  const FrameSchedule schedules[] = {
      {"one frame a tick", {125}},
      {"five frames a tick", {25, 25, 25, 25, 25}},
      {"uneven frames", {50, 50, 25}},
      {"a frame of no time first", {0, 1, 124}},
  };
  const DefenceFight first = Play(schedules[0]);
  ASSERT_GE(first.turretShots.size(), 4u) << "the turret fights";
  ASSERT_GE(first.samShots.size(), 2u) << "the site fights";
  for (std::size_t k = 1; k < std::size(schedules); ++k) {
    const DefenceFight other = Play(schedules[k]);
    EXPECT_EQ(other.turretShots, first.turretShots) << schedules[k].name;
    EXPECT_EQ(other.samShots, first.samShots) << schedules[k].name;
    // Counts the ticks up to the first difference, so a failure names the tick where the runs part
    // and not just that they differ.
    std::size_t same = 0;
    while (same < first.states.size() && same < other.states.size() && first.states[same] == other.states[same])
      ++same;
    EXPECT_EQ(same, first.states.size()) << schedules[k].name << ": the defences part at tick " << same;
  }
}

// The base rises by one unit a second, so 60 ms show 0.06 and the whole tick 0.125. If the tick
// started from the drawn pose, the 0.125 already shown would count again and the height would come
// to 0.25.
TEST_F(FrameRateTest, BetweenTicksTheDrawnPoseMovesOnAndTheTickStepsFromItsOwn) {
  Complex* c = AddEmplacement("detwsA1", {300, 0, 300});
  StartKinds();
  AddVehicle(kObjectTank, {300, 0, 360});
  Tick();
  Turret* t = TurretOf(c);
  ASSERT_NE(t, nullptr);
  Frame(125);
  Tick();  // risen by an eighth of a second
  const float base = t->BaseHeight(), pitch = t->pitch;
  EXPECT_GT(base, 0.98f);
  // Half a tick on, the base shows higher while the simulation's pitch stays.
  Frame(60);
  EXPECT_NEAR(t->BaseHeight(), base + 0.06f, 1e-5f);
  EXPECT_EQ(t->pitch, pitch);
  // The next tick steps the whole tick from the tick's pose: where the drawn one was
  // taken half way does not count twice.
  Frame(65);
  Tick();
  EXPECT_NEAR(t->BaseHeight(), base + 0.125f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Gun towers

using GunTowerTest = DefenceTest;

// Towers with 't' as the fifth letter of the name use rows 0 to 3, the others rows 4 to 9. The
// rear row 7 takes both 130 and -125, so its range runs across 180 degrees.
TEST_F(GunTowerTest, TheFaceByBearing) {
  struct Case {
    const char* name;
    float degrees;
    int row;
  };
  const Case cases[] = {
      {"demgtA1", 0, 0},    {"demgtA1", 45, 1},   {"demgtA1", -45, 3},  {"demgtA1", 150, 2},
      {"demgtA1", -134, 3}, {"demgnA1", -60, 9},  {"demgnA1", -100, 8}, {"demgnA1", 100, 6},
      {"demgnA1", 130, 7},  {"demgnA1", 31, 5},   {"demgnA1", -29, 4},  {"demgnA1", -125, 7},
      {"demgnA1", -115, 8},
  };
  const Vec3 at = {300, 0, 300};
  for (const Case& k : cases) {
    Complex* c = AddEmplacement(k.name, at);
    // 45 degrees exactly: equal x and z.
    const Vec3 offset = k.degrees == 45 ? Vec3{40, 0, 40} : k.degrees == -45 ? Vec3{-40, 0, 40} : Along(k.degrees, 40);
    StubVehicle* v = AddVehicle(kObjectTank, at + offset);
    EXPECT_EQ(GuntowerFaceRow(k.name[4] == 't', std::atan2(offset.x, offset.z)), k.row) << k.name << " " << k.degrees;
    GuntowerBurst* b = GuntowerStartBurst(c, v);
    ASSERT_NE(b, nullptr) << k.name << " " << k.degrees;
    // The muzzle lies on the row's segment, the firing direction toward the target.
    Vec3 lo, hi;
    GuntowerFaceSegment(k.row, &lo, &hi);
    // Here r is how far along the segment the muzzle lies, from 0 at lo to 1 at hi. What remains
    // after taking away seg * r is the distance off the line, which must be zero.
    const Vec3 m = b->muzzleFrame.Translation() - at - lo;
    const Vec3 seg = hi - lo;
    const float r = Vec3Dot(m, seg) / Vec3Dot(seg, seg);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
    EXPECT_NEAR(Vec3Length(m - seg * r), 0.0f, 1e-4f) << k.name << " " << k.degrees;
    const Vec3 toTarget = Vec3Normalize(v->GetMatrix()->Translation() - b->muzzleFrame.Translation());
    EXPECT_NEAR(Vec3Dot(b->muzzleFrame.Row(2), toTarget), 1.0f, 1e-5f);
    b->RemoveFromPlay();
    v->RemoveFromPlay();
    // The next case puts its tower on the same spot, and a complex left in the grid could stand in
    // its line of fire.
    ComplexGridRemove(c);
  }
}

TEST_F(GunTowerTest, AComplexInTheLineOfFireStopsTheBurstAVehicleDoesNot) {
  Complex* tower = AddEmplacement("demgtA1", {300, 0, 300});
  StubVehicle* target = AddVehicle(kObjectTank, {300, 2, 360});
  StubVehicle* own = AddVehicle(kObjectTank, {300, 2.4f, 330}, 1, 0);  // one of its own team, in the way
  EXPECT_NE(GuntowerStartBurst(tower, target), nullptr);
  // Behind a block: no burst, the object idle at once.
  for (int i = 0; i < 20 && tower->boundObject; ++i) TickObjects();
  ASSERT_EQ(tower->boundObject, nullptr);
  own->Place({100, 0, 100});
  // The block covers z from 340 to 350 and is 10 high, right across the line from the tower at 300
  // to the tank at 360.
  AddEmplacement("hqbldA1", {300, 0, 345}, 16, 16, kBlock);
  const std::size_t idle = g_guntowerManager.idle.Count();
  EXPECT_EQ(GuntowerStartBurst(tower, target), nullptr);
  EXPECT_EQ(tower->boundObject, nullptr);
  // An unchanged count shows that a refused burst leaves no pool object behind.
  EXPECT_EQ(g_guntowerManager.idle.Count(), idle);
  EXPECT_TRUE(g_guntowerManager.active.empty());
}

// The complexes are examined before the objects tick, so a burst is ticked in the pass that starts
// it: 1500 becomes 1375. The twelfth tick brings it to 0 and the thirteenth removes it. Tick does
// not move the clock, so no new check comes due meanwhile.
TEST_F(GunTowerTest, TheBurstFollowsItsTargetAndEndsWithTimeOrTheTower) {
  Complex* tower = AddEmplacement("demgnA1", {300, 0, 300});
  StartKinds();
  StubVehicle* target = AddVehicle(kObjectJeep, {300, 1, 350});
  Tick();
  auto* b = static_cast<GuntowerBurst*>(tower->boundObject);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->timeLeft, 1500 - 125) << "its first tick came in the tick of its start";
  const Vec3 muzzle = b->muzzleFrame.Translation();
  target->Place({320, 1, 350});
  Tick();
  EXPECT_EQ(b->muzzleFrame.Translation()[0], muzzle.x) << "the muzzle stays on its face";
  const Vec3 toTarget = Vec3Normalize(Vec3{320, 1, 350} - muzzle);
  EXPECT_NEAR(Vec3Dot(b->muzzleFrame.Row(2), toTarget), 1.0f, 1e-5f);
  // 1500 ms of burst: gone in the 13th tick after its start.
  int ticks = 2;
  while (tower->boundObject && ticks < 30) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 13);
  // The next burst starts at the tower's next check; the tower destroyed mid-burst
  // stops it in the next tick.
  for (int i = 0; i < 40 && !tower->boundObject; ++i) Step();
  ASSERT_NE(tower->boundObject, nullptr);
  Tick();
  ComplexKindById(kKindGunTower)->ComplexDestroyed(tower, 0, 2);
  Tick();
  EXPECT_EQ(tower->boundObject, nullptr);
  EXPECT_TRUE(g_guntowerManager.active.empty());
  game_->machineGunsOn = 1;
}

// Forty steps, five seconds, pass without a burst while the switch is off. Once it is on, 17 steps
// or 2125 ms are enough for the tower's next check to come round.
TEST_F(GunTowerTest, TheSwitchOffStartsNoBurst) {
  Complex* tower = AddEmplacement("demgtA1", {300, 0, 300});
  StartKinds();
  AddVehicle(kObjectTank, {300, 0, 340});
  game_->machineGunsOn = 0;
  Step(40);
  EXPECT_EQ(tower->boundObject, nullptr);
  game_->machineGunsOn = 1;
  Step(17);
  EXPECT_NE(tower->boundObject, nullptr);
}

// ---------------------------------------------------------------------------
// Gun mounts

class MountTest : public DefenceTest {
 protected:
  // The owner is of team 0, so the vehicles AddVehicle makes for team 1 are its enemies.
  void SetUp() override {
    DefenceTest::SetUp();
    owner_ = std::make_unique<testsupport::TestObject>(2);
    owner_->record.team = 0;
    owner_->SetPosition({300, 0, 300});
  }
  std::unique_ptr<testsupport::TestObject> owner_;
  ModelPart parts_[2]{};
};

// Bearings arrive between -180 and 180 while limits may run past 180: -170 counts as 190 within 90
// to 270, and -80 as 280, which is cut to 270. Between -60 and 60, a bearing of -170 is 110 from
// the lower end and 130 from the upper, so it goes to -60.
TEST_F(MountTest, AimLimitsTakeRearArcsAcrossPiAndClampToTheNearerEnd) {
  struct Case {
    float minDeg, maxDeg, bearingDeg, yawDeg;
    bool reached;
  };
  const Case cases[] = {
      {90, 270, -170, 190, true},  {90, 270, 170, 170, true},   {90, 270, -80, 270, false},
      {90, 270, 80, 90, false},    {-60, 60, 100, 60, false},   {-60, 60, -170, -60, false},
      {-60, 60, 170, 60, false},   {-60, 60, 30, 30, true},
  };
  const float zero[3] = {0, 0, 0};
  for (const Case& k : cases) {
    const AimLimits limits = {0, k.minDeg * kDeg, k.maxDeg * kDeg, 0, -kHalfPi, 0.2f};
    CannonMount mount;
    CannonMountInit(&mount, owner_.get(), parts_, 5, zero, 6, zero, &g_worldSettings.gun_carrier, &limits);
    StubVehicle* v = AddVehicle(kObjectTank, Vec3{300, 0, 300} + Along(k.bearingDeg, 50));
    mount.target = v->handle;
    float pitch, yaw;
    Vec3 pivot;
    // Out of reach, MountAim returns something other than the vehicle but still fills in the yaw,
    // cut to the limit, so the mount can be turned as far as it goes.
    EXPECT_EQ(MountAim(&mount, &pitch, &yaw, &pivot) == v, k.reached) << k.bearingDeg;
    EXPECT_NEAR(yaw, k.yawDeg * kDeg, 1e-4f) << k.minDeg << ".." << k.maxDeg << " at " << k.bearingDeg;
    v->RemoveFromPlay();
  }
}

// With no vehicle given, the launcher picks the nearest aircraft; a vehicle given is taken as it
// is, even a dead one. Each change takes the count off the old target before the new one gets its
// own.
TEST_F(MountTest, ALauncherMovesTheLockOnEveryChangeAndCountsNoDeadTarget) {
  const float zero[3] = {0, 0, 0};
  const AimLimits limits = {0, -kPi, kPi, 0, -kHalfPi, 0};
  LauncherMount mount;
  GunMountInit(&mount, owner_.get(), parts_, 5, zero, 6, zero, PtBoatLauncherSettings(), &limits);
  EXPECT_EQ(mount.barrel, 1);
  StubVehicle* a = AddVehicle(kObjectHeli, {300, 100, 400});
  StubVehicle* b = AddVehicle(kObjectJet, {300, 100, 450});
  StubVehicle* dead = AddVehicle(kObjectHeli, {300, 100, 500});
  dead->hitPoints = 0;
  // A value that is no handle from this test, so the check below shows that the call really wrote
  // one.
  ObjectHandle out = 7;
  mount.MountChooseTarget(&out, nullptr);  // the nearest aircraft
  EXPECT_EQ(out, a->handle);
  mount.MountChooseTarget(&out, a);
  EXPECT_EQ(a->samLocks, 1) << "the same target keeps its one count";
  mount.MountChooseTarget(&out, b);
  EXPECT_EQ(a->samLocks, 0);
  EXPECT_EQ(b->samLocks, 1);
  mount.MountChooseTarget(&out, dead);
  EXPECT_EQ(b->samLocks, 0);
  EXPECT_EQ(dead->samLocks, 0);
  EXPECT_EQ(mount.target, dead->handle);
  // Taking a again raises its count to 1, so the 0 after the release comes from MountRelease
  // itself.
  mount.MountChooseTarget(&out, a);
  mount.MountRelease();
  EXPECT_EQ(a->samLocks, 0);
  EXPECT_EQ(mount.target, a->handle) << "the handle stays";
}

// The step is taken off before the test for zero: 126 - 125 leaves 1 and holds fire, while 125 -
// 125 leaves 0 and fires.
TEST_F(MountTest, TheCountdownEqualToTheStepFiresAndAnEmptyMissilePoolChangesNothing) {
  const float zero[3] = {0, 0, 0};
  const AimLimits limits = {0, -kPi, kPi, 0, -kHalfPi, kHalfPi};
  CannonMount mount;
  CannonMountInit(&mount, owner_.get(), parts_, 5, zero, 6, zero, &g_worldSettings.gun_carrier, &limits);
  StubVehicle* v = AddVehicle(kObjectTank, {300, 0, 400});
  mount.MountChooseTarget(nullptr, nullptr);
  ASSERT_EQ(mount.target, v->handle);
  SetTickTime(0);
  // Steps of a whole second turn the mount quickly; three are allowed for it to come onto the
  // target straight ahead.
  for (int i = 0; i < 3 && !mount.onTarget; ++i) {
    SetTickTime(1000);
    mount.MountTrack();
  }
  ASSERT_EQ(mount.onTarget, 1);
  SetTickTime(125);
  mount.fireCountdown = 126;
  EXPECT_EQ(mount.MountTryFire(), 0);
  EXPECT_EQ(mount.fireCountdown, 1);
  mount.fireCountdown = 125;
  EXPECT_EQ(mount.MountTryFire(), 1);
  EXPECT_EQ(mount.barrel, 2);
  EXPECT_EQ(mount.fireCountdown, g_worldSettings.gun_carrier.fire_rate);
  // The missile leaves the negated x of the muzzle offset, along the gun.
  auto* m = g_missileManager->active.last()->Owner<GameObject>();
  // The gun points along z, so its sideways offset shows directly in world x, counted from the
  // owner at 300.
  EXPECT_NEAR(m->GetMatrix()->Translation().x, 300 - g_worldSettings.gun_carrier.loc[0], 1e-3f);
  // Empties the pool so that no missile can be had. The barrel and the countdown stay as they
  // were, and the mount can try again on a later call without a fresh wait.
  g_missileManager->ClearAll();
  mount.fireCountdown = 0;
  EXPECT_EQ(mount.MountTryFire(), 0);
  EXPECT_EQ(mount.barrel, 2);
  EXPECT_EQ(mount.fireCountdown, 0);
}

}  // namespace
