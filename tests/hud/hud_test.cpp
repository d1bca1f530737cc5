// The in-game HUD through the Glide device with fakes of the game: the radar
// picture of a map, gauge columns and warning frames, target markers at
// the border, and screenshots of a tank's radar with its icons and a jeep's panel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "interface/complex_head.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/world/world_passes.h"
#include "screen/glide/textures/glide_textures.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/map_builder.h"

namespace {

using screenfakes::FakeObject;
using screenfakes::FakeVehicle;

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int G(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }
bool Greenish(std::uint32_t c) { return G(c) > R(c) + 30 && G(c) > B(c) + 30; }
bool Yellowish(std::uint32_t c) { return R(c) > B(c) + 50 && G(c) > B(c) + 50; }
bool Reddish(std::uint32_t c) { return R(c) > G(c) + 50 && R(c) > B(c) + 50; }
bool Background(std::uint32_t c) { return c == 0x202020; }

template <typename F>
int CountColumn(const std::vector<std::uint32_t>& px, int x, int y0, int y1, F test) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) n += test(hudtest::ModuleTest::At(px, x, y)) ? 1 : 0;
  return n;
}

class HudTest : public hudtest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // 40 x 30 cells of 48 units: land, a strip of terrain kind 3, a lake of kind 4.
    map_ = std::make_unique<MapBuilder>(40, 30, 48.0f);
    const int kind3 = map_->AddPlainTile(0, 0, 3);
    const int water = map_->AddPlainTile(0, 0, 4);
    for (int z = 0; z < 30; ++z) map_->SetTile(18, z, kind3);
    for (int z = 12; z < 18; ++z)
      for (int x = 22; x < 27; ++x) map_->SetTile(x, z, water);
    game_.AddComplex(kComplexBridge, {18 * 48 + 20, 0, 16 * 48 + 20}, 16, 16);
    ASSERT_EQ(BuildRadarPicture(map_->Build()), 0);
  }

  FakeVehicle* AddVehicle(std::uint32_t kind, Vec3 at, float heading, int colour, int team) {
    return static_cast<FakeVehicle*>(
        game_.Add(kObjectVehicleList, std::make_unique<FakeVehicle>(kind, at, heading, colour, team)));
  }
  FakeObject* AddObject(std::uint32_t type, Vec3 at, float heading, int colour, int team) {
    return static_cast<FakeObject*>(game_.Add(int(type), std::make_unique<FakeObject>(type, at, heading, colour, team)));
  }
  // The player's view: the camera behind its vehicle, looking along its heading.
  View* HudView(FakeVehicle* vehicle, int* result) {
    player_.vehicle = vehicle->handle;
    const Mat34& m = *vehicle->GetMatrix();
    const Vec3 at{m[9], m[10], m[11]}, forward{m[6], m[7], m[8]};
    const Vec3 eye{at.x - 40 * forward.x, at.y + 15, at.z - 40 * forward.z};
    const Vec3 target{at.x + 100 * forward.x, at.y, at.z + 100 * forward.z};
    return MakeView([this, result](View* v) { *result = DrawHud(&player_, v); }, 10, eye, target);
  }

  std::unique_ptr<MapBuilder> map_;
  LocalPlayer player_;
};

TEST_F(HudTest, TheRadarPictureShowsTheMapCentredWithItsTerrainKindsAndBridges) {
  const std::uint16_t* pic = RadarPicture();
  const RadarMapping& m = HudRadarMapping();
  EXPECT_EQ(m.offX, (256 - 40) / 2);
  EXPECT_EQ(m.offZ, (256 - 30) / 2);
  auto texel = [&](int x, int z) { return pic[(254 - m.offZ - z) * 256 + m.offX + x]; };
  EXPECT_EQ(texel(0, 0), kRadarLand);
  EXPECT_EQ(texel(39, 29), kRadarLand);
  EXPECT_EQ(texel(18, 3), kRadarTerrain3);
  EXPECT_EQ(texel(23, 14), kRadarBackground);
  EXPECT_EQ(texel(18, 16), kRadarBridge);
  // Outside the map: the background on every side.
  EXPECT_EQ(texel(-1, 5), kRadarBackground);
  EXPECT_EQ(texel(40, 5), kRadarBackground);
  EXPECT_EQ(texel(5, -1), kRadarBackground);
  EXPECT_EQ(texel(5, 30), kRadarBackground);
  // A world point maps onto the same texel as its cell.
  EXPECT_EQ(int(RadarRow(m, 16 * 48 + 20)), 254 - m.offZ - 16);
  EXPECT_EQ(int(RadarColumn(m, 18 * 48 + 20)), m.offX + 18);
  // The texture holds the picture.
  int w = 0, h = 0;
  const std::uint16_t* texels = TextureTexels565(HudTexture(kHudRadar), &w, &h);
  ASSERT_NE(texels, nullptr);
  ASSERT_EQ(w, 256);
  EXPECT_EQ(std::vector<std::uint16_t>(texels, texels + 256 * 256), std::vector<std::uint16_t>(pic, pic + 256 * 256));
  // Without a map nothing is built.
  EXPECT_EQ(BuildRadarPicture(nullptr), 2);
}

