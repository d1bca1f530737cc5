// Vehicle shadows (the caster table, the x-z clip of a shadow triangle by a terrain
// triangle, the plane interpolation, a shadow under a model above flat ground) and
// the reticles of the vehicle kinds in their camera modes.
#include <cmath>

#include "interface/camera.h"
#include "interface/player.h"
#include "interface/asv_instance.h"
#include "interface/ptboat_instance.h"
#include "interface/vehicle.h"
#include "screen/core/draw/clip.h"
#include "screen/core/hud/crosshair.h"
#include "screen/core/module/module_commands.h"
#include "screen/core/world/object_draw.h"
#include "screen/core/world/shadows.h"
#include "screen/core/world/world_passes.h"
#include "tests/support/fakes/screen_fakes.h"
#include "tests/worldpasses/pass_fixture.h"

namespace passtest {
namespace {

// ---- The clip and the interpolation -------------------------------------------------

TEST(ShadowClip, PiecesOfAShadowTriangleOnATerrainTriangle) {
  // T wound as the kept shadow triangles are (orientation below zero).
  const float T[6] = {0, 0, 0, 10, 10, 0};
  struct Case {
    const char* what;
    float s[6];
    int points;
    float area;
  } cases[] = {
      {"S equal to T", {0, 0, 0, 10, 10, 0}, 3, 50.0f},
      {"S inside T", {1, 1, 1, 3, 3, 1}, 3, 2.0f},
      {"S disjoint from T", {20, 20, 20, 30, 30, 20}, 0, 0.0f},
      {"S over T's long edge", {2, 2, 2, 12, 12, 2}, 3, 18.0f},
      {"S covering T", {-5, -5, -5, 40, 40, -5}, 3, 50.0f},
      {"S outside T with its last corner on an edge of T", {2, -5, 8, -5, 5, 0}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    float out[kShadowClipPoints * 2];
    const int n = ClipShadowTriangle(c.s, T, out);
    if (c.points == 0) {
      EXPECT_LT(n, 3) << c.what;
      continue;
    }
    ASSERT_GE(n, 3) << c.what;
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      area += out[2 * i] * out[2 * j + 1] - out[2 * j] * out[2 * i + 1];
      // Every point lies in T (within the tolerance).
      EXPECT_GE(out[2 * i], -1e-4f) << c.what;
      EXPECT_GE(out[2 * i + 1], -1e-4f) << c.what;
      EXPECT_LE(out[2 * i] + out[2 * i + 1], 10.0f + 1e-4f) << c.what;
    }
    EXPECT_NEAR(std::fabs(area) / 2.0f, c.area, 1e-3f) << c.what;
    if (c.points == 3) EXPECT_EQ(n, 3) << c.what;
  }
}

TEST(ShadowClip, HeightAndTextureComeFromThePlaneOfTheTriangle) {
  // Corners (x, y, z, s, t).
  const float T[3][5] = {{0, 1, 0, 0, 0}, {0, 3, 10, 0, 256}, {10, 6, 0, 256, 0}};
  float y = 0, s = 0, t = 0;
  InterpolateOnTriangle(T, 0, 10, &y, &s, &t);
  EXPECT_NEAR(y, 3.0f, 1e-5);
  EXPECT_NEAR(t, 256.0f, 1e-3);
  InterpolateOnTriangle(T, 2, 3, &y, &s, &t);
  EXPECT_NEAR(y, 1.0f + 0.5f * 2 + 0.2f * 3, 1e-4);
  EXPECT_NEAR(s, 25.6f * 2, 1e-3);
  EXPECT_NEAR(t, 25.6f * 3, 1e-3);
}

// ---- The caster table -----------------------------------------------------------------

// Its instance is an ASV's record, read as one while its type is the ASV's (the
// launcher raised and level unless a test says otherwise), and a PT boat's record
// while its type is the boat's (the deck gun at its lowest pitch).
struct FakeVehicle : Vehicle {
  FakeVehicle() { asv.launcherState = 0; }
  ModelInstance* GetInstance() override {
    return type == kObjectPtBoat ? boat.head.instance() : record.instance();
  }
  int CastsShadow() override { return casts; }
  LockOnRef* LockOnRecord() override { return lock.target ? &lock : nullptr; }
  AsvInstanceRecord asv{};
  PtBoatInstanceRecord boat{};
  ModelInstanceOf<2>& record = asv.head;
  int casts = 1;
  LockOnRef lock{};
};

std::vector<FakeVehicle*> s_vehicles;
GameObject* FirstOfType(int type) { return type == 12 && !s_vehicles.empty() ? s_vehicles[0] : nullptr; }
GameObject* NextOfType(GameObject* o) {
  for (std::size_t i = 0; i + 1 < s_vehicles.size(); ++i)
    if (s_vehicles[i] == o) return s_vehicles[i + 1];
  return nullptr;
}
GameObject* ByHandle(std::uint32_t handle) {
  for (FakeVehicle* v : s_vehicles)
    if (handle && v->handle == handle) return v;
  return nullptr;
}

class ShadowTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    if (HasFailure()) return;
    tank_ = Model("tank");
    host_.firstObjectOfType = FirstOfType;
    host_.nextObjectOfType = NextOfType;
    host_.objectByHandle = ByHandle;
  }
  void TearDown() override {
    for (FakeVehicle* v : s_vehicles) delete v;
    s_vehicles.clear();
    PassTest::TearDown();
  }
  FakeVehicle* AddTank(Vec3 at, float yaw = 0.0f) {
    auto* v = new FakeVehicle;
    v->type = kObjectTank;
    v->handle = std::uint32_t(100 + s_vehicles.size());
    v->record.layout = "*";
    v->record.radius = 5.0f;
    v->record.colour = 4;
    v->record.team = 16;
    Mat34 m = kMat34Identity;
    MatrixFromAngles(&m, 0.0f, yaw, 0.0f);
    m.SetTranslation(at);
    v->record.parts[0].model = std::uint32_t(tank_);
    for (int i = 0; i < 9; ++i) v->record.parts[0].rot[i] = m[i];
    for (int i = 0; i < 3; ++i) v->record.parts[0].pos[i] = m[9 + i];
    s_vehicles.push_back(v);
    return v;
  }
  int tank_ = 0;
};

