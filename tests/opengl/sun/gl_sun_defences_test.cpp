// The defences of the sample map Sun in a game started by the game's own start steps
// and drawn by gfx_opengl: a stub tank driven past colour 0's turret emplacement
// raises a turret that fires rockets at it, a stub helicopter flown over the SAM
// emplacement raises a launcher that fires missiles, the tank driven past the gun
// tower draws bursts; after "turrets! off", "sams! off" and "guns! off" the same
// passes raise nothing. Screenshots show the turret firing and the SAM launch.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/core/console/console_commands.h"
#include "game/app/game_commands.h"
#include "game/frontend/ui_data.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/defences/gun_towers.h"
#include "game/world/defences/sam_sites.h"
#include "game/world/defences/turrets.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"
#include "interface/vehicle.h"
#include "tests/opengl/gl_sun_game.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

using testsupport::ChangedPixels;
using testsupport::ConsoleSaid;

// A vehicle of nobody's team that moves each tick from `from` toward `to` at `speed`
// (on the ground when `ground`) and only counts the hits it takes.
class PathVehicle : public Vehicle {
 public:
  PathVehicle(std::uint32_t kind, ModelHandle model) {
    type = kind;
    hitPoints = 100;
    record.layout = "*";
    record.colour = 5;
    record.team = 7;
    record.radius = 3.0f;
    record.parts[0].model = std::uint32_t(model);
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  int IsLocal() override { return 1; }
  int TakeDamage(int amount, int, GameObject*) override {
    hits.push_back(amount);
    return 0;
  }
  void Go(const Vec3& start, const Vec3& end, float unitsPerSecond, bool onGround) {
    at = start;
    to = end;
    rate = unitsPerSecond;
    ground = onGround;
    Place();
  }
  void TickUpdate() override {
    const Vec3 d = to - at;
    const float left = Vec3Length(d), step = rate * float(g_worldSettings.tickMs) * 0.001f;
    velocity = left > 0.0f ? d * (rate / left) : Vec3{0, 0, 0};
    at = left <= step ? to : at + d * (step / left);
    Place();
  }
  void Place() {
    Vec3 p = at;
    if (ground) p.y = TerrainHeight(TerrainBoundMap(), p.x, p.z) + 1.0f;
    record.parts[0].pos[0] = p.x, record.parts[0].pos[1] = p.y, record.parts[0].pos[2] = p.z;
  }
  bool Arrived() const { return at.x == to.x && at.y == to.y && at.z == to.z; }

  ModelInstanceOf<1> record{};
  Vec3 at{}, to{};
  float rate = 0.0f;
  bool ground = true;
  std::vector<int> hits;
};

class GlSunDefencesTest : public gltest::GlSunGameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GlSunGameTest::SetUp());
    ASSERT_EQ(RegisterGameCommands(), kResultOk);
    for (ModelHandle m : {g_worldSettings.obj_turret.model_body, g_worldSettings.obj_turret.model_gun_left,
                          g_worldSettings.obj_sam.model_gun})
      ASSERT_NE(m, 0);
    g_pUiData->pyroDetail = 100;
  }

  // Game frames of 50 ms; every frame the munitions in play are noted by launcher type.
  void Frames(int ms) {
    GlSunGameTest::Frames(ms, [this] { Note(); });
  }
  void Note() {
    for (ListNode* n = g_rocketManager->active.first(); n->next; n = n->next) {
      auto* r = n->Owner<Rocket>();
      if (GameObject* l = ObjectByHandle(r->launcher); l && l->type == 3) turretRockets.insert(r->handle);
    }
    for (ListNode* n = g_missileManager->active.first(); n->next; n = n->next) {
      auto* m = n->Owner<Missile>();
      if (GameObject* l = ObjectByHandle(m->launcher); l && l->type == 4) samMissiles.insert(m->handle);
    }
    for (ListNode* n = g_guntowerManager.active.first(); n->next; n = n->next)
      burstShots = std::max<std::int64_t>(burstShots, n->Owner<GuntowerBurst>()->gunBurst.nextShotTime);
    turretsUp = std::max(turretsUp, int(g_turretManager.active.Count()));
    sitesUp = std::max(sitesUp, int(g_samSiteManager.active.Count()));
    burstsUp = std::max(burstsUp, int(g_guntowerManager.active.Count()));
  }
  void ResetNotes() {
    turretRockets.clear();
    samMissiles.clear();
    burstShots = 0;
    turretsUp = sitesUp = burstsUp = 0;
  }
  // Frames until the vehicle arrives (at most `limit` ms).
  void Drive(PathVehicle* v, int limit) {
    for (int t = 0; t < limit && !v->Arrived(); t += 500) Frames(500);
  }
  // The first complex of colour 0 with that name, and its position.
  static Complex* Find(const char* name, Vec3* at) {
    Complex* c = GlSunGameTest::Find(name);
    if (c) *at = At(c);
    return c;
  }
  PathVehicle* Add(std::uint32_t kind, ModelHandle model) {
    auto* v = new PathVehicle(kind, model);
    EXPECT_NE(g_roster.AddObject(v), nullptr);
    ObjectEnterPlay(v);
    return v;
  }
  std::vector<std::uint32_t> Picture(const Vec3& eye, const Vec3& target, const std::string& name) {
    View* view = Look(eye, target);
    std::vector<std::uint32_t> px = GlSunGameTest::Picture(name);
    g_screenApi.ViewOn(view, 0);
    view_ = nullptr;
    return px;
  }
  std::set<ObjectHandle> turretRockets, samMissiles;
  std::int64_t burstShots = 0;
  int turretsUp = 0, sitesUp = 0, burstsUp = 0;
};