TEST_F(HudTest, GaugeColumnsSkipMissingGaugesAndShrink) {
  FakeVehicle* tank = AddVehicle(kObjectTank, {960, 10, 720}, 0.0f, 0, 0);
  tank->gauges = {{0, 1.0f}, {4, -100.0f}, {5, 1.5f}, {6, 0.6f}, {7, 0.3f}, {8, 0.0f}, {9, 1.0f}, {10, 1.0f}};
  int result = -1;
  HudView(tank, &result);
  const auto px = Frame("hud_gauges");
  EXPECT_EQ(result, 0);
  // Columns at x 10, 28, 46, ... for the drawn gauges 5, 6, 7, 8, 9, 10; bars of
  // 4 rows every 5 rows upwards from y 440 (the icon from 452); 24, 20, 16, 12, 8, 4 bars.
  const int top = 0, bottom = 451;
  EXPECT_EQ(CountColumn(px, 18, top, bottom, Greenish), 24 * 4);   // 1.5 fills all, top band
  EXPECT_EQ(CountColumn(px, 36, top, bottom, Yellowish), 12 * 4);  // 0.6 of 20: middle band
  EXPECT_EQ(CountColumn(px, 54, top, bottom, Reddish), 4 * 4);     // 0.3 of 16: lowest band
  EXPECT_EQ(CountColumn(px, 72, top, bottom, [](std::uint32_t c) { return !Background(c); }), 12 * 4);  // empty bars
  EXPECT_EQ(CountColumn(px, 90, top, bottom, Greenish), 8 * 4);
  EXPECT_EQ(CountColumn(px, 108, top, bottom, Greenish), 4 * 4);
  EXPECT_EQ(CountColumn(px, 126, top, bottom, [](std::uint32_t c) { return !Background(c); }), 0);
}

TEST_F(HudTest, AircraftWarningFramesSteadyOrBlinking) {
  FakeVehicle* heli = AddVehicle(kObjectHeli, {960, 80, 720}, 0.0f, 0, 0);
  int result = -1;
  HudView(heli, &result);
  struct Case {
    float level;
    std::uint32_t time;
    bool frame;
  };
  for (const Case c : {Case{0.3f, 200, true}, Case{0.1f, 100, true}, Case{0.2f, 200, false}, Case{0.0f, 100, false}}) {
    heli->gauges = {{0, 1.0f}, {17, c.level}};
    world_.gameTimeMs = c.time;
    const auto px = Frame("hud_warning");
    EXPECT_EQ(Reddish(At(px, 3, 240)), c.frame) << c.level << " at " << c.time;
  }
}

TEST_F(HudTest, MarkersAtTheBorderBecomeArrows) {
  int drawn = 0;
  float point[3] = {10.0f, 240.0f, 100.0f};
  MakeView([&](View* v) {
    ResetHudLayout();
    DrawTargetMarker("ABLE", point, 2, 1, 0);
    ++drawn;
  });
  auto px = Frame("hud_marker_left");
  EXPECT_GT(Count(px, 0, 200, 14, 280, hudtest::As565(0x000000)), 10);  // the arrow's outline
  EXPECT_TRUE(Count(px, 0, 0, 639, 479, 0x202020) < 640 * 480);
  point[0] = 11.0f;  // near and on screen: no marker
  px = Frame("hud_marker_none");
  EXPECT_EQ(Count(px, 0, 0, 639, 479, 0x202020), 640 * 480);
  point[2] = 400.0f;  // beyond the display range: a diamond
  px = Frame("hud_marker_far");
  EXPECT_GT(Count(px, 5, 230, 20, 250, hudtest::As565(0x000000)), 5);
  EXPECT_EQ(drawn, 3);
}