TEST_F(ShadowTest, TheFirstTwentyCastingVehiclesAtShadowLevelTwo) {
  for (int i = 0; i < 25; ++i) AddTank({float(i) * 20.0f, 2.0f, 0.0f});
  s_vehicles[1]->casts = 0;  // a ground vehicle out of contact
  g_screen.detail.shadowLevel = 2;
  CollectShadowCasters();
  ASSERT_EQ(ShadowCasterCount(), 20);
  EXPECT_FLOAT_EQ(ShadowCasterAt(0)->position.x, 0.0f);
  EXPECT_FLOAT_EQ(ShadowCasterAt(1)->position.x, 40.0f);  // the second one casts none
  EXPECT_FLOAT_EQ(ShadowCasterAt(19)->position.x, 400.0f);
  EXPECT_FLOAT_EQ(ShadowCasterAt(0)->radius, 5.0f);
  // The hull's coarsest detail is its box: the faces turned the kept way in x-z.
  EXPECT_GT(ShadowCasterAt(0)->triangleCount, 0);
  EXPECT_LE(ShadowCasterAt(0)->triangleCount, 12);

  // Below level 2 the table stays as it was, and no cell asks for it.
  for (std::size_t i = 1; i < s_vehicles.size(); ++i) delete s_vehicles[i];
  s_vehicles.resize(1);
  g_screen.detail.shadowLevel = 1;
  CollectShadowCasters();
  EXPECT_EQ(ShadowCasterCount(), 20);
  // A model sunk below ground level casts nothing.
  g_screen.detail.shadowLevel = 2;
  s_vehicles[0]->record.parts[0].pos[1] = -20.0f;
  CollectShadowCasters();
  ASSERT_EQ(ShadowCasterCount(), 1);
  EXPECT_EQ(ShadowCasterAt(0)->triangleCount, 0);
}

// A grey ground of two triangles from (-40, 0, -10) to (40, 0, 70), drawn as the
// shadowed cell drawer would, each triangle with its shadow pieces.
void DrawGround(const ViewCamera& cam, int* touched) {
  const ScreenDevice& dev = Device();
  dev.ColorCombineFunction(kDevColorFormIterated);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.DepthMask(true);
  const Vec3 world[4] = {{-40, 0, -10}, {40, 0, -10}, {40, 0, 70}, {-40, 0, 70}};
  static ClipVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = ClipVertex{};
    Vec3 c{};
    FrameTransformPoint(cam.frame.inverse, &c, world[i]);
    ClipCamX(v[i]) = c.x, ClipCamY(v[i]) = c.y, ClipCamZ(v[i]) = c.z;
    v[i].r = 190.0f;
    v[i].a = 255.0f;
  }
  *touched = CellHasShadow(&v[0], &v[1], &v[3], &v[2]) == 0;
  SetClipCamera(cam);
  SetClipPlanes(0x3F, nullptr);
  const int tris[2][3] = {{0, 3, 1}, {1, 3, 2}};
  for (const auto& t : tris) {
    ClipVertex copy[3] = {v[t[0]], v[t[1]], v[t[2]]};
    ClipVertex* list[4] = {&copy[0], &copy[1], &copy[2], nullptr};
    ClipVertex** out = nullptr;
    const int n = ClipPolygon(list, 3, &out);
    if (n >= 3) {
      ProjectClippedVertices(out, n);
      for (int k = 1; k + 1 < n; ++k) dev.DrawTriangle(out[0], out[k], out[k + 1]);
    }
    if (*touched) DrawTriangleShadows(&v[t[0]], &v[t[1]], &v[t[2]]);
  }
}