TEST_F(GlSunDefencesTest, TurretsSamSitesAndGunTowersFireAtPassingVehiclesUntilSwitchedOff) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
  // Nobody joins: the join stays open, so that no compound crumbles.
  g_currentGame->GameSessionSetJoinDeadline(100000000);
  Vec3 turretAt, samAt, towerAt;
  Complex* turret = Find("detwsA1", &turretAt);
  Complex* sam = Find("desbsA1", &samAt);
  Complex* tower = Find("demgtA1", &towerAt);
  ASSERT_NE(turret, nullptr);
  ASSERT_NE(sam, nullptr);
  ASSERT_NE(tower, nullptr);
  PathVehicle* tank = Add(kObjectTank, g_worldSettings.obj_tank.model_body);
  PathVehicle* heli = Add(kObjectHeli, g_worldSettings.obj_heli.model_body);
  tank->Go(turretAt + Vec3{-60, 0, -150}, turretAt + Vec3{-60, 0, -150}, 0, true);
  heli->Go(samAt + Vec3{-600, 150, 0}, samAt + Vec3{-600, 150, 0}, 0, false);
  Frames(10000);  // the first examinations come 10 s after the start

  // The tank passes the turret 60 units west of it (clear of the line of fire of the
  // turret north of it): a turret rises and fires.
  const Vec3 tankFrom = turretAt + Vec3{-60, 0, -150}, tankTo = turretAt + Vec3{-60, 0, 150};
  tank->Go(tankFrom, tankTo, 8.0f, true);
  std::vector<std::uint32_t> firing;
  for (int t = 0; t < 40000 && !tank->Arrived(); t += 50) {
    const std::size_t before = turretRockets.size();
    Frames(50);
    if (firing.empty() && turretRockets.size() > before && turret->boundObject) {
      Frames(150);  // the rocket on its way
      firing = Picture(turretAt + Vec3{5, 7, -32}, turretAt + Vec3{-6, 4, -4}, "sun_turret_firing");
    }
  }
  EXPECT_GE(turretsUp, 1);
  EXPECT_GE(turretRockets.size(), 4u);
  EXPECT_FALSE(firing.empty());
  EXPECT_FALSE(tank->hits.empty()) << "rockets that reach the tank";

  // The helicopter flies over the SAM site: a launcher rises and fires.
  heli->Go(samAt + Vec3{-300, 150, 20}, samAt + Vec3{300, 150, 20}, 15.0f, false);
  std::vector<std::uint32_t> launch;
  for (int t = 0; t < 50000 && !heli->Arrived(); t += 50) {
    const std::size_t before = samMissiles.size();
    Frames(50);
    if (launch.empty() && samMissiles.size() > before && sam->boundObject) {
      Frames(400);  // the missile clear of its rails
      launch = Picture(samAt + Vec3{30, 6, -40}, samAt + Vec3{0, 14, 10}, "sun_sam_launch");
    }
  }
  EXPECT_GE(sitesUp, 1);
  EXPECT_GE(samMissiles.size(), 2u);
  EXPECT_FALSE(launch.empty());

  // The tank drives past the gun tower: bursts.
  tank->Go(towerAt + Vec3{-80, 0, -30}, towerAt + Vec3{80, 0, -30}, 8.0f, true);
  Drive(tank, 30000);
  EXPECT_GE(burstsUp, 1);
  EXPECT_GT(burstShots, 0);

  // Switched off, the same passes raise nothing once the raised ones have gone down.
  ExecuteCommandLine("turrets! off");
  ExecuteCommandLine("sams! off");
  ExecuteCommandLine("guns! off");
  EXPECT_TRUE(ConsoleSaid("Turrets: OFF")) << testsupport::ConsoleText();
  tank->Go(tank->at, tank->at, 0, true);
  heli->Go(samAt + Vec3{-600, 150, 0}, samAt + Vec3{-600, 150, 0}, 0, false);
  Frames(12000);
  EXPECT_TRUE(g_turretManager.active.empty());
  EXPECT_TRUE(g_samSiteManager.active.empty());
  ResetNotes();
  tank->Go(tankFrom, tankTo, 8.0f, true);
  heli->Go(samAt + Vec3{-300, 150, 20}, samAt + Vec3{300, 150, 20}, 15.0f, false);
  Drive(tank, 40000);
  tank->Go(towerAt + Vec3{-80, 0, -30}, towerAt + Vec3{80, 0, -30}, 8.0f, true);
  Drive(tank, 30000);
  EXPECT_EQ(turretsUp, 0);
  EXPECT_EQ(sitesUp, 0);
  EXPECT_EQ(burstsUp, 0);
  EXPECT_TRUE(turretRockets.empty());
  EXPECT_TRUE(samMissiles.empty());

  // The turret brought down: the wall against it falls.
  Complex* wall = nullptr;
  const MapData* map = TerrainBoundMap();
  for (int i = 0; i < map->complexCount; ++i) {
    Vec3 p;
    MapObjectPosition(&map->complexes[i].object, &p);
    if (std::string(ComplexName(&map->complexes[i])) == "dewlsA1" && p.x == turretAt.x && p.z == turretAt.z)
      wall = &map->complexes[i];
  }
  ASSERT_NE(wall, nullptr);
  EXPECT_FALSE(wall->flags & kWallFallen);
  ComplexBuildingDamage(turret, 0, 255, 5);
  Frames(3000);
  EXPECT_TRUE(turret->flags & kComplexDestroyed);
  EXPECT_TRUE(wall->flags & kWallFallen);
  EXPECT_FALSE(ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  EXPECT_FALSE(ConsoleSaid("Internal Error")) << testsupport::ConsoleText();
}

}  // namespace