TEST_F(HudTest, TankRadarWithIconsAndMarkers) {
  FakeVehicle* tank = AddVehicle(kObjectTank, {960, 10, 700}, 0.6f, 0, 0);
  tank->gauges = {{0, 1.0f}, {4, 0.8f}, {5, 0.45f}, {6, 0.2f}};
  AddVehicle(kObjectJeep, {1100, 10, 800}, 2.0f, 3, 1);
  AddVehicle(kObjectHeli, {900, 150, 900}, -1.0f, 4, 1);
  FakeVehicle* far = AddVehicle(kObjectAsv, {960 + 900 * std::sin(0.6f), 10, 700 + 900 * std::cos(0.6f)}, 0, 5, 1);
  AddVehicle(kObjectJet, {700, 60, 500}, 1.0f, 6, 1);
  tank->hasLock = true;
  tank->lock = {far->handle, 1};
  world_.gameTimeMs = 300;
  game_.AddComplex(kComplexBunker, {1000, 0, 650}, 3, 1);
  game_.AddComplex(kComplexBunker, {100, 0, 100}, 0, 0);  // own, off the radar
  game_.AddComplex(kComplexFlagTower, {1050, 0, 600}, 3, 1);
  game_.AddComplex(kComplexFuel, {880, 0, 760}, 0, 0);
  game_.AddComplex(kComplexAmmo, {860, 0, 700}, 0, 0);
  game_.AddComplex(kComplexSam, {1020, 0, 760}, 3, 1);
  game_.AddComplex(kComplexSam, {1030, 0, 780}, 3, 1, kComplexOffRadar);
  AddObject(kObjectCarrier, {800, 0, 850}, 0.3f, 3, 1);
  AddObject(kObjectFlag, {1060, 5, 620}, 0.0f, 3, 1);
  AddObject(kObjectRocket, {990, 12, 760}, 0.0f, 3, 1);
  int result = -1;
  HudView(tank, &result);
  const auto px = Frame("hud_tank");
  EXPECT_EQ(result, 0);
  // The radar's outline at the bottom right.
  EXPECT_GT(Count(px, 490, 334, 494, 466, hudtest::As565(0xF4AE05)), 100);
  // Icons in their team and owner colours inside the radar square.
  EXPECT_GT(Count(px, 492, 336, 620, 464, hudtest::As565(TeamColorTable[1].value)), 10);
  EXPECT_GT(Count(px, 492, 336, 620, 464, hudtest::As565(PlayerColorTable[0].value)), 3);
  // The own bunker off the radar: its diamond on the border in the owner's colour.
  EXPECT_GT(Count(px, 490, 334, 622, 466, hudtest::As565(PlayerColorTable[0].value)), 8);
  EXPECT_EQ(Count(px, 0, 0, 639, 479, 0x202020) < 600 * 480, true);
}

TEST_F(HudTest, JeepPanelLightsTheFlagAndTheBunker) {
  FakeVehicle* jeep = AddVehicle(kObjectJeep, {960, 10, 700}, 0.0f, 2, 0);
  jeep->gauges = {{0, -100.0f}, {4, 0.9f}, {5, 0.7f}, {10, 0.4f}};
  AddObject(kObjectFlag, {1080, 5, 1000}, 0.0f, 5, 2);  // ahead, to the right: right arrow
  game_.AddComplex(kComplexBunker, {960, 0, 1200}, 2, 0);  // straight ahead: no arrow
  int result = -1;
  HudView(jeep, &result);
  const auto px = Frame("hud_jeep");
  EXPECT_EQ(result, 2);
  // The panel: 32 x 64 at the bottom right, outlined.
  EXPECT_GT(Count(px, 586, 398, 622, 466, hudtest::As565(0xF4AE05)), 100);
  // The flag light in the flag's colour, with the arrow to its right.
  EXPECT_GT(Count(px, 600, 410, 612, 424, hudtest::As565(TeamColorTable[5].value)), 3);
  EXPECT_GT(Count(px, 614, 410, 622, 424, hudtest::As565(TeamColorTable[5].value)), 2);
  // The bunker light.
  EXPECT_GT(Count(px, 600, 442, 614, 456, hudtest::As565(TeamColorTable[0].value)), 3);
  // No radar.
  EXPECT_EQ(Count(px, 490, 334, 494, 396, hudtest::As565(0xF4AE05)), 0);
}

TEST_F(HudTest, NoVehicleNoHud) {
  player_.vehicle = 0;
  int result = -1;
  MakeView([&](View* v) { result = DrawHud(&player_, v); });
  const auto px = Frame("hud_none");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Count(px, 0, 0, 639, 479, 0x202020), 640 * 480);
}

}  // namespace