TEST_F(ShadowTest, AShadowFallsUnderATankAboveTheGround) {
  View view{};
  Aim(&view, {0, 14, -12}, {0, 0, 25});
  MakeCurrent(&view);
  g_screen.detail.shadowLevel = 2;
  world_.world.ambient_light = 0.15f;
  AddTank({6, 5, 25}, 0.6f);  // hovering 5 units above the ground
  const ScreenDevice& dev = Device();
  int counts[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    SetShadowSwitch(pass == 0);
    dev.BufferClear(0xFF6080A0, 0, 0xFFFF);
    CollectShadowCasters();
    int touched = 0;
    DrawGround(view.camera, &touched);
    EXPECT_EQ(touched, pass == 0 ? 1 : 0);
    // The sun above, over the eye's right shoulder, in the camera's frame.
    g_currentView.lightDirection[0] = -0.4f, g_currentView.lightDirection[1] = 0.8f, g_currentView.lightDirection[2] = -0.45f;
    ResetTranslucentList();
    BeginObjectPass(kObjectViewWorld, kObjectPassMain);
    DrawMapObject(s_vehicles[0]->GetInstance());
    EndObjectPass();
    DrawTranslucentList();
    const auto px = Shot(pass == 0 ? "shadow_under_tank" : "shadow_off");
    // Dark ground pixels straight below the tank.
    for (int y = 200; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
        if (R(p) < 60 && Gr(p) < 60 && B(p) < 60 && R(p) > 10) ++counts[pass];
      }
  }
  SetShadowSwitch(1);
  EXPECT_GT(counts[0], 1500);
  EXPECT_LT(counts[1], counts[0] / 10);
}

// ---- Crosshairs ------------------------------------------------------------------------

struct FakePlayer : LocalPlayer {
  FakePlayer() = default;
};
class CrosshairTest : public ShadowTest {};

// Pixels of the view that the reticle coloured (bright green or red on black).
int Marked(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += px[std::size_t(y) * 640 + std::size_t(x)] != 0;
  return n;
}

TEST_F(CrosshairTest, EachKindShowsItsReticleInsideAndInTheBombCamera) {
  crosshairsHidden = 0;
  const ScreenDevice& dev = Device();
  dev.BufferClear(0, 0, 0xFFFF);
  screenfakes::FakeCamera camera;
  FakePlayer player;
  player.camera = &camera;
  FakeVehicle* jet = AddTank({0, 0, 60});
  FakeVehicle* target = AddTank({0, 5, 60});
  jet->type = kObjectJet;
  jet->lock = LockOnRef{target->handle, 1375};
  world_.gameTimeMs = 1000;  // the lock completes in 375 ms
  struct Panel {
    int kind, mode;
  } panels[6] = {{kObjectTank, 3}, {kObjectHeli, 3}, {kObjectPtBoat, 3},
                 {kObjectAsv, 3},  {kObjectJet, 3},  {kObjectJet, 6}};
  View views[6]{};
  int drawn[6] = {};
  for (int i = 0; i < 6; ++i) {
    const int x = (i % 3) * 213, y = (i / 3) * 240;
    Aim(&views[i], {0, 5, 0}, {0, 5, 60}, x, y, 213, 240);
    MakeCurrent(&views[i]);
    for (FakeVehicle* v : s_vehicles) v->type = v == target ? kObjectTank : std::uint32_t(panels[i].kind);
    player.vehicle = jet->handle;
    player.vehicleType = panels[i].kind;
    camera.mode = panels[i].mode;
    DrawCrosshair(&player, &views[i]);
  }
  const auto px = Shot("crosshairs");
  for (int i = 0; i < 6; ++i) {
    const int x = (i % 3) * 213, y = (i / 3) * 240;
    drawn[i] = Marked(px, x, y, x + 213, y + 240);
    EXPECT_GT(drawn[i], 100) << "panel " << i;
  }
  // The tank's braces sit at C.x +- 0.15 m (m = 213: 31 pixels).
  EXPECT_NE(px[120 * 640 + 106 + 31], 0u);
  EXPECT_NE(px[120 * 640 + 106 - 31], 0u);

  // Chase and sky cameras, the jeep, and "crosshairs off": nothing.
  View view{};
  Aim(&view, {0, 5, 0}, {0, 5, 60});
  MakeCurrent(&view);
  struct Off {
    int kind, mode, hidden;
  } offs[] = {{kObjectTank, 1, 0}, {kObjectTank, 2, 0}, {kObjectJeep, 3, 0}, {kObjectTank, 3, 1}};
  for (const Off& o : offs) {
    dev.BufferClear(0, 0, 0xFFFF);
    for (FakeVehicle* v : s_vehicles) v->type = std::uint32_t(o.kind);
    player.vehicleType = o.kind;
    camera.mode = o.mode;
    crosshairsHidden = o.hidden;
    DrawCrosshair(&player, &view);
    EXPECT_EQ(Marked(Shot("crosshair_none"), 0, 0, 640, 480), 0) << o.kind << " mode " << o.mode;
  }
  crosshairsHidden = 0;
  EXPECT_EQ(Marked(Shot("crosshair_none"), 0, 0, 640, 480), 0);
  player.camera = nullptr;
  DrawCrosshair(&player, &view);
  DrawCrosshair(nullptr, &view);
}

TEST_F(CrosshairTest, TheAsvReticleFollowsTheLaunchersPitchAndHidesWhileItIsDown) {
  crosshairsHidden = 0;
  const ScreenDevice& dev = Device();
  screenfakes::FakeCamera camera;
  camera.mode = 3;
  FakePlayer player;
  player.camera = &camera;
  FakeVehicle* asv = AddTank({0, 0, 60});
  asv->type = kObjectAsv;
  player.vehicle = asv->handle;
  player.vehicleType = kObjectAsv;
  View view{};
  Aim(&view, {0, 5, 0}, {0, 5, 60});
  MakeCurrent(&view);
  const float max = world_.obj_asv.gun_pitch_max;
  // The row of the reticle's centre line: its lowest marked row in the middle column.
  const auto drawnAt = [&](float pitch, int mode) {
    asv->asv.gunPitch = pitch;
    asv->asv.launcherState = std::uint8_t(mode);
    CrosshairSubject subject;
    EXPECT_TRUE(ReadCrosshairSubject(&player, &subject));
    EXPECT_EQ(subject.gunPitch, pitch);
    EXPECT_EQ(subject.asvMode, mode);
    dev.BufferClear(0, 0, 0xFFFF);
    DrawCrosshair(&player, &view);
    const auto px = Shot("crosshair_asv");
    return Marked(px, 0, 0, 640, 480);
  };
  EXPECT_GT(drawnAt(max, 0), 100);
  const auto top = Shot("crosshair_asv_top");
  EXPECT_GT(drawnAt(world_.obj_asv.gun_pitch_min, 1), 100);
  const auto bottom = Shot("crosshair_asv_bottom");
  // At the top pitch the reticle sits 0.22 m below the centre, at the bottom 0.2 m
  // above it (m = 480: rows 345 and 144).
  EXPECT_GT(Marked(top, 300, 340, 340, 350), 0);
  EXPECT_EQ(Marked(top, 300, 139, 340, 149), 0);
  EXPECT_GT(Marked(bottom, 300, 139, 340, 149), 0);
  EXPECT_EQ(Marked(bottom, 300, 340, 340, 350), 0);
  // Lowered (state 5): no reticle.
  EXPECT_EQ(drawnAt(max, 5), 0);
}

TEST_F(CrosshairTest, ThePtBoatLadderMovesWithTheDeckGunsPitch) {
  crosshairsHidden = 0;
  const ScreenDevice& dev = Device();
  screenfakes::FakeCamera camera;
  camera.mode = 3;
  FakePlayer player;
  player.camera = &camera;
  FakeVehicle* boat = AddTank({0, 0, 60});
  boat->type = kObjectPtBoat;
  player.vehicle = boat->handle;
  player.vehicleType = kObjectPtBoat;
  View view{};
  Aim(&view, {0, 5, 0}, {0, 5, 60});
  MakeCurrent(&view);
  const auto drawnAt = [&](float pitch, const char* name) {
    boat->boat.gunPitch = pitch;
    CrosshairSubject subject;
    EXPECT_TRUE(ReadCrosshairSubject(&player, &subject));
    EXPECT_EQ(subject.gunPitch, pitch);
    dev.BufferClear(0, 0, 0xFFFF);
    DrawCrosshair(&player, &view);
    return Shot(name);
  };
  const auto low = drawnAt(world_.obj_ptboat.gun_pitch_min, "crosshair_ptboat_low");
  const auto high = drawnAt(world_.obj_ptboat.gun_pitch_max, "crosshair_ptboat_high");
  EXPECT_GT(Marked(low, 0, 0, 640, 480), 100);
  EXPECT_GT(Marked(high, 0, 0, 640, 480), 100);
  // The ladder's rungs move up the screen as the gun rises (0.1205 m at the top
  // pitch): the two pictures differ in rows away from the fixed centre lines.
  int differing = 0;
  for (std::size_t i = 0; i < low.size(); ++i) differing += low[i] != high[i];
  EXPECT_GT(differing, 50);
}

}  // namespace
}  // namespace passtest
